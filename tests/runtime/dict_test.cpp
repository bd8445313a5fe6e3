// Dictionaries: the hash, the table's growth and cleaning rules, deletion
// marks, and the iteration cursor.
#include "runtime/dict.h"

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/gc.h"
#include "runtime/list.h"
#include "support/vm_fixture.h"

namespace {

class DictTest : public VmTest {
 protected:
  // The keys (as text) of the next n steps of the cursor.
  std::vector<std::string> walk(vk_obj d, int n) {
    std::vector<std::string> keys;
    for (int i = 0; i < n; i++)
      keys.push_back(text(d.dict()->entries[_vk_dict_next(vm, d.dict())].key));
    return keys;
  }
  // The slot whose entry is e (-1 for -1): where the key sits in the table.
  static int32_t slot_of(const _vk_dict* p, int32_t e) {
    for (int32_t s = 0; e >= 0 && s < p->cap; s++) {
      if (p->slots[s].e == e) return s;
    }
    return -1;
  }
  static bool live_slot(const _vk_dict* p, int32_t s) {
    return p->slots[s].e >= 0;
  }
  vk_obj key(int i) { return str("k" + std::to_string(i)); }
};

TEST_F(DictTest, HashBytes) {
  struct Case {
    std::string bytes;
    int32_t want;
  } cases[] = {
      {"abc", 198887},
      {"", 0},
      {"abcd", -409669156},                     // first word added
      {std::string(31, 'x') + "y", 249394343},  // 32 bytes: every other byte
      {"velkorvelkorvelkorvelkorvelkorvelkorvelkorvelkorvelkorvelkor", -1387873307},  // 60 bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(_vk_hash_bytes(c.bytes.data(), static_cast<int32_t>(c.bytes.size())), c.want)
        << c.bytes;
  }
  // Bytes at and above 0x80 count as unsigned; the first word is negative.
  unsigned char high[40];
  for (int i = 0; i < 40; i++) high[i] = static_cast<unsigned char>(0x80 + i);
  EXPECT_EQ(_vk_hash_bytes(high, 40), -890102295);
}

TEST_F(DictTest, HashByTag) {
  EXPECT_EQ(vk_hash(vm, vk_none), 0);
  EXPECT_EQ(vk_hash(vm, str("abc")), 198887);
  double d = 1.5;
  EXPECT_EQ(vk_hash(vm, vk_num(1.5)), _vk_hash_bytes(&d, 8));
  EXPECT_NE(vk_hash(vm, vk_num(0.0)), vk_hash(vm, vk_num(-0.0)));
  // Lists hash by content; a nested list only by identity.
  vk_obj a = vk_list_new(vm), b = vk_list_new(vm);
  for (vk_obj l : {a, b}) {
    _vk_list_push(vm, l.list(), vk_num(1));
    _vk_list_push(vm, l.list(), str("x"));
  }
  EXPECT_EQ(vk_hash(vm, a), vk_hash(vm, b));
  _vk_list_push(vm, a.list(), a);
  void* self = a.list();
  EXPECT_EQ(vk_hash(vm, a),
            static_cast<int32_t>(3u + static_cast<uint32_t>(vk_hash(vm, vk_num(1))) +
                                 static_cast<uint32_t>(vk_hash(vm, str("x"))) +
                                 static_cast<uint32_t>(_vk_hash_bytes(&self, 8))));
  vk_obj odd{};
  odd.hi = (odd.hi & ~VK_TAG_MASK) | 7;
  EXPECT_RAISES(vk_hash(vm, odd), "(vk_hash) TypeError: value unhashable");
}

TEST_F(DictTest, TableGrowsAt8_16_32) {
  vk_obj d = vk_dict_new(vm);
  _vk_dict* p = d.dict();
  EXPECT_EQ(p->cap, 0);
  std::vector<int32_t> caps;
  for (int i = 0; i < 9; i++) {
    _vk_dict_store(vm, p, key(i), vk_num(i));
    caps.push_back(p->cap);
  }
  EXPECT_EQ(caps, (std::vector<int32_t>{8, 8, 8, 8, 16, 16, 16, 16, 32}));
  EXPECT_EQ(p->mask, 31);
  EXPECT_EQ(p->len, 9);
  for (int i = 0; i < 9; i++) EXPECT_EQ(_vk_dict_get(vm, p, key(i)).num(), i);
}

// The table rules restated plainly, over key numbers: which key (or mark)
// each slot holds once a run of puts and deletions is done.
class TableModel {
 public:
  static constexpr int64_t kEmpty = -1, kMark = -2;
  void put(int64_t id, int32_t h) {
    const size_t cap = slots_.size();
    if (len_ >= cap / 2) {
      rebuild(cap * 2 < 8 ? 8 : cap * 2);
    } else if (filled_ >= 3 * cap / 4) {
      rebuild(cap);
    }
    place(id, h);
  }
  void del(int64_t id, int32_t h) {
    const size_t mask = slots_.size() - 1;
    size_t i = static_cast<size_t>(h) & mask;
    while (slots_[i] != id) i = (i + 1) & mask;
    slots_[i] = kMark;
    len_--;
  }
  const std::vector<int64_t>& slots() const { return slots_; }

