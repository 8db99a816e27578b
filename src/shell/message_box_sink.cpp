/*
 * Sends each message straight to the redirect function or a warning box, or, while hold() counts
 * above zero, queues it until release() brings the count back to zero.
 */
#include "shell/message_box_sink.h"

#include <QMessageBox>

namespace fnw::shell {

void MessageBoxSink::deliver(std::string_view text) {
  const QString t = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  if (held_ > 0) {
    waiting_ << t;
    return;
  }
  show(t);
}

void MessageBoxSink::release() {
  // A release() with no matching hold() skips the decrement and still flushes the queue.
  if (held_ > 0 && --held_ > 0) return;
  const QStringList texts = std::move(waiting_);
  waiting_.clear();
  for (const QString& t : texts) show(t);
}

void MessageBoxSink::show(const QString& text) {
  if (redirect_) {
    redirect_(text);
    return;
  }
  QMessageBox::warning(parent_, QStringLiteral("Fennaway"), text, QMessageBox::Ok);
}

}  // namespace fnw::shell
