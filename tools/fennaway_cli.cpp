// fennaway-cli: the editor's operations from the command line.
#include <iostream>
#include <string>
#include <vector>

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
  for (const auto& c : fnw::cli::commands()) std::cerr << "  fennaway-cli " << c.name << " " << c.usage << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    usage();
    return args.empty() ? fnw::cli::kUsage : fnw::cli::kOk;
  }
  for (const auto& c : fnw::cli::commands()) {
    if (args[0] == c.name) return c.run(std::vector<std::string>(args.begin() + 1, args.end()));
  }
  std::cerr << "fennaway-cli: unknown command '" << args[0] << "'\n";
  usage();
  return fnw::cli::kUsage;
}
