// The module-image checker: images that could make the dispatch loop read
// outside their code are refused by `exec` and `import`; images the code
// generator makes, and well-formed hand-made ones, still run.
#include "vm/verify.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "builtins/builtins.h"
#include "runtime/access.h"
#include "runtime/function.h"
#include "runtime/gc.h"
#include "runtime/list.h"
#include "runtime/ops.h"
#include "runtime/raise.h"
#include "runtime/state.h"
#include "runtime/string.h"
#include "support/image_asm.h"
#include "support/vm_fixture.h"
#include "vm/library.h"
#include "vm/module.h"
#include "vm/plain.h"
#include "vm/start.h"

namespace {

const std::string kMessage = "RuntimeError: invalid module image";
const std::string kRefused = "raised " + kMessage;

std::string word(int op, int a = 0, int b = 0, int c = 0) {
  return {static_cast<char>(op), static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)};
}

// A word whose b and c hold the signed 16-bit offset n.
std::string offset_word(int op, int a, int n) {
  auto bc = static_cast<uint16_t>(n);
  return word(op, a, bc >> 8, bc & 255);
}

bool valid(const std::string& image) {
  return vk_image_valid(reinterpret_cast<const uint8_t*>(image.data()),
                        static_cast<int64_t>(image.size()));
}

class VerifyTest : public VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    vk_set(vm, vm->builtins, vk_str_lit("exec"), vk_fnc_native(vm, vk_exec_builtin));
  }

  // Runs image through the `exec` builtin, called from a frame whose handler
  // catches whatever the call raises: "returned " and the text of exec's
  // result, or "raised " and the text of the error. The image is an exactly
  // sized copy, so the sanitizer build catches any read past its end.
  std::string exec(const std::string& image) {
    buffers_.push_back(std::make_unique<char[]>(image.size()));
    char* copy = buffers_.back().get();
    std::memcpy(copy, image.data(), image.size());
    vk_set(vm, vm->builtins, vk_str_lit("code under test"),
           vk_str_span(copy, static_cast<int32_t>(image.size())));
    ImageAsm outer;
    outer.op(VK_OP_REGS, 6)
        .setjmp("failed")
        .string(1, "exec")
        .op(VK_OP_GGET, 1, 1)
        .string(2, "code under test")
        .op(VK_OP_GGET, 2, 2)
        .op(VK_OP_DICT, 3, 0, 0)
        .op(VK_OP_PARAMS, 4, 2, 2)
        .op(VK_OP_CALL, 5, 1, 4)
        .setjmp_off()
        .op(VK_OP_LIST, 0, 5, 1)
        .op(VK_OP_RETURN, 0)
        .label("failed")
        .op(VK_OP_NONE, 0)
        .op(VK_OP_RETURN, 0);
    vk_obj r = run_image(vm, outer.bytes());
    vk_pin keep(vm, r);
    if (r.tag() == VK_LIST) return "returned " + text(r.list()->items[0]);
    return "raised " + text(vm->exc);
  }

  // exec of an image the checker must refuse; one it wrongly accepts is not
  // run, as it could loop or read outside.
  void expect_refused(const std::string& image, const std::string& what) {
    if (valid(image)) {
      ADD_FAILURE() << what << ": accepted";
      return;
    }
    EXPECT_EQ(exec(image), kRefused) << what;
  }

  // Strings and function bodies cut from the images stay valid until the
  // interpreter is gone.
  std::vector<std::unique_ptr<char[]>> buffers_;
};

struct Case {
  const char* name;
  std::string image;
};

// A module body: REGS 1, then the given words.
std::string body(const std::string& words) { return word(VK_OP_REGS, 1) + words; }

const std::string kEof = word(VK_OP_EOF);

