// Driving a dialog as a user at the keyboard would, for the dialog tests:
// show it active, press keys where the focus is, retype a field, and find
// the help window that F1 opened.
#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "shell/help_window.h"

namespace fnw::shell::widget_test {

inline void showActive(QWidget* dialog) {
  dialog->show();
  dialog->activateWindow();
  if (!QTest::qWaitForWindowActive(dialog)) qWarning("the dialog did not become active");
}

inline void keyAtFocus(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
  QTest::keyClick(QApplication::focusWidget(), k, m);
  QCoreApplication::processEvents();
}

inline void retype(QLineEdit* field, const QString& text) {
  field->setFocus();
  field->selectAll();
  QTest::keyClicks(field, text);
}

// The help window that is open (the last one made), or null.
inline HelpWindow* openHelpWindow() {
  HelpWindow* help = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* h = qobject_cast<HelpWindow*>(w)) help = h;
  return help;
}

inline void closeHelpWindows() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<HelpWindow*>(w)) delete w;
}

}  // namespace fnw::shell::widget_test
