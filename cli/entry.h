// When a prompt entry is complete: a line ends it unless a bracket or a
// triple-quoted string is still open, it ends with a backslash, or the
// entry is a block (a line ends with a colon, or a compound statement
// has its body on its first line), which an empty line ends.
#pragma once

#include <string_view>

class cli_entry {
 public:
  // Takes the next line of the entry (without its line feed).
  void add(std::string_view line);
  bool complete() const;

 private:
  int depth_ = 0;      // brackets open
  char quote_ = 0;     // the quote of the triple-quoted string open, if one is
  bool joined_ = false;  // the last line ends with a backslash
  bool started_ = false;
  bool block_ = false;
  bool blank_ = false;  // the last line is empty or blank
};
