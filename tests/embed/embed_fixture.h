// An interpreter made through the embedding interface, and helpers that
// read what its calls left.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "velkor.h"

class EmbedTest : public ::testing::Test {
 protected:
  void SetUp() override { vm = velkor_new(&options); }
  void TearDown() override { velkor_free(vm); }

  velkor_status run(const std::string& source, const char* module = nullptr) {
    return velkor_run_source(vm, module, source.data(), source.size(), "t.py");
  }
  // The value of an expression as text (its str()), or the error.
  std::string eval(const std::string& expression, const char* module = nullptr);
  std::string error() const { return velkor_error(vm, nullptr); }
  std::string traceback() const {
    size_t n = 0;
    const char* t = velkor_traceback(vm, &n);
    return std::string(t, n);
  }
  static std::string bytes(const velkor_value* v) {
    size_t n = 0;
    const char* t = velkor_to_string(v, &n);
    return t ? std::string(t, n) : "<not a string>";
  }

  velkor_options options{};
  velkor* vm = nullptr;
};
