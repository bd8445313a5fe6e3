/*
 * Wraps each expression in str(), so results of different types can be compared as text, and
 * copies before releasing.
 */
#include "embed/embed_fixture.h"

std::string EmbedTest::eval(const std::string& expression, const char* module) {
  velkor_value* r = nullptr;
  const std::string text = "str(" + expression + ")";
  if (velkor_eval(vm, module, text.data(), text.size(), &r) != VELKOR_OK)
    return "error: " + error();
  std::string out = bytes(r);
  velkor_release(vm, r);
  return out;
}
