// Files, processes and the host system, in a temporary folder per test.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "builtins/builtins.h"
#include "runtime/access.h"
#include "runtime/function.h"
#include "runtime/ops.h"
#include "runtime/raise.h"
#include "runtime/string.h"
#include "support/child.h"
#include "support/vm_fixture.h"

namespace {

// Runs the file, process and input builtins against the real system and compares the bytes that
// come out. SetUp makes a fresh folder, path builds names inside it, and TearDown removes it with
// its contents. call runs a builtin directly, while method looks up an entry of a file object and
// calls that. Tests that capture or replace standard streams, or lower a limit, do so in a child
// process, so the test process keeps its own.
class HostTest : public VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/vk-host-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    VmTest::TearDown();
  }

  std::string path(const std::string& name) const { return dir + "/" + name; }

  vk_obj call(vk_native routine, std::initializer_list<vk_obj> args) {
    vk_obj list = vk_params_from(vm, static_cast<int32_t>(args.size()), args.begin());
    return vk_call(vm, vk_fnc_native(vm, routine), list);
  }
  // Calls the entry `name` of a file object, as `f.name(args)` does.
  vk_obj method(vk_obj f, const char* name, std::initializer_list<vk_obj> args) {
    // The entries of a file object are already bound to it, so the argument list leaves f out.
    vk_obj m = vk_get(vm, f, vk_str_lit(name));
    vk_obj list = vk_params_from(vm, static_cast<int32_t>(args.size()), args.begin());
    return vk_call(vm, m, list);
  }
  vk_obj open(const std::string& p, const char* mode) { return call(vk_open, {str(p), vk_str_lit(mode)}); }

  // Reads through the C++ library instead of the builtins, so that a mistake shared by load and
  // save cannot cancel itself out.
  static std::string file_bytes(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void write_file(const std::string& p, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the next call looks at it.
    std::ofstream(p, std::ios::binary) << bytes;
  }

  std::string dir;
};

// Bytes 0..255 repeated: zero bytes at every 256th position.
std::string pattern(size_t n) {
  std::string s(n, '\0');
  // 7 and 256 share no factor, so any 256 positions in a row take every byte value once: 0, 7, 14
  // and on to 252, then 259 wraps to 3.
  for (size_t i = 0; i < n; i++) s[i] = static_cast<char>(i * 7 % 256);
  return s;
}

TEST_F(HostTest, FileObjectsWriteAndReadBackEveryByte) {
  // 1024 and 1025 lie on either side of a round size, where reading in blocks is most likely to
  // drop or repeat a byte. 0 checks that an empty file is no error.
  for (size_t n : {0, 1, 1024, 1025, 3000}) {
    SCOPED_TRACE(n);
    std::string content = pattern(n);
    std::string p = path("f" + std::to_string(n));
    vk_obj w = open(p, "wb");
    EXPECT_EQ(method(w, "write", {str(content)}).tag(), VK_NONE);
    EXPECT_EQ(method(w, "close", {}).tag(), VK_NONE);
    EXPECT_EQ(file_bytes(p), content);
    vk_obj r = open(p, "rb");
    EXPECT_EQ(bytes(method(r, "read", {})), content);
    // At the end of the file a further read gives an empty string and does not raise.
    EXPECT_EQ(bytes(method(r, "read", {})), "");
    method(r, "close", {});
  }
}

TEST_F(HostTest, FileObjectEntries) {
  vk_obj f = open(path("t.txt"), "w");
  ASSERT_EQ(f.tag(), VK_DICT);
  EXPECT_EQ(f.kind(), VK_DICT_OBJECT);
  EXPECT_EQ(bytes(vk_get(vm, f, vk_str_lit("_data"))), "driftwood");
  vk_obj fp = vk_get(vm, f, vk_str_lit("__file_pointer__"));
  EXPECT_EQ(fp.tag(), VK_DATA);
  EXPECT_EQ(fp.subtype(), VK_FILE_SUBTYPE);
  EXPECT_NE(fp.data()->ptr, nullptr);
  for (const char* name : {"read", "write", "close"}) {
    vk_obj m = vk_get(vm, f, vk_str_lit(name));
    ASSERT_EQ(m.tag(), VK_FNC) << name;
    // The whole flags value is compared, so bound must be the only flag set. self is the file
    // object's own dictionary, which means the object and its methods refer to each other in a
    // cycle.
    EXPECT_EQ(m.flags(), VK_FNC_BOUND) << name;
    EXPECT_EQ(m.fnc()->self.dict(), f.dict()) << name;
  }
  method(f, "close", {});
}

