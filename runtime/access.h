// Item access, membership, deletion, iteration and length: the operations
// behind GET, SET, IGET, GGET, HAS, DEL, ITER and LEN.
#pragma once

#include "runtime/value.h"

vk_obj vk_get(vk_vm* vm, vk_obj self, vk_obj k);
// 1 and *out = the item, or 0 leaving *out alone; dictionaries look only in
// their own table, an empty list finds nothing. A found value is marked.
int vk_try_get(vk_vm* vm, vk_obj* out, vk_obj self, vk_obj k);
void vk_set(vk_vm* vm, vk_obj self, vk_obj k, vk_obj v);
void vk_del(vk_vm* vm, vk_obj self, vk_obj k);
// Membership as the number 1 or 0.
vk_obj vk_has(vk_vm* vm, vk_obj self, vk_obj k);
// One step of a for loop over self with the loop's counter *counter
// (ITER): true with the next item in *item and the counter advanced, false
// after the last item. Lists and strings count items from 0; a dictionary
// walks its keys in insertion order. "TypeError: iteration over
// non-sequence" for a counter that is not a number; vk_len's error for a
// value that is none of these.
bool vk_iter(vk_vm* vm, vk_obj self, vk_obj* counter, vk_obj* item);
vk_obj vk_len(vk_vm* vm, vk_obj v);

// The list and string methods, as unbound native function values made at
// start-up (vk_vm::method_values), for code that calls a method it reads
// without making the bound method: the index of k's method on self, or -1.
int32_t vk_method_index(const vk_obj& self, const vk_obj& k);
void vk_make_method_values(vk_vm* vm);
