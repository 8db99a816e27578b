/*
 * Decides whether a command may write its output: yes when the path is absent or --overwrite is
 * given, otherwise by a y/N prompt that only a terminal on standard input can answer, printing the
 * refusal otherwise.
 */
#include "overwrite_rule.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>

namespace fnw::cli {

std::string existsMessage(const std::string& path) {
  return path + " exists; use --overwrite to replace it";
}

bool askYes(const std::string& question) {
  if (!isatty(0)) return false;
  std::cerr << question << " [y/N] " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  // Any other answer, an empty line included, means no.
  return answer == "y" || answer == "Y" || answer == "yes";
}

bool mayWrite(const std::string& command, const std::string& path, bool overwrite) {
  std::error_code ec;
  if (overwrite || !std::filesystem::exists(path, ec)) return true;
  if (askYes(path + " exists; replace it?")) return true;
  std::cerr << "fennaway-cli " << command << ": " << existsMessage(path) << "\n";
  return false;
}

}  // namespace fnw::cli