TEST_F(HostTest, WriteOfASubstringWritesOnlyItsBytes) {
  vk_obj f = open(path("s.txt"), "w");
  // Bytes 6 up to 9 of the text are "wor". A slice is not followed by a zero byte of its own, so
  // write has to go by the length.
  method(f, "write", {vk_str_slice(vm, str("hello world"), 6, 9)});
  // Only the first argument is written; a second one is accepted and dropped.
  method(f, "write", {str("!"), str("ignored")});
  method(f, "close", {});
  EXPECT_EQ(file_bytes(path("s.txt")), "wor!");
}

TEST_F(HostTest, LoadAndSaveKeepEveryByte) {
  for (size_t n : {0, 1024, 1025, 3000}) {
    SCOPED_TRACE(n);
    std::string content = pattern(n);
    std::string p = path("l" + std::to_string(n));
    EXPECT_EQ(call(vk_save, {str(p), str(content)}).tag(), VK_NONE);
    EXPECT_EQ(file_bytes(p), content);
    vk_obj back = call(vk_load, {str(p)});
    EXPECT_EQ(bytes(back), content);
    // Saving what load returned shows that the loaded text carries its full length onward, zero
    // bytes included.
    call(vk_save, {str(p + "b"), back});
    EXPECT_EQ(file_bytes(p + "b"), content);
  }
}

// A FIFO, like a pipe or a device, has no size: load reads it to its end.
TEST_F(HostTest, LoadReadsAFifoToItsEnd) {
  const std::string p = path("fifo");
  ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
  const std::string content = pattern(10000);
  // Opening a FIFO waits until the other end is opened too, so the writer has to be a second
  // process; within one, the first open would hang.
  const pid_t writer = fork();
  if (writer == 0) {
    std::ofstream(p, std::ios::binary) << content;
    // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
    // otherwise run or be written twice. The stream has closed by then, which is what lets the
    // reader see the end.
    _exit(0);
  }
  EXPECT_EQ(bytes(call(vk_load, {str(p)})), content);
  int status = 0;
  waitpid(writer, &status, 0);
  EXPECT_EQ(bytes(call(vk_load, {str("/dev/null")})), "");
}

TEST_F(HostTest, FileTestsAndTheirErrors) {
  std::string missing = path("missing");
  const std::string not_found = "FileNotFoundError: [Errno 2] No such file or directory: '";
  EXPECT_RAISES(call(vk_load, {str(missing)}), not_found + missing + "'");
  EXPECT_RAISES(call(vk_mtime, {str(missing)}), not_found + missing + "'");
  // Here the folder is what is missing. Save creates a file but not the folders above it, and the
  // error names the whole path.
  EXPECT_RAISES(call(vk_save, {str(path("no/such/dir")), str("x")}),
                not_found + path("no/such/dir") + "'");
  EXPECT_RAISES(call(vk_open, {str(missing), str("r")}), not_found + missing + "'");
  // A folder has a status but no bytes to load.
  EXPECT_RAISES(call(vk_load, {str(dir)}), "IsADirectoryError: [Errno 21] Is a directory: '" + dir + "'");
  // A missing path is an ordinary answer for exists, where load and mtime raise.
  EXPECT_EQ(call(vk_exists, {str(missing)}).num(), 0);
  EXPECT_EQ(call(vk_exists, {str("/")}).num(), 1);
  write_file(path("there"), "x");
  EXPECT_EQ(call(vk_exists, {str(path("there"))}).num(), 1);
  // The access time comes first and the modification time second. They differ so that returning
  // the wrong one would show.
  utimbuf times{1000000000, 1234567890};
  ASSERT_EQ(utime(path("there").c_str(), &times), 0);
  EXPECT_EQ(call(vk_mtime, {str(path("there"))}).num(), 1234567890);
}

