/*
 * Splits a script's SystemExit into error text and exit status.
 */
#include "cli/exit.h"

#include <cstdio>

int cli_exit_request(velkor* vm) {
  size_t length = 0;
  const char* message = velkor_error(vm, &length);
  // sys.exit(3) leaves no text, only status 3.
  if (length > 0) {
    std::fflush(stdout);
    std::fwrite(message, 1, length, stderr);
    std::fputc('\n', stderr);
  }
  return velkor_exit_status(vm);
}
