// The command line's options, read as python3 reads its own: short options
// may be grouped (-ic CODE), -c and -m take the rest of their word or the
// next word, and the first word that is not an option ends them.
#include "cli/options.h"

#include <cstring>

const char* const cli_usage =
    "usage: velkor [option] ... [-c code | -m module | file | -] [arg] ...\n";

const char* const cli_help =
    "usage: velkor [option] ... [-c code | -m module | file | -] [arg] ...\n"
    "Options:\n"
    "  -c code        run code given as text (ends the options)\n"
    "  -m module      run module.py (or module.vkc) of the current folder as __main__\n"
    "                 (ends the options)\n"
    "  -i             after running the script, show the prompt in its globals\n"
    "  -h, --help     print this help and exit\n"
    "  -V, --version  print velkor's version and exit\n"
    "  --             end the options: the next word is the script\n"
    "Arguments:\n"
    "  file           the script to run\n"
    "  -              read the script from standard input (so does no file, when\n"
    "                 standard input is not a terminal; on one, the prompt starts)\n"
    "  arg ...        the script's words: ARGV is the script's name and these\n";

namespace {

// The rest of the words, from i on, after ARGV's first.
void take_words(cli_plan& plan, std::string first, int i, int argc, const char* const* argv) {
  plan.argv.push_back(std::move(first));
  for (; i < argc; i++) plan.argv.emplace_back(argv[i]);
}

}  // namespace

cli_plan cli_parse(int argc, const char* const* argv) {
  cli_plan plan;
  int i = 0;
  for (; i < argc; i++) {
    const char* word = argv[i];
    if (word[0] != '-' || word[1] == '\0') break;
    if (std::strcmp(word, "--") == 0) {
      i++;
      break;
    }
    if (std::strcmp(word, "--help") == 0) {
      plan.help = true;
      return plan;
    }
    if (std::strcmp(word, "--version") == 0) {
      plan.version = true;
      return plan;
    }
    if (word[1] == '-') {
      plan.error = std::string("unknown option ") + word;
      return plan;
    }
    for (const char* o = word + 1; *o; o++) {
      switch (*o) {
        case 'h': plan.help = true; return plan;
        case 'V': plan.version = true; return plan;
        case 'i': plan.inspect = true; continue;
        case 'c':
        case 'm': {
          const bool code = *o == 'c';
          const char* value = o[1] ? o + 1 : i + 1 < argc ? argv[++i] : nullptr;
          if (!value) {
            plan.error = std::string("option -") + *o + " needs an argument";
            return plan;
          }
          plan.source = code ? cli_source::code : cli_source::module;
          plan.text = value;
          // ARGV[0] of a module is its path, known once it is found.
          take_words(plan, code ? "-c" : "", i + 1, argc, argv);
          return plan;
        }
        default: plan.error = std::string("unknown option -") + *o; return plan;
      }
    }
  }
  if (i == argc) {
    take_words(plan, "", i, argc, argv);
  } else if (std::strcmp(argv[i], "-") == 0) {
    plan.source = cli_source::standard_input;
    take_words(plan, "-", i + 1, argc, argv);
  } else {
    plan.source = cli_source::file;
    plan.text = argv[i];
    take_words(plan, argv[i], i + 1, argc, argv);
  }
  return plan;
}
