// The dispatch loop, which runs every frame in its translated form.
#pragma once

struct vk_vm;

// Runs the top frame, and the frames its calls push, until a frame that no
// call of this loop pushed ends: the frame the loop started in, or, entered
// again at a handler, the one the run loop (vm/run.h) started with.
void vk_exec(vk_vm* vm);
