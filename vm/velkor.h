// The face velkor shows a native host: create and tear down an interpreter,
// compile text, run code and module images, call into modules.
#pragma once

#include "runtime/value.h"
#include "vm/lifecycle.h"
#include "vm/module.h"
#include "vm/start.h"
