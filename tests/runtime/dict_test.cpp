// Dictionaries: the keyed hash, insertion order through puts, deletions and
// rebuilds, the table's growth and cleaning rules, and the steps of a loop
// over the entries.
#include "runtime/dict.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "runtime/gc.h"
#include "runtime/hash.h"
#include "runtime/list.h"
#include "support/vm_fixture.h"

namespace {

// CPython hashes bytes with SipHash-1-3. Under PYTHONHASHSEED=0 its key is
// zero; under 1 it is the second key here, the first 16 bytes its seeded
// generator gives. The inputs are the first n bytes of (37 i + 200) % 256.
const vk_hash_key kPythonKeys[] = {{0, 0}, {0xaed66ce184be2329, 0xebe9bbf1f1499052}};
const int kLengths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 100};
const int64_t kPythonHashes[2][13] = {
    {-5997192412646001801, -36407418591621163, -4410406166096295227, 8188850183964244334,
     3177195191231020720, -7333748020132502275, -5952518715363820208, 3712373850883526462,
     -5554136121832778291, 324940683844405139, 4078673874090109879, -3220523024662972802,
     -8358615314696932659},
    {1839032365002771723, 5579836557063891137, 2204757806813615938, 1664548621557062661,
     -9106631898417106032, 6948911901135038150, -7809685681484265057, 8604129717566573573,
     -4849852676643807912, -6395169875158364464, 1969857474920002751, -2421904322515319595,
     1500095702314505842},
};

std::string sip_input(int n) {
  std::string s;
  for (int i = 0; i < n; i++) s.push_back(static_cast<char>((i * 37 + 200) % 256));
  return s;
}

TEST(SipHashTest, MatchesPythonsHashOfBytes) {
  for (int seed = 0; seed < 2; seed++) {
    for (size_t i = 0; i < std::size(kLengths); i++) {
      const std::string in = sip_input(kLengths[i]);
      EXPECT_EQ(static_cast<int64_t>(
                    vk_siphash13(vk_siphash::start(kPythonKeys[seed]), in.data(), in.size())),
                kPythonHashes[seed][i])
          << "seed " << seed << ", " << kLengths[i] << " bytes";
    }
  }
  // Numbers and addresses go in as one word: the same as their 8 bytes.
  const uint64_t word = 0x0123456789abcdef;
  const vk_siphash start = vk_siphash::start(kPythonKeys[1]);
  EXPECT_EQ(vk_siphash13_word(start, word), vk_siphash13(start, &word, 8));
}

// The table above is what python3 prints, where python3 runs.
TEST(SipHashTest, TheTableIsPythons) {
  std::string script =
      "print(' '.join(str(hash(bytes((i * 37 + 200) % 256 for i in range(n)))) for n in (";
  for (int n : kLengths) script += std::to_string(n) + ",";
  script += ")))";
  std::string want, got;
  for (int seed = 0; seed < 2; seed++) {
    for (int64_t h : kPythonHashes[seed]) want += std::to_string(h) + " ";
    want.back() = '\n';
    const std::string command =
        "PYTHONHASHSEED=" + std::to_string(seed) + " python3 -c \"" + script + "\" 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) got.append(buf, n);
    if (pclose(p) != 0) GTEST_SKIP() << "python3 did not run";
  }
  EXPECT_EQ(got, want);
}

TEST(SipHashTest, EveryByteCounts) {
  const vk_siphash start = vk_siphash::start(kPythonKeys[1]);
  const std::string base(100, 'k');
  std::set<uint64_t> hashes{vk_siphash13(start, base.data(), base.size())};
  for (size_t i = 0; i < base.size(); i++) {
    std::string changed = base;
    changed[i] = 'K';
    hashes.insert(vk_siphash13(start, changed.data(), changed.size()));
  }
  EXPECT_EQ(hashes.size(), base.size() + 1);
}

