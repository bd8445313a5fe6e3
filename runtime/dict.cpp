// Dictionaries: the hashes of values, the entries in insertion order, the
// open-addressing table of slots with deletion marks, its growth and
// cleaning rules, and the steps of a loop over the entries.
#include "runtime/dict.h"

#include <cstdint>
#include <cstring>

#include "runtime/access.h"
#include "runtime/ahead.h"
#include "runtime/gc.h"
#include "runtime/limits.h"
#include "runtime/lookup.h"
#include "runtime/ops.h"
#include "runtime/ops_errors.h"
#include "runtime/raise.h"
#include "runtime/state.h"
#include "runtime/string.h"

namespace {

int32_t hash_word(const vk_vm* vm, uint64_t bits) {
  return static_cast<int32_t>(vk_siphash13_word(vm->hash_start, bits));
}

int32_t hash_address(const vk_vm* vm, const void* address) {
  return hash_word(vm, reinterpret_cast<uintptr_t>(address));
}

uint64_t new_stamp(vk_vm* vm) { return ++vm->next_stamp; }

// Tables of this many slots or more keep their slots and their entries in
// two blocks, smaller ones in one. A big table then grows by resizing its
// entries block, which the platform does for big blocks without copying or
// touching their pages, and rebuilds only its slots.
constexpr int32_t VK_SPLIT_CAP = int32_t{1} << 16;

bool split(int32_t cap) { return cap >= VK_SPLIT_CAP; }

// A big table's slots are followed by a bit per slot, set while the slot
// has never been used. The bits are a sixty-fourth the size of the slots
// and stay in the caches, so a new key whose first slot was never used
// (most of them: the table is at most half full) is known to be absent and
// is put there without reading the slot, whose write then waits for
// memory in the background instead of holding up the work.
uint64_t* fresh_bits(const _vk_dict* dict) {
  return reinterpret_cast<uint64_t*>(dict->slots + dict->cap);
}
bool never_used(const _vk_dict* dict, int32_t i) {
  return (fresh_bits(dict)[i >> 6] >> (i & 63)) & 1;
}
void use(const _vk_dict* dict, int32_t i) {
  fresh_bits(dict)[i >> 6] &= ~(uint64_t{1} << (i & 63));
}

// The bytes of cap slots, with their bits (all set by a 0xff fill).
size_t slot_bytes(int32_t cap) {
  return static_cast<size_t>(cap) * sizeof(vk_slot) +
         (split(cap) ? static_cast<size_t>(cap) / 8 : 0);
}
size_t entry_bytes(int32_t ecap) { return static_cast<size_t>(ecap) * sizeof(_vk_entry); }

// Gives dict cap empty slots at slots.
void set_slots(_vk_dict* dict, vk_slot* slots, int32_t cap) {
  std::memset(slots, 0xff, slot_bytes(cap));
  dict->slots = slots;
  dict->cap = cap;
  dict->mask = cap - 1;
}

// make_table and free_table of a big table, kept out of the way of the
// small tables nearly every dictionary has.
[[gnu::noinline]] void make_split_table(vk_vm* vm, _vk_dict* dict, int32_t cap, int32_t ecap) {
  auto* entries = static_cast<_vk_entry*>(vk_mem_alloc(vm, entry_bytes(ecap)));
  vk_slot* slots;
  try {
    slots = static_cast<vk_slot*>(vk_mem_alloc(vm, slot_bytes(cap)));
  } catch (...) {
    vk_mem_free(vm, entries, entry_bytes(ecap));
    throw;
  }
  dict->entries = entries;
  dict->ecap = ecap;
  set_slots(dict, slots, cap);
}

[[gnu::noinline]] void free_split_table(vk_vm* vm, _vk_dict* dict) {
  vk_mem_free(vm, dict->entries, entry_bytes(dict->ecap));
  vk_mem_free(vm, dict->slots, slot_bytes(dict->cap));
}

// A table of cap slots, all empty, with room for ecap entries. A refused
// allocation leaves dict as it was.
inline void make_table(vk_vm* vm, _vk_dict* dict, int32_t cap, int32_t ecap) {
  if (split(cap)) return make_split_table(vm, dict, cap, ecap);
  auto* block = static_cast<char*>(vk_mem_alloc(vm, slot_bytes(cap) + entry_bytes(ecap)));
  dict->entries = reinterpret_cast<_vk_entry*>(block + slot_bytes(cap));
  dict->ecap = ecap;
  set_slots(dict, reinterpret_cast<vk_slot*>(block), cap);
}

inline void free_table(vk_vm* vm, _vk_dict* dict) {
  if (split(dict->cap)) return free_split_table(vm, dict);
  vk_mem_free(vm, dict->slots, slot_bytes(dict->cap) + entry_bytes(dict->ecap));
}

// Resizes the entries of dict to ecap; a refused allocation leaves dict
// as it was.
void resize_entries(vk_vm* vm, _vk_dict* dict, int32_t ecap) {
  if (split(dict->cap)) {
    dict->entries = static_cast<_vk_entry*>(
        vk_mem_realloc(vm, dict->entries, entry_bytes(dict->ecap), entry_bytes(ecap)));
  } else {
    char* block = static_cast<char*>(vk_mem_realloc(vm, dict->slots,
                                                    slot_bytes(dict->cap) + entry_bytes(dict->ecap),
                                                    slot_bytes(dict->cap) + entry_bytes(ecap)));
    dict->slots = reinterpret_cast<vk_slot*>(block);
    dict->entries = reinterpret_cast<_vk_entry*>(block + slot_bytes(dict->cap));
  }
  dict->ecap = ecap;
}

// Room for more entries. The cleaning rule keeps the entries in use to
// three quarters of the slots: a table made for half its slots grows once
// by half, never past its slot count.
void grow_entries(vk_vm* vm, _vk_dict* dict) {
  const int32_t grown = dict->ecap + (dict->ecap > 1 ? dict->ecap / 2 : 1);
  resize_entries(vm, dict, grown < dict->cap ? grown : dict->cap);
}

// Every hash that reads a string's bytes is charged for them: keys that
// are long substrings are hashed again at each use.
int32_t charged_hash(vk_vm* vm, const vk_obj& s) {
  vk_charge_bytes(vm, s.len());
  return _vk_hash_bytes(vm, s.text(), s.len());
}

}  // namespace

