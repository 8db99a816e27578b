// The one way messages reach the user. The sink has a mode: silent (the
// thumbnail worker), a message box (interactive work) or a line appended to
// the batch log. Each caller owns its sink, so parallel work never mixes
// messages; the shell, the command-line tool and the tests decide where the
// delivered text goes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fnw {

class MessageSink {
 public:
  enum Mode { Silent = 0, MessageBox = 1, BatchLog = 2 };

  explicit MessageSink(Mode mode = MessageBox) : mode_(mode) {}
  virtual ~MessageSink() = default;
  MessageSink(const MessageSink&) = delete;
  MessageSink& operator=(const MessageSink&) = delete;

  Mode mode() const { return mode_; }
  void setMode(Mode mode) { mode_ = mode; }

  // A string-table message by id.
  void report(int stringId);
  // A literal text.
  void report(std::string_view text);
  // A literal text with the system's reason for it (a strerror text). The
  // window shows the text alone, as it always has; a sink that prints for
  // a terminal may add the reason.
  void report(std::string_view text, std::string_view reason);

 protected:
  virtual void deliver(std::string_view text) = 0;
  virtual void deliverWithReason(std::string_view text, std::string_view /*reason*/) {
    deliver(text);
  }

 private:
  Mode mode_;
};

// Keeps every delivered message; used by tests and by the batch, which
// collects one file's messages and logs them in order.
class CollectingSink : public MessageSink {
 public:
  explicit CollectingSink(Mode mode = MessageBox) : MessageSink(mode) {}
  std::vector<std::string> messages;

 protected:
  void deliver(std::string_view text) override { messages.emplace_back(text); }
};

// Hands each message to a function (the command-line tool prints to stderr).
class FunctionSink : public MessageSink {
 public:
  explicit FunctionSink(std::function<void(std::string_view)> fn, Mode mode = MessageBox)
      : MessageSink(mode), fn_(std::move(fn)) {}

 protected:
  void deliver(std::string_view text) override { fn_(text); }

 private:
  std::function<void(std::string_view)> fn_;
};

// Drops everything; the mode-0 sink of the thumbnail worker.
class SilentSink : public MessageSink {
 public:
  SilentSink() : MessageSink(Silent) {}

 protected:
  void deliver(std::string_view) override {}
};

}  // namespace fnw
