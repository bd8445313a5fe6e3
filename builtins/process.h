// Shell commands as child processes: `/bin/sh -c` and the command, waited
// for together with the state's interrupt (vm/wait.h). A call that ends
// before its command (an interrupt, an error) ends the command: it is asked
// to stop (SIGTERM), killed (SIGKILL) once the shell has ended or a short
// grace is over, and the shell is reaped, so no zombie is left.
//
// Which processes that reaches depends on the terminal. In the foreground
// of its controlling terminal, velkor keeps a command in its own process
// group, so that the command can use the terminal and the terminal's own
// signals (Ctrl-C) reach all of it; an interrupt from elsewhere ends the
// shell itself. Otherwise a command gets a process group of its own, and an
// interrupt ends the whole group: the shell and whatever it started.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "runtime/value.h"

class vk_child {
 public:
  // Starts the shell on command; with capture, its standard output goes to
  // a pipe that read() gives. False when no shell could be started.
  bool start(const char* command, bool capture);
  // Up to n bytes of the command's output, 0 at its end.
  size_t read(vk_vm* vm, char* buf, size_t n);
  // Waits for the command to end; its wait status, or -1 when it could not
  // be had (a host that leaves children to the system).
  int wait(vk_vm* vm);
  ~vk_child();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool own_group_ = false;
};
