// Frames pushed from native code, and the run loop, which runs frames in
// the dispatch loop (vm/exec.h) and catches what they raise.
#pragma once

#include "runtime/value.h"

// Pushes a frame for code with globals; dest receives the result (or null).
// "TypeError: code is not a string", the errors of
// vk_proto_to_run (vm/translate.h), and "RuntimeError: stack
// overflow" when frames or registers run out.
void vk_frame(vk_vm* vm, vk_obj globals, vk_obj code, vk_obj* dest);
// Ends the top frame with result value.
void vk_frame_pop(vk_vm* vm, vk_obj value);
// Runs until the frame at index base and every frame above it have ended.
void vk_run(vk_vm* vm, int32_t base);
