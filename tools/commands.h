// Sub-commands of fennaway-cli. Each lives in its own cmd_*.cpp file and
// returns the process exit status: 0 success, 1 the operation failed, 2 usage.
#pragma once

#include <string>
#include <vector>

namespace fnw::cli {

using Args = std::vector<std::string>;

struct Command {
  const char* name;
  const char* usage;
  int (*run)(const Args& args);  // args exclude the command name
};

// Registers a command at static-initialisation time:
//   static const bool registered = registerCommand({"info", "FILE", &runInfo});
bool registerCommand(const Command& command);
const std::vector<Command>& commands();

inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

}  // namespace fnw::cli
