// The translated forms of code blocks: the cache that keeps them beside
// the code strings, the choice of form, the switch of a running frame to
// the optimized form, and the line table.
#include "vm/translate.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "runtime/gc.h"
#include "runtime/string.h"
#include "vm/bytecode.h"
#include "vm/call.h"
#include "vm/optimize.h"
#include "vm/plain.h"

// Translated code by code string (start and length), and by the block it
// was cut from, so that it goes when the block is freed.
struct vk_code_cache {
  struct key {
    const char* text;
    int32_t len;
    bool operator==(const key& o) const { return text == o.text && len == o.len; }
  };
  struct key_hash {
    size_t operator()(const key& k) const {
      return std::hash<const void*>()(k.text) ^ (static_cast<size_t>(k.len) << 1);
    }
  };
  // The plain form of each code string that has run (its optimized form
  // hangs from it), or null for code the translator refused: it is not
  // tried again.
  std::unordered_map<key, vk_proto*, key_hash> by_code;
  std::unordered_map<const _vk_string*, std::vector<key>> by_block;
};

namespace {

constexpr const char* top_names[] = {
#define VK_TOP(name) #name,
#include "vm/tops.h"
#undef VK_TOP
};

// The bytes the arrays of a translated form hold, and the form itself.
size_t proto_bytes(const vk_proto* p) {
  // Each array holds one more than its count; the plain form has some not.
  const auto count = [](const void* array, int32_t n) {
    return array ? static_cast<size_t>(n) + 1 : 0;
  };
  return sizeof(vk_proto) + count(p->ins, p->n) * sizeof(vk_ins) +
         count(p->slot_of, p->n) * sizeof(int32_t) +
         2 * count(p->pos_slot, p->npos) * sizeof(int32_t) + count(p->param_reg, p->nparams) +
         count(p->load_reg, p->nloads) * (1 + sizeof(vk_obj)) +
         count(p->strings, p->nstrings) * sizeof(vk_obj) +
         count(p->keys, p->nkeys) * sizeof(vk_key_cache) +
         count(p->bodies, p->nbodies) * sizeof(vk_body) +
         count(p->divisors, p->ndivisors) * sizeof(vk_divisor);
}

void delete_proto(vk_proto* p) {
  delete[] p->ins;
  delete[] p->slot_of;
  delete[] p->pos_slot;
  delete[] p->pos_offset;
  delete[] p->param_reg;
  delete[] p->load_reg;
  delete[] p->load_value;
  delete[] p->strings;
  delete[] p->keys;
  delete[] p->divisors;
  delete[] p->bodies;
  delete p;
}

// The memory cap counts translated code too: false when p does not fit
// under it (p is then deleted).
bool hold(vk_vm* vm, vk_proto* p) {
  if (vk_mem_hold(vm, proto_bytes(p))) return true;
  delete_proto(p);
  return false;
}

void free_proto(vk_vm* vm, vk_proto* p) {
  vk_mem_unhold(vm, proto_bytes(p));
  delete_proto(p);
}

// Notes that code's string block holds code the cache knows, so that its
// entries go when the block is freed.
void note_block(vk_code_cache& cache, vk_obj code, const vk_code_cache::key& key) {
  if (_vk_string* block = code.block()) {
    block->h.bits |= VK_STR_CODE;
    cache.by_block[block].push_back(key);
  }
}

vk_code_cache& cache_of(vk_vm* vm) {
  if (!vm->code_cache) vm->code_cache = new vk_code_cache;
  return *vm->code_cache;
}

// The plain form of code, made now unless the cache holds it; null for code
// the translator refuses.
vk_proto* plain_of(vk_vm* vm, vk_obj code, bool* made) {
  vk_code_cache& cache = cache_of(vm);
  const vk_code_cache::key key{code.text(), code.len()};
  auto it = cache.by_code.find(key);
  *made = it == cache.by_code.end();
  if (!*made) return it->second;
  vk_layout l;
  vk_proto* p = nullptr;
  if (vk_lay_out(code, &l)) {
    p = vk_plain(code, l);
    // A plain form that does not fit raises the refusal, and is tried
    // again when the code runs again.
    if (!hold(vm, p)) vk_mem_refuse(vm);
  }
  cache.by_code.emplace(key, p);
  note_block(cache, code, key);
  return p;
}

void free_both(vk_vm* vm, vk_proto* p) {
  if (!p) return;
  if (p->better && p->better != p) free_proto(vm, p->better);
  free_proto(vm, p);
}

}  // namespace

vk_proto* vk_proto_to_run(vk_vm* vm, vk_obj code) {
  bool made;
  vk_proto* p = plain_of(vm, code, &made);
  if (!p) vk_raise_msg(vm, "RuntimeError: invalid module image");
  // Code that runs for the first time runs plain; from its second run on
  // it is worth its optimization.
  return made ? p : vk_proto_warm(vm, p);
}

