// Runs a piece of a test in a forked child, capturing its standard output
// and exit status: for tracebacks, uncaught errors and status 255.
#pragma once

#include <functional>
#include <string>

struct ChildResult {
  int status;       // exit status; 128 + signal number when killed by a signal
  std::string out;  // every byte the child wrote to standard output
};

// Forks; the child runs f with standard output on a pipe and exits 0 after
// flushing it. An exception escaping f exits the child with status 254.
ChildResult run_in_child(const std::function<void()>& f);
