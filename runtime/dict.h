// Dictionaries: an open-addressing hash table with deletion marks and an
// iteration cursor. Iteration order is the table order these rules give.
#pragma once

#include "runtime/value.h"

int32_t _vk_hash_bytes(const void* p, int32_t n);
// "(vk_hash) TypeError: value unhashable" for an unrecognised tag.
int32_t vk_hash(vk_vm* vm, vk_obj v);

int32_t _vk_dict_probe(vk_vm* vm, _vk_dict* dict, int32_t h, vk_obj k);
int32_t _vk_dict_slot(vk_vm* vm, _vk_dict* dict, vk_obj k);
void _vk_dict_hash_set(vk_vm* vm, _vk_dict* dict, int32_t h, vk_obj k, vk_obj v);
void _vk_dict_rehash(vk_vm* vm, _vk_dict* dict, int32_t n);
void _vk_dict_put(vk_vm* vm, _vk_dict* dict, vk_obj k, vk_obj v);
// The ordinary store: put, then mark k and v grey.
void _vk_dict_store(vk_vm* vm, _vk_dict* dict, vk_obj k, vk_obj v);
// "(_vk_dict_get) KeyError: <key text>" when absent.
vk_obj _vk_dict_get(vk_vm* vm, _vk_dict* dict, vk_obj k);
// "(_vk_dict_del) KeyError: <key text>" when absent.
void _vk_dict_del(vk_vm* vm, _vk_dict* dict, vk_obj k);
// Advances the cursor to the next live slot and returns its index;
// "(_vk_dict_next) RuntimeError" when the dictionary is empty.
int32_t _vk_dict_next(vk_vm* vm, _vk_dict* dict);
_vk_dict* _vk_dict_alloc(vk_vm* vm);
vk_obj _vk_dict_clone(vk_vm* vm, vk_obj value);
void _vk_dict_release(_vk_dict* dict);

vk_obj vk_dict_new(vk_vm* vm);
// A new dictionary filled from n key/value pairs values[2i], values[2i+1].
vk_obj vk_dict_from(vk_vm* vm, int32_t n, const vk_obj* values);
