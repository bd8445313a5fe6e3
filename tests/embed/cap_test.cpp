// The memory cap against what a host does: reading the files it runs
// within the cap, lowering the cap below what the state holds, and the
// translated code the state keeps.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "embed/embed_fixture.h"

namespace {

const std::string kCapReached = "MemoryError: memory limit reached";

class CapTest : public EmbedTest {
 protected:
  velkor_status call_f(double* result) {
    velkor_value* f = velkor_get_global(vm, nullptr, "f");
    velkor_value* r = nullptr;
    const velkor_status st = velkor_call(vm, f, 0, nullptr, &r);
    *result = velkor_to_number(r);
    velkor_release(vm, r);
    velkor_release(vm, f);
    return st;
  }
};

// A sparse file: as long as it says, without the disk.
std::string sparse_file(off_t size) {
  char path[] = "/tmp/vk-cap-XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(ftruncate(fd, size), 0);
  close(fd);
  return path;
}

TEST_F(CapTest, FilesAreReadWithinTheCap) {
  const size_t cap = size_t{16} << 20;
  velkor_set_memory_limit(vm, cap);
  // Without end, and much longer than the cap: refused at the cap, not
  // after reading what the machine holds.
  const std::string huge = sparse_file(off_t{1} << 30);
  for (const std::string& path : {std::string("/dev/zero"), huge}) {
    EXPECT_EQ(velkor_run_file(vm, nullptr, path.c_str()), VELKOR_ERROR_MEMORY) << path;
    EXPECT_EQ(error(), kCapReached) << path;
    EXPECT_LE(velkor_memory_used(vm), cap);
  }
  // load refuses the same file the same way, and a script may catch it.
  ASSERT_EQ(run("try:\n    s = load('" + huge + "')\nexcept:\n    s = 'refused'\n"), VELKOR_OK);
  EXPECT_EQ(eval("s"), "refused");
  std::remove(huge.c_str());
  // What fits runs.
  const std::string small = sparse_file(0);
  ASSERT_EQ(velkor_run_file(vm, "m", small.c_str()), VELKOR_OK) << error();
  std::remove(small.c_str());
  EXPECT_EQ(velkor_run_file(vm, nullptr, "/no/such/file.py"), VELKOR_ERROR_FILE);
}

// A cap lowered below what the state holds: calls that need memory fail,
// but the host can still drop values, and then the state works again; a
// higher cap works at once.
TEST_F(CapTest, AStatePastItsCapCanLetGo) {
  ASSERT_EQ(run("big = 'x' * 20000000\nkept = [1, 2]\n"), VELKOR_OK);
  velkor_value* kept = velkor_get_global(vm, nullptr, "kept");
  velkor_set_memory_limit(vm, size_t{4} << 20);
  EXPECT_EQ(run("y = [0] * 100\n"), VELKOR_ERROR_MEMORY);
  // A new global needs its name copied; an existing one does not.
  EXPECT_EQ(velkor_set_global(vm, nullptr, "new_name", nullptr), VELKOR_ERROR_MEMORY);
  EXPECT_EQ(velkor_set_global(vm, nullptr, "big", nullptr), VELKOR_OK) << error();
  velkor_release(vm, kept);
  EXPECT_EQ(run("y = len(kept)\n"), VELKOR_OK) << error();
  EXPECT_EQ(eval("y"), "2");
  EXPECT_LE(velkor_memory_used(vm), size_t{4} << 20);

  ASSERT_EQ(run("big = 'x' * 3000000\n"), VELKOR_OK) << error();
  velkor_set_memory_limit(vm, size_t{1} << 20);
  EXPECT_EQ(run("y = 1\n"), VELKOR_ERROR_MEMORY);
  velkor_set_memory_limit(vm, size_t{64} << 20);
  EXPECT_EQ(run("y = 3\n"), VELKOR_OK) << error();
  EXPECT_EQ(eval("y"), "3");
}

// A function is translated when first called; its translated form counts
// in the heap. Where the cap leaves no room for it, the call fails with the
// refusal, as any allocation past the cap does, and the state goes on: the
// same call works once the cap is raised.
TEST_F(CapTest, TranslatedCodeCountsInTheHeap) {
  std::string source = "def f():\n    t = 0\n    for i in range(10):\n";
  for (int k = 0; k < 300; k++) source += "        t = t + i * " + std::to_string(k) + "\n";
  source += "    return t\n";
  double expected = 0;
  for (int i = 0; i < 10; i++) {
    for (int k = 0; k < 300; k++) expected += i * k;
  }
  ASSERT_EQ(run(source), VELKOR_OK) << error();
  const size_t before = velkor_memory_used(vm);
  double r = 0;
  ASSERT_EQ(call_f(&r), VELKOR_OK) << error();
  EXPECT_EQ(r, expected);
  // 300 statements of a few instructions, at 16 bytes an instruction.
  EXPECT_GT(velkor_memory_used(vm) - before, size_t{300 * 3 * 16});

  velkor_free(vm);
  vm = velkor_new(&options);
  ASSERT_EQ(run(source), VELKOR_OK) << error();
  velkor_set_memory_limit(vm, velkor_memory_used(vm) + 4096);
  EXPECT_EQ(call_f(&r), VELKOR_ERROR_MEMORY);
  EXPECT_EQ(error(), kCapReached);
  velkor_set_memory_limit(vm, 0);
  ASSERT_EQ(call_f(&r), VELKOR_OK) << error();
  EXPECT_EQ(r, expected);
}

}  // namespace
