#pragma once

class QWidget;

namespace fnw::shell {

// The version box of the about command.
void showAboutBox(QWidget* parent);

}  // namespace fnw::shell