TEST_F(VerifyTest, MalformedImagesAreRefusedBeforeTheyRun) {
  const Case cases[] = {
      {"length not a multiple of 4", body(kEof) + std::string(2, '\0')},
      {"one stray byte", body(kEof) + std::string(1, '\0')},
      {"empty", ""},
      {"the first number that is no opcode", body(word(VK_OPCODE_COUNT) + kEof)},
      {"opcode 255", body(word(255) + kEof)},
      {"NUMBER payload cut", body(word(VK_OP_NUMBER) + std::string(4, '\0'))},
      {"NUMBER payload over the EOF", body(word(VK_OP_NUMBER) + kEof)},
      {"STRING length past the end",
       body(word(VK_OP_STRING, 0, 0, 40) + "abc" + std::string(1, '\0') + kEof)},
      {"POS past the end", body(word(VK_OP_POS, 3, 0, 1) + "x = 1" + std::string(3, '\0'))},
      {"DEF body past the end",
       body(offset_word(VK_OP_DEF, 0, 9) + word(VK_OP_REGS, 1) + kEof + kEof)},
      {"DEF n = 1", body(offset_word(VK_OP_DEF, 0, 1) + kEof)},
      {"DEF n = 0", body(offset_word(VK_OP_DEF, 0, 0) + kEof)},
      {"DEF n = -1", body(offset_word(VK_OP_DEF, 0, -1) + kEof)},
      {"DEF body ends the image", body(offset_word(VK_OP_DEF, 0, 2) + kEof)},
      {"DEF body without EOF",
       body(offset_word(VK_OP_DEF, 0, 3) + word(VK_OP_REGS, 1) + word(VK_OP_NONE) + kEof)},
      {"NUMBER cut by the end of a body",
       body(offset_word(VK_OP_DEF, 0, 2) + word(VK_OP_NUMBER) + std::string(8, '\0') + kEof)},
      {"jump past the end", body(offset_word(VK_OP_JUMP, 0, 2) + kEof)},
      {"jump before the start", body(offset_word(VK_OP_JUMP, 0, -2) + kEof)},
      {"jump far out of range", body(offset_word(VK_OP_JUMP, 0, 32767) + kEof)},
      {"jump into a payload", body(word(VK_OP_STRING, 0, 0, 4) + "abcd" + std::string(4, '\0') +
                                   offset_word(VK_OP_JUMP, 0, -2) + kEof)},
      {"forward jump into a payload",
       body(offset_word(VK_OP_JUMP, 0, 2) + word(VK_OP_NUMBER) + std::string(8, '\0') + kEof)},
      {"SETJMP into a payload",
       body(offset_word(VK_OP_SETJMP, 0, 3) + word(VK_OP_NUMBER) + std::string(8, '\0') + kEof)},
      {"SETJMP out of range", body(offset_word(VK_OP_SETJMP, 0, -5) + kEof)},
      {"jump into a function body",
       body(offset_word(VK_OP_JUMP, 0, 2) + offset_word(VK_OP_DEF, 0, 3) + word(VK_OP_REGS, 1) +
            kEof + kEof)},
      {"jump out of a function body",
       body(offset_word(VK_OP_DEF, 0, 3) + offset_word(VK_OP_JUMP, 0, 3) + kEof + word(VK_OP_PASS) +
            kEof)},
      {"jump from a body to just past it",
       body(offset_word(VK_OP_DEF, 0, 2) + offset_word(VK_OP_JUMP, 0, 1) + kEof)},
      {"IF as the last instruction", body(word(VK_OP_IF))},
      {"IF then JUMP at the end", body(word(VK_OP_IF) + offset_word(VK_OP_JUMP, 0, -1))},
      {"IF followed by a NUMBER",
       body(word(VK_OP_IF) + word(VK_OP_NUMBER) + std::string(8, '\0') + kEof)},
      {"IFN followed by a DEF", body(word(VK_OP_IFN) + offset_word(VK_OP_DEF, 0, 2) + kEof + kEof)},
      {"ITER followed by a STRING",
       body(word(VK_OP_ITER) + word(VK_OP_STRING) + std::string(4, '\0') + kEof)},
      {"falling off the end", body(word(VK_OP_NONE))},
      {"falling off after a CALL", body(word(VK_OP_CALL))},
      {"falling off after SETJMP 0", body(word(VK_OP_SETJMP))},
      {"bad opcode two bodies deep",
       body(offset_word(VK_OP_DEF, 0, 5) + offset_word(VK_OP_DEF, 0, 3) + word(VK_OPCODE_COUNT) + kEof + kEof +
            kEof)},
      {"no REGS first", word(VK_OP_NONE) + kEof},
      {"a second REGS", body(word(VK_OP_REGS, 1) + kEof)},
      {"a later REGS asking for more", body(word(VK_OP_REGS, 9) + word(VK_OP_NONE, 5) + kEof)},
      {"R[a] at the count", body(word(VK_OP_NONE, 1) + kEof)},
      {"R[b] past the count", body(word(VK_OP_MOVE, 0, 200) + kEof)},
      {"R[c] past the count", body(word(VK_OP_ADD, 0, 0, 1) + kEof)},
      {"DEF into a register past the count", body(offset_word(VK_OP_DEF, 1, 3) +
                                                  word(VK_OP_REGS, 1) + kEof + kEof)},
      {"a register of REGS 0", word(VK_OP_REGS, 0) + word(VK_OP_RETURN, 0)},
      {"LIST range past the count", word(VK_OP_REGS, 2) + word(VK_OP_LIST, 0, 1, 2) + kEof},
      {"PARAMS range past register 255",
       word(VK_OP_REGS, 255) + word(VK_OP_PARAMS, 0, 250, 10) + kEof},
      {"DICT pairs past the count", word(VK_OP_REGS, 3) + word(VK_OP_DICT, 0, 2, 2) + kEof},
      {"a function body of REGS 0",
       body(offset_word(VK_OP_DEF, 0, 3) + word(VK_OP_REGS, 0) + kEof + kEof)},
      {"a function body without REGS", body(offset_word(VK_OP_DEF, 0, 2) + kEof + kEof)},
      {"a body's register within its parent's count only",
       word(VK_OP_REGS, 4) + offset_word(VK_OP_DEF, 0, 4) + word(VK_OP_REGS, 1) +
           word(VK_OP_NONE, 2) + kEof + kEof},
      {"jump two bodies deep out of its body",
       body(offset_word(VK_OP_DEF, 0, 5) + offset_word(VK_OP_DEF, 0, 3) +
            offset_word(VK_OP_JUMP, 0, -1) + kEof + kEof + kEof)},
  };
  for (const Case& c : cases) expect_refused(c.image, c.name);
  EXPECT_EQ(vm->depth, 0);
}

