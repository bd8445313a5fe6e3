/* velkor: the interface a host program uses to carry scripts.
 *
 * Everything a host needs is in this header; it is plain C, so C and C++
 * hosts alike can include it.
 *
 * Interpreters. velkor_new makes an interpreter from a velkor_options
 * struct (a zeroed struct gives the defaults); velkor_free ends it and frees
 * everything it holds. Interpreters are independent of each other: a
 * process may hold any number. One interpreter is used by one thread at a
 * time; only velkor_interrupt may be called from another thread (or from a
 * signal handler) while a call runs.
 *
 * Values and ownership. Script values reach the host only as handles
 * (velkor_value *):
 *   - A handle keeps its value alive: the collector never frees a value
 *     while a handle to it is open, however many collections run.
 *   - Every function that returns a handle gives the host a new one, which
 *     the host owns and closes with velkor_release. velkor_free closes
 *     whatever handles are left.
 *   - Handles passed as arguments are borrowed: no function takes one over.
 *     A NULL handle passed as a value stands for None.
 *   - A native callback's argument handles belong to the call and are
 *     closed when the callback returns; the handle it returns passes to the
 *     interpreter, which closes it.
 *   - Text given to the interpreter is copied before the call returns. Text
 *     it gives back (a string's bytes) stays valid while the host holds the
 *     handle; the error and traceback texts stay valid until the next call
 *     that makes or runs anything.
 *   - A handle belongs to the interpreter that made it and is used only
 *     with it.
 *
 * Errors. Every function that runs script code returns a velkor_status.
 * On failure velkor_error gives the text of the error value and
 * velkor_traceback the report the command line would print for it; the
 * interpreter stays usable for further calls. A function that returns a
 * handle or a text returns NULL when it fails, and velkor_error says why
 * (a missing key or global, a value of the wrong type, a refused
 * allocation); after a call that succeeded it is empty. Nothing exits or aborts the
 * host process: not a compile error, not an error in a native callback,
 * not a script that runs out of memory.
 *
 * Limits, per interpreter, set in the options and changeable between calls:
 *   - memory_limit: a cap on the bytes the interpreter's heap holds (the
 *     translated code it keeps and the files velkor_run_file reads count
 *     too). An allocation past it raises a MemoryError the script can
 *     catch; left uncaught it ends the call with VELKOR_ERROR_MEMORY. Past
 *     a cap lowered below what it holds, the interpreter can still release
 *     handles and set existing globals to None.
 *   - step_limit: a budget of work per host call, counted in steps: each
 *     pass round a loop (each jump back) and each call of script code is
 *     one step. Past the budget the call ends with VELKOR_ERROR_BUDGET.
 *     Compiling the text an entry point is given counts too: the compiler
 *     is script code (some sixty steps for a short statement, up to about
 *     a hundred a line for a long program).
 *   - velkor_interrupt: stops the running call (or else the next one) with
 *     VELKOR_ERROR_INTERRUPTED.
 * A stop by budget or interrupt is not an error scripts can catch: it ends
 * the whole host call, through any nesting of scripts and callbacks.
 *
 * Sandbox. With options.sandbox set, the builtins that reach the host
 * system (open, load, save, exists, mtime, system, run_command, run, input,
 * sleep) are left out, so a script that calls one gets an ordinary name
 * error, and import asks options.import_source for each module's source
 * (no callback: every import of a module not yet loaded is refused). A
 * sandboxed script can read no file and start no process.
 *
 * The compiler. The entry points that take text compile it with the
 * compiler the executable carries, whatever scripts stored into BUILTINS
 * or MODULES (a script's own compile and import use what it stored).
 */
#ifndef VELKOR_H
#define VELKOR_H

#include <stddef.h>
#include <stdint.h>

/* The version of this header; velkor_version gives the library's. */
#define VELKOR_VERSION_MAJOR 1
#define VELKOR_VERSION_MINOR 2
#define VELKOR_VERSION_PATCH 0
#define VELKOR_VERSION_NUMBER \
  (VELKOR_VERSION_MAJOR * 10000 + VELKOR_VERSION_MINOR * 100 + VELKOR_VERSION_PATCH)

