// A small rules engine: the host registers a native function, loads a
// script of pricing rules, calls a rule for every order, survives a rule
// that fails and goes on, and stops a runaway rule with the step budget.
//
//   rules RULES.py
#include <cstdio>
#include <cstring>
#include <string>

#include "velkor.h"

namespace {

struct Order {
  const char* customer;
  double quantity;
  double unit;  // a negative unit leaves the field out: a bad order
};

// loyalty(customer): the discount the host's customer table gives.
velkor_value* loyalty(velkor* vm, int argc, velkor_value* const* argv, void*) {
  size_t n = 0;
  const char* name = argc > 0 ? velkor_to_string(argv[0], &n) : nullptr;
  if (!name) {
    velkor_raise(vm, "TypeError: customer name expected");
    return nullptr;
  }
  return velkor_number(vm, std::string(name, n) == "ada" ? 5 : 0);
}

// The order as the dictionary the rules read.
velkor_value* order_value(velkor* vm, const Order& o) {
  velkor_value* d = velkor_dict(vm);
  auto set = [&](const char* key, velkor_value* v) {
    velkor_value* k = velkor_string(vm, key, std::strlen(key));
    velkor_dict_set(vm, d, k, v);
    velkor_release(vm, k);
    velkor_release(vm, v);
  };
  set("customer", velkor_string(vm, o.customer, std::strlen(o.customer)));
  set("quantity", velkor_number(vm, o.quantity));
  if (o.unit >= 0) set("unit", velkor_number(vm, o.unit));
  return d;
}

// Calls rule(order) and prints the price or why there is none.
void apply(velkor* vm, const char* rule, const Order& o) {
  velkor_value* f = velkor_get_global(vm, "rules", rule);
  velkor_value* order = order_value(vm, o);
  velkor_value* result = nullptr;
  if (velkor_call(vm, f, 1, &order, &result) == VELKOR_OK) {
    std::printf("%-8s %-5s %8.2f\n", rule, o.customer, velkor_to_number(result));
  } else {
    std::printf("%-8s %-5s failed: %s\n", rule, o.customer, velkor_error(vm, nullptr));
  }
  velkor_release(vm, result);
  velkor_release(vm, order);
  velkor_release(vm, f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: rules RULES.py\n");
    return 2;
  }
  // Rules are untrusted: no files, no commands, and bounded work and memory.
  velkor_options options = {};
  options.sandbox = 1;
  options.memory_limit = size_t{16} << 20;
  options.step_limit = 1000000;
  velkor* vm = velkor_new(&options);
  if (!vm) return 1;
  velkor_register(vm, "loyalty", loyalty, nullptr);
  if (velkor_run_file(vm, "rules", argv[1]) != VELKOR_OK) {
    std::fprintf(stderr, "%s\n", velkor_error(vm, nullptr));
    velkor_free(vm);
    return 1;
  }
  const Order orders[] = {
      {"ada", 3, 20},
      {"bob", 12, 2.5},
      {"cy", 1, -1},
      {"ada", 10, 1},
  };
  for (const Order& o : orders) apply(vm, "price", o);
  apply(vm, "runaway", orders[0]);
  // The interpreter goes on after both failures.
  apply(vm, "price", orders[1]);
  velkor_free(vm);
  return 0;
}