TEST_F(HostTest, PathsUpToTheSystemLimit) {
  // The longest path the system takes: folders of 200 bytes, then a file
  // name that brings the whole to VK_PATH_BUFFER - 1 bytes.
  const size_t longest = VK_PATH_BUFFER - 1;
  // Each round adds 201 bytes until at most 256 are left. One goes to the slash, so the file name
  // has at most 255 bytes, the usual limit for a single name.
  std::string folder = dir;
  while (longest - folder.size() > 256) folder += "/" + std::string(200, 'd');
  std::filesystem::create_directories(folder);
  const std::string file = folder + "/" + std::string(longest - folder.size() - 1, 'f');
  ASSERT_EQ(file.size(), longest);
  call(vk_save, {str(file), str("ok")});
  EXPECT_EQ(bytes(call(vk_load, {str(file)})), "ok");
  EXPECT_EQ(call(vk_exists, {str(file)}).num(), 1);
  EXPECT_GT(call(vk_mtime, {str(file)}).num(), 0);
  vk_obj f = keep(open(file, "r"));
  EXPECT_EQ(bytes(method(f, "read", {})), "ok");
  method(f, "close", {});
  // "true" is 4 bytes, so the padding brings the command to exactly the longest length. The shell
  // ignores the trailing spaces.
  EXPECT_EQ(call(vk_system, {str("true" + std::string(longest - 4, ' '))}).num(), 0);

  // One byte more must raise. Cutting the text to fit would name a different file, and this one
  // exists under the shorter name.
  const std::string too_long = file + "f";
  for (vk_native routine : {vk_load, vk_exists, vk_mtime, vk_system}) {
    EXPECT_RAISES(call(routine, {str(too_long)}), "TypeError: value too long");
  }
  EXPECT_RAISES(call(vk_save, {str(too_long), str("x")}), "TypeError: value too long");
  EXPECT_RAISES(call(vk_open, {str(too_long), str("w")}), "TypeError: value too long");
  for (vk_native routine : {vk_load, vk_exists, vk_mtime, vk_system, vk_run_command, vk_run_builtin}) {
    EXPECT_RAISES(call(routine, {vk_num(1)}), "TypeError: unexpected type");
  }
}

TEST_F(HostTest, WrongArgumentsAreRefused) {
  std::string p = path("a.txt");
  EXPECT_RAISES(call(vk_open, {str(p)}), "TypeError: a required argument is missing");
  EXPECT_RAISES(call(vk_open, {}), "TypeError: a required argument is missing");
  EXPECT_RAISES(call(vk_open, {vk_num(1), str("w")}), "TypeError: unexpected type");
  EXPECT_RAISES(call(vk_open, {str(p), vk_none}), "TypeError: unexpected type");
  EXPECT_RAISES(call(vk_save, {str(p), vk_num(3)}), "TypeError: unexpected type");
  EXPECT_RAISES(call(vk_save, {str(p)}), "TypeError: a required argument is missing");
  EXPECT_RAISES(call(vk_input, {vk_num(1)}), "TypeError: unexpected type");
  EXPECT_RAISES(call(vk_sleep, {str("1")}), "TypeError: unexpected type");
  vk_obj f = open(p, "w");
  EXPECT_RAISES(method(f, "write", {}), "TypeError: a required argument is missing");
  EXPECT_RAISES(method(f, "write", {vk_num(5)}), "TypeError: unexpected type");
  method(f, "close", {});
  // Opening with "w" created the file, and the refused writes must have left nothing in it.
  EXPECT_EQ(file_bytes(p), "");
}

