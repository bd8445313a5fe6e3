// What the libFuzzer targets share, all through the embedding interface
// (include/velkor.h). Compiling happens in one interpreter kept for the
// whole process, which every call leaves as it found it. Images run in a
// fresh sandboxed interpreter per input.
#pragma once

#include <string>

// compile(source, fname) in the compiling interpreter: true with *out the
// image, false with *out the compile error's text.
bool fuzz_compile(const std::string& source, const std::string& fname, std::string* out);

// Aborts (a finding) unless the image checker accepts image: every image
// the compiler makes must pass.
void fuzz_expect_valid_image(const std::string& image);

// Runs image as a module in a fresh sandboxed interpreter under a step
// budget and a heap cap, then aborts (a finding) unless that interpreter
// still evaluates an expression.
void fuzz_run_image(const std::string& image);