class DictTest : public VmTest {
 protected:
  // The keys of p, as text, in iteration order.
  std::vector<std::string> keys(const _vk_dict* p) {
    std::vector<std::string> out;
    for (int32_t e = _vk_dict_next(p, 0); e >= 0; e = _vk_dict_next(p, e + 1)) {
      out.push_back(text(p->entries[e].key));
    }
    return out;
  }
  // The keys a for loop's steps give, with the counter it starts from.
  std::vector<std::string> loop(vk_obj d, vk_obj counter = vk_num(0)) {
    std::vector<std::string> out;
    for (vk_obj k; _vk_dict_step(vm, d.dict(), &counter, &k);) out.push_back(text(k));
    return out;
  }
  // The slot whose entry is e, or -1.
  static int32_t slot_of(const _vk_dict* p, int32_t e) {
    for (int32_t s = 0; e >= 0 && s < p->cap; s++) {
      if (p->slots[s].e == e) return s;
    }
    return -1;
  }
  void put(_vk_dict* p, const std::string& k, double v) {
    _vk_dict_store(vm, p, str(k), vk_num(v));
  }
  void del(_vk_dict* p, const std::string& k) { _vk_dict_del(vm, p, str(k)); }
  vk_obj key(int i) { return str("k" + std::to_string(i)); }
};

TEST_F(DictTest, HashByTag) {
  EXPECT_EQ(vk_hash(vm, vk_none), 0);
  // A string hashes its bytes under the state's key, whatever its storage:
  // a block of its own (which keeps the hash), a substring, static text.
  vk_obj whole = str("dictionary");
  EXPECT_EQ(vk_hash(vm, whole),
            static_cast<int32_t>(vk_siphash13(vm->hash_start, "dictionary", 10)));
  EXPECT_TRUE(whole.block()->h.bits & VK_STR_HASHED);
  EXPECT_EQ(vk_hash(vm, whole), vk_hash(vm, vk_str_slice(vm, str("a dictionary"), 2, 12)));
  EXPECT_EQ(vk_hash(vm, whole), vk_hash(vm, vk_str_lit("dictionary")));
  // Numbers hash their bits, so 0 and -0 are different keys.
  const vk_obj half = vk_num(1.5);
  EXPECT_EQ(vk_hash(vm, half), static_cast<int32_t>(vk_siphash13_word(vm->hash_start, half.lo)));
  EXPECT_NE(vk_hash(vm, vk_num(0.0)), vk_hash(vm, vk_num(-0.0)));
  // Lists hash their items in order; a nested list counts by identity, so
  // a list holding itself hashes.
  vk_obj a = list({vk_num(1), s("x")}), b = list({vk_num(1), s("x")});
  EXPECT_EQ(vk_hash(vm, a), vk_hash(vm, b));
  EXPECT_NE(vk_hash(vm, a), vk_hash(vm, list({s("x"), vk_num(1)})));
  _vk_list_push(vm, a.list(), a);
  _vk_list_push(vm, b.list(), b);
  EXPECT_NE(vk_hash(vm, a), vk_hash(vm, b));
  vk_obj odd{};
  odd.hi = (odd.hi & ~VK_TAG_MASK) | 7;
  EXPECT_RAISES(vk_hash(vm, odd), "TypeError: unhashable type: 'object'");
}

// Long keys that differ only in two bytes past the 32nd: a hash that
// samples long keys sees none of the difference, and every insert walks
// the run of all the keys before it. Here they spread as any keys do.
TEST_F(DictTest, LongKeysThatDifferLateSpreadOverTheTable) {
  vk_obj d = vk_dict_new(vm);
  vk_pin keep(vm, d);
  _vk_dict* p = d.dict();
  constexpr int n = 20000;
  std::string k(100, 'k');
  for (int i = 0; i < n; i++) {
    k[32] = static_cast<char>(i & 255);
    k[33] = static_cast<char>(i >> 8);
    _vk_dict_store(vm, p, str(k), vk_num(i));
  }
  ASSERT_EQ(p->len, n);
  // How far each key sits from the slot its hash starts at.
  int64_t distance = 0;
  for (int32_t s = 0; s < p->cap; s++) {
    if (p->slots[s].e >= 0) distance += (int64_t{s} - p->slots[s].hash) & p->mask;
  }
  EXPECT_LT(distance, 2 * n);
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

TEST_F(DictTest, IterationFollowsInsertionOrder) {
  vk_obj d = vk_dict_new(vm);
  vk_pin keep(vm, d);
  _vk_dict* p = d.dict();
  for (const char* k : {"zeta", "alpha", "mid", "beta", "x", "omega"}) put(p, k, 1);
  EXPECT_EQ(keys(p), (std::vector<std::string>{"zeta", "alpha", "mid", "beta", "x", "omega"}));
  // Updating a present key keeps its place; one deleted and put again goes
  // to the end.
  put(p, "alpha", 2);
  del(p, "mid");
  put(p, "mid", 3);
  EXPECT_EQ(keys(p), (std::vector<std::string>{"zeta", "alpha", "beta", "x", "omega", "mid"}));
  EXPECT_EQ(_vk_dict_get(vm, p, str("alpha")).num(), 2);
  // Rebuilds keep the order, the one that grows the table and the one that
  // packs the entries past deletions alike.
  for (int i = 0; i < 20; i++) put(p, "n" + std::to_string(i), i);
  for (int i = 0; i < 20; i += 2) del(p, "n" + std::to_string(i));
  del(p, "zeta");
  for (int i = 0; p->used > p->len; i++) put(p, "m" + std::to_string(i), i);
  std::vector<std::string> want = {"alpha", "beta", "x", "omega", "mid"};
  for (int i = 1; i < 20; i += 2) want.push_back("n" + std::to_string(i));
  const std::vector<std::string> got = keys(p);
  ASSERT_GE(got.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + want.size()), want);
  EXPECT_EQ(got.back().substr(0, 1), "m");
}