// The hash's one copy, which string hashing calls: carried inline by its
// callers it cost more instructions, not fewer.
[[gnu::noinline]] int32_t _vk_hash_bytes(const vk_vm* vm, const void* p, int32_t n) {
  return static_cast<int32_t>(vk_siphash13(vm->hash_start, p, static_cast<size_t>(n)));
}

int32_t _vk_hash_text(vk_vm* vm, const vk_obj& s) {
  _vk_string* b = s.block();
  if (!b) return charged_hash(vm, s);
  if (vk_str_whole(s)) {
    b->hash = charged_hash(vm, s);
    b->h.bits |= VK_STR_HASHED;
    return b->hash;
  }
  // The same substring value is the same bytes while its block lives.
  if (s.lo != vm->hashed_slice.lo || s.hi != vm->hashed_slice.hi) {
    vm->hashed_slice_hash = charged_hash(vm, s);
    vm->hashed_slice = s;
  }
  return vm->hashed_slice_hash;
}

int32_t _vk_hash_value(vk_vm* vm, const vk_obj& v) {
  switch (v.tag()) {
    case VK_NONE: return 0;
    case VK_NUMBER: return hash_word(vm, v.lo);
    case VK_STRING: return vk_hash_string(vm, v);
    case VK_DICT: return hash_address(vm, v.dict());
    case VK_FNC: return hash_address(vm, v.fnc());
    case VK_DATA: return hash_address(vm, vk_data_ptr(v));
    case VK_LIST: {
      // The items' hashes in order; nested lists count by identity, so a
      // list holding itself hashes.
      // A key that is a long list is hashed again at each use: charged by
      // its items. No script code runs while it is hashed, so it cannot
      // change; a stop may end the hash between pieces.
      _vk_list* list = v.list();
      vk_siphash h = vm->hash_start;
      vk_in_pieces<VK_ITEM_BYTES>(vm, list->len, [&](int64_t at, int64_t len) {
        for (int64_t i = at; i < at + len; i++) {
          const vk_obj& item = list->items[i];
          const int32_t part = item.is(VK_LIST) ? hash_address(vm, item.list()) : vk_hash(vm, item);
          h.word(static_cast<uint32_t>(part));
        }
      });
      return static_cast<int32_t>(h.finish(8 * static_cast<uint64_t>(list->len), 0));
    }
    default: vk_type_error(vm, VK_E_UNHASHABLE, v);
  }
}

