/*
 * Gives each test its own vm, with a list of roots stored in the builtins dictionary, and destroys
 * that vm in TearDown. Values passed to keep are pushed onto the list, so the collector reaches
 * them through the builtins until the test ends. The helpers that expect an error catch it
 * themselves and set the vm's depth counters back, so that further calls in the same test can
 * start normally.
 */
#include "support/vm_fixture.h"

#include "runtime/dict.h"
#include "runtime/function.h"
#include "runtime/list.h"
#include "runtime/ops.h"
#include "runtime/string.h"
#include "vm/bytecode.h"
#include "vm/call.h"
#include "vm/lifecycle.h"

void VmTest::SetUp() {
  vm = vk_vm_new();
  roots_ = vk_list_new(vm);
  _vk_dict_store(vm, vm->builtins.dict(), vk_str_lit("test roots"), roots_);
}

vk_obj VmTest::keep(vk_obj v) {
  _vk_list_push(vm, roots_.list(), v);
  return v;
}

vk_obj VmTest::list(std::initializer_list<vk_obj> items) {
  return keep(vk_list_from(vm, static_cast<int32_t>(items.size()), items.begin()));
}

vk_obj VmTest::call(vk_native f, std::initializer_list<vk_obj> args) {
  return vk_call(vm, vk_fnc_native(vm, f), list(args));
}

std::vector<double> VmTest::numbers_of(vk_obj l) {
  std::vector<double> out;
  EXPECT_EQ(l.tag(), VK_LIST);
  if (l.tag() != VK_LIST) return out;
  for (int32_t i = 0; i < l.list()->len; i++) {
    vk_obj v = l.list()->items[i];
    EXPECT_EQ(v.tag(), VK_NUMBER) << "item " << i;
    out.push_back(v.num());
  }
  return out;
}

void VmTest::TearDown() {
  vk_deinit(vm);
  vm = nullptr;
}

vk_obj VmTest::str(const std::string& s) {
  return vk_str_copy(vm, s.data(), static_cast<int64_t>(s.size()));
}

std::string VmTest::bytes(vk_obj s) {
  EXPECT_EQ(s.tag(), VK_STRING);
  // EXPECT_EQ records a failure but does not return, so another kind of value must leave here
  // before text() and len() read it as a string.
  if (s.tag() != VK_STRING) return "<not a string>";
  return std::string(s.text(), static_cast<size_t>(s.len()));
}

std::string VmTest::text(vk_obj v) { return bytes(vk_text(vm, v)); }

vk_obj VmTest::ending_code() {
  static const char image[] = {VK_OP_REGS, 0, 0, 0, VK_OP_EOF, 0, 0, 0};
  return vk_str_span(image, sizeof image);
}

std::string VmTest::raised(const std::function<void()>& f) {
  const std::string unsettled = raised_unsettled(f);
  return unsettled == "<nothing raised>" ? unsettled : vk_error_text(vm);
}

std::string VmTest::raised_unsettled(const std::function<void()>& f) {
  // A raise only throws when a run loop could catch it; pretend one is
  // active so the error reaches this frame instead of ending the process.
  int32_t saved_depth = vm->run_depth;
  int32_t saved_calls = vm->call_depth;
  vm->run_depth++;
  try {
    f();
  } catch (const vk_exception&) {
    vm->run_depth = saved_depth;
    vm->call_depth = saved_calls;
    return text(vm->exc);
  }
  vm->run_depth = saved_depth;
  ADD_FAILURE() << "expected a raise";
  return "<nothing raised>";
}

std::string VmTest::report_of(const std::function<void()>& f) {
  std::string report = "<nothing raised>";
  try {
    f();
    ADD_FAILURE() << "expected an error nothing handles";
  } catch (vk_exception& e) {
    // An unhandled error carries its finished report; otherwise vk_report makes it now, before the
    // depths are zeroed and the frames for its traceback are gone.
    report = e.unhandled ? e.report : vk_report(vm);
  }
  vm->depth = 0;
  vm->run_depth = 0;
  vm->call_depth = 0;
  return report;
}