// The table rules restated plainly, over key numbers: the entries in order
// (deleted ones -1) and which entry (or mark) each slot holds once a run
// of puts and deletions is done.
class TableModel {
 public:
  static constexpr int64_t kEmpty = -1, kDeleted = -2;
  void put(int64_t id, int32_t h) {
    const size_t cap = slots_.size();
    if (len_ >= cap / 2) {
      rebuild(cap * 2 < 8 ? 8 : cap * 2);
    } else if (entries_.size() >= 3 * cap / 4) {
      rebuild(cap);
    }
    place(id, h);
  }
  void del(int64_t id, int32_t h) {
    const size_t mask = slots_.size() - 1;
    size_t i = static_cast<size_t>(h) & mask;
    while (slots_[i] < 0 || entries_[static_cast<size_t>(slots_[i])] != id) i = (i + 1) & mask;
    entries_[static_cast<size_t>(slots_[i])] = -1;
    slots_[i] = kDeleted;
    len_--;
  }
  const std::vector<int64_t>& entries() const { return entries_; }
  const std::vector<int64_t>& slots() const { return slots_; }
  const std::vector<int32_t>& hashes() const { return hashes_; }

 private:
  void place(int64_t id, int32_t h) {
    const size_t mask = slots_.size() - 1;
    size_t i = static_cast<size_t>(h) & mask;
    while (slots_[i] >= 0) i = (i + 1) & mask;
    slots_[i] = static_cast<int64_t>(entries_.size());
    hashes_[i] = h;
    entries_.push_back(id);
    len_++;
  }
  // The live entries packed in their order, their slots placed in old
  // slot order with their stored hashes.
  void rebuild(size_t n) {
    const std::vector<int64_t> old = slots_, old_entries = entries_;
    const std::vector<int32_t> old_hashes = hashes_;
    std::vector<int64_t> moved(old_entries.size(), -1);
    entries_.clear();
    for (size_t e = 0; e < old_entries.size(); e++) {
      if (old_entries[e] < 0) continue;
      moved[e] = static_cast<int64_t>(entries_.size());
      entries_.push_back(old_entries[e]);
    }
    slots_.assign(n, kEmpty);
    hashes_.assign(n, 0);
    for (size_t s = 0; s < old.size(); s++) {
      if (old[s] < 0) continue;
      size_t i = static_cast<size_t>(old_hashes[s]) & (n - 1);
      while (slots_[i] != kEmpty) i = (i + 1) & (n - 1);
      slots_[i] = moved[static_cast<size_t>(old[s])];
      hashes_[i] = old_hashes[s];
    }
  }
  std::vector<int64_t> entries_, slots_;
  std::vector<int32_t> hashes_;
  size_t len_ = 0;
};

