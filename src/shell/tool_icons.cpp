/*
 * Draws each tool bar button's image as a 48 x 16 pixmap: a grey-outlined box filled with the
 * command group's colour, with the command's name centred on it. A greyed copy of the same face is
 * added as the Disabled pixmap, so QIcon shows it when the button's action is turned off. Help and
 * About show "?" and "i" instead of their names.
 */
#include "shell/tool_icons.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

#include "shell/core/command_table.h"

namespace fnw::shell {
namespace {

// Files, edits, output, view and help each have their own face colour, so
// the eye finds a group before it reads a name.
QColor faceFor(int id) {
  switch (id) {
    case cmd::kOpen:
    case cmd::kSave:
    case cmd::kVerify:
    case cmd::kReset:
    case cmd::kBatch: return QColor(0xd8, 0xe8, 0xf8);
    case cmd::kZoom1:
    case cmd::kZoom2:
    case cmd::kZoom4:
    case cmd::kZoom8: return QColor(0xe8, 0xf4, 0xe0);
    case cmd::kSettings:
    case cmd::kHelp:
    case cmd::kAbout: return QColor(0xee, 0xee, 0xee);
    default: return QColor(0xfc, 0xf0, 0xd8);
  }
}

QPixmap face(int id, const QString& name, bool enabled) {
  QPixmap pm(48, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(enabled ? QColor(0x60, 0x60, 0x60) : QColor(0xb0, 0xb0, 0xb0));
  p.setBrush(enabled ? faceFor(id) : QColor(0xf4, 0xf4, 0xf4));
  // With antialiasing off and a one-pixel pen, a 47 x 15 outline covers all 48 x 16 pixels.
  p.drawRect(0, 0, 47, 15);
  QFont f;
  f.setPixelSize(12);
  p.setFont(f);
  p.setPen(enabled ? Qt::black : QColor(0xa0, 0xa0, 0xa0));
  QString label = name;
  if (id == cmd::kHelp) label = QStringLiteral("?");
  if (id == cmd::kAbout) label = QStringLiteral("i");
  p.drawText(QRect(0, 0, 48, 16), Qt::AlignCenter, label);
  return pm;
}

}  // namespace

QIcon toolIcon(int commandId, const QString& name) {
  QIcon icon;
  icon.addPixmap(face(commandId, name, true), QIcon::Normal);
  icon.addPixmap(face(commandId, name, false), QIcon::Disabled);
  return icon;
}

}  // namespace fnw::shell
