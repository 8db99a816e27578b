// fennaway-cli: the editor's operations from the command line.
#include <algorithm>
#include <iostream>
#include <string_view>
#include <string>
#include <vector>

#include "command_help.h"
#include "commands.h"

namespace fnw::cli {

namespace {
std::vector<Command>& registry() {
  static std::vector<Command> list;
  return list;
}
}  // namespace

bool registerCommand(const Command& command) {
  registry().push_back(command);
  return true;
}

const std::vector<Command>& commands() { return registry(); }

}  // namespace fnw::cli

namespace {

void usage() {
  std::cerr << "usage: fennaway-cli COMMAND ARGS...\n";
  // Commands register in link order; list them by name.
  std::vector<fnw::cli::Command> sorted = fnw::cli::commands();
  std::sort(sorted.begin(), sorted.end(),
            [](const auto& a, const auto& b) { return std::string_view(a.name) < std::string_view(b.name); });
  for (const auto& c : sorted) std::cerr << "  fennaway-cli " << c.name << " " << c.usage << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    usage();
    return args.empty() ? fnw::cli::kUsage : fnw::cli::kOk;
  }
  if (args[0] == "--version") {
    std::cout << "fennaway-cli " << FNW_VERSION << "\n";
    return fnw::cli::kOk;
  }
  for (const auto& c : fnw::cli::commands()) {
    if (args[0] != c.name) continue;
    // COMMAND --help anywhere among its words, as GNU tools take it; no
    // command has a file argument spelt so.
    for (std::size_t i = 1; i < args.size(); ++i) {
      if (args[i] == "--help" || args[i] == "-h") {
        fnw::cli::printCommandHelp(c, std::cout);
        return fnw::cli::kOk;
      }
    }
    return c.run(std::vector<std::string>(args.begin() + 1, args.end()));
  }
  std::cerr << "fennaway-cli: unknown command '" << args[0] << "'\n";
  usage();
  return fnw::cli::kUsage;
}
