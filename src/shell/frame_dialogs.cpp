/*
 * Implements the window's dialogs with Qt. The open and save file dialogs are built here, and the
 * rotate/colour, hole, batch, settings and overwrite dialogs are passed on to their own run
 * functions. The save dialog builds a SaveOptionsModel from the document's path, picture, mode and
 * split line count. It shows that model through a SaveOptionsArea placed under the file dialog's
 * own controls. On OK it copies the model back into the settings, then reads the options to pass
 * on. Both file dialogs are Qt's own widget rather than the platform's, so their layout can take
 * extra widgets.
 */
#include "shell/frame_dialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>

#include "shell/core/file_name.h"
#include "shell/core/save_options_model.h"
#include "shell/batch_dialog.h"
#include "shell/hole_dialog.h"
#include "shell/overwrite_dialog.h"
#include "shell/qt_text.h"
#include "shell/rotate_colour_dialog.h"
#include "shell/save_options_area.h"
#include "shell/settings_dialog.h"

namespace fnw::shell {
namespace {

// Qt reads the patterns between the parentheses; file systems here tell
// letter cases apart, so the upper-case spellings are offered too.
QString openFilter() {
  return QStringLiteral("JPEGファイル(*.jpg *.jpeg *.jpe *.JPG *.JPEG *.JPE)");
}

}  // namespace

std::optional<QString> QtFrameDialogs::openFile(QWidget* parent, const QString& folder) {
  QFileDialog dlg(parent, QStringLiteral("開く"), folder, openFilter());
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setFileMode(QFileDialog::ExistingFile);
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  dlg.setDefaultSuffix(QStringLiteral("jpg"));
  // Cancel and an accept that left no file selected both give nothing.
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
  return dlg.selectedFiles().front();
}

std::optional<SaveChoice> QtFrameDialogs::saveFile(QWidget* parent, const FrameState& state,
                                                   settings::Settings& settings) {
  // The current document's file name and extension seed the dialog's start name and the model's
  // initial extension.
  const FileNameParts parts = splitFileName(state.doc.path);
  SaveSource source;
  source.image = &state.doc.image;
  source.extension = parts.extension;
  source.mode = state.mode;
  source.splitLineCount = state.lines.lineCount();
  SaveOptionsModel model(settings, source);

  QFileDialog dlg(parent, QStringLiteral("名前を付けて保存"), qs(settings.DstDir));
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  QStringList filters;
  for (std::string_view f : SaveOptionsModel::kFilterNames) filters << qs(f);
  dlg.setNameFilters(filters);
  // The model's filter index is one past the list position; QStringList::value gives an empty
  // string when the index is out of range, and then no filter is chosen.
  dlg.selectNameFilter(filters.value(model.filterIndex() - 1));
  dlg.setDefaultSuffix(qs(model.initialExtension()));
  // A name typed without an extension takes the chosen type's.
  QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&dlg, filters](const QString& f) {
    static const char* suffixes[] = {"jpg", "jpeg", "jpe"};
    const int i = static_cast<int>(filters.indexOf(f));
    if (i >= 0) dlg.setDefaultSuffix(QString::fromLatin1(suffixes[i]));
  });
  dlg.selectFile(qs(parts.name));
  if (!model.overwritePrompt()) dlg.setOption(QFileDialog::DontConfirmOverwrite);

  auto* area = new SaveOptionsArea(model, &dlg);
  // Qt's own file dialog lays out with a grid, so the options area gets a new bottom row spanning
  // every column; any other layout just has it appended.
  if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout())) {
    grid->addWidget(area, grid->rowCount(), 0, 1, grid->columnCount());
  } else if (dlg.layout()) {
    dlg.layout()->addWidget(area);
  }
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
  // The area's widgets are read into the model only once OK was pressed; CopyBack then stores the
  // model, with the chosen path, in the settings, and passOptions reads the options from those
  // updated settings.
  area->collect();
  SaveChoice choice;
  choice.path = dlg.selectedFiles().front();
  model.CopyBack(settings, choice.path.toStdString());
  choice.options = model.passOptions(settings, std::nullopt);
  choice.page.html = settings.Html != 0;
  choice.page.htmlExt = settings.HtmlExt;
  choice.page.imgDir = settings.ImgDir;
  return choice;
}

std::optional<RotateColourChoice> QtFrameDialogs::rotateColour(QWidget* parent,
                                                               const FrameState& state,
                                                               settings::Settings& settings) {
  // lastRotate_ lives as long as this object, so each call starts from what the previous one left.
  return runRotateColourDialog(parent, state, settings, lastRotate_);
}

std::optional<std::vector<HoleEntry>> QtFrameDialogs::holes(QWidget* parent,
                                                            const FrameState& state,
                                                            settings::Settings& settings) {
  return runHoleDialog(parent, state, settings);
}

void QtFrameDialogs::batch(QWidget* parent, settings::Settings& settings, MessageBoxSink& sink) {
  // Until the thumbnail list is there, the dialog takes its folder from the
  // stored folder-tree setting.
  runBatchDialog(parent, settings, QString(), sink);
}

bool QtFrameDialogs::settingsDialog(QWidget* parent, settings::Settings& settings) {
  return runSettingsDialog(parent, settings);
}

bool QtFrameDialogs::askOverwrite(QWidget* parent, const QString& question) {
  return shell::askOverwrite(parent, question);
}

}  // namespace fnw::shell