// Well-formed images of every shape the rules single out, with what exec
// gives for them.
TEST_F(VerifyTest, WellFormedImagesRunUnchanged) {
  struct Accepted {
    const char* name;
    ImageAsm image;
    const char* outcome;
  };
  const Accepted cases[] = {
      {"straight line", ImageAsm().op(VK_OP_REGS, 2).number(0, 25).op(VK_OP_RETURN, 0),
       "returned 25"},
      {"string constants of every padding",
       ImageAsm()
           .op(VK_OP_REGS, 4)
           .pos(1, "s = ''")
           .string(1, "")
           .string(2, "abc")
           .string(3, "abcd")
           .op(VK_OP_ADD, 0, 1, 2)
           .op(VK_OP_ADD, 0, 0, 3)
           .op(VK_OP_RETURN, 0)
           .op(VK_OP_EOF),
       "returned abcabcd"},
      {"payload words up to the last instruction",
       ImageAsm().op(VK_OP_REGS, 1).string(0, "x").pos(2, "return x").op(VK_OP_RETURN, 0),
       "returned x"},
      {"ends with RAISE", ImageAsm().op(VK_OP_REGS, 1).string(0, "boom").op(VK_OP_RAISE, 0),
       "raised boom"},
      {"REGS 0 naming no register", ImageAsm().op(VK_OP_REGS, 0).op(VK_OP_PASS).op(VK_OP_EOF),
       "returned None"},
      {"registers up to the count, empty ranges anywhere, POS of more words",
       ImageAsm()
           .op(VK_OP_REGS, 3)
           .pos(1, "a line of text that is longer than three words")
           .number(1, 5)
           .op(VK_OP_MOVE, 2, 1)
           .op(VK_OP_DICT, 0, 200, 1)
           .op(VK_OP_LIST, 0, 255, 0)
           .op(VK_OP_DICT, 0, 1, 3)
           .op(VK_OP_LIST, 0, 1, 2)
           .op(VK_OP_LEN, 0, 0)
           .op(VK_OP_RETURN, 0),
       "returned 2"},
      {"ends with a backward JUMP",
       ImageAsm()
           .op(VK_OP_REGS, 1)
           .jump("set")
           .label("done")
           .op(VK_OP_RETURN, 0)
           .label("set")
           .number(0, 7)
           .jump("done"),
       "returned 7"},
      {"counting loop",
       ImageAsm()
           .op(VK_OP_REGS, 6)
           .number(1, 1)
           .number(2, 2)
           .number(3, 3)
           .op(VK_OP_LIST, 4, 1, 3)
           .number(0, 0)
           .number(5, 0)
           .label("loop")
           .op(VK_OP_ITER, 1, 4, 5)
           .jump("exit")
           .op(VK_OP_ADD, 0, 0, 1)
           .jump("loop")
           .label("exit")
           .op(VK_OP_RETURN, 0)
           .op(VK_OP_EOF),
       "returned 6"},
      {"conditionals",
       ImageAsm()
           .op(VK_OP_REGS, 3)
           .number(1, 0)
           .string(0, "then")
           .op(VK_OP_IF, 1)
           .jump("else")
           .op(VK_OP_RETURN, 0)
           .label("else")
           .op(VK_OP_IFN, 1)
           .jump("end")
           .string(0, "or")
           .label("end")
           .op(VK_OP_RETURN, 0),
       "returned or"},
      {"handler",
       ImageAsm()
           .op(VK_OP_REGS, 2)
           .setjmp("handler")
           .string(1, "inner")
           .op(VK_OP_RAISE, 1)
           .setjmp_off()
           .jump("end")
           .label("handler")
           .string(0, "caught")
           .op(VK_OP_RETURN, 0)
           .label("end")
           .op(VK_OP_EOF),
       "returned caught"},
      {"nested function bodies",
       ImageAsm()
           .op(VK_OP_REGS, 4)
           .def(1, "f end")
           .op(VK_OP_REGS, 4)
           .def(1, "g end")
           .op(VK_OP_REGS, 1)
           .number(0, 4)
           .op(VK_OP_RETURN, 0)
           .op(VK_OP_EOF)
           .label("g end")
           .op(VK_OP_PARAMS, 2, 0, 0)
           .op(VK_OP_CALL, 0, 1, 2)
           .op(VK_OP_RETURN, 0)
           .op(VK_OP_EOF)
           .label("f end")
           .op(VK_OP_PARAMS, 2, 0, 0)
           .op(VK_OP_CALL, 0, 1, 2)
           .op(VK_OP_RETURN, 0)
           .op(VK_OP_EOF),
       "returned 4"},
  };
  for (const Accepted& c : cases) {
    EXPECT_TRUE(valid(c.image.bytes())) << c.name;
    EXPECT_EQ(exec(c.image.bytes()), c.outcome) << c.name;
  }
}

