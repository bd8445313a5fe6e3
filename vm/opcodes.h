// The instruction set, defined once. Each row: name, number, operand form,
// size, flow, the register effect of each of a, b and c, whether it may
// raise, the operation of translated code (vm/tops.h) that stands for it in
// the plain form, and the meaning in register notation (R[n] is register n
// of the running frame; sbc is b*256+c read as signed, ubc as unsigned).
//
// Operand forms: N none, A a, AB a b, ABC a b c, ABX a and unsigned bc,
// SBX signed bc, ASBX a and signed bc.
//
// Sizes, in 4-byte words with the payload: W1 one word, W3 three words
// (an 8-byte payload), WSTR 2 + ubc/4 words (ubc bytes and 1 to 4 zero
// bytes), WPOS 1 + a words (a words of line text).
//
// Flows, where execution goes after the instruction: NEXT the next word;
// SKIP the next word or the one after it (the next word is always a one-word
// instruction); JUMP only the target sbc words away; ARM the next word, and
// the target becomes the frame's handler; BODY the word sbc words away, past
// the function body of the next sbc-1 words; END nowhere in this frame.
//
// Register effects, one per operand: N not a register; R read; W written on
// the way to the next instruction; U read, and written only sometimes (the
// value it may leave in place counts as read); S written only when the next
// word is skipped (ITER's item, on the way into the loop body); L the first
// of c registers read (c their count); P the first of the c/2 pairs of
// registers read. An instruction names no register outside its frame: the
// image checker proves that every register it names lies below its code's
// REGS. Raising: RAISES when it may raise, QUIET when it never does.
//
// The plain operation takes the instruction's operands as they stand; what
// its flow and size say more (where a jump or skip goes, the constant of a
// NUMBER, the string or body cut from the code) the plain form puts in
// (vm/plain.cpp).
//
// Include this file wherever a table of opcodes is needed, defining
// VK_OPCODE(name, number, form, size, flow, ra, rb, rc, raises, top) first.
#ifndef VK_OPCODE
#error "define VK_OPCODE(name, number, form, size, flow, ra, rb, rc, raises, top) before including vm/opcodes.h"
#endif

