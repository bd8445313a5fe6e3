// The interpreter state and its frames.
#pragma once

#include <span>

#include "runtime/hash.h"
#include "runtime/kind.h"
#include "runtime/value.h"

// Frames nest at most this deep; frame 0 never runs.
constexpr int32_t VK_MAX_DEPTH = 4000;
constexpr int32_t VK_METHOD_VALUES = 10;  // the list and string methods
constexpr int32_t VK_HOOK_COUNT = 5;      // the hook names (runtime/lookup.h)
// Slots a frame may still need above its R[0]: 255 registers plus the next
// frame's two hidden slots and one spare.
constexpr int64_t VK_WINDOW_RESERVE = 258;
// Slots of the register file: the deepest stack of the widest windows. It
// is one zero-filled block whose pages the platform gives when first used,
// so the room costs nothing until calls nest that deep.
constexpr int32_t VK_REGISTERS = (VK_MAX_DEPTH + 1) * VK_WINDOW_RESERVE;
// Argument lists, one per call depth, are made this many depths at a time.
constexpr int32_t VK_PARAM_LIST_BATCH = 64;
// Native activations (vk_call and the routines it runs, on the platform
// stack) allowed at once. Calls between bytecode functions take no native
// stack and are bounded by the frames instead; this stops native recursion,
// such as dictionaries whose "__call__" or "__new__" lead back to one.
constexpr int32_t VK_MAX_CALL_DEPTH = 1024;

struct vk_ins;
struct vk_proto;
struct vk_code_cache;
struct vk_free_block;
struct vk_chunk;
struct vk_native_module;
struct vk_random_state;

// Blocks up to VK_POOL_MAX bytes come from the state's pools, in classes of
// VK_POOL_GRAIN bytes (runtime/memory.cpp).
constexpr size_t VK_POOL_GRAIN = 8;
constexpr size_t VK_POOL_MAX = 512;

// Frame bits.
enum : uint8_t {
  VK_FRAME_FILE = 2,  // `file` holds what FILE stored (else "?")
  VK_FRAME_NAME = 4,  // `name` holds what NAME stored (else "?")
  VK_FRAME_MADE = 8,  // `made` holds the instance of a class call
  // Entered past a prologue whose FILE and NAME set the translated code's
  // file and name.
  VK_FRAME_PROLOGUE = 16,
  // Pushed by a call from the frame just below, in the same run of the
  // dispatch loop: its return goes straight back there.
  VK_FRAME_FLAT = 32,
};

// One running module body or function. Its globals and code are the two
// hidden register-file slots below R[0].
struct vk_callframe {
  // The translated form the frame runs, the instruction being executed (a
  // call waiting for its result, in a frame below the top) and the armed
  // handler.
  vk_proto* proto;
  const vk_ins* pc;
  const vk_ins* thandler;
  vk_obj* regs;  // R[0] of this frame's window
  vk_obj* dest;  // receives the result, or null
  vk_obj file;
  vk_obj name;
  // An object made by a class call whose "__init__" this frame runs: it, not
  // the frame's result, goes to `dest`.
  vk_obj made;
  int32_t nregs;
  int32_t call_depth;  // native activations while the frame runs
  uint8_t bits;

  const vk_obj& globals() const { return regs[-2]; }
  const vk_obj& code() const { return regs[-1]; }
};

// The interpreter state.
struct vk_vm {
  vk_obj builtins;  // BUILTINS
  vk_obj modules;   // MODULES
  vk_callframe* frames;  // VK_MAX_DEPTH + 1 records, zero-filled
  // The argument list of each call depth, made for depths below
  // params_made (VK_PARAM_LIST_BATCH at a time; VK_MAX_DEPTH + 1 in all).
  vk_obj* param_lists;
  int32_t params_made;
  vk_obj params;                       // argument list of the call in progress
  vk_obj* regs;                        // the register file, VK_REGISTERS slots
  // A raise is a C++ exception (vk_exception) caught by the innermost run
  // loop; run_depth counts the active loops (0: nothing can catch).
  int32_t run_depth;
  vk_obj exc;  // the last non-None value raised
  // The kind (runtime/exception.h) of an error the runtime raised whose
  // instance is not made yet, 0 once exc holds what it is; exc then holds
  // the text "Kind: message", or the error's one argument when exc_arg is
  // set.
  int32_t exc_kind;
  bool exc_arg;
  // The classes of the error kinds, once made (None before): the first
  // raise of a kind, or the first read of a name BUILTINS lacks, makes them.
  vk_obj exc_classes[VK_ERROR_KINDS];
  char vk_chars[256][2];
  int32_t depth;       // index of the running frame; 0 when none runs
  vk_obj pins;         // values native code keeps across callbacks (vk_pin)
  vk_obj method_values[VK_METHOD_VALUES];  // runtime/access.h
  int32_t call_depth;  // native activations (vk_call, native routines) in progress

