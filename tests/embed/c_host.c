/* The header serves a C host: compiled as C, with the compiler's warnings. */
#include "embed/c_host.h"

#include <string.h>

#include "velkor.h"

/* Without arguments it gives 0 and leaves argv unread. */
static velkor_value *twice(velkor *vm, int argc, velkor_value *const *argv, void *userdata) {
  (void)userdata;
  return velkor_number(vm, argc > 0 ? 2 * velkor_to_number(argv[0]) : 0);
}

double vk_c_host_twice(double x) {
  velkor_options options = {0};
  velkor *vm = velkor_new(&options);
  velkor_value *arg = velkor_number(vm, x);
  velkor_value *result = NULL;
  const char *expression = "twice(x)";
  /* Stays -1 if the evaluation fails, which no correct result for a positive x can equal. */
  double out = -1;
  velkor_register(vm, "twice", twice, NULL);
  velkor_set_global(vm, NULL, "x", arg);
  if (velkor_eval(vm, NULL, expression, strlen(expression), &result) == VELKOR_OK) {
    out = velkor_to_number(result);
  }
  /* The handles arg and result are still open; freeing the interpreter ends them too. */
  velkor_free(vm);
  return out;
}