// Long images whose jumps reach as far as 16-bit offsets go, around the
// checker's window of recent instruction starts. Every position before the
// targets is an instruction start (PASS), so a start remembered from a
// position 65536 words away would show up as a false match.
std::string passes(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; i++) s += word(VK_OP_PASS);
  return s;
}

const std::string kFourBytes = word(VK_OP_STRING, 0, 0, 4) + "abcd" + std::string(4, '\0');

TEST_F(VerifyTest, TargetsAtTheEndsOfTheReach) {
  const std::string ret = word(VK_OP_NONE) + word(VK_OP_RETURN);
  // JUMP at 1 reaching 32768 words ahead; a STRING payload there instead.
  std::string far_forward = body(offset_word(VK_OP_JUMP, 0, 32767) + passes(32766) + ret);
  std::string far_forward_payload =
      body(offset_word(VK_OP_JUMP, 0, 32767) + passes(32764) + kFourBytes + ret);
  // The backward JUMP at 32771 reaches word 3, a RETURN, or a payload.
  std::string far_back =
      body(word(VK_OP_NONE) + offset_word(VK_OP_JUMP, 0, 2) + word(VK_OP_RETURN) + passes(32767) +
           offset_word(VK_OP_JUMP, 0, -32768));
  std::string far_back_payload =
      body(word(VK_OP_NONE) + kFourBytes + passes(32766) + offset_word(VK_OP_JUMP, 0, -32768));
  // Targets in payloads whose position less 65536 is a start.
  std::string forward_alias =
      body(passes(69999) + offset_word(VK_OP_JUMP, 0, 32767) + passes(32765) + kFourBytes + ret);
  std::string back_alias =
      body(passes(70000) + kFourBytes + passes(32766) + offset_word(VK_OP_JUMP, 0, -32768) + ret);
  // The same images with the targets moved onto instruction starts.
  std::string forward_start =
      body(passes(69999) + offset_word(VK_OP_JUMP, 0, 32767) + passes(32766) + kFourBytes + ret);
  std::string back_start =
      body(passes(70000) + kFourBytes + passes(32765) + offset_word(VK_OP_JUMP, 0, -32768) + ret);

  EXPECT_EQ(exec(far_forward), "returned None");
  EXPECT_EQ(exec(far_back), "returned None");
  EXPECT_EQ(exec(forward_start), "returned None");
  EXPECT_TRUE(valid(back_start));  // it loops for ever
  expect_refused(far_forward_payload, "far forward into a payload");
  expect_refused(far_back_payload, "far back into a payload");
  expect_refused(forward_alias, "forward into a payload 65536 words after a start");
  expect_refused(back_alias, "back into a payload 65536 words after a start");
}

