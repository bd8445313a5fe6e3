// The value record and the heap parts behind it.
//
// A vk_obj is passed, returned and stored by value. None and numbers live in
// the record; every other tag points at a heap part owned by the collector
// (or, for unowned strings, at storage that outlives the value).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct vk_vm;
struct _vk_string;
struct _vk_list;
struct _vk_dict;
struct _vk_fnc;
struct _vk_data;
struct vk_obj;

// Type tags. Their numbers are observable: values of different types order
// by tag.
enum : int32_t {
  VK_NONE = 0,
  VK_NUMBER = 1,
  VK_STRING = 2,
  VK_DICT = 3,
  VK_LIST = 4,
  VK_FNC = 5,
  VK_DATA = 6,
};

// Dictionary kinds, stored in the value, not in the table.
enum : int32_t {
  VK_DICT_RAW = 0,
  VK_DICT_PLAIN = 1,
  VK_DICT_OBJECT = 2,
};

// Function flags: bit values that combine.
enum : int32_t {
  VK_FNC_BYTECODE = 1,
  VK_FNC_BOUND = 2,
};

// Subtype of the data values that wrap an open stream.
constexpr int32_t VK_FILE_SUBTYPE = 8;

// A native routine: takes its arguments from vm->params, returns one value.
using vk_native = vk_obj (*)(vk_vm* vm);

struct vk_obj {
  int32_t tag;
  union {
    // First member is the largest, so value-initialisation zeroes every
    // payload bit (None is tag 0 with all bits zero).
    struct {
      _vk_string* block;  // null for unowned text
      char* text;
      int32_t len;
    } string;
    double number;
    struct {
      _vk_dict* part;
      int32_t kind;
    } dict;
    struct {
      _vk_list* part;
    } list;
    struct {
      _vk_fnc* part;
      int32_t flags;
      vk_native native;
    } fnc;
    struct {
      _vk_data* part;
      void* ptr;
      int32_t subtype;
    } data;
  };
};

// Every heap part starts with this mark (0 white, 1 marked).
struct _vk_string {
  int32_t mark;
  int32_t len;  // characters the block was made for; they follow the header
};

struct _vk_list {
  int32_t mark;
  vk_obj* items;
  int32_t len;
  int32_t cap;
  // 0 while no item can be a heap value (None and numbers only), which
  // lets the collector skip the items. Set by every store of a heap value
  // (the list primitives are the only writers of items, except for the
  // register file, which the collector always scans); cleared by a scan
  // that finds no heap value.
  int32_t refs;
};

struct _vk_item {
  int32_t state;  // 0 never used, 1 live, -1 deleted
  int32_t hash;
  vk_obj key;
  vk_obj value;
};

struct _vk_dict {
  int32_t mark;
  _vk_item* items;
  int32_t len;
  int32_t cap;
  int32_t cursor;
  int32_t mask;
  int32_t filled;
  vk_obj meta;
};

struct _vk_fnc {
  int32_t mark;
  vk_obj self;
  vk_obj globals;
  vk_obj code;
};

struct _vk_data {
  int32_t mark;
  void (*release)(vk_vm* vm, vk_obj v);
};

constexpr vk_obj vk_none{};

inline vk_obj vk_num(double d) {
  vk_obj v{};
  v.tag = VK_NUMBER;
  v.number = d;
  return v;
}

// Characters of a block allocated by vk_str_alloc follow its header.
inline char* vk_block_chars(_vk_string* block) { return reinterpret_cast<char*>(block + 1); }

// Every heap tag keeps its heap-part pointer in the first payload word, and
// every heap part starts with its mark: the collector reads the mark of any
// value the same way, without a branch per tag.
static_assert(offsetof(vk_obj, string.block) == offsetof(vk_obj, dict.part) &&
              offsetof(vk_obj, string.block) == offsetof(vk_obj, list.part) &&
              offsetof(vk_obj, string.block) == offsetof(vk_obj, fnc.part) &&
              offsetof(vk_obj, string.block) == offsetof(vk_obj, data.part));
static_assert(offsetof(_vk_string, mark) == 0 && offsetof(_vk_list, mark) == 0 &&
              offsetof(_vk_dict, mark) == 0 && offsetof(_vk_fnc, mark) == 0 &&
              offsetof(_vk_data, mark) == 0);

// The mark word of v's heap part, or null when v has none (None, numbers,
// unowned strings).
inline int32_t* vk_mark_of(const vk_obj& v) {
  if (v.tag < VK_STRING || v.tag > VK_DATA) return nullptr;
  void* part;
  std::memcpy(&part, reinterpret_cast<const char*>(&v) + offsetof(vk_obj, string.block),
              sizeof part);
  return static_cast<int32_t*>(part);
}

// Returns v when its tag is tag, else raises
// "(vk_type) TypeError: unexpected type".
vk_obj vk_type(vk_vm* vm, int32_t tag, vk_obj v);

// Platform memory. Allocation is zero-filled; a failed allocation stops the
// process with a message and status 255 (it never returns null).
void* vk_mem_alloc(size_t n);
void* vk_mem_realloc(void* p, size_t n);
void vk_mem_free(void* p);