#ifdef __cplusplus
extern "C" {
#endif

typedef struct velkor velkor;
typedef struct velkor_value velkor_value;

typedef enum velkor_status {
  VELKOR_OK = 0,
  VELKOR_ERROR_COMPILE,     /* the text given did not compile */
  VELKOR_ERROR_RUNTIME,     /* an error the script did not handle */
  VELKOR_ERROR_MEMORY,      /* the memory limit, or the machine, refused an allocation */
  VELKOR_ERROR_BUDGET,      /* the step budget ran out */
  VELKOR_ERROR_INTERRUPTED, /* velkor_interrupt stopped the call */
  VELKOR_ERROR_FILE,        /* velkor_run_file could not read its file */
  VELKOR_ERROR_ARGUMENT,    /* the host passed a value of the wrong type, or a name not there */
  VELKOR_EXIT               /* the script raised SystemExit (sys.exit): velkor_exit_status */
} velkor_status;

/* The types of values; their order is the order in which values of
 * different types compare. */
typedef enum velkor_type {
  VELKOR_NONE = 0,
  VELKOR_NUMBER,
  VELKOR_STRING,
  VELKOR_DICT,
  VELKOR_LIST,
  VELKOR_FUNCTION,
  VELKOR_DATA
} velkor_type;

/* A native function: receives its arguments, returns its result (NULL for
 * None). To raise an error in the calling script, it calls velkor_raise and
 * returns; its result is then ignored. */
typedef velkor_value *(*velkor_native_fn)(velkor *vm, int argc, velkor_value *const *argv,
                                          void *userdata);

/* Supplies the source of module `name` for import in a sandbox: returns
 * its text and sets *length, or returns NULL to refuse the import. The
 * text is copied at once; it only has to stay valid until the callback
 * returns. */
typedef const char *(*velkor_import_fn)(void *userdata, const char *name, size_t *length);

typedef struct velkor_options {
  /* The words scripts see in ARGV. */
  int argc;
  const char *const *argv;
  size_t memory_limit; /* bytes; 0: no limit */
  uint64_t step_limit; /* per host call; 0: no limit */
  int sandbox;         /* nonzero: the sandbox described above */
  velkor_import_fn import_source;
  void *import_userdata;
} velkor_options;

/* VELKOR_VERSION_NUMBER as the library was built. */
int velkor_version(void);

/* Makes an interpreter, with the compiler loaded. NULL options: the
 * defaults. Returns NULL when start-up does not fit in the memory limit. */
velkor *velkor_new(const velkor_options *options);
void velkor_free(velkor *vm);

/* Limits between calls (0: no limit). */
void velkor_set_memory_limit(velkor *vm, size_t bytes);
void velkor_set_step_limit(velkor *vm, uint64_t steps);
size_t velkor_memory_used(const velkor *vm);
/* Stops the running call, or else the next one. Any thread; safe in a
 * signal handler. */
void velkor_interrupt(velkor *vm);

/* The last failure: the error value's text and the command line's report
 * (traceback and error), each with its length (either pointer may be
 * NULL). Empty after a call that succeeded. */
const char *velkor_error(const velkor *vm, size_t *length);
const char *velkor_traceback(const velkor *vm, size_t *length);
/* After VELKOR_EXIT, the status the script asked for, as Python's exit
 * gives it: 0 for sys.exit() or None, the number for a whole number, and 1
 * for any other value, whose text velkor_error then holds (the command
 * line prints it on standard error); velkor_error is empty otherwise. */
int velkor_exit_status(const velkor *vm);

/* Compiles source into a module image (a string value). `chunkname` names
 * the text in compile errors and tracebacks (NULL: "<string>"). */
velkor_status velkor_compile(velkor *vm, const char *source, size_t length, const char *chunkname,
                             velkor_value **image);

/* Runs code as module `module` (NULL: "__main__"): a module that does not
 * exist yet is made; one that exists runs the code with its globals. */
velkor_status velkor_run_source(velkor *vm, const char *module, const char *source, size_t length,
                                const char *chunkname);
velkor_status velkor_run_file(velkor *vm, const char *module, const char *path);
velkor_status velkor_run_image(velkor *vm, const char *module, const velkor_value *image);

/* Evaluates an expression with the globals of `module` (made if need be);
 * *result (when result is not NULL) receives its value. */
velkor_status velkor_eval(velkor *vm, const char *module, const char *expression, size_t length,
                          velkor_value **result);

/* A module's global `name` (NULL when the module or the name is missing),
 * and storing one (the module is made if need be). */
velkor_value *velkor_get_global(velkor *vm, const char *module, const char *name);
velkor_status velkor_set_global(velkor *vm, const char *module, const char *name,
                                const velkor_value *value);
/* velkor_call of a module's global `name`; a missing module or name is
 * VELKOR_ERROR_ARGUMENT. */
velkor_status velkor_call_global(velkor *vm, const char *module, const char *name, int argc,
                                 velkor_value *const *argv, velkor_value **result);

/* Calls a callable value (a function, a class, a callable object) with
 * argc arguments; *result (when result is not NULL) receives its value. */
velkor_status velkor_call(velkor *vm, const velkor_value *callee, int argc,
                          velkor_value *const *argv, velkor_value **result);

/* Native functions: a function value calling fn with userdata, and the
 * same stored as a builtin every module sees. */
velkor_value *velkor_new_function(velkor *vm, const char *name, velkor_native_fn fn,
                                  void *userdata);
velkor_status velkor_register(velkor *vm, const char *name, velkor_native_fn fn, void *userdata);
/* Inside a native callback: once it returns, the calling script sees a
 * raise of this message (copied). */
void velkor_raise(velkor *vm, const char *message);

/* Making values. NULL when the memory limit refuses the value. */
velkor_value *velkor_none(velkor *vm);
velkor_value *velkor_number(velkor *vm, double number);
velkor_value *velkor_string(velkor *vm, const char *text, size_t length);
velkor_value *velkor_list(velkor *vm);
velkor_value *velkor_dict(velkor *vm);
/* Another handle to the same value. */
velkor_value *velkor_retain(velkor *vm, const velkor_value *value);
void velkor_release(velkor *vm, velkor_value *value);

/* Looking at values. These run no script code. */
velkor_type velkor_type_of(const velkor_value *value);
/* The number (0 for other types). */
double velkor_to_number(const velkor_value *value);
/* The bytes of a string and their count (NULL for other types). */
const char *velkor_to_string(const velkor_value *value, size_t *length);
/* Items of a list or dictionary, bytes of a string; 0 for other types. */
size_t velkor_length(const velkor_value *value);
/* The text print shows for a value, and its length. It stays valid until
 * the next velkor_text; NULL when the memory limit refuses it. */
const char *velkor_text(velkor *vm, const velkor_value *value, size_t *length);

/* Lists. velkor_list_get: NULL past the end or for other types. */
velkor_value *velkor_list_get(velkor *vm, const velkor_value *list, size_t index);
velkor_status velkor_list_set(velkor *vm, const velkor_value *list, size_t index,
                              const velkor_value *item);
velkor_status velkor_list_append(velkor *vm, const velkor_value *list, const velkor_value *item);

/* Dictionaries, by their own table (a class's inherited entries and hooks
 * play no part). velkor_dict_get: NULL when the key is absent.
 * velkor_dict_next steps *cursor (0 to start) through the entries in
 * insertion order, giving each key and value; it returns 0 after the last.
 * Keys added during the walk come after the others; once keys have been
 * removed, adding one may pack the entries, and the walk may then skip
 * some entries or give some twice. */
velkor_value *velkor_dict_get(velkor *vm, const velkor_value *dict, const velkor_value *key);
velkor_status velkor_dict_set(velkor *vm, const velkor_value *dict, const velkor_value *key,
                              const velkor_value *value);
/* The same with a string key given as text: the entry of a record, an
 * object's own attribute. */
velkor_value *velkor_get_field(velkor *vm, const velkor_value *dict, const char *name);
velkor_status velkor_set_field(velkor *vm, const velkor_value *dict, const char *name,
                               const velkor_value *value);
int velkor_dict_next(velkor *vm, const velkor_value *dict, size_t *cursor, velkor_value **key,
                     velkor_value **value);

#ifdef __cplusplus
}
#endif

#endif /* VELKOR_H */