// body(0) is REGS 1 and the innermost word; body(k) is REGS 1, DEF of
// body(k - 1), then EOF. body(k) is 3k + 2 words long.
std::string nested_defs(int depth, const std::string& innermost) {
  std::string image;
  for (int k = depth; k >= 1; k--) {
    image += word(VK_OP_REGS, 1) + offset_word(VK_OP_DEF, 0, 3 * (k - 1) + 3);
  }
  image += word(VK_OP_REGS, 1) + innermost;
  for (int k = 0; k < depth; k++) image += kEof;
  return image;
}

TEST_F(VerifyTest, DeeplyNestedBodiesAreAllChecked) {
  // The deepest nesting DEF offsets allow: the outermost DEF reaches
  // 3 * (depth - 1) + 3 words.
  const int depth = 10922;
  EXPECT_EQ(exec(nested_defs(depth, kEof)), "returned None");
  expect_refused(nested_defs(depth, word(VK_OP_NONE)), "innermost body falls off its end");
  expect_refused(nested_defs(depth, word(VK_OPCODE_COUNT)), "no opcode in the innermost body");
  expect_refused(nested_defs(depth, word(VK_OP_NONE, 1) + kEof),
                 "a register past the innermost REGS");
}

// A module file that is not a sound image is refused before its module is
// made: a second import refuses it again.
TEST_F(VerifyTest, ImportRefusesAMalformedModuleFile) {
  char tmpl[] = "/tmp/vk-verify-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string name = std::string(tmpl) + "/bad";
  const vk_obj import = keep(vk_fnc_native(vm, vk_import_builtin));
  std::ofstream(name + ".vkc", std::ios::binary) << body(word(VK_OP_NUMBER) + kEof);
  for (int i = 0; i < 2; i++) {
    EXPECT_RAISES(vk_call(vm, import, vk_params_of(vm, 1, str(name))), kMessage);
    EXPECT_EQ(vk_has(vm, vm->modules, str(name)).num(), 0);
  }
  std::ofstream(name + ".vkc", std::ios::binary | std::ios::trunc);
  EXPECT_RAISES(vk_call(vm, import, vk_params_of(vm, 1, str(name))), kMessage);
  EXPECT_EQ(vm->depth, 0);
  std::filesystem::remove_all(tmpl);
}