// A stream opened for reading refuses writes and one opened for writing
// refuses reads, as Python's io.UnsupportedOperation; "+" allows both.
TEST_F(HostTest, AStreamDoesWhatItsModeAllows) {
  write_file(path("m.txt"), "abc");
  vk_obj r = open(path("m.txt"), "r");
  EXPECT_RAISES(method(r, "write", {str("x")}), "io.UnsupportedOperation: not writable");
  // The refused write leaves the stream usable: the read after it still gives the whole content.
  EXPECT_EQ(bytes(method(r, "read", {})), "abc");
  method(r, "close", {});
  vk_obj w = open(path("m.txt"), "a");
  EXPECT_RAISES(method(w, "read", {}), "io.UnsupportedOperation: not readable");
  method(w, "close", {});
  vk_obj both = open(path("m.txt"), "r+");
  EXPECT_EQ(bytes(method(both, "read", {})), "abc");
  // The read has moved the position to the end of the file, so d lands after abc and does not
  // overwrite the a.
  method(both, "write", {str("d")});
  method(both, "close", {});
  EXPECT_EQ(file_bytes(path("m.txt")), "abcd");
}

// A stream that was closed, or replaced by a script, is refused by every
// method instead of being used.
TEST_F(HostTest, MethodsRefuseStreamsThatAreNotOpen) {
  // Close is refused like the others, so closing a file twice raises the second time.
  auto expect_refused = [&](vk_obj f) {
    const char* closed = "ValueError: I/O operation on closed file.";
    EXPECT_RAISES(method(f, "read", {}), closed);
    EXPECT_RAISES(method(f, "write", {str("x")}), closed);
    EXPECT_RAISES(method(f, "close", {}), closed);
  };
  {
    SCOPED_TRACE("closed");
    vk_obj f = open(path("c.txt"), "w");
    method(f, "close", {});
    expect_refused(f);
  }
  {
    SCOPED_TRACE("replaced");
    vk_obj f = open(path("r.txt"), "w");
    // The real stream is held here while the entry is overwritten, then put back so that it can be
    // closed.
    vk_obj fp = vk_get(vm, f, vk_str_lit("__file_pointer__"));
    for (vk_obj other : {vk_num(5), str("x"), vk_none}) {
      vk_set(vm, f, vk_str_lit("__file_pointer__"), other);
      expect_refused(f);
    }
    vk_set(vm, f, vk_str_lit("__file_pointer__"), fp);
    method(f, "close", {});
  }
  {
    SCOPED_TRACE("closed, then its stream's address reused by a new open");
    vk_obj a = open(path("a.txt"), "w");
    method(a, "close", {});
    write_file(path("b.txt"), "bee");
    vk_obj b = open(path("b.txt"), "r");
    // The C library often reuses the memory of a stream just closed, so b may have the address a
    // had. a must be refused all the same, and the attempt must not disturb b.
    expect_refused(a);
    EXPECT_EQ(bytes(method(b, "read", {})), "bee");
    method(b, "close", {});
  }
  {
    SCOPED_TRACE("deleted");
    vk_obj f = open(path("d.txt"), "w");
    vk_obj fp = vk_get(vm, f, vk_str_lit("__file_pointer__"));
    vk_del(vm, f, vk_str_lit("__file_pointer__"));
    // With the entry gone the lookup itself fails, hence a KeyError and not the closed-file error.
    EXPECT_RAISES(method(f, "read", {}), "KeyError: '__file_pointer__'");
    vk_set(vm, f, vk_str_lit("__file_pointer__"), fp);
    method(f, "close", {});
  }
}

