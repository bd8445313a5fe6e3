// The prompt's history kept across sessions in a file, one entered line a
// line, the newest last: $VELKOR_HISTORY (set but empty: no file), else
// ~/.velkor_history. A file that cannot be read or written is passed over
// without a word: the prompt works as well without it.
#pragma once

#include <string>
#include <vector>

// The lines the file keeps, at most; the session's own history holds as many.
inline constexpr size_t cli_history_size = 1000;

// Where the history is kept; empty: nowhere.
std::string cli_history_path();
// The lines kept, oldest first (none when the file cannot be read).
std::vector<std::string> cli_history_load(const std::string& path);
// Adds a line at the end, dropping the oldest past cli_history_size. A new
// file is made readable by its owner only, as shells make theirs.
void cli_history_append(const std::string& path, const std::string& line);
