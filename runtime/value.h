// The value record and the heap parts behind it.
//
// A vk_obj is two machine words, passed, returned and stored by value. None
// and numbers live in the record; every other tag points at a heap part
// owned by the collector (or, for unowned strings, at storage that outlives
// the value).
//
// Layout. `hi` holds the tag in its low byte, the VK_HEAP bit when the value
// refers to a collector part, and a pointer in its upper 48 bits: the heap
// part, or for an unowned string its first byte. `lo` holds the payload that
// is not a pointer: a number's bits; a string's length in its low half and,
// in its high half, the offset of the first byte from the pointer; a
// dictionary's kind, a function's flags or a data value's subtype. None is
// all bits zero.
#pragma once

#include <emmintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

struct vk_vm;
struct _vk_string;
struct _vk_list;
struct _vk_dict;
struct _vk_fnc;
struct _vk_data;
struct vk_gcobj;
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

constexpr uint64_t VK_TAG_MASK = 0xff;
constexpr uint64_t VK_HEAP = 0x100;  // the pointer is a collector part
constexpr int VK_POINTER_SHIFT = 16;

struct vk_obj {
  uint64_t lo;
  uint64_t hi;

  int32_t tag() const { return static_cast<int32_t>(hi & VK_TAG_MASK); }
  bool is(int32_t t) const { return (hi & VK_TAG_MASK) == static_cast<uint64_t>(t); }
  // The collector part this value refers to, or null.
  vk_gcobj* part() const {
    return (hi & VK_HEAP) ? reinterpret_cast<vk_gcobj*>(hi >> VK_POINTER_SHIFT) : nullptr;
  }
  void* pointer() const { return reinterpret_cast<void*>(hi >> VK_POINTER_SHIFT); }

  double num() const { return std::bit_cast<double>(lo); }

  // Strings.
  char* text() const { return static_cast<char*>(pointer()) + (lo >> 32); }
  int32_t len() const { return static_cast<int32_t>(static_cast<uint32_t>(lo)); }
  _vk_string* block() const { return reinterpret_cast<_vk_string*>(part()); }

  _vk_dict* dict() const { return static_cast<_vk_dict*>(pointer()); }
  int32_t kind() const { return static_cast<int32_t>(lo); }
  _vk_list* list() const { return static_cast<_vk_list*>(pointer()); }
  _vk_fnc* fnc() const { return static_cast<_vk_fnc*>(pointer()); }
  int32_t flags() const { return static_cast<int32_t>(lo); }
  _vk_data* data() const { return static_cast<_vk_data*>(pointer()); }
  int32_t subtype() const { return static_cast<int32_t>(lo); }

  // The same value with another dictionary kind or function flags.
  vk_obj with_lo(uint64_t v) const { return vk_obj{v, hi}; }
};
static_assert(sizeof(vk_obj) == 16);

// Stores v into dst as one 16-byte write. Registers and list items are read
// back whole by the copies that follow; two 8-byte writes there would make
// that read wait for both to leave the store buffer.
inline void vk_store(vk_obj& dst, const vk_obj& v) {
  // The halves go through vector registers, not the stack.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&dst),
                   _mm_unpacklo_epi64(_mm_cvtsi64_si128(static_cast<long long>(v.lo)),
                                      _mm_cvtsi64_si128(static_cast<long long>(v.hi))));
}

// vk_store of vk_num(d), the number going from its vector register.
inline void vk_store_num(vk_obj& dst, double d) {
  const __m128i tag = _mm_cvtsi64_si128(VK_NUMBER);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&dst),
                   _mm_unpacklo_epi64(_mm_castpd_si128(_mm_set_sd(d)), tag));
}

// Copies the value at src to dst, 16 bytes at once (src was written whole).
inline void vk_copy(vk_obj& dst, const vk_obj& src) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&dst),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(&src)));
}

// The record of a heap value: tag, part and the payload word.
inline vk_obj vk_heap_value(int32_t tag, const void* part, uint64_t lo) {
  return vk_obj{lo, (reinterpret_cast<uint64_t>(part) << VK_POINTER_SHIFT) | VK_HEAP |
                        static_cast<uint64_t>(tag)};
}

constexpr vk_obj vk_none{};

inline vk_obj vk_num(double d) { return vk_obj{std::bit_cast<uint64_t>(d), VK_NUMBER}; }

// The collector header every heap part starts with.
struct vk_gcobj {
  uint32_t mark;      // number of the collection cycle that last marked it
  uint8_t type;       // tag of the values that refer to it
  uint8_t bits;       // per-type flags
  uint16_t spare;
};

// String flags in vk_gcobj::bits.
enum : uint8_t {
  VK_STR_HASHED = 1,  // `hash` holds the hash of the whole block
  VK_STR_CODE = 2,    // translated code was made from this block
  VK_STR_SOUND = 4,   // the whole block is a sound module image (vm/module.cpp)
};

