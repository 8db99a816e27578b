// Pieces shared by the fennaway-cli commands.
#pragma once

#include <iostream>
#include <string>
#include <string_view>

#include "codec/message_sink.h"

namespace fnw::cli {

// The command-line tool's message sink: every message on its own line on
// stderr, and a count of how many there were.
class StderrSink : public MessageSink {
 public:
  StderrSink() : MessageSink(MessageBox) {}
  int count = 0;

 protected:
  void deliver(std::string_view text) override {
    std::cerr << text << "\n";
    ++count;
  }
};

inline int usageError(const char* command, const char* usage) {
  std::cerr << "usage: fennaway-cli " << command << " " << usage << "\n";
  return 2;
}

}  // namespace fnw::cli
