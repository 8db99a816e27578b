// fennaway-cli: the editor's operations from the command line.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << "usage: fennaway-cli COMMAND ...\n";
    return 2;
  }
  std::cerr << "unknown command: " << args[0] << "\n";
  return 2;
}