  // The collector (runtime/gc.h).
  vk_gcobj** gc_parts;     // every registered part, oldest first (gc_live of them)
  int64_t gc_parts_cap;
  vk_gcobj** gc_grey;      // marked parts whose children are not yet marked
  int32_t gc_grey_len;
  int32_t gc_grey_cap;
  uint32_t gc_epoch;       // number of the running cycle
  int32_t gc_steps;        // registrations since the last full collection
  uint64_t gc_cycles;      // full collections so far
  int64_t gc_live;         // registered parts not yet freed
  int64_t heap_bytes;      // bytes the allocator holds for this state
  uint64_t mem_refusals;   // allocations refused so far (runtime/memory.cpp)
  const char* mem_refused; // the message of the last refusal
  int64_t gc_debt;         // bytes allocated since the last full collection
  int64_t gc_threshold;    // the next full collection starts once gc_debt reaches it
  bool gc_no_roots;        // shutdown: nothing is reachable any more
  bool gc_marking;         // the running cycle has marked its roots

  // The pools of small blocks: a free list per size class, and the chunk
  // being carved.
  vk_free_block* pool_free[VK_POOL_MAX / VK_POOL_GRAIN + 1];
  vk_chunk* pool_chunks;
  char* pool_next;
  size_t pool_room;

  // Every register-file slot at or above this index is None, so the
  // collector scans only the slots below it (zero in a fresh state).
  int32_t reg_top;
  // Bits of the hook names (runtime/lookup.h) that some table has held as a
  // key; never cleared.
  int32_t hooks_stored;
  // Changes whenever a hook name is stored or a meta is set, so a cached
  // "no hook on this chain" verdict can tell it is stale.
  uint64_t meta_epoch;
  uint64_t next_stamp;  // source of dictionary layout stamps
  // Where every hash starts (runtime/hash.h), under a key drawn when the
  // state is made, and the hashes of the hook names, by their index.
  vk_siphash hash_start;
  int32_t hook_hashes[VK_HOOK_COUNT];
  // The last substring hashed (a string value over part of its block) and
  // its hash: a key read, tested and stored in turn is hashed once. The
  // sweep drops it, so its block is never one freed and made again.
  vk_obj hashed_slice;
  int32_t hashed_slice_hash;

  vk_code_cache* code_cache;  // translated code of unowned code strings
  // The streams `open` opened and `close` has not closed (builtins/host.cpp).
  void* open_streams;
  // The native modules `import` may make (builtins/modules.h); a host
  // leaves one out by giving the state a table without it.
  std::span<const vk_native_module* const> native_modules;
  vk_random_state* random;  // the generator of module random, once used

  // Limits a host sets (runtime/limits.h). Work is counted in steps at backward
  // jumps and calls; `fuel` is the steps left before the limits are looked
  // at again, `budget_left` what the host call's budget holds beyond them.
  int64_t fuel;
  int64_t budget_left;
  int32_t interrupt;   // set by any thread, through std::atomic_ref
  int32_t stop;        // the stop being raised (vk_stop): handlers are passed over
  int64_t memory_cap;  // heap_bytes may not pass it
  // Protected host calls in progress, and the frame the innermost one
  // started above: unwinding never resumes a frame at or below it.
  int32_t host_calls;
  int32_t host_floor;
  vk_obj host_values;  // what the host's value handles keep alive
  bool sandboxed;      // builtins that reach the host are left out
  // In a sandbox, where `import` takes the source of a module MODULES lacks:
  // the host's text of it, or None when there is none (api/).
  vk_obj (*module_source)(vk_vm* vm, const vk_obj& name);
  void* host;  // the host of the state, for module_source
  // The errno of this state's first failed write or flush of standard
  // output, 0 while all went through (vm/std_streams.h).
  int32_t stdout_error;
  // The descriptor an interrupt writes to wake a wait (vm/wait.h): -1 until
  // the first wait makes it; read by any thread, through std::atomic_ref.
  int32_t wake_fd;
};
