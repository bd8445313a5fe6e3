// Fixture for tests that run hand-assembled images: values they hold stay
// reachable, errors are caught by a handler armed around the code under test.
#pragma once

#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>

#include "runtime/access.h"
#include "runtime/function.h"
#include "runtime/list.h"
#include "runtime/string.h"
#include "support/image_asm.h"
#include "support/vm_fixture.h"
#include "vm/call.h"

class AsmTest : public VmTest {
 protected:
  vk_obj run(const ImageAsm& a, vk_obj globals = vk_none) {
    return keep(run_image(vm, a.bytes(), globals, form));
  }

  // Makes a native routine reachable by name (GGET) from any image.
  void builtin(const char* name, vk_native routine) {
    vk_set(vm, vm->builtins, vk_str_lit(name), vk_fnc_native(vm, routine));
  }

  // Runs body (which may use registers 1 to nregs - 1) with a handler armed
  // around it; returns the text of the error it raised as a host is told
  // it, or fails the test when the body ends normally.
  std::string error_of(const std::function<void(ImageAsm&)>& body, int nregs = 8) {
    ImageAsm a;
    a.op(VK_OP_REGS, nregs).setjmp("handler");
    body(a);
    a.string(0, "finished").op(VK_OP_RETURN, 0);
    a.label("handler").string(0, "caught").op(VK_OP_RETURN, 0);
    vk_obj r = run(a);
    if (r.tag() != VK_STRING || bytes(r) != "caught") {
      ADD_FAILURE() << "expected a raise";
      return "<nothing raised>";
    }
    return vk_error_text(vm);
  }

  vk_form form = vk_form::plain;
};

inline void PrintTo(vk_form form, std::ostream* out) {
  *out << (form == vk_form::plain ? "plain" : "optimized");
}

// A fixture whose tests run twice: every image in the plain form, then in
// the optimized form (VK_IN_BOTH_FORMS instantiates them).
class BothFormsTest : public AsmTest, public ::testing::WithParamInterface<vk_form> {
 protected:
  void SetUp() override {
    AsmTest::SetUp();
    form = GetParam();
  }
};

#define VK_IN_BOTH_FORMS(fixture)                                                                 \
  INSTANTIATE_TEST_SUITE_P(Forms, fixture, ::testing::Values(vk_form::plain, vk_form::optimized), \
                           [](const ::testing::TestParamInfo<vk_form>& info) {                    \
                             return info.param == vk_form::plain ? "plain" : "optimized";         \
                           })