 private:
  void place(int64_t id, int32_t h) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = static_cast<size_t>(h) & mask;; i = (i + 1) & mask) {
      if (slots_[i] >= 0) continue;
      if (slots_[i] == kEmpty) filled_++;
      slots_[i] = id;
      hashes_[i] = h;
      len_++;
      return;
    }
  }
  // Old slot order, stored hashes, no marks.
  void rebuild(size_t n) {
    const std::vector<int64_t> old = slots_;
    const std::vector<int32_t> old_hashes = hashes_;
    slots_.assign(n, kEmpty);
    hashes_.assign(n, 0);
    len_ = filled_ = 0;
    for (size_t i = 0; i < old.size(); i++) {
      if (old[i] >= 0) place(old[i], old_hashes[i]);
    }
  }
  std::vector<int64_t> slots_;
  std::vector<int32_t> hashes_;
  size_t len_ = 0, filled_ = 0;
};

// Big tables keep their entries in a block of their own and rebuild only
// their slots when they grow; with deletion marks they pack their entries.
// Either way every key sits where the rules put it.
TEST_F(DictTest, BigTablesKeepTheSlotOrderOfTheRules) {
  vk_obj d = vk_dict_new(vm);
  vk_pin keep(vm, d);
  _vk_dict* p = d.dict();
  TableModel model;
  auto put = [&](int64_t i) {
    const vk_obj k = vk_num(static_cast<double>(i));
    _vk_dict_store(vm, p, k, vk_num(static_cast<double>(-i)));
    model.put(i, vk_hash(vm, k));
  };
  auto del = [&](int64_t i) {
    const vk_obj k = vk_num(static_cast<double>(i));
    _vk_dict_del(vm, p, k);
    model.del(i, vk_hash(vm, k));
  };
  constexpr int64_t n = 100000;  // past 65536 slots, where the blocks split
  for (int64_t i = 0; i < n; i++) put(i);
  // Grown without a deletion: each entry is still the one its key made.
  for (int64_t i = 0; i < n; i++) ASSERT_EQ(p->entries[i].key.num(), static_cast<double>(i));
  for (int64_t i = 0; i < n; i += 3) del(i);
  for (int64_t i = n; i < 3 * n; i++) {
    put(i);
    if (i % 5 == 0) del(i);
  }
  const std::vector<int64_t>& want = model.slots();
  ASSERT_EQ(static_cast<size_t>(p->cap), want.size());
  for (int32_t s = 0; s < p->cap; s++) {
    const int32_t e = p->slots[s].e;
    if (want[s] >= 0) {
      ASSERT_GE(e, 0) << s;
      ASSERT_EQ(p->entries[e].key.num(), static_cast<double>(want[s])) << s;
      ASSERT_EQ(p->entries[e].value.num(), static_cast<double>(-want[s])) << s;
    } else {
      ASSERT_EQ(e == VK_SLOT_EMPTY, want[s] == TableModel::kEmpty) << s;
    }
  }
  // Putting a present key again finds it, whichever way the table looks.
  const int32_t len = p->len;
  for (int32_t s = 0; s < p->cap; s++) {
    if (want[s] >= 0) _vk_dict_store(vm, p, vk_num(static_cast<double>(want[s])), vk_num(0));
  }
  EXPECT_EQ(p->len, len);
  EXPECT_EQ(static_cast<size_t>(p->cap), want.size());
}