// Big tables keep their entries in a block of their own and rebuild only
// their slots when they grow; with deletions they pack their entries. Either
// way every entry and slot is where the rules put it, and the keys come in
// the order they were first put since they were last deleted.
TEST_F(DictTest, BigTablesFollowTheRules) {
  vk_obj d = vk_dict_new(vm);
  vk_pin keep(vm, d);
  _vk_dict* p = d.dict();
  TableModel model;
  constexpr int64_t n = 100000;  // past 65536 slots, where the blocks split
  // When each live key was last put while absent.
  std::vector<int64_t> put_at(3 * n, -1);
  int64_t puts = 0;
  auto put = [&](int64_t i) {
    const vk_obj k = vk_num(static_cast<double>(i));
    _vk_dict_store(vm, p, k, vk_num(static_cast<double>(-i)));
    model.put(i, vk_hash(vm, k));
    put_at[i] = puts++;
  };
  auto del = [&](int64_t i) {
    if (put_at[i] < 0) return;
    const vk_obj k = vk_num(static_cast<double>(i));
    _vk_dict_del(vm, p, k);
    model.del(i, vk_hash(vm, k));
    put_at[i] = -1;
  };
  for (int64_t i = 0; i < n; i++) put(i);
  for (int64_t i = 0; i < n; i += 3) del(i);
  for (int64_t i = n; i < 3 * n; i++) {
    put(i);
    if (i % 5 == 0) del(i);
    if (i % 7 == 0) del(i - n + 1);
    if (i % 21 == 0 && put_at[i - n + 1] < 0) put(i - n + 1);
  }
  std::vector<int64_t> order;
  for (int64_t i = 0; i < 3 * n; i++) {
    if (put_at[i] >= 0) order.push_back(i);
  }
  std::sort(order.begin(), order.end(),
            [&](int64_t a, int64_t b) { return put_at[a] < put_at[b]; });
  const std::vector<int64_t>& entries = model.entries();
  ASSERT_EQ(static_cast<size_t>(p->used), entries.size());
  for (int32_t e = 0; e < p->used; e++) {
    if (entries[e] < 0) {
      ASSERT_FALSE(vk_entry_live(p->entries[e])) << e;
    } else {
      ASSERT_EQ(p->entries[e].key.num(), static_cast<double>(entries[e])) << e;
      ASSERT_EQ(p->entries[e].value.num(), static_cast<double>(-entries[e])) << e;
    }
  }
  const std::vector<int64_t>& slots = model.slots();
  ASSERT_EQ(static_cast<size_t>(p->cap), slots.size());
  for (int32_t s = 0; s < p->cap; s++) {
    ASSERT_EQ(p->slots[s].e, slots[s]) << s;
    if (slots[s] >= 0) {
      ASSERT_EQ(p->slots[s].hash, model.hashes()[s]) << s;
    }
  }
  std::vector<int64_t> walked;
  for (int32_t e = _vk_dict_next(p, 0); e >= 0; e = _vk_dict_next(p, e + 1)) {
    walked.push_back(static_cast<int64_t>(p->entries[e].key.num()));
  }
  EXPECT_EQ(walked, order);
  // Putting a present key again finds it, whichever way the table looks.
  const int32_t len = p->len;
  for (int64_t i : order) _vk_dict_store(vm, p, vk_num(static_cast<double>(i)), vk_num(0));
  EXPECT_EQ(p->len, len);
  EXPECT_EQ(static_cast<size_t>(p->cap), slots.size());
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
    EXPECT_EQ(got, "MemoryError: memory limit reached") << room;
    refused++;
    EXPECT_EQ(p->len, i);
    EXPECT_EQ(p->cap, 1 << 17);
    for (int64_t j = 0; j < i; j += 997)
      EXPECT_GE(_vk_dict_slot(vm, p, vk_num(static_cast<double>(j))), 0);
  }
  vm->memory_cap = saved_cap;
  _vk_dict_store(vm, p, vk_num(-1), vk_none);
  EXPECT_EQ(p->len, i + 1);
  EXPECT_EQ(p->cap, 1 << 18);
  for (int64_t j = 0; j < i; j++)
    ASSERT_GE(_vk_dict_slot(vm, p, vk_num(static_cast<double>(j))), 0);
  EXPECT_EQ(p->entries[i].key.num(), -1);
  EXPECT_EQ(refused, 2);
}

TEST_F(DictTest, ChurnRebuildsAtTheSameSize) {
  vk_obj d = vk_dict_new(vm);
  vk_pin keep(vm, d);  // the loop registers enough keys to run collections
  _vk_dict* p = d.dict();
  put(p, "stay", 1);
  for (int i = 0; i < 200; i++) {
    _vk_dict_store(vm, p, key(i), vk_num(i));
    ASSERT_EQ(p->cap, 8);
    ASSERT_LE(p->used, 6);
    ASSERT_EQ(p->len, 2);
    EXPECT_EQ(keys(p), (std::vector<std::string>{"stay", "k" + std::to_string(i)}));
    _vk_dict_del(vm, p, key(i));
  }
  EXPECT_EQ(_vk_dict_get(vm, p, str("stay")).num(), 1);
}

