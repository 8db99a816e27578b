#include "shell/message_box_sink.h"

#include <QMessageBox>

namespace fnw::shell {

void MessageBoxSink::deliver(std::string_view text) {
  const QString t = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  if (redirect_) {
    redirect_(t);
    return;
  }
  QMessageBox::warning(parent_, QStringLiteral("Fennaway"), t, QMessageBox::Ok);
}

}  // namespace fnw::shell
