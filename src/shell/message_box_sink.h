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
  // The present redirection, so that a dialog that borrows the sink can give
  // it back as it found it.
  const std::function<void(const QString&)>& redirection() const { return redirect_; }

  // While long work runs, messages wait; they are shown when it has ended
  // and the new picture is on the screen, so a warning about a damaged file
  // is read beside the picture it concerns.
  void hold() { ++held_; }
  void release();

 protected:
  void deliver(std::string_view text) override;
  void show(const QString& text);

 private:
  QWidget* parent_;
  std::function<void(const QString&)> redirect_;
  int held_ = 0;
  QStringList waiting_;
};

}  // namespace fnw::shell
