// The window's message sink: a message box with an OK button for interactive
// work. Tests and scripted runs can collect the texts instead of showing
// boxes, which would wait for a click.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "codec/message_sink.h"

namespace fnw::shell {

class MessageBoxSink : public MessageSink {
 public:
  explicit MessageBoxSink(QWidget* parent) : MessageSink(MessageBox), parent_(parent) {}

  // Replaces the box with a function (the batch log, tests).
  void redirect(std::function<void(const QString&)> to) { redirect_ = std::move(to); }

 protected:
  void deliver(std::string_view text) override;

 private:
  QWidget* parent_;
  std::function<void(const QString&)> redirect_;
};

}  // namespace fnw::shell