struct _vk_string {
  vk_gcobj h;
  int32_t len;   // characters the block was made for; they follow the header
  int32_t hash;  // valid with VK_STR_HASHED
};

struct _vk_list {
  vk_gcobj h;
  vk_obj* items;
  int32_t len;
  int32_t cap;
  // 0 while no item can be a heap value (None and numbers only), which
  // lets the collector skip the items. Set by every store of a heap value
  // (the list primitives are the only writers of items); cleared by a scan
  // that finds no heap value.
  int32_t refs;
};

// A dictionary's entries are kept in the order their keys were first put,
// which is the order iteration follows; the table of `cap` slots holds entry
// numbers. Entries are never reused: a deleted entry keeps its place,
// holding VK_DELETED_KEY and None, until a rebuild packs the live entries
// in their order.
struct _vk_entry {
  vk_obj key;
  vk_obj value;
};

// The key of a deleted entry: a tag no value has, and no heap part.
constexpr uint64_t VK_DELETED_TAG = 0xff;
constexpr vk_obj VK_DELETED_KEY{0, VK_DELETED_TAG};
inline bool vk_entry_live(const _vk_entry& e) { return e.key.hi != VK_DELETED_TAG; }

// A slot: its entry's number and the key's hash, stored when the entry was
// made, so that a probe compares hashes without reading entries. A slot
// never used holds VK_SLOT_EMPTY, the slot of a deleted entry
// VK_SLOT_DELETED (a probe goes past it; a new key may take it).
struct vk_slot {
  int32_t e;
  int32_t hash;
};

constexpr int32_t VK_SLOT_EMPTY = -1;
constexpr int32_t VK_SLOT_DELETED = -2;

struct _vk_dict {
  vk_gcobj h;
  // One block: `cap` slots, then `ecap` entries (two blocks for big tables).
  vk_slot* slots;
  _vk_entry* entries;
  int32_t len;   // live entries
  int32_t cap;   // slots: 0, or a power of two, at least 8
  int32_t mask;  // cap - 1 (0 while cap is 0)
  int32_t used;  // entries in use, live and deleted: they bound the slots in use
  int32_t ecap;  // entries the block has room for
  vk_obj meta;
  // Changes whenever a key is added or removed or the table is rebuilt,
  // never otherwise; unique across all dictionaries, so a cache keyed on
  // it can tell a reused heap part from the one it saw.
  uint64_t stamp;
};

struct vk_proto;

struct _vk_fnc {
  vk_gcobj h;
  vk_obj self;
  vk_obj globals;
  vk_obj code;
  vk_native native;
  vk_proto* proto;  // translated code, once the function has run
};

struct _vk_data {
  vk_gcobj h;
  void (*release)(vk_vm* vm, vk_obj v);
  void* ptr;
};

// Characters of a block allocated by vk_str_alloc follow its header.
constexpr uint64_t VK_STR_HEADER = sizeof(_vk_string);
inline char* vk_block_chars(_vk_string* block) { return reinterpret_cast<char*>(block + 1); }

inline vk_native vk_fnc_routine(const vk_obj& f) { return f.fnc()->native; }
inline void* vk_data_ptr(const vk_obj& d) { return d.data()->ptr; }

// Returns v when its tag is tag, else raises
// "TypeError: unexpected type".
vk_obj vk_type(vk_vm* vm, int32_t tag, vk_obj v);

// Platform memory, counted in the state's heap size; a block is freed with
// the size it was allocated with. Allocation is zero-filled and never
// returns null: a request past the state's memory cap, or one the machine
// cannot meet, raises a MemoryError (blocks outside any state stop the
// process with a message and status 255 instead).
void* vk_mem_alloc(vk_vm* vm, size_t n);
void* vk_mem_realloc(vk_vm* vm, void* p, size_t old_n, size_t n);
void vk_mem_free(vk_vm* vm, void* p, size_t n);
// Blocks of a state's fixed size (its register file and frame records):
// zero pages straight from the platform's mapping, given only as they are
// first touched, whatever the process freed before. Outside the heap count;
// a failure stops the process as vk_mem_alloc does for blocks outside any
// state.
void* vk_mem_map(size_t n);
void vk_mem_unmap(void* p, size_t n);
// Bytes a state keeps outside its heap blocks that its memory cap covers
// all the same (translated code): counted, as the heap's bytes are, when
// they fit under the cap (true), else not (false). Unlike heap blocks they
// add nothing to what paces the collector.
bool vk_mem_hold(vk_vm* vm, size_t n);
void vk_mem_unhold(vk_vm* vm, size_t n);
// Raises the refusal of a request past the memory cap, for bytes that had
// to be held and did not fit.
[[noreturn]] void vk_mem_refuse(vk_vm* vm);
// Whether v is the error of a refused allocation.
bool vk_mem_refusal(const vk_obj& v);
// Returns the state's pooled memory to the platform (at shutdown, once
// nothing is left in it).
void vk_mem_release_pools(vk_vm* vm);