VK_OPCODE(EOF, 0, N, W1, END, N, N, N, QUIET, EOF)            // end the frame with None
VK_OPCODE(ADD, 1, ABC, W1, NEXT, W, R, R, RAISES, ADD)        // R[a] = R[b] + R[c]
VK_OPCODE(SUB, 2, ABC, W1, NEXT, W, R, R, RAISES, SUB)        // R[a] = R[b] - R[c]
VK_OPCODE(MUL, 3, ABC, W1, NEXT, W, R, R, RAISES, MUL)        // R[a] = R[b] * R[c]
VK_OPCODE(DIV, 4, ABC, W1, NEXT, W, R, R, RAISES, DIV)        // R[a] = R[b] / R[c]
VK_OPCODE(POW, 5, ABC, W1, NEXT, W, R, R, RAISES, POW)        // R[a] = R[b] ** R[c]
VK_OPCODE(BITAND, 6, ABC, W1, NEXT, W, R, R, RAISES, BITAND)  // R[a] = R[b] & R[c]
VK_OPCODE(BITOR, 7, ABC, W1, NEXT, W, R, R, RAISES, BITOR)    // R[a] = R[b] | R[c]
VK_OPCODE(CMP, 8, ABC, W1, NEXT, W, R, R, RAISES, CMP)        // R[a] = cmp(R[b], R[c]) itself
VK_OPCODE(GET, 9, ABC, W1, NEXT, W, R, R, RAISES, GET)        // R[a] = R[b][R[c]]
VK_OPCODE(SET, 10, ABC, W1, NEXT, R, R, R, RAISES, SET)       // R[a][R[b]] = R[c]
VK_OPCODE(NUMBER, 11, A, W3, NEXT, W, N, N, QUIET, LOADK)     // R[a] = the 8-byte payload double
VK_OPCODE(STRING, 12, ABX, WSTR, NEXT, W, N, N, QUIET, LOADS) // R[a] = the ubc payload bytes
VK_OPCODE(GGET, 13, AB, W1, NEXT, W, R, N, RAISES, GGET)      // R[a] = globals[R[b]], else BUILTINS[R[b]]
VK_OPCODE(GSET, 14, AB, W1, NEXT, R, R, N, RAISES, GSET)      // globals[R[a]] = R[b]
VK_OPCODE(MOVE, 15, AB, W1, NEXT, W, R, N, QUIET, MOVE)       // R[a] = R[b]
VK_OPCODE(DEF, 16, ASBX, W1, BODY, W, N, N, RAISES, DEF)      // R[a] = function of the next sbc-1 words
VK_OPCODE(PASS, 17, N, W1, NEXT, N, N, N, QUIET, NOP)         // nothing
VK_OPCODE(JUMP, 18, SBX, W1, JUMP, N, N, N, QUIET, JUMP)      // continue sbc words from here
VK_OPCODE(CALL, 19, ABC, W1, NEXT, W, R, R, RAISES, CALL)     // R[a] = R[b](*R[c])
VK_OPCODE(RETURN, 20, A, W1, END, R, N, N, RAISES, RETURN)    // end the frame with R[a]
VK_OPCODE(IF, 21, A, W1, SKIP, R, N, N, QUIET, IF)            // if truth(R[a]) skip the next word
VK_OPCODE(DEBUG, 22, A, W1, NEXT, R, N, N, RAISES, DEBUG)     // print "DEBUG:", a, R[a]
VK_OPCODE(EQ, 23, ABC, W1, NEXT, W, R, R, RAISES, EQ)         // R[a] = cmp(R[b], R[c]) == 0
VK_OPCODE(LE, 24, ABC, W1, NEXT, W, R, R, RAISES, LE)         // R[a] = cmp(R[b], R[c]) <= 0
VK_OPCODE(LT, 25, ABC, W1, NEXT, W, R, R, RAISES, LT)         // R[a] = cmp(R[b], R[c]) < 0
VK_OPCODE(DICT, 26, ABC, W1, NEXT, W, P, N, RAISES, DICT)     // R[a] = {R[b]: R[b+1], ...} of c/2 pairs
VK_OPCODE(LIST, 27, ABC, W1, NEXT, W, L, N, RAISES, LIST)     // R[a] = [R[b], ..., R[b+c-1]]
VK_OPCODE(NONE, 28, A, W1, NEXT, W, N, N, QUIET, LOADN)       // R[a] = None
VK_OPCODE(LEN, 29, AB, W1, NEXT, W, R, N, RAISES, LEN)        // R[a] = len(R[b])
VK_OPCODE(POS, 30, ABX, WPOS, NEXT, N, N, N, QUIET, NOP)      // source line ubc, its text in the a payload words
VK_OPCODE(PARAMS, 31, ABC, W1, NEXT, W, L, N, RAISES, PARAMS) // R[a] = this depth's argument list = [R[b], ..., R[b+c-1]]
VK_OPCODE(IGET, 32, ABC, W1, NEXT, U, R, R, RAISES, IGET)     // if R[b] has R[c] (own table; nonempty list) R[a] = R[b][R[c]]
VK_OPCODE(FILE, 33, A, W1, NEXT, R, N, N, QUIET, FILE)        // file = R[a]
VK_OPCODE(NAME, 34, A, W1, NEXT, R, N, N, QUIET, NAME)        // name = R[a]
VK_OPCODE(NE, 35, ABC, W1, NEXT, W, R, R, RAISES, NE)         // R[a] = cmp(R[b], R[c]) != 0
VK_OPCODE(HAS, 36, ABC, W1, NEXT, W, R, R, RAISES, HAS)       // R[a] = R[c] in R[b]
VK_OPCODE(RAISE, 37, A, W1, END, R, N, N, RAISES, RAISE)      // raise R[a]
VK_OPCODE(SETJMP, 38, SBX, W1, ARM, N, N, N, QUIET, SETJMP)   // handler = sbc words from here, or none when 0
VK_OPCODE(MOD, 39, ABC, W1, NEXT, W, R, R, RAISES, MOD)       // R[a] = R[b] % R[c]
VK_OPCODE(LSH, 40, ABC, W1, NEXT, W, R, R, RAISES, LSH)       // R[a] = R[b] << R[c]
VK_OPCODE(RSH, 41, ABC, W1, NEXT, W, R, R, RAISES, RSH)       // R[a] = R[b] >> R[c]
VK_OPCODE(ITER, 42, ABC, W1, SKIP, S, R, U, RAISES, ITER)     // if R[b] has an item after place R[c]: R[a] = it, R[c] = its place, skip the next word
VK_OPCODE(DEL, 43, AB, W1, NEXT, R, R, N, RAISES, DEL)        // del R[a][R[b]]
VK_OPCODE(REGS, 44, A, W1, NEXT, N, N, N, QUIET, REGS)        // nregs = a
VK_OPCODE(BITXOR, 45, ABC, W1, NEXT, W, R, R, RAISES, BITXOR) // R[a] = R[b] ^ R[c]
VK_OPCODE(IFN, 46, A, W1, SKIP, R, N, N, QUIET, IFN)          // if not truth(R[a]) skip the next word
VK_OPCODE(NOT, 47, AB, W1, NEXT, W, R, N, QUIET, NOT)         // R[a] = not truth(R[b])
VK_OPCODE(BITNOT, 48, AB, W1, NEXT, W, R, N, RAISES, BITNOT)  // R[a] = ~R[b]
VK_OPCODE(CAUGHT, 49, A, W1, NEXT, W, N, N, RAISES, CAUGHT)   // R[a] = the error the handler took
VK_OPCODE(MATCH, 50, ABC, W1, NEXT, W, R, R, RAISES, MATCH)   // R[a] = whether except R[c] takes the error R[b]
VK_OPCODE(ARITY, 51, ABC, W1, NEXT, R, N, N, RAISES, ARITY)   // unless R[0] has b to c items (c 255: b or more), raise the TypeError of the function and parameters R[a] names
