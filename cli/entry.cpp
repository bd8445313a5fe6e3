// The scan of a prompt entry's lines: strings, comments, brackets and
// colons, as the tokenizer sees them. Errors are left to the compiler: an
// entry it cannot make sense of is complete, and the compile reports it.
#include "cli/entry.h"

#include <cctype>

namespace {

// The keywords of the compound statements: an entry that starts with one
// is a block even when its body stands on the same line after the colon,
// so that an else, an except or a second line of the body can follow, as
// at python3's prompt.
constexpr std::string_view compound[] = {"if", "while", "for", "def", "class", "try", "with"};

bool opens_block(std::string_view line) {
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return false;
  size_t end = start;
  while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_')) end++;
  const std::string_view word = line.substr(start, end - start);
  for (std::string_view k : compound) {
    if (word == k) return true;
  }
  return false;
}

bool triple_at(std::string_view line, size_t i, char q) {
  return i + 2 < line.size() && line[i] == q && line[i + 1] == q && line[i + 2] == q;
}

}  // namespace

void cli_entry::add(std::string_view line) {
  const bool first = !started_;
  started_ = true;
  joined_ = false;
  blank_ = line.find_first_not_of(" \t\r\f") == std::string_view::npos;
  char last = 0;  // the last character outside strings and comments
  for (size_t i = 0; i < line.size(); i++) {
    const char c = line[i];
    if (quote_ != 0) {
      if (c == '\\') {
        i++;
      } else if (triple_at(line, i, quote_)) {
        i += 2;
        quote_ = 0;
        last = c;
      }
      continue;
    }
    if (c == '#') break;
    if (c == '"' || c == '\'') {
      if (triple_at(line, i, c)) {
        quote_ = c;
        i += 2;
        continue;
      }
      // A string on one line; one left open is the compiler's to report.
      for (i++; i < line.size() && line[i] != c; i++) {
        if (line[i] == '\\') i++;
      }
      last = c;
      continue;
    }
    if (c == '\\' && i + 1 == line.size()) {
      joined_ = true;
      break;
    }
    // A compound statement's colon, with its body on the same line.
    if (c == ':' && depth_ == 0 && first && opens_block(line)) block_ = true;
    if (c == '(' || c == '[' || c == '{') depth_++;
    if ((c == ')' || c == ']' || c == '}') && depth_ > 0) depth_--;
    if (c != ' ' && c != '\t' && c != '\r' && c != '\f') last = c;
  }
  if (quote_ == 0 && depth_ == 0 && !joined_ && last == ':') block_ = true;
}

bool cli_entry::complete() const {
  return quote_ == 0 && depth_ == 0 && !joined_ && (!block_ || blank_);
}