TEST_F(DictTest, StoringAPresentKeyReplacesOnlyTheValue) {
  vk_obj d = vk_dict_new(vm);
  _vk_dict* p = d.dict();
  vk_obj first = str("k");
  _vk_dict_store(vm, p, first, vk_num(1));
  const uint64_t stamp = p->stamp;
  _vk_dict_store(vm, p, str("k"), vk_num(2));
  EXPECT_EQ(p->len, 1);
  EXPECT_EQ(p->used, 1);
  EXPECT_EQ(p->stamp, stamp);
  int32_t e = _vk_dict_slot(vm, p, str("k"));
  ASSERT_EQ(e, 0);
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
  // A list key is found by an equal list; None is a key like any other.
  vk_obj k1 = vk_list_new(vm), k2 = vk_list_new(vm);
  _vk_list_push(vm, k1.list(), vk_num(5));
  _vk_list_push(vm, k2.list(), vk_num(5));
  _vk_dict_store(vm, p, k1, vk_num(3));
  EXPECT_EQ(_vk_dict_get(vm, p, k2).num(), 3);
  _vk_dict_store(vm, p, vk_none, vk_num(4));
  EXPECT_EQ(_vk_dict_get(vm, p, vk_none).num(), 4);
  EXPECT_EQ(keys(p), (std::vector<std::string>{"1", "1", text(k1), "None"}));
}

TEST_F(DictTest, MissingKeys) {
  vk_obj d = vk_dict_new(vm);
  _vk_dict* p = d.dict();
  EXPECT_RAISES(_vk_dict_get(vm, p, str("nokey")), "KeyError: 'nokey'");
  _vk_dict_store(vm, p, str("a"), vk_num(1));
  EXPECT_RAISES(_vk_dict_get(vm, p, vk_num(3)), "KeyError: 3");
  EXPECT_RAISES(_vk_dict_del(vm, p, str("b")), "KeyError: 'b'");
  EXPECT_EQ(p->len, 1);
  _vk_dict_del(vm, p, str("a"));
  EXPECT_EQ(p->len, 0);
  EXPECT_EQ(p->used, 1);
  EXPECT_RAISES(_vk_dict_del(vm, p, str("a")), "KeyError: 'a'");
  EXPECT_EQ(_vk_dict_next(p, 0), -1);
  EXPECT_EQ(_vk_dict_next(vk_dict_new(vm).dict(), 0), -1);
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
  p->slots[0].e = VK_SLOT_DELETED;                    // "a" is deleted
  p->entries[0] = _vk_entry{VK_DELETED_KEY, vk_none};
  p->len--;
  EXPECT_EQ(slot_of(p, _vk_dict_probe(vm, p, 8, str("b"))), 1);
  // A new key takes the mark's slot, and an entry after the others.
  EXPECT_EQ(_vk_dict_hash_set(vm, p, 16, str("c"), vk_num(3)), 2);
  EXPECT_EQ(slot_of(p, 2), 0);
  EXPECT_EQ(p->used, 3);
  EXPECT_EQ(p->len, 2);
  EXPECT_EQ(keys(p), (std::vector<std::string>{"b", "c"}));
  // A full table has no room left.
  for (int32_t h = 2; h < 8; h++) _vk_dict_hash_set(vm, p, h, vk_num(h), vk_none);
  // The raise makes nothing (the table here is no registered value a
  // collection could keep).
  EXPECT_EQ(raised_unsettled([&] { _vk_dict_hash_set(vm, p, 0, vk_num(99), vk_none); }),
            "RuntimeError: dictionary has no free slot");
  EXPECT_EQ(_vk_dict_probe(vm, p, 5, vk_num(99)), -1);  // every slot visited once
}

TEST_F(DictTest, RehashKeepsStoredHashes) {
  vk_obj d = vk_dict_new(vm);
  _vk_dict* p = d.dict();
  _vk_dict_rehash(vm, p, 8);
  _vk_dict_hash_set(vm, p, 12345, str("x"), vk_num(1));  // not the key's own hash
  _vk_dict_rehash(vm, p, 64);
  EXPECT_EQ(p->cap, 64);
  EXPECT_EQ(slot_of(p, _vk_dict_probe(vm, p, 12345, str("x"))), 12345 & 63);
}