vk_proto* vk_proto_optimized(vk_vm* vm, vk_obj code) {
  bool made;
  vk_proto* p = plain_of(vm, code, &made);
  return p ? vk_proto_warm(vm, p) : nullptr;
}

vk_proto* vk_proto_warm(vk_vm* vm, vk_proto* p) {
  if (!p->plain) return p;
  if (!p->better) {
    vk_layout l;
    vk_lay_out(p->code, &l);
    vk_proto* q = vk_optimize(vm, p->code, l);
    // An optimized form that does not fit is not made.
    if (q && !hold(vm, q)) q = nullptr;
    p->better = q ? q : p;
    // Refused: the plain form runs on, its loops counting no more.
    if (!q) p->heat = INT32_MAX;
  }
  return p->better;
}

int32_t vk_proto_slot(const vk_proto* p, const vk_ins* i) {
  const auto c = static_cast<int32_t>(i - p->ins);
  return p->slot_of ? p->slot_of[c] : c;
}

const vk_ins* vk_proto_at(const vk_proto* p, int32_t slot) {
  if (!p->slot_of) return p->ins + slot;
  const int32_t* at = std::lower_bound(p->slot_of, p->slot_of + p->n, slot);
  return p->ins + (at - p->slot_of);
}

void vk_proto_move(vk_callframe* f, vk_proto* q) {
  // A handler starts an instruction in every form (a target is never
  // covered).
  if (f->thandler) f->thandler = vk_proto_at(q, vk_proto_slot(f->proto, f->thandler));
  f->proto = q;
}

const vk_ins* vk_proto_switch(vk_vm* vm, vk_callframe* f, const vk_ins* to) {
  vk_proto* p = f->proto;
  vk_proto* q = vk_proto_warm(vm, p);
  p->heat = VK_WARM_ROUNDS;
  if (q == p) return to;
  // Where a jump back lands the optimized form has an instruction of its
  // own (vm/optimize.cpp keeps it a target), and every register it may
  // read there holds what the image stored.
  const int32_t slot = vk_proto_slot(p, to);
  vk_proto_move(f, q);
  return vk_proto_at(q, slot);
}

void vk_forget_code(vk_vm* vm, _vk_string* block) {
  if (!vm->code_cache) return;
  vk_code_cache& cache = *vm->code_cache;
  auto it = cache.by_block.find(block);
  if (it == cache.by_block.end()) return;
  for (const vk_code_cache::key& key : it->second) {
    auto found = cache.by_code.find(key);
    if (found == cache.by_code.end()) continue;
    free_both(vm, found->second);
    cache.by_code.erase(found);
  }
  cache.by_block.erase(it);
}

void vk_forget_all_code(vk_vm* vm) {
  if (!vm->code_cache) return;
  for (auto& entry : vm->code_cache->by_code) free_both(vm, entry.second);
  delete vm->code_cache;
  vm->code_cache = nullptr;
}

void vk_mark_code_caches(vk_vm* vm) {
  if (!vm->code_cache) return;
  for (const auto& entry : vm->code_cache->by_code) {
    // Only the optimized form has caches.
    const vk_proto* p = entry.second ? entry.second->better : nullptr;
    if (!p) continue;
    for (int32_t i = 0; i < p->nkeys; i++) {
      vk_gc_mark(vm, p->keys[i].seen_key);
      vk_gc_mark(vm, p->keys[i].method);
    }
  }
}

vk_line vk_proto_line(vk_vm* vm, const vk_proto* p, const vk_ins* pc) {
  const int32_t slot = vk_proto_slot(p, pc);
  // The last line marker at or before the slot.
  int32_t lo = 0, hi = p->npos;
  while (lo < hi) {
    const int32_t mid = (lo + hi) / 2;
    if (p->pos_slot[mid] <= slot) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == 0) return {vk_str_lit(""), 0};
  const int32_t off = p->pos_offset[lo - 1];
  const auto* w = reinterpret_cast<const uint8_t*>(p->code.text()) + off;
  return {vk_pos_line(vm, p->code, off), vk_word_ubc(w)};
}

const char* vk_top_name(int op) { return op >= 0 && op < VK_TOP_COUNT ? top_names[op] : nullptr; }

std::string vk_proto_listing(const vk_proto* p) {
  std::string out;
  char line[160];
  std::snprintf(line, sizeof line, "%d instructions, entry %d, fast entry %d (%d parameters)\n",
                p->n, p->entry, p->fast_entry, p->nparams);
  out += line;
  for (int32_t s = 0; s < p->n; s++) {
    const vk_ins& i = p->ins[s];
    std::snprintf(line, sizeof line, "%6d  %-10s %3d %3d %3d  t%+d x%d  (slot %d)\n", s,
                  i.op < VK_TOP_COUNT ? top_names[i.op] : "?", i.a, i.b, i.c, i.t, i.x,
                  vk_proto_slot(p, &i));
    out += line;
  }
  return out;
}
