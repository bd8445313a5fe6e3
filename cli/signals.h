// SIGINT and SIGTERM at the command line. A signal while a call runs
// interrupts it (velkor_interrupt); one while nothing runs waits to be
// taken. A second signal while the first is still being served gives it a
// second more: a call that has not stopped by then (stuck in the system)
// ends the process, its buffered output written first, so nothing printed
// is lost either way.
#pragma once

#include "velkor.h"

// Catches the signals for vm, and gives standard output a buffer of the
// command line's own, whose bytes the forced end writes. Before any output.
void cli_catch_signals(velkor* vm);
// Marks the span of a call that a signal interrupts.
void cli_calling(bool calling);
// The signal caught and not yet taken (0: none), which is then forgotten.
int cli_take_signal();
// The signal caught, not forgotten.
int cli_pending_signal();
