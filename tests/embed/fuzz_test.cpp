// Mutated scripts under a small memory cap and step budget: every run ends
// in a clean status, within the cap, and the interpreter answers after it.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "embed/embed_fixture.h"

namespace {

std::vector<std::string> corpus() {
  std::vector<std::string> out;
  for (const char* dir : {"/tests/scripts", "/tests/diff", "/examples"}) {
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(VK_SOURCE_DIR + std::string(dir))) {
      if (entry.path().extension() != ".py") continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      out.push_back(text.str());
    }
  }
  return out;
}

// A fixed sequence of line edits (copies, swaps, deletions, a stray
// character), so that a failure names a reproducible case.
struct Mutator {
  uint64_t state;
  uint64_t next(uint64_t n) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return (state >> 33) % (n ? n : 1);
  }
  std::string mutate(const std::string& s) {
    std::vector<std::string> lines;
    std::stringstream in(s);
    for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
    if (lines.empty()) return s;
    for (uint64_t edits = 1 + next(2); edits > 0; edits--) {
      std::string& line = lines[next(lines.size())];
      switch (next(5)) {
        case 0: line = lines[next(lines.size())]; break;
        case 1: line += lines[next(lines.size())]; break;
        case 2: std::swap(line, lines[next(lines.size())]); break;
        case 3: line.clear(); break;
        default: {
          // A zero byte among them.
          static const char stray[] = "()[]:=+-*0123456789 \n";
          line.insert(next(line.size()), 1, stray[next(sizeof stray)]);
        }
      }
    }
    std::string out;
    for (const std::string& line : lines) out += line;
    return out;
  }
};

velkor_value* quiet(velkor*, int, velkor_value* const*, void*) { return nullptr; }

TEST(EmbedFuzz, MutatedScriptsEndInCleanErrors) {
  const std::vector<std::string> scripts = corpus();
  ASSERT_FALSE(scripts.empty());
  Mutator m{12345};
  velkor* vm = nullptr;
  size_t cap = 0;
  for (int i = 0; i < 240; i++) {
    if (i % 40 == 0) {
      velkor_free(vm);
      velkor_options options{};
      options.sandbox = 1;  // no files, no commands, whatever the mutant calls
      options.step_limit = 200000;
      vm = velkor_new(&options);
      ASSERT_NE(vm, nullptr);
      ASSERT_EQ(velkor_register(vm, "print", quiet, nullptr), VELKOR_OK);
      cap = velkor_memory_used(vm) + (size_t{1} << 20);
      velkor_set_memory_limit(vm, cap);
    }
    const std::string src = m.mutate(scripts[m.next(scripts.size())]);
    const velkor_status st = velkor_run_source(vm, nullptr, src.data(), src.size(), "fuzz.py");
    EXPECT_TRUE(st == VELKOR_OK || st == VELKOR_ERROR_COMPILE || st == VELKOR_ERROR_RUNTIME ||
                st == VELKOR_ERROR_MEMORY || st == VELKOR_ERROR_BUDGET)
        << "case " << i << " status " << st << "\n"
        << src;
    size_t n = 0;
    const char* tb = velkor_traceback(vm, &n);
    size_t m = 0;
    const char* e = velkor_error(vm, &m);
    const std::string error(e, m);
    if (st != VELKOR_OK) {
      EXPECT_NE(std::string(tb, n).find("\nException:\n" + error + "\n"), std::string::npos)
          << "case " << i;
    }
    // What the mutant left may fill the cap: above it, the state answers.
    velkor_set_memory_limit(vm, 0);
    velkor_value* r = nullptr;
    ASSERT_EQ(velkor_eval(vm, "probe", "1 + 1", 5, &r), VELKOR_OK) << "case " << i << "\n" << src;
    EXPECT_EQ(velkor_to_number(r), 2);
    velkor_release(vm, r);
    velkor_set_memory_limit(vm, cap);
  }
  velkor_free(vm);
}

}  // namespace
