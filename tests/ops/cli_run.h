// Running fennaway-cli from a test: exit status, stdout and stderr.
#pragma once

#include <string>
#include <vector>

#include "test_support.h"

namespace fnw::test {

struct CliRun {
  int status = 0;
  std::string out;
  std::string err;
};

// A path in single quotes for the shell (the test folders hold no quotes).
inline std::string q(const std::string& path) { return "'" + path + "'"; }

// `args` follow the program name, shell-quoted by the caller.
inline CliRun runCli(const std::string& args) {
  const std::string errFile = tempDir() + "/stderr";
  CliRun r;
  r.status = run(std::string(FNW_CLI_PATH) + " " + args + " 2>'" + errFile + "'", &r.out);
  const std::vector<uint8_t> e = readFile(errFile);
  r.err.assign(e.begin(), e.end());
  return r;
}

}  // namespace fnw::test
