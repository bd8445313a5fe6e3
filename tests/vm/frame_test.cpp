// Frames: register windows in the register file, frame records, the two
// overflow limits, results delivered to dest and windows cleared on return.
#include <string>

#include "asm_test.h"
#include "runtime/dict.h"
#include "runtime/ops.h"
#include "runtime/state.h"
#include "vm/call.h"
#include "vm/run.h"

namespace {

// What the probe builtin saw of the frame that called it (natives run in
// their caller's frame).
struct Seen {
  int32_t depth = -1;
  long window = -1;  // register-file slot of R[0]
  int32_t nregs = -1;
  int32_t line_no = -1;
  std::string line, file, name;
  bool above_clear = false;  // the 8 slots after the window hold None
};
Seen seen;

std::string as_bytes(vk_vm* vm, vk_obj v) {
  vk_obj t = vk_text(vm, v);
  return std::string(t.text(), static_cast<size_t>(t.len()));
}

vk_obj probe(vk_vm* vm) {
  const vk_callframe& f = vm->frames[vm->depth];
  seen.depth = vm->depth;
  seen.window = static_cast<long>(f.regs - vm->regs);
  seen.nregs = f.nregs;
  const vk_line line = vk_frame_line(vm, f);
  seen.line_no = line.number;
  seen.line = std::string(line.text.text(), static_cast<size_t>(line.text.len()));
  seen.file = as_bytes(vm, vk_frame_file(vm, f));
  seen.name = as_bytes(vm, vk_frame_name(vm, f));
  seen.above_clear = true;
  for (vk_obj* slot = f.regs + f.nregs; slot < f.regs + f.nregs + 8; slot++) {
    if (slot->tag() != VK_NONE) seen.above_clear = false;
  }
  return vk_none;
}

class FrameTest : public AsmTest {
 protected:
  void SetUp() override {
    AsmTest::SetUp();
    builtin("probe", probe);
    seen = Seen{};
  }
  // Calls probe, using registers r and r + 1.
  static void call_probe(ImageAsm& a, int r) {
    a.string(r, "probe")
        .op(VK_OP_GGET, r, r)
        .op(VK_OP_PARAMS, r + 1, 0, 0)
        .op(VK_OP_CALL, r, r, r + 1);
  }
  // Pushes a frame over a module image that only ends, and gives it n
  // registers.
  void push(int32_t nregs) {
    vk_frame(vm, vk_none, ending_code(), nullptr);
    vm->frames[vm->depth].nregs = nregs;
  }
  void pop_all() {
    while (vm->depth > 0) vk_frame_pop(vm, vk_none);
  }
};

TEST_F(FrameTest, FirstFrameWindowFollowsItsHiddenSlots) {
  vk_obj g = keep(vk_dict_new(vm));
  ImageAsm a;
  a.op(VK_OP_REGS, 4);
  call_probe(a, 1);
  a.op(VK_OP_EOF);
  vk_obj code = s(a.bytes());
  vk_frame(vm, g, code, nullptr);
  EXPECT_EQ(vm->depth, 1);
  EXPECT_EQ(vm->frames[1].regs, vm->regs + 2);
  EXPECT_EQ(vk_cmp(vm, vm->regs[0], g), 0);
  EXPECT_EQ(vk_cmp(vm, vm->regs[1], code), 0);
  vk_run(vm, vm->depth);
  EXPECT_EQ(seen.depth, 1);
  EXPECT_EQ(seen.window, 2);
  EXPECT_EQ(seen.nregs, 4);
  EXPECT_EQ(vm->depth, 0);
}

TEST_F(FrameTest, NewFrameRecordAndWhatPosFileAndNameChange) {
  ImageAsm a;
  a.op(VK_OP_REGS, 4);
  call_probe(a, 1);
  a.pos(7, "x = 1").string(3, "f.py").op(VK_OP_FILE, 3).string(3, "g").op(VK_OP_NAME, 3);
  call_probe(a, 1);
  a.op(VK_OP_EOF);
  std::string image = a.bytes();
  // POS with two payload words: the next instruction starts 12 bytes on.
  EXPECT_EQ(image.substr(28, 12), std::string("\x1e\x02\x00\x07x = 1\0\0\0", 12));
  EXPECT_EQ(image[40], VK_OP_STRING);

  // Stop after the first probe to see the fresh record.
  ImageAsm first;
  first.op(VK_OP_REGS, 4);
  call_probe(first, 1);
  first.op(VK_OP_EOF);
  run(first);
  EXPECT_EQ(seen.line_no, 0);
  EXPECT_EQ(seen.line, "");
  EXPECT_EQ(seen.file, "?");
  EXPECT_EQ(seen.name, "?");

  run(a);
  EXPECT_EQ(seen.line_no, 7);
  EXPECT_EQ(seen.line, "x = 1");
  EXPECT_EQ(seen.file, "f.py");
  EXPECT_EQ(seen.name, "g");
}

TEST_F(FrameTest, LineLeavesOutThePaddingOfItsPos) {
  // One to four zero bytes pad a line to whole words, whatever its length.
  for (const char* text : {"", "x", "x=", "x=1", "x = ", "x = 1", "x = 12", "x = 123"}) {
    ImageAsm a;
    a.op(VK_OP_REGS, 4).pos(3, text);
    call_probe(a, 1);
    a.op(VK_OP_EOF);
    run(a);
    EXPECT_EQ(seen.line_no, 3) << text;
    EXPECT_EQ(seen.line, text);
  }
}

TEST_F(FrameTest, CalleeWindowStartsAfterTheCallersRegisters) {
  ImageAsm a;
  a.op(VK_OP_REGS, 6).def(1, "end");
  a.op(VK_OP_REGS, 3);
  call_probe(a, 1);
  a.op(VK_OP_EOF);
  a.label("end").op(VK_OP_PARAMS, 2, 0, 0).op(VK_OP_CALL, 3, 1, 2).op(VK_OP_EOF);
  run(a);
  EXPECT_EQ(seen.depth, 2);
  EXPECT_EQ(seen.window, 2 + 6 + 2);
  EXPECT_EQ(seen.nregs, 3);
}

TEST_F(FrameTest, WindowIsClearedWhenItsFrameReturns) {
  // The callee fills its five registers; afterwards the caller sees None in
  // every slot after its own window, hidden slots included.
  ImageAsm a;
  a.op(VK_OP_REGS, 6).def(1, "end");
  a.op(VK_OP_REGS, 5).number(1, 1).string(2, "x").op(VK_OP_LIST, 3, 1, 2).op(VK_OP_DICT, 4, 0, 0);
  a.op(VK_OP_RETURN, 3);
  a.label("end").op(VK_OP_PARAMS, 2, 0, 0).op(VK_OP_CALL, 3, 1, 2);
  call_probe(a, 4);
  a.op(VK_OP_RETURN, 3);
  vk_obj r = run(a);
  ASSERT_EQ(r.tag(), VK_LIST);
  EXPECT_EQ(r.list()->len, 2);
  EXPECT_TRUE(seen.above_clear);
  for (int i = 0; i < 2 + 6 + 2 + 5; i++) EXPECT_EQ(vm->regs[i].tag(), VK_NONE) << "slot " << i;
}

TEST_F(FrameTest, ResultGoesToDestOrNowhere) {
  vk_obj code = s(ImageAsm().op(VK_OP_REGS, 1).op(VK_OP_EOF).bytes());
  vk_obj dest = vk_num(7);
  vk_frame(vm, vk_none, code, &dest);
  vk_run(vm, vm->depth);
  EXPECT_EQ(dest.tag(), VK_NONE);  // EOF delivers None
  EXPECT_EQ(vm->depth, 0);

  vk_obj ret = s(ImageAsm().op(VK_OP_REGS, 1).number(0, 3).op(VK_OP_RETURN, 0).bytes());
  vk_frame(vm, vk_none, ret, &dest);
  vk_run(vm, vm->depth);
  EXPECT_EQ(dest.num(), 3);

  vk_frame(vm, vk_none, ret, nullptr);
  vk_run(vm, vm->depth);
  EXPECT_EQ(vm->depth, 0);
  EXPECT_EQ(dest.num(), 3);  // untouched
}

TEST_F(FrameTest, FramesNestToTheDepthLimitWhateverTheirWidth) {
  // The register file holds the deepest stack of the widest windows, so
  // frames of 255 registers stop at the same depth as empty ones.
  for (int32_t nregs : {0, 255}) {
    while (vm->depth < VK_MAX_DEPTH - 1) push(nregs);
    push(nregs);
    EXPECT_EQ(vm->depth, VK_MAX_DEPTH) << nregs;
    const long top = static_cast<long>(vm->frames[VK_MAX_DEPTH].regs - vm->regs) + nregs;
    EXPECT_RAISES(push(nregs), "RecursionError: maximum recursion depth exceeded");
    EXPECT_EQ(vm->depth, VK_MAX_DEPTH) << nregs;
    // A refused push stores nothing above the top window.
    EXPECT_EQ(vm->regs[top].tag(), VK_NONE);
    EXPECT_EQ(vm->regs[top + 1].tag(), VK_NONE);
    // Every depth has its argument list, each its own.
    EXPECT_NE(vm->param_lists[VK_MAX_DEPTH].list(), vm->param_lists[VK_MAX_DEPTH - 1].list());
    pop_all();
  }
}

TEST_F(FrameTest, CodeMustBeAStringTheTranslatorTakes) {
  EXPECT_RAISES(vk_frame(vm, vk_none, vk_num(1), nullptr),
                "TypeError: code is not a string");
  // A word that is no instruction, a range past the frame's registers: what
  // the image checker refuses is refused when a frame is pushed for it.
  for (const ImageAsm& a :
       {ImageAsm().op(VK_OP_REGS, 4).op(200, 1, 2, 3).op(VK_OP_EOF),
        ImageAsm().op(VK_OP_REGS, 255).op(VK_OP_LIST, 1, 250, 10).op(VK_OP_EOF), ImageAsm()}) {
    EXPECT_RAISES(vk_frame(vm, vk_none, s(a.bytes()), nullptr),
                  "RuntimeError: invalid module image");
  }
  EXPECT_EQ(vm->depth, 0);
}

}  // namespace