// Every position a run can reach from the start of the image or of a
// function body, following every branch and every armed handler, with the
// words the instruction there reads: all of them must lie inside the code
// the position belongs to, and every register it names below the REGS that
// code starts with.
bool reads_stay_inside(const std::string& image) {
  const auto* code = reinterpret_cast<const uint8_t*>(image.data());
  if (image.empty() || image.size() % 4) return false;
  using Item = std::tuple<int32_t, int32_t, int32_t>;  // region begin, end, position
  std::vector<Item> work{{0, static_cast<int32_t>(image.size() / 4), 0}};
  std::set<Item> seen;
  while (!work.empty()) {
    Item item = work.back();
    work.pop_back();
    auto [begin, end, p] = item;
    if (p < begin || p >= end) return false;
    if (!seen.insert(item).second) continue;
    if (code[4 * begin] != VK_OP_REGS) return false;
    const int32_t nregs = code[4 * begin + 1];
    const uint8_t* w = code + 4 * p;
    if (w[0] >= VK_OPCODE_COUNT) continue;  // raises without reading further
    if (vk_top_register(w) >= nregs) return false;
    int32_t n = vk_word_sbc(w);
    if (p + vk_word_size(w) > end) return false;
    switch (w[0]) {
      case VK_OP_EOF:
      case VK_OP_RETURN:
      case VK_OP_RAISE: break;
      case VK_OP_JUMP: work.emplace_back(begin, end, p + n); break;
      case VK_OP_SETJMP:
        work.emplace_back(begin, end, p + 1);
        if (n) work.emplace_back(begin, end, p + n);
        break;
      case VK_OP_IF:
      case VK_OP_IFN:
      case VK_OP_ITER:
        work.emplace_back(begin, end, p + 1);
        work.emplace_back(begin, end, p + 2);
        break;
      case VK_OP_DEF:
        if (n < 2 || p + n > end) return false;
        work.emplace_back(p + 1, p + n, p + 1);
        work.emplace_back(begin, end, p + n);
        break;
      default: work.emplace_back(begin, end, p + vk_word_size(w));
    }
  }
  return true;
}

// Random images close enough to well-formed that many pass: instructions
// with short offsets, payloads of the right size or not, an ending that may
// be missing, then a few bytes changed at random.
std::string random_image(std::mt19937& rng, bool forward_only) {
  auto below = [&](uint32_t n) { return static_cast<int>(rng() % n); };
  // Registers mostly below the count, now and then anywhere.
  const int regs = 1 + below(255);
  auto reg = [&] { return below(16) ? below(static_cast<uint32_t>(regs)) : below(256); };
  std::string image = word(VK_OP_REGS, regs);
  const int count = 1 + below(24);
  for (int i = 0; i < count; i++) {
    int op = below(52);
    if (op == VK_OP_CALL || op == VK_OP_DEBUG)
      op = VK_OP_PASS;  // nothing to call, nothing to print
    switch (op) {
      case VK_OP_JUMP:
      case VK_OP_SETJMP:
      case VK_OP_DEF:
        image += offset_word(op, reg(), forward_only ? 1 + below(8) : below(17) - 8);
        break;
      case VK_OP_NUMBER:
        image += word(op, reg()) + std::string(below(4) ? 8 : 4, '\x40');
        break;
      case VK_OP_STRING: {
        int len = below(10);
        image += word(op, reg(), 0, below(8) ? len : len + 5) + std::string(len / 4 * 4 + 4, 'a');
        break;
      }
      case VK_OP_POS: {
        int words = below(3);
        image += word(op, below(4) ? words : words + 1, 0, 1) + std::string(4 * words, 'b');
        break;
      }
      case VK_OP_REGS: image += word(op, below(256)); break;
      default: image += word(op, reg(), reg(), below(4) ? reg() : below(8));
    }
  }
  const int endings[] = {VK_OP_EOF, VK_OP_RETURN, VK_OP_RAISE, VK_OP_NONE};
  image += word(endings[below(4)]);
  if (!forward_only) {
    for (int flips = below(3); flips > 0; flips--)
      image[below(static_cast<uint32_t>(image.size()))] ^= 1 << below(8);
  }
  return image;
}

TEST_F(VerifyTest, EveryAcceptedImageKeepsItsReadsInside) {
  std::mt19937 rng(20240611);
  int accepted = 0;
  for (int i = 0; i < 20000; i++) {
    std::string image = random_image(rng, false);
    if (!valid(image)) continue;
    accepted++;
    ASSERT_TRUE(reads_stay_inside(image)) << "image " << i;
  }
  EXPECT_GT(accepted, 2000);
}

