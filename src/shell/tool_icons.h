// The tool bar's button images, drawn by the program: 48 x 16 pixels each,
// the command's name on a face that tells the command groups apart.
#pragma once

#include <QIcon>
#include <QString>

namespace fnw::shell {

QIcon toolIcon(int commandId, const QString& name);

}  // namespace fnw::shell
