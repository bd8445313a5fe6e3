// The instructions of translated code (vm/translate.h), defined once. Each
// row: name, and the meaning in register notation. R[n] is register n of the
// running frame; K is the instruction's constant (a number or a string kept
// by the translated code), T the instruction at its target and NEXT the one
// its advance leads to. An instruction stands in the slot of the first image
// instruction it covers; the slots it covers keep translations of their own
// for code that jumps into them.
//
// Include this file wherever a table of translated instructions is needed,
// defining VK_TOP(name) first.
#ifndef VK_TOP
#error "define VK_TOP(name) before including vm/tops.h"
#endif

VK_TOP(NOP)     // nothing (POS, PASS)
VK_TOP(EOF)     // end the frame with None
VK_TOP(RETURN)  // end the frame with R[a]
VK_TOP(REGS)    // nregs = a
VK_TOP(LOADK)   // R[a] = K (a number)
VK_TOP(LOADS)   // R[a] = K (a string cut from the code)
VK_TOP(LOADN)   // R[a] = None
VK_TOP(MOVE)    // R[a] = R[b]
VK_TOP(FILE)    // file = R[a]
VK_TOP(NAME)    // name = R[a]
VK_TOP(FILEK)   // R[a] = K; file = K
VK_TOP(NAMEK)   // R[a] = K; name = K

// Arithmetic: RR on two registers, RK with K as the right operand, KR with
// K as the left one. The image's NUMBER of K left a register that nothing
// reads again: it is not written.
VK_TOP(ADD)     // R[a] = R[b] + R[c]
VK_TOP(ADD_RK)  // R[a] = R[b] + K
VK_TOP(ADD_KR)  // R[a] = K + R[c]
VK_TOP(SUB)
VK_TOP(SUB_RK)
VK_TOP(SUB_KR)
VK_TOP(MUL)
VK_TOP(MUL_RK)
VK_TOP(MUL_KR)
VK_TOP(DIV)
VK_TOP(DIV_RK)
VK_TOP(DIV_KR)
VK_TOP(MOD)
VK_TOP(MOD_RK)
VK_TOP(MOD_KR)
VK_TOP(MOD_RKI)  // R[a] = R[b] % K, K a whole number from 1 to 2^31 - 1
VK_TOP(POW)
VK_TOP(BITAND)
VK_TOP(BITOR)
VK_TOP(BITXOR)
VK_TOP(LSH)
VK_TOP(RSH)
VK_TOP(BITNOT)  // R[a] = ~R[b]
// Comparisons, with the same operand modes; the J forms also branch:
// if the comparison is false go to T, else to NEXT (the result that the
// image's test read is not written).
VK_TOP(CMP)  // R[a] = cmp(R[b], R[c])
VK_TOP(EQ)
VK_TOP(EQ_RK)
VK_TOP(EQ_KR)
VK_TOP(NE)
VK_TOP(NE_RK)
VK_TOP(NE_KR)
VK_TOP(LT)
VK_TOP(LT_RK)
VK_TOP(LT_KR)
VK_TOP(LE)
VK_TOP(LE_RK)
VK_TOP(LE_KR)
VK_TOP(JEQ)
VK_TOP(JEQ_RK)
VK_TOP(JEQ_KR)
VK_TOP(JNE)
VK_TOP(JNE_RK)
VK_TOP(JNE_KR)
VK_TOP(JLT)
VK_TOP(JLT_RK)
VK_TOP(JLT_KR)
VK_TOP(JLE)
VK_TOP(JLE_RK)
VK_TOP(JLE_KR)
// The same, going to T when the comparison is true (a test with IFN).
VK_TOP(JEQT)
VK_TOP(JEQT_RK)
VK_TOP(JEQT_KR)
VK_TOP(JNET)
VK_TOP(JNET_RK)
VK_TOP(JNET_KR)
VK_TOP(JLTT)
VK_TOP(JLTT_RK)
VK_TOP(JLTT_KR)
VK_TOP(JLET)
VK_TOP(JLET_RK)
VK_TOP(JLET_KR)