int32_t _vk_dict_hash_set(vk_vm* vm, _vk_dict* dict, int32_t h, vk_obj k, vk_obj v) {
  const int32_t mask = dict->mask;
  const bool big = split(dict->cap);
  int32_t slot = h & mask;
  if (!big || !never_used(dict, slot)) {
    int32_t n = dict->cap;
    for (; n > 0; n--, slot = (slot + 1) & mask) {
      if (dict->slots[slot].e < 0) break;
    }
    if (n == 0) vk_raise_error(vm, VK_E_TABLE_FULL);
  }
  if (dict->used == dict->ecap) grow_entries(vm, dict);
  const int32_t e = dict->used++;
  if (big) use(dict, slot);
  dict->slots[slot] = vk_slot{e, h};
  vk_note_hook_key(vm, k);
  _vk_entry& entry = dict->entries[e];
  entry.key = k;
  entry.value = v;
  dict->len++;
  dict->stamp = new_stamp(vm);
  return e;
}

// How far ahead of a rebuild an old slot's entry and new slot are fetched.
constexpr int64_t VK_REHASH_AHEAD = 32;

void _vk_dict_rehash(vk_vm* vm, _vk_dict* dict, int32_t n) {
  if (n < 8) n = 8;
  if (dict->cap == 0) {
    // The first key of a new dictionary, the most common rehash by far.
    make_table(vm, dict, n, n / 2);
    dict->stamp = new_stamp(vm);
    return;
  }
  // Without deleted entries every entry keeps its place, so only the slots
  // are rebuilt; otherwise the live entries are packed, in their order.
  // Either way each key goes in with its stored hash (keys are not hashed
  // again), and its hook name is known already.
  const int32_t ecap = n / 2;
  const bool keep = dict->used == dict->len && dict->used <= ecap;
  // A big table's entries block is resized instead of copied, and only
  // its old slots are freed at the end.
  const bool in_place = keep && split(dict->cap) && split(n);
  if (in_place) resize_entries(vm, dict, ecap);
  _vk_dict old = *dict;
  if (in_place) {
    set_slots(dict, static_cast<vk_slot*>(vk_mem_alloc(vm, slot_bytes(n))), n);
  } else {
    make_table(vm, dict, n, ecap);
  }
  if (keep) {
    if (!in_place && old.used > 0) std::memcpy(dict->entries, old.entries, entry_bytes(old.used));
  } else {
    // Each old entry's key word, no longer needed, notes where the entry
    // went, for its slot below.
    int32_t packed = 0;
    for (int32_t e = 0; e < old.used; e++) {
      _vk_entry& entry = old.entries[e];
      if (!vk_entry_live(entry)) continue;
      dict->entries[packed] = entry;
      entry.key.lo = static_cast<uint64_t>(packed++);
    }
  }
  const int32_t mask = dict->mask;
  vk_slot* slots = dict->slots;
  const bool big = split(n);
  vk_walk_ahead<VK_REHASH_AHEAD>(
      old.cap,
      [&](int64_t i) {
        const vk_slot ahead = old.slots[i];
        if (ahead.e < 0) return;
        if (!keep) __builtin_prefetch(&old.entries[ahead.e]);
        __builtin_prefetch(&slots[ahead.hash & mask], 1);
      },
      [&](int64_t i) {
        const vk_slot slot = old.slots[i];
        if (slot.e < 0) return;
        const int32_t e = keep ? slot.e : static_cast<int32_t>(old.entries[slot.e].key.lo);
        int32_t j = slot.hash & mask;
        if (big) {
          while (!never_used(dict, j)) j = (j + 1) & mask;
          use(dict, j);
        } else {
          while (slots[j].e != VK_SLOT_EMPTY) j = (j + 1) & mask;
        }
        slots[j] = vk_slot{e, slot.hash};
      });
  dict->len = old.len;
  dict->used = old.len;
  if (in_place) {
    vk_mem_free(vm, old.slots, slot_bytes(old.cap));
  } else {
    free_table(vm, &old);
  }
  dict->stamp = new_stamp(vm);
}

void _vk_dict_put(vk_vm* vm, _vk_dict* dict, vk_obj k, vk_obj v) {
  _vk_dict_put_hashed(vm, dict, vk_hash(vm, k), k, v);
}

int32_t _vk_dict_put_hashed(vk_vm* vm, _vk_dict* dict, int32_t h, vk_obj k, vk_obj v) {
  // A probe that starts at a slot never used ends there.
  const bool absent = split(dict->cap) && never_used(dict, h & dict->mask);
  const int32_t e = absent ? -1 : _vk_dict_probe(vm, dict, h, k);
  if (e >= 0) {
    dict->entries[e].value = v;
    return e;
  }
  const int64_t cap = dict->cap;
  if (dict->len >= cap / 2) {
    _vk_dict_rehash(vm, dict, static_cast<int32_t>(cap * 2));
  } else if (dict->used >= 3 * cap / 4) {
    // Same size: drops the deletion marks and packs the entries.
    _vk_dict_rehash(vm, dict, dict->cap);
  }
  return _vk_dict_hash_set(vm, dict, h, k, v);
}

