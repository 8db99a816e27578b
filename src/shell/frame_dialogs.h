// The dialogs the main window opens for its commands. The window asks
// through this interface, so tests (and scripted runs) can answer without a
// modal dialog waiting for a person.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "ops/colour_ops.h"
#include "ops/hole_finder.h"
#include "ops/split_output.h"
#include "settings/settings.h"
#include "shell/core/frame_state.h"
#include "shell/message_box_sink.h"
#include "shell/core/rotate_colour_model.h"

class QWidget;

namespace fnw::shell {

struct SaveChoice {
  QString path;
  SaveOptions options;
  SplitPageOptions page;
};

class FrameDialogs {
 public:
  virtual ~FrameDialogs() = default;
  // The open dialog in `folder`; the chosen file, or nothing.
  virtual std::optional<QString> openFile(QWidget* parent, const QString& folder) = 0;
  // The save dialog with its options area; copies the options back into the
  // settings on OK.
  virtual std::optional<SaveChoice> saveFile(QWidget* parent, const FrameState& state,
                                             settings::Settings& settings) = 0;
  virtual std::optional<RotateColourChoice> rotateColour(QWidget* parent, const FrameState& state,
                                                         settings::Settings& settings) = 0;
  // The hole dialog: the entries to fill (with their corrections), or nothing.
  virtual std::optional<std::vector<HoleEntry>> holes(QWidget* parent, const FrameState& state,
                                                      settings::Settings& settings) = 0;
  // The batch dialog; while it is open the window's messages go to its log.
  virtual void batch(QWidget* parent, settings::Settings& settings, MessageBoxSink& sink) = 0;
  // True when the settings were changed.
  virtual bool settingsDialog(QWidget* parent, settings::Settings& settings) = 0;
  // Message 219 for a split piece or page that exists.
  virtual bool askOverwrite(QWidget* parent, const QString& question) = 0;
};

// The real dialogs.
class QtFrameDialogs : public FrameDialogs {
 public:
  std::optional<QString> openFile(QWidget* parent, const QString& folder) override;
  std::optional<SaveChoice> saveFile(QWidget* parent, const FrameState& state,
                                     settings::Settings& settings) override;
  std::optional<RotateColourChoice> rotateColour(QWidget* parent, const FrameState& state,
                                                 settings::Settings& settings) override;
  std::optional<std::vector<HoleEntry>> holes(QWidget* parent, const FrameState& state,
                                              settings::Settings& settings) override;
  void batch(QWidget* parent, settings::Settings& settings, MessageBoxSink& sink) override;
  bool settingsDialog(QWidget* parent, settings::Settings& settings) override;
  bool askOverwrite(QWidget* parent, const QString& question) override;

 private:
  // The last rotate/colour choice, kept for the process (also after Cancel).
  RotateColourChoice lastRotate_;
};

}  // namespace fnw::shell