// A big table whose growth is refused is left as it was, and usable.
TEST_F(DictTest, RefusedGrowthOfABigTableLeavesItWhole) {
  vk_obj d = vk_dict_new(vm);
  vk_pin keep(vm, d);
  _vk_dict* p = d.dict();
  int64_t i = 0;
  while (p->len < p->cap / 2 || p->cap < (1 << 17)) {
    _vk_dict_store(vm, p, vk_num(static_cast<double>(i)), vk_none);
    i++;
  }
  // The next put doubles the table: its entries grow by 2 MiB, then new
  // slots take 2 MiB. Either step may be the one refused.
  const int64_t saved_cap = vm->memory_cap;
  int refused = 0;
  for (int64_t room : {int64_t{1} << 20, int64_t{3} << 20}) {
    vm->memory_cap = vm->heap_bytes + room;
    const std::string got = raised([&] { _vk_dict_store(vm, p, vk_num(-1), vk_none); });
    EXPECT_EQ(got, "(vk_mem_alloc) MemoryError: memory limit reached") << room;
    refused++;
    EXPECT_EQ(p->len, i);
    EXPECT_EQ(p->cap, 1 << 17);
    for (int64_t j = 0; j < i; j += 997) EXPECT_GE(_vk_dict_slot(vm, p, vk_num(static_cast<double>(j))), 0);
  }
  vm->memory_cap = saved_cap;
  _vk_dict_store(vm, p, vk_num(-1), vk_none);
  EXPECT_EQ(p->len, i + 1);
  EXPECT_EQ(p->cap, 1 << 18);
  for (int64_t j = 0; j < i; j++) ASSERT_GE(_vk_dict_slot(vm, p, vk_num(static_cast<double>(j))), 0);
  EXPECT_EQ(refused, 2);
}

TEST_F(DictTest, ChurnRebuildsAtTheSameSize) {
  vk_obj d = vk_dict_new(vm);
  vk_pin keep(vm, d);  // the loop registers enough keys to run collections
  _vk_dict* p = d.dict();
  _vk_dict_store(vm, p, str("stay"), vk_num(1));
  for (int i = 0; i < 200; i++) {
    _vk_dict_store(vm, p, key(i), vk_num(i));
    ASSERT_EQ(p->cap, 8);
    ASSERT_LE(p->filled, 6);
    ASSERT_EQ(p->len, 2);
    _vk_dict_del(vm, p, key(i));
  }
  EXPECT_EQ(_vk_dict_get(vm, p, str("stay")).num(), 1);
}

TEST_F(DictTest, StoringAPresentKeyReplacesOnlyTheValue) {
  vk_obj d = vk_dict_new(vm);
  _vk_dict* p = d.dict();
  vk_obj first = str("k");
  _vk_dict_store(vm, p, first, vk_num(1));
  _vk_dict_store(vm, p, str("k"), vk_num(2));
  EXPECT_EQ(p->len, 1);
  int32_t e = _vk_dict_slot(vm, p, str("k"));
  ASSERT_GE(e, 0);
  EXPECT_EQ(p->entries[e].key.block(), first.block());
  EXPECT_EQ(p->entries[e].value.num(), 2);
}