void _vk_dict_store(vk_vm* vm, _vk_dict* dict, vk_obj k, vk_obj v) {
  _vk_dict_put(vm, dict, k, v);
  vk_gc_mark(vm, k);
  vk_gc_mark(vm, v);
}

vk_obj _vk_dict_get(vk_vm* vm, _vk_dict* dict, vk_obj k) {
  const int32_t e = _vk_dict_slot(vm, dict, k);
  if (e < 0) vk_raise_kind(vm, VK_KEY_ERROR, k);
  return dict->entries[e].value;
}

void _vk_dict_del(vk_vm* vm, _vk_dict* dict, vk_obj k) {
  const int32_t h = vk_hash(vm, k);
  const int32_t e = _vk_dict_probe(vm, dict, h, k);
  if (e < 0) vk_raise_kind(vm, VK_KEY_ERROR, k);
  // The entry keeps its place, deleted, until a rebuild packs the entries.
  int32_t i = h & dict->mask;
  while (dict->slots[i].e != e) i = (i + 1) & dict->mask;
  dict->slots[i].e = VK_SLOT_DELETED;
  dict->entries[e] = _vk_entry{VK_DELETED_KEY, vk_none};
  dict->len--;
  dict->stamp = new_stamp(vm);
}

// A for loop's counter over a dictionary. The loop's first step finds a
// plain number (0 from the compiler) and starts at that position; every
// step leaves in lo the stamp the table had at the first step, and in the
// upper half of hi one more than the next position (so it is never a
// plain number), the tag still a number's.
bool _vk_dict_step(vk_vm* vm, const _vk_dict* dict, vk_obj* counter, vk_obj* key) {
  const uint64_t at = counter->hi >> 32;
  uint64_t stamp;
  int32_t e;
  if (at == 0) {
    stamp = dict->stamp;
    const double k = counter->num();
    e = k > 0 ? (k < dict->used ? static_cast<int32_t>(k) : dict->used) : 0;
  } else {
    stamp = counter->lo;
    if (stamp != dict->stamp) {
      vk_raise_error(vm, VK_E_DICT_CHANGED_SIZE);
    }
    e = static_cast<int32_t>(at - 1);
  }
  e = _vk_dict_next(dict, e);
  if (e < 0) return false;
  *key = dict->entries[e].key;
  *counter = vk_obj{stamp, VK_NUMBER | static_cast<uint64_t>(e + 2) << 32};
  return true;
}

_vk_dict* _vk_dict_alloc(vk_vm* vm) {
  auto* dict = static_cast<_vk_dict*>(vk_mem_alloc(vm, sizeof(_vk_dict)));
  dict->h.type = VK_DICT;
  dict->stamp = new_stamp(vm);
  return dict;
}

vk_obj _vk_dict_clone(vk_vm* vm, vk_obj value) {
  const _vk_dict* src = vk_type(vm, VK_DICT, value).dict();
  // Registered empty, then filled and made grey, so that the collector
  // scans the copy for its entries; an allocation that raises leaves only
  // an empty dictionary behind.
  vk_obj v = vk_dict_new(vm);
  _vk_dict* copy = v.dict();
  if (src->cap > 0) {
    make_table(vm, copy, src->cap, src->ecap);
    std::memcpy(copy->slots, src->slots, slot_bytes(src->cap));
    std::memcpy(copy->entries, src->entries, entry_bytes(src->used));
  }
  copy->len = src->len;
  copy->used = src->used;
  copy->meta = src->meta;
  _vk_gc_push_grey(vm, &copy->h);
  return v;
}

void _vk_dict_release(vk_vm* vm, _vk_dict* dict) {
  if (dict->cap > 0) free_table(vm, dict);
  vk_mem_free(vm, dict, sizeof(_vk_dict));
}

vk_obj vk_dict_new(vk_vm* vm) {
  return vk_gc_adopt(vm, vk_dict_value(_vk_dict_alloc(vm), VK_DICT_PLAIN));
}

vk_obj vk_dict_from(vk_vm* vm, int32_t n, const vk_obj* values) {
  vk_obj v = vk_dict_new(vm);
  for (int32_t i = 0; i < n; i++) vk_set(vm, v, values[2 * i], values[2 * i + 1]);
  return v;
}
