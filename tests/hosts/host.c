/* A host written in C, built against an installed velkor, once with CMake
 * (a project of LANGUAGES C) and once with a plain compiler and the flags
 * pkg-config gives: the version, a module run, the shortcuts, the reasons
 * of failures. Prints what it sees. */
#include <stdio.h>
#include <string.h>

#include "velkor.h"

static const char *const rules =
    "def total(order):\n"
    "    return order['n'] * order['price']\n";
static const char *const broken = "x = 1\nwhile x\n    x = 0\n";

int main(void) {
  velkor *vm = velkor_new(NULL);
  velkor_value *order, *n, *price, *total = NULL;
  const char *text;
  size_t length = 0;
  if (!vm) return 1;
  printf("versions %s\n", velkor_version() == VELKOR_VERSION_NUMBER ? "agree" : "differ");
  if (velkor_run_source(vm, "rules", rules, strlen(rules), "rules.py") != VELKOR_OK) return 2;
  order = velkor_dict(vm);
  n = velkor_number(vm, 3);
  price = velkor_number(vm, 2.5);
  velkor_set_field(vm, order, "n", n);
  velkor_set_field(vm, order, "price", price);
  if (velkor_call_global(vm, "rules", "total", 1, &order, &total) == VELKOR_OK) {
    text = velkor_text(vm, total, &length);
    printf("total %.*s\n", (int)length, text);
  }
  if (velkor_call_global(vm, "rules", "discount", 1, &order, NULL) == VELKOR_ERROR_ARGUMENT) {
    printf("%s\n", velkor_error(vm, NULL));
  }
  if (!velkor_get_field(vm, order, "customer")) printf("%s\n", velkor_error(vm, NULL));
  if (velkor_run_source(vm, NULL, broken, strlen(broken), "broken.py") == VELKOR_ERROR_COMPILE) {
    printf("%s", velkor_error(vm, NULL));
  }
  velkor_free(vm);
  return 0;
}
