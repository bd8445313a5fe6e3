// The executable: a host of the embedding interface that runs a script, a
// text given with -c, a module given with -m or what standard input holds,
// and offers the interactive prompt. An error nothing handled prints its
// traceback and ends with status 255, a SystemExit with the status it asks
// for (sys.exit); SIGINT and SIGTERM stop the script at
// the line it is running, with its traceback and status 128 + the signal
// number, and everything printed before is kept. A usage error goes to
// standard error with status 2.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/exit.h"
#include "cli/options.h"
#include "cli/prompt.h"
#include "cli/signals.h"
#include "velkor.h"
#include "vm/std_streams.h"

namespace {

struct file_closer {
  void operator()(FILE* f) const { std::fclose(f); }
};

bool read_all(FILE* f, std::string& bytes) {
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, n);
  return !std::ferror(f);
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// -m: the module's file in the current folder, as import looks for it (a
// source first, else an image); its absolute path is ARGV[0]. False when
// there is none.
bool find_module(cli_plan& plan) {
  const std::string& name = plan.text;
  if (name.empty() || name.find_first_of("/.") != std::string::npos) return false;
  std::string file = name + ".py";
  plan.source = cli_source::file;
  if (!exists(file)) {
    file = name + ".vkc";
    plan.source = cli_source::image;
    if (!exists(file)) return false;
  }
  const std::unique_ptr<char, decltype(&std::free)> here(getcwd(nullptr, 0), &std::free);
  plan.text = here ? std::string(here.get()) + "/" + file : file;
  plan.argv[0] = plan.text;
  return true;
}

// Standard input's bytes when they are the script, the image's when -m
// found one; false when they cannot be read.
bool read_input(const cli_plan& plan, std::string& bytes) {
  if (plan.source == cli_source::standard_input) return read_all(stdin, bytes);
  if (plan.source != cli_source::image) return true;
  std::unique_ptr<FILE, file_closer> f(std::fopen(plan.text.c_str(), "rb"));
  return f && read_all(f.get(), bytes);
}

// Runs what the plan names as module __main__, given what read_input read.
velkor_status run(velkor* vm, const cli_plan& plan, const std::string& bytes) {
  switch (plan.source) {
    case cli_source::file:
      // The compiler's driver compiles and runs the script ARGV[0] names.
      return velkor_call_global(vm, "py2bc", "velkor", 0, nullptr, nullptr);
    case cli_source::code:
      return velkor_run_source(vm, "__main__", plan.text.data(), plan.text.size(), "<string>");
    case cli_source::standard_input:
      return velkor_run_source(vm, "__main__", bytes.data(), bytes.size(), "<stdin>");
    case cli_source::image: {
      velkor_value* image = velkor_string(vm, bytes.data(), bytes.size());
      const velkor_status status = velkor_run_image(vm, "__main__", image);
      velkor_release(vm, image);
      return status;
    }
    case cli_source::module:
    case cli_source::prompt: break;
  }
  return VELKOR_OK;
}

}  // namespace

int main(int argc, char** argv) {
  vk_guard_std_streams();
  cli_plan plan = cli_parse(argc - 1, argv + 1);
  if (!plan.error.empty()) {
    std::fprintf(stderr, "velkor: %s\n%sTry 'velkor -h' for more information.\n",
                 plan.error.c_str(), cli_usage);
    return 2;
  }
  if (plan.help) {
    std::fputs(cli_help, stdout);
    return 0;
  }
  if (plan.version) {
    const int v = velkor_version();
    std::printf("velkor %d.%d.%d\n", v / 10000, v / 100 % 100, v % 100);
    return 0;
  }
  if (plan.source == cli_source::module && !find_module(plan)) {
    std::fprintf(stderr, "velkor: no module named %s (no file %s.py or %s.vkc here)\n",
                 plan.text.c_str(), plan.text.c_str(), plan.text.c_str());
    return 1;
  }
  // Without a script the prompt starts on a terminal, or with -i; anything
  // else that standard input is holds the script, as for python3.
  if (plan.source == cli_source::prompt && !plan.inspect && !isatty(STDIN_FILENO)) {
    plan.source = cli_source::standard_input;
  }
  std::string bytes;
  if (!read_input(plan, bytes)) {
    std::fprintf(stderr, "velkor: %s: %s\n",
                 plan.source == cli_source::image ? plan.text.c_str() : "standard input",
                 std::strerror(errno));
    return 1;
  }
  std::vector<const char*> words;
  for (const std::string& w : plan.argv) words.push_back(w.c_str());
  velkor_options options = {};
  options.argc = static_cast<int>(words.size());
  options.argv = words.data();
  velkor* vm = velkor_new(&options);
  if (!vm) {
    std::fputs("velkor: out of memory\n", stderr);
    return 255;
  }
  cli_catch_signals(vm);
  int exit_status = 0;
  if (plan.source != cli_source::prompt) {
    cli_calling(true);
    const velkor_status status = run(vm, plan, bytes);
    cli_calling(false);
    if (status == VELKOR_EXIT) {
      exit_status = cli_exit_request(vm);
    } else if (status != VELKOR_OK) {
      size_t length = 0;
      const char* report = velkor_traceback(vm, &length);
      std::fwrite(report, 1, length, stdout);
      const int signal = cli_pending_signal();
      exit_status = status == VELKOR_ERROR_INTERRUPTED && signal != 0 ? 128 + signal : 255;
    }
  }
  // -i: the prompt follows whatever the script did, unless SIGTERM stopped it.
  if (plan.source == cli_source::prompt || (plan.inspect && cli_pending_signal() != SIGTERM)) {
    cli_take_signal();
    exit_status = cli_prompt(vm, plan.source == cli_source::prompt);
  }
  std::fflush(stdout);
  velkor_free(vm);
  return exit_status;
}
