// A fresh interpreter state per test, and helpers to look at values and at
// raised errors.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runtime/value.h"
#include "vm/state.h"

class VmTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A string value over a copy of s (registered).
  vk_obj str(const std::string& s);
  // The bytes of a string value.
  static std::string bytes(vk_obj s);
  // The text form of any value.
  std::string text(vk_obj v);
  // Runs f as if inside a run loop and returns the text of the value it
  // raised; fails the test when f returns normally.
  std::string raised(const std::function<void()>& f);

  vk_vm* vm = nullptr;
};

// Checks that f raises exactly message.
#define EXPECT_RAISES(f, message) EXPECT_EQ(raised([&] { f; }), message)
