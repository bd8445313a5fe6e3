// The interpreter state, frames and the run loop.
#pragma once

#include "runtime/value.h"

constexpr int32_t VK_FRAMES = 256;       // frame 0 never runs: at most 255 frames
constexpr int32_t VK_REGISTERS = 16384;  // slots of the register file
constexpr int32_t VK_PARAM_LISTS = 256;  // one argument list per call depth

// One running module body or function.
struct vk_callframe {
  vk_obj code;             // module image or function body
  const uint8_t* ip;       // next instruction, as last stored by the loop
  const uint8_t* handler;  // armed exception handler, or null
  vk_obj* regs;            // R[0] of this frame's window
  vk_obj* dest;            // receives the result, or null
  vk_obj file;
  vk_obj name;
  vk_obj line;
  vk_obj globals;
  int32_t line_no;  // 0: left out of tracebacks
  int32_t nregs;
};

// The interpreter state, one per process.
struct vk_vm {
  vk_obj builtins;  // BUILTINS
  vk_obj modules;   // MODULES
  vk_callframe frames[VK_FRAMES];
  vk_obj param_lists;  // list of VK_PARAM_LISTS argument lists
  vk_obj params;       // argument list of the call in progress
  vk_obj reg_list;     // VK_REGISTERS items: the register file
  vk_obj* regs;        // reg_list's item storage (never resized)
  vk_obj root;         // the collector's root list (never registered)
  // A raise is a C++ exception (vk_exception) caught by the innermost run
  // loop; run_depth counts the active loops (0: nothing can catch).
  int32_t run_depth;
  vk_obj exc;  // the last non-None value raised
  char vk_chars[256][2];
  int32_t depth;  // index of the running frame; 0 when none runs
  vk_obj white;
  vk_obj grey;
  vk_obj black;
  int32_t steps;
  vk_obj pins;         // values native code keeps across callbacks (vk_pin)
  int32_t call_depth;  // nested vk_call activations on the native stack
  int64_t gc_live;     // registered heap objects not yet freed
  // Every register-file slot at or above this index is None, so the
  // collector scans only the slots below it (zero in a fresh state).
  int32_t reg_top;
  // Bits of the hook names (runtime/lookup.h) that some table has held as a
  // key; never cleared.
  int32_t hooks_stored;
};

// Pushes a frame for code with globals; dest receives the result (or null).
// "(vk_frame) RuntimeError: stack overflow" when frames or registers run out.
void vk_frame(vk_vm* vm, vk_obj globals, vk_obj code, vk_obj* dest);
// Ends the top frame with result value.
void vk_frame_pop(vk_vm* vm, vk_obj value);
// Executes the top frame until an instruction that ends the step.
int vk_step(vk_vm* vm);
// Runs until the frame at index base and every frame above it have ended.
void vk_run(vk_vm* vm, int32_t base);
