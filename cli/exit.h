// A script's request to end (SystemExit), as the command line serves it.
#pragma once

#include "velkor.h"

// After VELKOR_EXIT: writes the request's text, if any, to standard error
// (after what was printed before it) and gives the exit status asked for.
int cli_exit_request(velkor* vm);
