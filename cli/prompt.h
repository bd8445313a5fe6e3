// The interactive prompt: entries read line by line and run one after
// another in module __main__, the value of a lone expression shown.
#pragma once

#include "velkor.h"

// Runs entries until the end of input; `fresh`: no script ran before, so
// the session shows velkor's version and makes module __main__. Returns the exit status: 0, or 128 + the number of a
// SIGTERM that ended the session.
int cli_prompt(velkor* vm, bool fresh);
