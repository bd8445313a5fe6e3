// Frames, the literal loop's step and the run loop, which drives translated
// and literal frames alike and catches what they raise.
#pragma once

#include "runtime/value.h"

struct vk_proto;

// Pushes a frame for code with globals; dest receives the result (or null).
// "(vk_frame) RuntimeError: stack overflow" when frames or registers run out.
void vk_frame(vk_vm* vm, vk_obj globals, vk_obj code, vk_obj* dest);
// vk_frame with the code's translated form already known (null: literal).
void vk_frame_for(vk_vm* vm, vk_obj globals, vk_obj code, vk_obj* dest, vk_proto* proto);
// Ends the top frame with result value.
void vk_frame_pop(vk_vm* vm, vk_obj value);
// Executes the top frame until an instruction that ends the step.
int vk_step(vk_vm* vm);
// Runs until the frame at index base and every frame above it have ended.
void vk_run(vk_vm* vm, int32_t base);