TEST_F(DictTest, NumberAndStringKeysDiffer) {
  vk_obj d = vk_dict_new(vm);
  _vk_dict* p = d.dict();
  _vk_dict_store(vm, p, vk_num(1), str("number"));
  _vk_dict_store(vm, p, str("1"), str("string"));
  EXPECT_EQ(p->len, 2);
  EXPECT_EQ(bytes(_vk_dict_get(vm, p, vk_num(1))), "number");
  EXPECT_EQ(bytes(_vk_dict_get(vm, p, str("1"))), "string");
  // A list key is found by an equal list.
  vk_obj k1 = vk_list_new(vm), k2 = vk_list_new(vm);
  _vk_list_push(vm, k1.list(), vk_num(5));
  _vk_list_push(vm, k2.list(), vk_num(5));
  _vk_dict_store(vm, p, k1, vk_num(3));
  EXPECT_EQ(_vk_dict_get(vm, p, k2).num(), 3);
}

TEST_F(DictTest, MissingKeys) {
  vk_obj d = vk_dict_new(vm);
  _vk_dict* p = d.dict();
  EXPECT_RAISES(_vk_dict_get(vm, p, str("nokey")), "(_vk_dict_get) KeyError: nokey");
  _vk_dict_store(vm, p, str("a"), vk_num(1));
  EXPECT_RAISES(_vk_dict_get(vm, p, vk_num(3)), "(_vk_dict_get) KeyError: 3");
  EXPECT_RAISES(_vk_dict_del(vm, p, str("b")), "(_vk_dict_del) KeyError: b");
  EXPECT_EQ(p->len, 1);
  _vk_dict_del(vm, p, str("a"));
  EXPECT_EQ(p->len, 0);
  EXPECT_EQ(p->filled, 1);
  EXPECT_RAISES(_vk_dict_del(vm, p, str("a")), "(_vk_dict_del) KeyError: a");
  EXPECT_RAISES(_vk_dict_next(vm, p), "(_vk_dict_next) RuntimeError");
  EXPECT_RAISES(_vk_dict_next(vm, vk_dict_new(vm).dict()), "(_vk_dict_next) RuntimeError");
}

TEST_F(DictTest, ProbingSkipsDeletionMarksAndReusesThem) {
  vk_obj d = vk_dict_new(vm);
  _vk_dict* p = d.dict();
  _vk_dict_rehash(vm, p, 0);
  ASSERT_EQ(p->cap, 8);
  // Hashes 0 and 8 both start at slot 0.
  _vk_dict_hash_set(vm, p, 0, str("a"), vk_num(1));
  _vk_dict_hash_set(vm, p, 8, str("b"), vk_num(2));
  EXPECT_EQ(slot_of(p, _vk_dict_probe(vm, p, 8, str("b"))), 1);
  EXPECT_EQ(_vk_dict_probe(vm, p, 0, str("b")), -1);  // the stored hash must match
  p->slots[0].e = vk_slot_mark(p->slots[0].e);  // slot 0 ("a") becomes a deletion mark
  p->len--;
  EXPECT_EQ(slot_of(p, _vk_dict_probe(vm, p, 8, str("b"))), 1);
  _vk_dict_hash_set(vm, p, 16, str("c"), vk_num(3));
  EXPECT_EQ(slot_of(p, _vk_dict_probe(vm, p, 16, str("c"))), 0);
  EXPECT_EQ(p->filled, 2);
  EXPECT_EQ(p->len, 2);
  // A full table has no room left.
  for (int32_t h = 2; h < 8; h++) _vk_dict_hash_set(vm, p, h, vk_num(h), vk_none);
  EXPECT_RAISES(_vk_dict_hash_set(vm, p, 0, vk_num(99), vk_none),
                "(_vk_dict_hash_set) RuntimeError: ?");
  EXPECT_EQ(_vk_dict_probe(vm, p, 5, vk_num(99)), -1);  // every slot visited once
}

