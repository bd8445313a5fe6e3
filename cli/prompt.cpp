// The interactive prompt. On a terminal (standard input and output both)
// lines are read with editline, which edits them and keeps their history,
// the file's (cli/history.h) before the session's own; otherwise (after -i)
// the prompts go to standard error and lines are read as they come. Ctrl-C drops the entry being typed or stops the one
// running; Ctrl-D ends the session.
#include "cli/prompt.h"

#include <histedit.h>
#include <unistd.h>

#include <csignal>
#include <clocale>
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/entry.h"
#include "cli/exit.h"
#include "cli/history.h"
#include "cli/signals.h"

namespace {

const char* const first_prompt = ">>> ";
const char* const next_prompt = "... ";

// How the prompt shows a value: a string as Python's repr quotes it, any
// other value as print shows it.
std::string shown(velkor* vm, const velkor_value* value) {
  size_t length = 0;
  if (velkor_type_of(value) != VELKOR_STRING) {
    const char* text = velkor_text(vm, value, &length);
    return text ? std::string(text, length) : velkor_error(vm, nullptr);
  }
  const char* text = velkor_to_string(value, &length);
  const std::string_view s(text, length);
  const char quote = s.find('\'') != s.npos && s.find('"') == s.npos ? '"' : '\'';
  std::string out(1, quote);
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (c == quote || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (b < 0x20 || b == 0x7f) {
      const char* digits = "0123456789abcdef";
      out += "\\x";
      out += digits[b >> 4];
      out += digits[b & 15];
    } else {
      out += c;  // UTF-8 passes as it is, as Python shows printable text
    }
  }
  out += quote;
  return out;
}

// Where lines come from. read gives false at the end of input, and when a
// signal cut the read short (cli_pending_signal says which).
class line_source {
 public:
  line_source();
  ~line_source();
  line_source(const line_source&) = delete;
  line_source& operator=(const line_source&) = delete;
  bool read(const char* prompt, std::string& line);
  // Where the prompts and the session's own words go.
  FILE* talk() const { return editor_ ? stdout : stderr; }

 private:
  static char* prompt_of(EditLine* e);
  EditLine* editor_ = nullptr;
  History* history_ = nullptr;
  std::string history_path_;
  const char* prompt_ = first_prompt;
};

line_source::line_source() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return;
  // Editing needs the terminal's character set; only the character types
  // change, and only for the session.
  std::setlocale(LC_CTYPE, "");
  editor_ = el_init("velkor", stdin, stdout, stderr);
  history_ = history_init();
  HistEvent event;
  history(history_, &event, H_SETSIZE, static_cast<int>(cli_history_size));
  history_path_ = cli_history_path();
  for (const std::string& kept : cli_history_load(history_path_)) {
    history(history_, &event, H_ENTER, kept.c_str());
  }
  el_set(editor_, EL_CLIENTDATA, this);
  el_set(editor_, EL_PROMPT, prompt_of);
  el_set(editor_, EL_EDITOR, "emacs");
  el_set(editor_, EL_HIST, history, history_);
}

line_source::~line_source() {
  if (!editor_) return;
  el_end(editor_);
  history_end(history_);
}

char* line_source::prompt_of(EditLine* e) {
  line_source* self = nullptr;
  el_get(e, EL_CLIENTDATA, &self);
  return const_cast<char*>(self->prompt_);
}

bool line_source::read(const char* prompt, std::string& line) {
  line.clear();
  if (editor_) {
    prompt_ = prompt;
    int count = 0;
    const char* got = el_gets(editor_, &count);
    if (!got || count <= 0) return false;
    line.assign(got, static_cast<size_t>(count));
  } else {
    std::fputs(prompt, stderr);
    for (int c; (c = std::getc(stdin)) != '\n';) {
      if (c == EOF) {
        std::clearerr(stdin);
        if (line.empty() || cli_pending_signal() != 0) return false;
        break;
      }
      line += static_cast<char>(c);
    }
    line += '\n';
  }
  if (line.back() == '\n') line.pop_back();
  if (history_ && line.find_first_not_of(" \t") != std::string::npos) {
    HistEvent event;
    history(history_, &event, H_ENTER, line.c_str());
    cli_history_append(history_path_, line);
  }
  return true;
}

// Reads one entry into `entry`; false at the end of input, which also
// ends an entry begun (what it has runs, then the session ends), and when
// a signal cut the reading short (the entry is dropped).
bool read_entry(line_source& in, std::string& entry) {
  entry.clear();
  cli_entry scan;
  std::string line;
  for (;;) {
    if (!in.read(entry.empty() ? first_prompt : next_prompt, line)) {
      if (cli_pending_signal() != 0) entry.clear();
      return false;
    }
    if (entry.empty() && line.find_first_not_of(" \t\r\f") == std::string::npos) continue;
    entry += line;
    entry += '\n';
    scan.add(line);
    if (scan.complete()) return true;
  }
}

// Compiles and runs an entry in __main__'s globals and shows the value of
// a lone expression, or the error's report as a script's would be shown.
// True when the entry raised SystemExit: the session ends with *exit_code,
// its text (if any) written to standard error, as a script's would be.
bool run_entry(velkor* vm, const std::string& entry, int* exit_code) {
  velkor_value* args[2] = {velkor_string(vm, entry.data(), entry.size()),
                           velkor_string(vm, "<stdin>", 7)};
  velkor_value* image = nullptr;
  velkor_value* result = nullptr;
  cli_calling(true);
  velkor_status status = velkor_call_global(vm, "py2bc", "compile_entry", 2, args, &image);
  if (status == VELKOR_OK) {
    velkor_value* modules = velkor_get_global(vm, "BUILTINS", "MODULES");
    velkor_value* run[2] = {image, velkor_get_field(vm, modules, "__main__")};
    status = velkor_call_global(vm, "BUILTINS", "exec", 2, run, &result);
    velkor_release(vm, run[1]);
    velkor_release(vm, modules);
  }
  cli_calling(false);
  const bool exits = status == VELKOR_EXIT;
  if (exits) {
    *exit_code = cli_exit_request(vm);
  } else if (status != VELKOR_OK) {
    size_t length = 0;
    const char* report = velkor_traceback(vm, &length);
    std::fwrite(report, 1, length, stdout);
  } else if (velkor_type_of(result) != VELKOR_NONE) {
    std::puts(shown(vm, result).c_str());
  }
  std::fflush(stdout);
  for (velkor_value* v : {args[0], args[1], image, result}) velkor_release(vm, v);
  return exits;
}

}  // namespace

int cli_prompt(velkor* vm, bool fresh) {
  line_source in;
  if (fresh) {
    std::fprintf(in.talk(), "velkor %d.%d.%d: Ctrl-D ends the session\n", VELKOR_VERSION_MAJOR,
                 VELKOR_VERSION_MINOR, VELKOR_VERSION_PATCH);
    velkor_run_source(vm, "__main__", "", 0, "<stdin>");
  }
  std::string entry;
  for (bool more = true; more;) {
    more = read_entry(in, entry);
    const int signal = cli_take_signal();
    if (signal == SIGTERM) return 128 + signal;
    if (signal == SIGINT) {
      std::fputs("\nKeyboardInterrupt\n", in.talk());
      more = true;
      continue;
    }
    int exit_code = 0;
    if (!entry.empty() && run_entry(vm, entry, &exit_code)) return exit_code;
    if (cli_take_signal() == SIGTERM) return 128 + SIGTERM;
  }
  std::fputc('\n', in.talk());
  return 0;
}
