// The command line's options: which source runs, with what ARGV, and
// whether the prompt follows it.
#pragma once

#include <string>
#include <vector>

enum class cli_source {
  file,            // a script's path
  code,            // -c CODE
  standard_input,  // - (or no script while standard input is no terminal)
  module,          // -m MODULE, until it is found: a file, or else
  image,           // a module image (MODULE.vkc without MODULE.py)
  prompt,          // nothing: the interactive prompt, on a terminal
};

struct cli_plan {
  cli_source source = cli_source::prompt;
  std::string text;               // the path, the code or the module's name
  std::vector<std::string> argv;  // ARGV as sys.argv would be
  bool inspect = false;           // -i: the prompt after the source has run
  bool help = false;
  bool version = false;
  std::string error;  // a usage error: the command line is not run
};

// Reads the words after the program's name.
cli_plan cli_parse(int argc, const char* const* argv);

// The help (-h) and the usage line a usage error shows.
extern const char* const cli_help;
extern const char* const cli_usage;
