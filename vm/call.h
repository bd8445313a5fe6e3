// Calls, unwinding and tracebacks.
#pragma once

#include <string>

#include "runtime/function.h"
#include "runtime/raise.h"
#include "runtime/value.h"

// Chooses the newest frame with a handler above the host floor and resumes
// it there; with none, marks e unhandled with its report. Sets e.unwound.
void vk_unwind(vk_vm* vm, vk_exception& e);
// What the command line prints for the error in vm->exc: the traceback of
// the running frames, or inside no run loop the error alone.
std::string vk_report(vk_vm* vm);
// The text form of vm->exc, whatever the heap cap.
std::string vk_error_text(vk_vm* vm);

struct vk_callframe;
// A frame's source line for a traceback: the line marker (POS) that precedes
// the instruction the frame is executing in its own code; number 0 when
// there is none.
struct vk_line {
  vk_obj text;
  int32_t number;
};
vk_line vk_frame_line(vk_vm* vm, const vk_callframe& f);
// The source line carried by the POS instruction at byte offset off of
// code: its payload without the zero bytes that pad it to whole words.
vk_obj vk_pos_line(vk_vm* vm, const vk_obj& code, int64_t off);
// The frame's file and name as FILE and NAME last set them ("?" before).
vk_obj vk_frame_file(vk_vm* vm, const vk_callframe& f);
vk_obj vk_frame_name(vk_vm* vm, const vk_callframe& f);