TEST_F(HostTest, MethodsUseWhateverStreamTheEntryNames) {
  write_file(path("g.txt"), "from g");
  vk_obj f = open(path("f.txt"), "w");
  vk_obj g = open(path("g.txt"), "r");
  // Both objects now name one stream. f was opened for writing, yet its read works, because what
  // is allowed depends on the stream and not on the object.
  vk_set(vm, f, vk_str_lit("__file_pointer__"), vk_get(vm, g, vk_str_lit("__file_pointer__")));
  EXPECT_EQ(bytes(method(f, "read", {})), "from g");
  method(f, "close", {});
  // Closing through f closed the stream that g names as well, so g finds it closed.
  EXPECT_RAISES(method(g, "close", {}), "ValueError: I/O operation on closed file.");
}

TEST_F(HostTest, SystemReturnsTheWaitStatus) {
  // The result is the wait status and not the exit code, which sits one byte higher: 3 * 256 =
  // 768.
  EXPECT_EQ(call(vk_system, {str("exit 3")}).num(), 768);
  EXPECT_EQ(call(vk_system, {str("true")}).num(), 0);
}

// With standard output on a pipe (fully buffered), what was printed before a
// command must come before the command's own output.
TEST_F(HostTest, CommandOutputStaysInProgramOrder) {
  ChildResult r = run_in_child([&] {
    call(vk_print, {str("one")});
    call(vk_system, {str("echo two")});
    call(vk_print, {str("three")});
    call(vk_run_builtin, {str("echo four; echo five")});
    call(vk_print, {str("six")});
    // This one returns the command's output as a string and writes nothing, so "hidden" is absent
    // from the expected text.
    call(vk_run_command, {str("echo hidden")});
    call(vk_print, {str("eight")});
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "one\ntwo\nthree\nfour\nfive\nsix\neight\n");
}

TEST_F(HostTest, RunPassesEveryByteThrough) {
  ChildResult r = run_in_child([&] {
    vk_obj result = call(vk_run_builtin, {str("printf 'a\\000b\\nlast'; exit 4")});
    // The bar marks where the command's output ends and the printed tag begins. The exit code 4
    // raises nothing.
    std::printf("|%d", result.tag());
  });
  EXPECT_EQ(r.out, std::string("a\0b\nlast|0", 10));
}

TEST_F(HostTest, RunCommandTrimsItsOutput) {
  // Spaces, tabs, carriage returns, line feeds and form feeds are cut from both ends, but vertical
  // tabs stay, and so do line feeds inside the text. The result ends at the first zero byte, and a
  // failing exit code does not matter. The long rows check that output of several thousand bytes
  // is gathered whole.
  struct Case {
    const char* cmd;
    std::string out;
  } cases[] = {
      {"echo '  hi'", "hi"},
      {"true", ""},
      {"printf ' \\t\\r\\n\\f '", ""},
      {"printf '\\v x\\ny \\v\\n'", "\v x\ny \v"},
      {"printf 'ab\\000cd'", "ab"},
      {"echo out; exit 1", "out"},
      {"head -c 5000 /dev/zero | tr '\\000' x", std::string(5000, 'x')},
      {"head -c 3000 /dev/zero | tr '\\000' y; echo; echo z", std::string(3000, 'y') + "\nz"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bytes(call(vk_run_command, {str(c.cmd)})), c.out) << c.cmd;
  }
}

// The message routine raises for the argument cmd. A free function: with
// no file descriptors left, the sanitizers' checks of member calls fail.
std::string raised_by(vk_vm* vm, vk_native routine, const char* cmd) {
  vk_obj arg = vk_str_lit(cmd);
  vk_obj list = vk_params_from(vm, 1, &arg);
  // An exception can leave from inside nested calls, so both counters are put back to their
  // earlier values whether or not something was raised.
  int32_t saved_depth = vm->run_depth;
  int32_t saved_calls = vm->call_depth;
  vm->run_depth++;
  // Stays in place when the call succeeds, so a missing error shows up in the compared output.
  std::string message = "<nothing raised>";
  try {
    vk_call(vm, vk_fnc_native(vm, routine), list);
  } catch (const vk_exception&) {
    vk_obj t = vk_text(vm, vm->exc);
    message.assign(t.text(), static_cast<size_t>(t.len()));
  }
  vm->run_depth = saved_depth;
  vm->call_depth = saved_calls;
  return message;
}

// Without file descriptors to spare the pipe cannot be made.
TEST_F(HostTest, CommandsReportAPipeThatCannotOpen) {
  // Copied to a local so that the lambda does not reach through this for the vm once the
  // descriptors are gone.
  vk_vm* v = vm;
  ChildResult r = run_in_child([v] {
    // A limit of 0 makes each new descriptor fail with error 24, while those already open keep
    // working, so printf still reaches the parent. The limit ends with the child.
    rlimit none{0, 0};
    setrlimit(RLIMIT_NOFILE, &none);
    std::printf("%s\n", raised_by(v, vk_run_command, "echo x").c_str());
    std::printf("%s\n", raised_by(v, vk_run_builtin, "echo x").c_str());
  });
  EXPECT_EQ(r.out, "OSError: [Errno 24] Too many open files\nOSError: [Errno 24] Too many open files\n");
}

class InputTest : public HostTest {
 protected:
  // Runs f in a child whose standard input is a pipe holding `input`.
  ChildResult with_stdin(const std::string& input, const std::function<void()>& f) {
    return run_in_child([&] {
      int fds[2];
      if (pipe(fds) != 0) return;
      // All input is written before anything reads it, and by the same process, so it has to fit
      // in the pipe's buffer or the write would wait forever. The longest here is 6005 bytes.
      if (write(fds[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) return;
      // With a write end still open, a reader would wait for more instead of seeing the end of the
      // input.
      close(fds[1]);
      dup2(fds[0], STDIN_FILENO);
      close(fds[0]);
      // An end-of-file mark inherited from the parent's stdin would otherwise hide the new input.
      std::clearerr(stdin);
      f();
    });
  }
  // Reads one word and writes it back in brackets.
  void echo_word(const char* prompt) {
    std::string w = bytes(call(vk_input, {str(prompt)}));
    std::printf("[%s]\n", w.c_str());
  }
};

TEST_F(InputTest, ReadsOneWordPerCallAfterThePrompt) {
  // Spaces, tabs, vertical tabs and line feeds all separate words, and a run of them counts as one
  // gap. Once the input is used up, calls still print their prompt and return an empty string.
  ChildResult r = with_stdin("alpha beta\n \v\tgamma", [&] {
    echo_word("> ");
    echo_word("? ");
    echo_word("");
    echo_word("end ");
    echo_word("");
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "> [alpha]\n? [beta]\n[gamma]\nend []\n[]\n");
}

TEST_F(InputTest, ALongWordComesInPiecesOf5000Bytes) {
  // The 6000 bytes come as 5000 and then the remaining 1000. The third call gives "next", so
  // nothing is lost or joined at the cut.
  ChildResult r = with_stdin(std::string(6000, 'w') + " next", [&] {
    for (int i = 0; i < 3; i++) {
      std::string w = bytes(call(vk_input, {str("")}));
      std::printf("%zu%c ", w.size(), w.empty() ? '-' : w[0]);
    }
  });
  EXPECT_EQ(r.out, "5000w 1000w 4n ");
}

TEST_F(HostTest, SleepTakesWholeSeconds) {
  using clock = std::chrono::steady_clock;
  auto start = clock::now();
  // 0.9 is cut to 0, and a negative time does not wait. -1e300 is far outside any integer type and
  // must not turn into a long sleep.
  for (double s : {0.0, 0.9, -1.0, -1e300}) {
    EXPECT_EQ(call(vk_sleep, {vk_num(s)}).tag(), VK_NONE);
  }
  // Any wrong sleep here lasts at least one second.
  EXPECT_LT(clock::now() - start, std::chrono::seconds(1));
  start = clock::now();
  call(vk_sleep, {vk_num(1.9)});
  // 1.9 is cut to 1. Only the lower bound is checked, since a busy machine may wake the process
  // late.
  EXPECT_GE(clock::now() - start, std::chrono::seconds(1));
}

}  // namespace
