// Pieces shared by the fennaway-cli commands.
#pragma once

#include <iostream>
#include <utility>
#include <string>
#include <string_view>

#include "codec/message_sink.h"

namespace fnw::cli {

// One message as a terminal user reads it, on one line:
//   fennaway-cli: FILE: <Japanese text> (<English explanation>: <reason>)
// The file is left out when empty; the parentheses when there is nothing to
// put in them. A text of several lines (a failed write with the system's
// words after it) keeps its first line as the message and the rest as the
// reason, unless the whole text is itself a table message.
std::string formatMessage(std::string_view file, std::string_view text,
                          std::string_view reason = {});

// The command-line tool's message sink: every message on its own line on
// stderr, naming the file the command is working on, and a count of how many
// there were.
class StderrSink : public MessageSink {
 public:
  StderrSink() : MessageSink(MessageBox) {}
  int count = 0;

  // The file the following messages concern; each command sets it before it
  // reads a file. A command that writes another file names it too: the
  // messages of writing (cannot write, already there, would overwrite the
  // input) name the output, every other one the picture read.
  void setFile(std::string path) { file_ = std::move(path); }
  void setOutput(std::string path) { output_ = std::move(path); }
  const std::string& file() const { return file_; }

 protected:
  void deliver(std::string_view text) override { deliverWithReason(text, {}); }
  void deliverWithReason(std::string_view text, std::string_view reason) override {
    const std::string& file = !output_.empty() && isWriteMessage(text) ? output_ : file_;
    std::cerr << formatMessage(file, text, reason) << "\n";
    ++count;
  }

 private:
  static bool isWriteMessage(std::string_view text);
  std::string file_;
  std::string output_;
};

// While it lives, the messages of `sink` name `path` instead of the picture
// being edited, when the sink is the tool's (a pasted image is read this way).
class NamingFile {
 public:
  NamingFile(MessageSink& sink, std::string path) : sink_(dynamic_cast<StderrSink*>(&sink)) {
    if (sink_ == nullptr) return;
    saved_ = sink_->file();
    sink_->setFile(std::move(path));
  }
  ~NamingFile() {
    if (sink_ != nullptr) sink_->setFile(std::move(saved_));
  }
  NamingFile(const NamingFile&) = delete;
  NamingFile& operator=(const NamingFile&) = delete;

 private:
  StderrSink* sink_;
  std::string saved_;
};

inline int usageError(const char* command, const char* usage) {
  std::cerr << "usage: fennaway-cli " << command << " " << usage << "\n";
  return 2;
}

}  // namespace fnw::cli
