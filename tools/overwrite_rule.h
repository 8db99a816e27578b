// The one overwrite rule of the commands that write files: an existing
// output is replaced only with --overwrite, or when the user at a terminal
// answers y. A script (standard input not a terminal) never has a file
// replaced behind its back, and is told why nothing was written.
#pragma once

#include <string>

namespace fnw::cli {

// The refusal's words, shared so that every command says it alike.
std::string existsMessage(const std::string& path);

// True when `path` may be written: it does not exist, `overwrite` is set,
// or the user at the terminal answered y. Otherwise says so on stderr,
// prefixed with the command's name, and returns false.
bool mayWrite(const std::string& command, const std::string& path, bool overwrite);

// Asks the y/N question on stderr when standard input is a terminal; no
// terminal, no answer: false.
bool askYes(const std::string& question);

}  // namespace fnw::cli
