// A fresh interpreter state per test, and helpers to look at values and at
// raised errors.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/state.h"
#include "runtime/value.h"

class VmTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Keeps v reachable (from BUILTINS) for the rest of the test, whatever
  // the collector does meanwhile; returns v.
  vk_obj keep(vk_obj v);
  // A string value over a copy of s (registered).
  vk_obj str(const std::string& s);
  // The same, kept reachable.
  vk_obj s(const std::string& text) { return keep(str(text)); }
  // A new list of the given items, kept reachable.
  vk_obj list(std::initializer_list<vk_obj> items);
  // Calls the native routine f with the given arguments.
  vk_obj call(vk_native f, std::initializer_list<vk_obj> args = {});
  // The numbers held by a list.
  static std::vector<double> numbers_of(vk_obj l);
  // The bytes of a string value.
  static std::string bytes(vk_obj s);
  // The text form of any value.
  std::string text(vk_obj v);
  // The image of a module of no registers that only ends, for frames a
  // test pushes by hand (and gives the registers it needs).
  static vk_obj ending_code();
  // Runs f as if inside a run loop and returns the text of the error it
  // raised, as a host is told it; fails the test when f returns normally.
  std::string raised(const std::function<void()>& f);
  // The same, but the text as the raise left it, before a handler or a
  // report makes the error's instance: what the raise itself allocated
  // can be counted.
  std::string raised_unsettled(const std::function<void()>& f);
  // Runs f, which must end in an error nothing handles, and returns what a
  // host is told of it (vk_report's traceback and error); the frames the
  // error left are dropped, as a host call drops them. Fails the test when
  // f returns normally.
  std::string report_of(const std::function<void()>& f);

  vk_vm* vm = nullptr;

 private:
  vk_obj roots_{};
};

// Checks that f raises exactly message.
#define EXPECT_RAISES(f, message) EXPECT_EQ(raised([&] { f; }), message)
