// Dialog answers for widget tests: each dialog returns what the test put in
// place instead of waiting for a person.
#pragma once

#include <optional>

#include "shell/core/file_name.h"
#include "shell/core/save_options_model.h"
#include "shell/frame_dialogs.h"

namespace fnw::shell::widget_test {

class FakeDialogs : public FrameDialogs {
 public:
  std::optional<QString> openAnswer;
  std::optional<QString> savePath;  // nothing: the save dialog is cancelled
  std::optional<RotateColourChoice> rotateAnswer;
  std::optional<std::vector<HoleEntry>> holesAnswer;
  bool overwriteAnswer = false;
  int saveDialogs = 0;

  std::optional<QString> openFile(QWidget*, const QString&) override { return openAnswer; }
  // Takes the options area as it opens (the settings or the file's own
  // properties) and copies them back as OK does.
  std::optional<SaveChoice> saveFile(QWidget*, const FrameState& state,
                                     settings::Settings& settings) override {
    ++saveDialogs;
    if (!savePath) return std::nullopt;
    const FileNameParts parts = splitFileName(state.doc.path);
    SaveSource source{&state.doc.image, parts.extension, state.mode, state.lines.lineCount()};
    SaveOptionsModel model(settings, source);
    model.CopyBack(settings, savePath->toStdString());
    SaveChoice c;
    c.path = *savePath;
    c.options = model.passOptions(settings, std::nullopt);
    c.page.html = settings.Html != 0;
    c.page.htmlExt = settings.HtmlExt;
    c.page.imgDir = settings.ImgDir;
    return c;
  }
  std::optional<RotateColourChoice> rotateColour(QWidget*, const FrameState&,
                                                 settings::Settings&) override {
    return rotateAnswer;
  }
  std::optional<std::vector<HoleEntry>> holes(QWidget*, const FrameState&,
                                              settings::Settings&) override {
    return holesAnswer;
  }
  void batch(QWidget*, settings::Settings&, MessageBoxSink&) override {}
  bool settingsDialog(QWidget*, settings::Settings&) override { return false; }
  bool askOverwrite(QWidget*, const QString&) override { return overwriteAnswer; }
};

}  // namespace fnw::shell::widget_test
