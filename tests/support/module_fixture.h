// A state that offers the standard native modules, and calls of their
// functions as scripts make them.
#pragma once

#include <vector>

#include "support/vm_fixture.h"

class ModuleTest : public VmTest {
 protected:
  void SetUp() override;
  // The function `name` of the native module `module`, made on first use.
  vk_obj fn(const char* module, const char* name);
  // Calls that function with the given arguments.
  vk_obj call_in(const char* module, const char* name, const std::vector<vk_obj>& args);
  // A number result (NaN, and a failure, for anything else).
  double number(vk_obj v);
};