// Each loop starts at the first key; a loop's counter remembers where it
// is and the table's stamp, so a key added or removed since its first step
// stops it at its next step, while new values for present keys do not.
TEST_F(DictTest, LoopSteps) {
  vk_obj d = vk_dict_new(vm);
  vk_pin keep(vm, d);
  _vk_dict* p = d.dict();
  for (const char* k : {"c", "a", "b"}) put(p, k, 0);
  vk_obj counter = vk_num(0), k;
  ASSERT_TRUE(_vk_dict_step(vm, p, &counter, &k));
  EXPECT_EQ(text(k), "c");
  EXPECT_TRUE(counter.is(VK_NUMBER));
  EXPECT_EQ(loop(d), (std::vector<std::string>{"c", "a", "b"}));
  put(p, "c", 1);
  ASSERT_TRUE(_vk_dict_step(vm, p, &counter, &k));
  EXPECT_EQ(text(k), "a");
  put(p, "d", 0);
  EXPECT_RAISES(_vk_dict_step(vm, p, &counter, &k),
                "RuntimeError: dictionary changed size during iteration");
  // A deletion, and a deletion with a new key after it, count the same.
  for (bool add : {false, true}) {
    counter = vk_num(0);
    ASSERT_TRUE(_vk_dict_step(vm, p, &counter, &k));
    del(p, text(k));
    if (add) put(p, "e", 0);
    EXPECT_RAISES(_vk_dict_step(vm, p, &counter, &k),
                  "RuntimeError: dictionary changed size during iteration");
  }
  EXPECT_EQ(loop(d), (std::vector<std::string>{"b", "d", "e"}));
  // The counter of another table never matches this one's stamp.
  vk_obj other = vk_dict_new(vm);
  _vk_dict_store(vm, other.dict(), str("z"), vk_none);
  counter = vk_num(0);
  ASSERT_TRUE(_vk_dict_step(vm, other.dict(), &counter, &k));
  EXPECT_RAISES(_vk_dict_step(vm, p, &counter, &k),
                "RuntimeError: dictionary changed size during iteration");
  EXPECT_EQ(loop(vk_dict_new(vm)), std::vector<std::string>{});
}

TEST_F(DictTest, CloneCopiesTheTable) {
  vk_obj d = vk_dict_new(vm);
  _vk_dict* p = d.dict();
  for (int i = 0; i < 4; i++) _vk_dict_store(vm, p, key(i), vk_num(i));
  _vk_dict_del(vm, p, key(1));
  p->meta = vk_dict_new(vm);
  d = d.with_lo(VK_DICT_OBJECT);
  vk_obj c = _vk_dict_clone(vm, d);
  _vk_dict* q = c.dict();
  EXPECT_EQ(c.kind(), VK_DICT_PLAIN);
  EXPECT_NE(q->slots, p->slots);
  EXPECT_EQ(q->meta.dict(), p->meta.dict());
  EXPECT_EQ(keys(q), (std::vector<std::string>{"k0", "k2", "k3"}));
  _vk_dict_store(vm, q, str("new"), vk_none);
  _vk_dict_del(vm, q, key(0));
  EXPECT_EQ(keys(q), (std::vector<std::string>{"k2", "k3", "new"}));
  EXPECT_EQ(keys(p), (std::vector<std::string>{"k0", "k2", "k3"}));
  EXPECT_EQ(_vk_dict_slot(vm, p, str("new")), -1);
  EXPECT_EQ(_vk_dict_get(vm, p, key(0)).num(), 0);
  EXPECT_EQ(_vk_dict_clone(vm, vk_dict_new(vm)).dict()->cap, 0);
}

TEST_F(DictTest, FromPairs) {
  vk_obj pairs[] = {str("b"), vk_num(1), str("a"), vk_num(2), str("b"), vk_num(3)};
  vk_obj d = vk_dict_from(vm, 3, pairs);
  EXPECT_EQ(d.kind(), VK_DICT_PLAIN);
  EXPECT_EQ(d.dict()->len, 2);
  EXPECT_EQ(keys(d.dict()), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(_vk_dict_get(vm, d.dict(), str("b")).num(), 3);
  EXPECT_EQ(_vk_dict_get(vm, d.dict(), str("a")).num(), 2);
}

}  // namespace