// Random bytes, and random images whose every transfer goes forward (so an
// accepted one cannot loop for ever), through exec: each is refused or runs
// to an end, and in the sanitizer build any read outside the code fails.
TEST_F(VerifyTest, ExecOfRandomBytesIsRefusedOrRunsInside) {
  std::mt19937 rng(7);
  int refused = 0, ran = 0;
  for (int i = 0; i < 3000; i++) {
    std::string image;
    if (i % 3 == 0) {
      image.resize(rng() % 64);
      for (char& c : image) c = static_cast<char>(rng());
    } else {
      image = random_image(rng, true);
    }
    std::string outcome = exec(image);
    if (outcome == kRefused) {
      refused++;
    } else {
      ran++;
      EXPECT_TRUE(valid(image)) << "image " << i << ": " << outcome;
    }
  }
  EXPECT_GT(refused, 1000);
  EXPECT_GT(ran, 200);
  EXPECT_EQ(vm->depth, 0);
}

// Whether the translator takes every code region of image: the image and,
// at every DEF it lays out, the body (a body's REGS counts at least R[0],
// which its call fills).
bool translator_takes(const vk_obj& code, bool body) {
  vk_layout l;
  if (!vk_lay_out(code, &l) || (body && l.nregs == 0)) return false;
  const auto* text = reinterpret_cast<const uint8_t*>(code.text());
  for (int32_t word : l.word_of) {
    const uint8_t* w = text + 4 * static_cast<int64_t>(word);
    if (w[0] == VK_OP_DEF && !translator_takes(vk_body_of(code, w), true)) return false;
  }
  return true;
}

TEST_F(VerifyTest, TheTranslatorTakesExactlyWhatTheCheckerAccepts) {
  // Code runs translated or not at all, so the translator may refuse no
  // image the checker accepts; and what reaches it unchecked (images a host
  // or a test pushes as frames) it refuses as the checker would.
  std::mt19937 rng(31);
  int accepted = 0;
  for (int i = 0; i < 20000; i++) {
    const std::string image = random_image(rng, i % 2 == 0);
    const vk_obj code = vk_str_span(image.data(), static_cast<int32_t>(image.size()));
    accepted += valid(image);
    ASSERT_EQ(translator_takes(code, false), valid(image)) << "image " << i;
  }
  EXPECT_GT(accepted, 2000);
}

TEST(VerifyImages, TheCompilerImagesPass) {
  if (vk_compiler_image_count == 0) GTEST_SKIP() << "built without the compiler images";
  for (int32_t i = 0; i < vk_compiler_image_count; i++) {
    const vk_image& image = vk_compiler_images[i];
    EXPECT_TRUE(vk_image_valid(image.bytes, image.len)) << image.name;
  }
}

// What the code generator makes from real programs, with and without line
// information: the compiler's own sources and the examples.
TEST_F(VerifyTest, CompiledProgramsPass) {
  if (vk_compiler_image_count == 0) GTEST_SKIP() << "built without the compiler images";
  vk_register_builtins(vm);
  vk_set(vm, vm->builtins, vk_str_lit("ARGV"), vk_list_new(vm));
  vk_load_compiler(vm);
  std::vector<std::filesystem::path> sources;
  for (const char* m : {"tokenize", "parse", "encode", "py2bc"})
    sources.push_back(std::filesystem::path(VK_SOURCE_DIR) / "compiler" / (std::string(m) + ".py"));
  for (const auto& entry : std::filesystem::recursive_directory_iterator(
           std::filesystem::path(VK_SOURCE_DIR) / "examples"))
    if (entry.path().extension() == ".py") sources.push_back(entry.path());
  for (bool nopos : {false, true}) {
    if (nopos)
      vk_set(vm, vk_get(vm, vm->builtins, vk_str_lit("ARGV")), vk_none, vk_str_lit("-nopos"));
    for (const auto& path : sources) {
      std::ifstream in(path, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      const std::string fname = path.filename().string();
      vk_obj image = vk_call_in_module(vm, "BUILTINS", "compile",
                                       vk_params_of(vm, 2, str(text.str()), str(fname)));
      ASSERT_EQ(image.tag(), VK_STRING) << path;
      EXPECT_TRUE(
          vk_image_valid(reinterpret_cast<const uint8_t*>(image.text()), image.len()))
          << path << (nopos ? " -nopos" : "");
    }
  }
}

}  // namespace
