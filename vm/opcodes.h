// The instruction set, defined once. Each row: name, number, operand form,
// meaning in register notation (R[n] is register n of the running frame;
// sbc is b*256+c read as signed, ubc as unsigned; "+k words" is the size).
//
// Operand forms: N none, A a, AB a b, ABC a b c, ABX a and unsigned bc,
// SBX signed bc, ASBX a and signed bc.
//
// Include this file wherever a table of opcodes is needed, defining
// VK_OPCODE(name, number, form) first.
#ifndef VK_OPCODE
#error "define VK_OPCODE(name, number, form) before including vm/opcodes.h"
#endif

VK_OPCODE(EOF, 0, N)         // end the frame with None; end the step
VK_OPCODE(ADD, 1, ABC)       // R[a] = R[b] + R[c]
VK_OPCODE(SUB, 2, ABC)       // R[a] = R[b] - R[c]
VK_OPCODE(MUL, 3, ABC)       // R[a] = R[b] * R[c]
VK_OPCODE(DIV, 4, ABC)       // R[a] = R[b] / R[c]
VK_OPCODE(POW, 5, ABC)       // R[a] = R[b] ** R[c]
VK_OPCODE(BITAND, 6, ABC)    // R[a] = R[b] & R[c]
VK_OPCODE(BITOR, 7, ABC)     // R[a] = R[b] | R[c]
VK_OPCODE(CMP, 8, ABC)       // R[a] = cmp(R[b], R[c]) itself
VK_OPCODE(GET, 9, ABC)       // R[a] = R[b][R[c]]; mark R[a]
VK_OPCODE(SET, 10, ABC)      // R[a][R[b]] = R[c]
VK_OPCODE(NUMBER, 11, A)     // R[a] = the 8-byte payload double; 3 words
VK_OPCODE(STRING, 12, ABX)   // R[a] = the ubc payload bytes; 2 + ubc/4 words
VK_OPCODE(GGET, 13, AB)      // R[a] = globals[R[b]], else BUILTINS[R[b]]; mark
VK_OPCODE(GSET, 14, AB)      // globals[R[a]] = R[b]
VK_OPCODE(MOVE, 15, AB)      // R[a] = R[b]
VK_OPCODE(DEF, 16, ASBX)     // R[a] = function of the next sbc-1 words; skip them
VK_OPCODE(PASS, 17, N)       // nothing
VK_OPCODE(JUMP, 18, SBX)     // continue sbc words from here
VK_OPCODE(CALL, 19, ABC)     // R[a] = R[b](*R[c]); mark R[a]; end the step
VK_OPCODE(RETURN, 20, A)     // end the frame with R[a]; end the step
VK_OPCODE(IF, 21, A)         // if truth(R[a]) skip the next word
VK_OPCODE(DEBUG, 22, A)      // print "DEBUG:", a, R[a]
VK_OPCODE(EQ, 23, ABC)       // R[a] = cmp(R[b], R[c]) == 0
VK_OPCODE(LE, 24, ABC)       // R[a] = cmp(R[b], R[c]) <= 0
VK_OPCODE(LT, 25, ABC)       // R[a] = cmp(R[b], R[c]) < 0
VK_OPCODE(DICT, 26, ABC)     // R[a] = {R[b]: R[b+1], ...} of c/2 pairs
VK_OPCODE(LIST, 27, ABC)     // R[a] = [R[b], ..., R[b+c-1]]
VK_OPCODE(NONE, 28, A)       // R[a] = None
VK_OPCODE(LEN, 29, AB)       // R[a] = len(R[b])
VK_OPCODE(POS, 30, ABX)      // line = the a payload words' text, line_no = ubc; 1 + a words
VK_OPCODE(PARAMS, 31, ABC)   // R[a] = this depth's argument list = [R[b], ..., R[b+c-1]]
VK_OPCODE(IGET, 32, ABC)     // if R[b] has R[c] (own table; nonempty list) R[a] = R[b][R[c]]
VK_OPCODE(FILE, 33, A)       // file = R[a]
VK_OPCODE(NAME, 34, A)       // name = R[a]
VK_OPCODE(NE, 35, ABC)       // R[a] = cmp(R[b], R[c]) != 0
VK_OPCODE(HAS, 36, ABC)      // R[a] = R[c] in R[b]
VK_OPCODE(RAISE, 37, A)      // raise R[a]
VK_OPCODE(SETJMP, 38, SBX)   // handler = sbc words from here, or none when 0
VK_OPCODE(MOD, 39, ABC)      // R[a] = R[b] % R[c]
VK_OPCODE(LSH, 40, ABC)      // R[a] = R[b] << R[c]
VK_OPCODE(RSH, 41, ABC)      // R[a] = R[b] >> R[c]
VK_OPCODE(ITER, 42, ABC)     // if R[c] < len(R[b]): R[a] = next item, R[c] += 1, skip the next word
VK_OPCODE(DEL, 43, AB)       // del R[a][R[b]]
VK_OPCODE(REGS, 44, A)       // nregs = a
VK_OPCODE(BITXOR, 45, ABC)   // R[a] = R[b] ^ R[c]
VK_OPCODE(IFN, 46, A)        // if not truth(R[a]) skip the next word
VK_OPCODE(NOT, 47, AB)       // R[a] = not truth(R[b])
VK_OPCODE(BITNOT, 48, AB)    // R[a] = ~R[b]