VK_TOP(IF)    // if truth(R[a]) skip to NEXT + 1, else NEXT
VK_TOP(IFN)   // if not truth(R[a]) skip to NEXT + 1, else NEXT
VK_TOP(JF)    // if not truth(R[a]) go to T, else NEXT (IF + JUMP)
VK_TOP(JT)    // if truth(R[a]) go to T, else NEXT (IFN + JUMP)
VK_TOP(NOT)   // R[a] = not truth(R[b])
VK_TOP(JUMP)  // go to T (forward)
VK_TOP(LOOP)  // count a step (runtime/limits.h), go to T (a backward JUMP)
// LOOP of the plain form, which counts the rounds of its loops too: once
// they are spent the frame goes on in the optimized form, at T.
VK_TOP(WARM)

VK_TOP(GET)     // R[a] = R[b][R[c]]
VK_TOP(GETK)    // R[a] = R[b][K]
VK_TOP(SET)     // R[a][R[b]] = R[c]
VK_TOP(SETK)    // R[a][K] = R[c]
VK_TOP(SETV)    // R[a][R[b]] = K (a number)
VK_TOP(GGET)    // R[a] = globals[R[b]], else BUILTINS[R[b]]
VK_TOP(GGETK)   // R[a] = globals[K], else BUILTINS[K]
VK_TOP(GSET)    // globals[R[a]] = R[b]
VK_TOP(GSETK)   // globals[K] = R[b]
VK_TOP(IGET)    // if R[b] has R[c], R[a] = R[b][R[c]]
VK_TOP(HAS)     // R[a] = R[c] in R[b]
VK_TOP(DEL)     // del R[a][R[b]]
VK_TOP(LEN)     // R[a] = len(R[b])
VK_TOP(LIST)    // R[a] = [R[b], ..., R[b+c-1]]
VK_TOP(DICT)    // R[a] = {R[b]: R[b+1], ...}
VK_TOP(DEF)     // R[a] = the function of the body K
VK_TOP(ITER)    // if R[b] has an item after place R[c]: R[a] = it, R[c] = its place, go to T; else NEXT
// ITER copied to the jump back at the end of its loop: with an item go to
// T (the body), else to the instruction where the loop is left.
VK_TOP(ITERB)
VK_TOP(SETJMP)  // handler = T when x is 1, else none
VK_TOP(RAISE)   // raise R[a]
VK_TOP(CAUGHT)  // R[a] = the error the handler took
VK_TOP(MATCH)   // R[a] = whether except R[c] takes the error R[b]
VK_TOP(ARITY)   // unless R[0] has b to c items (c 255: any more), raise R[a]'s TypeError
VK_TOP(DEBUG)   // print "DEBUG:", a, R[a]
VK_TOP(PARAMS)  // R[a] = this depth's argument list = [R[b], ..., R[b+c-1]]
VK_TOP(CALL)    // R[a] = R[b](*R[c])
// R[c] = the argument list of R[x .. x+y-1]; R[a] = R[b](*R[c]). A call of
// the builtin range whose list only drives the ITER at T is run as a count.
VK_TOP(CALLP)
// A method read whose method is only called: R[a] = the method
// of R[b] for K, unbound, marked as waiting for its self.
VK_TOP(GETM)
// CALLP whose callee may be a method waiting for its self R[u].
VK_TOP(CALLM)
// CALL of the plain form whose result drives the ITER two on, through the
// NUMBER that zeroes its counter (a `for` loop's call of its sequence). A
// call of the builtin range of VK_WARM_ROUNDS items or more, where the
// optimized form runs that loop as a count, goes on in the optimized form
// at that ITER, as the CALLP there would (the list is never made); else
// as CALL.
VK_TOP(CALLR)