TEST_F(DictTest, IterationFollowsSlotOrder) {
  vk_obj d = vk_dict_new(vm);
  _vk_dict* p = d.dict();
  for (int i = 0; i < 5; i++) _vk_dict_store(vm, p, key(i), vk_num(i));
  std::vector<std::string> expect;
  for (int32_t s = 1; s <= p->cap; s++) {
    if (live_slot(p, s & p->mask)) expect.push_back(text(p->entries[p->slots[s & p->mask].e].key));
  }
  EXPECT_EQ(walk(d, 5), expect);
  EXPECT_EQ(walk(d, 5), expect);  // a complete pass ends where it began
}

TEST_F(DictTest, AnAbandonedPassResumes) {
  vk_obj d = vk_dict_new(vm);
  _vk_dict* p = d.dict();
  for (int i = 0; i < 5; i++) _vk_dict_store(vm, p, key(i), vk_num(i));
  std::vector<std::string> order = walk(d, 5);
  EXPECT_EQ(walk(d, 2), std::vector<std::string>(order.begin(), order.begin() + 2));
  // The collector's scan leaves the cursor alone.
  vk_gc_scan(vm, d.part());
  std::vector<std::string> resumed = walk(d, 5);
  EXPECT_EQ(resumed[0], order[2]);
  EXPECT_EQ(resumed[2], order[4]);
  EXPECT_EQ(resumed[3], order[0]);
}

TEST_F(DictTest, RehashKeepsTheCursorAndStoredHashes) {
  vk_obj d = vk_dict_new(vm);
  _vk_dict* p = d.dict();
  _vk_dict_rehash(vm, p, 8);
  _vk_dict_hash_set(vm, p, 12345, str("x"), vk_num(1));  // not the key's own hash
  p->cursor = 6;
  _vk_dict_rehash(vm, p, 64);
  EXPECT_EQ(p->cursor, 6);
  EXPECT_EQ(p->cap, 64);
  EXPECT_EQ(slot_of(p, _vk_dict_probe(vm, p, 12345, str("x"))), 12345 & 63);
}

TEST_F(DictTest, CloneCopiesTheTable) {
  vk_obj d = vk_dict_new(vm);
  _vk_dict* p = d.dict();
  for (int i = 0; i < 3; i++) _vk_dict_store(vm, p, key(i), vk_num(i));
  p->meta = vk_dict_new(vm);
  _vk_dict_next(vm, p);
  d = d.with_lo(VK_DICT_OBJECT);
  vk_obj c = _vk_dict_clone(vm, d);
  _vk_dict* q = c.dict();
  EXPECT_EQ(c.kind(), VK_DICT_PLAIN);
  EXPECT_NE(q->slots, p->slots);
  EXPECT_EQ(q->cursor, p->cursor);
  EXPECT_EQ(q->meta.dict(), p->meta.dict());
  EXPECT_EQ(walk(c, 3), walk(d, 3));
  _vk_dict_store(vm, q, str("new"), vk_none);
  _vk_dict_del(vm, q, key(0));
  EXPECT_EQ(p->len, 3);
  EXPECT_EQ(_vk_dict_slot(vm, p, str("new")), -1);
  EXPECT_EQ(_vk_dict_get(vm, p, key(0)).num(), 0);
  EXPECT_EQ(_vk_dict_clone(vm, vk_dict_new(vm)).dict()->cap, 0);
}

TEST_F(DictTest, FromPairs) {
  vk_obj pairs[] = {str("a"), vk_num(1), str("b"), vk_num(2), str("a"), vk_num(3)};
  vk_obj d = vk_dict_from(vm, 3, pairs);
  EXPECT_EQ(d.kind(), VK_DICT_PLAIN);
  EXPECT_EQ(d.dict()->len, 2);
  EXPECT_EQ(_vk_dict_get(vm, d.dict(), str("a")).num(), 3);
  EXPECT_EQ(_vk_dict_get(vm, d.dict(), str("b")).num(), 2);
}

}  // namespace
