// `fennaway-cli COMMAND --help`: the command's usage and each of its flags on
// a line of its own.
#pragma once

#include <ostream>

#include "commands.h"

namespace fnw::cli {

// Prints the help of `command` to `out`. The flags are read from the
// command's usage text, so a flag added to the usage shows here at once; the
// words after each come from a table by flag name.
void printCommandHelp(const Command& command, std::ostream& out);

}  // namespace fnw::cli
