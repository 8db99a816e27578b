// The main window's logic without the window: the open picture and its mode,
// opening, leaving a mode, and what each command does to the document. The
// window routes its commands here after its dialogs have asked the user;
// whatever must be shown goes back through the FrameHost.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "codec/message_sink.h"
#include "codec/pixel_image.h"
#include "ops/colour_ops.h"
#include "ops/document.h"
#include "ops/edit_recipe.h"
#include "ops/hole_finder.h"
#include "ops/split_output.h"
#include "settings/settings.h"
#include "shell/core/command_table.h"
#include "shell/core/frame_host.h"
#include "shell/core/frame_state.h"

namespace fnw::shell {

class FrameController {
 public:
  FrameController(settings::Settings& settings, FrameHost& host, MessageSink& sink);

  FrameState& state() { return state_; }
  const FrameState& state() const { return state_; }
  settings::Settings& settings() { return settings_; }
  MessageSink& sink() { return sink_; }

  // The facts the command table's rules look at; the window adds what only
  // it knows (the clipboard, the view's scale, the selected line).
  FrameFacts facts() const;

  void leaveMode(bool cropBar, bool brightnessBar, bool forgetCrop);
  // Makes `path` current and decodes it (from disk, or the current stream
  // again). False when no picture resulted.
  bool openDocument(const std::string& path, bool fromDisk, bool resetView);
  // Open from the open dialog, the thumbnail list, a drop or the command
  // line: leave the mode, open, and start the initial command (returned, to
  // be posted by the window after the current command).
  std::optional<int> openPath(const std::string& path);
  // The reset command: reads the file again, dropping every edit.
  std::optional<int> reset();

  // Rotate/colour after its dialog: `choice` is the orientation picture
  // (0..7), `colour` the invert, grey and tint flags.
  bool rotateColour(int choice, ColourFlags colour);

  // Brightness: the command begins (mode 3, keeps the DC values); each end
  // of a slider move applies `value`; confirm keeps it, cancel restores.
  bool brightnessStart();
  bool brightnessApply(int value);
  void brightnessConfirm();
  bool brightnessCancel();

  // Split and crop toggle their mode.
  void toggleSplit();
  void toggleCrop();

  // Paste of a clipboard picture already converted to the pixel layout.
  // An empty picture means the clipboard read failed (already reported).
  void paste(PixelImage picture);
  // The date command; `shrink` is Shift held (in date mode: step down).
  void date(bool shrink);
  // Enter and Esc of placement.
  bool finishPlacement();
  void dropPlacement();

  // Hole filling with the dialog's entries (their corrections computed).
  bool fillHoles(const std::vector<HoleEntry>& entries);

  // Saving to `path` with the options the save dialog copied back into the
  // settings: split pieces in split mode with lines, else one file of the
  // crop rectangle (crop mode) or the whole picture.
  bool save(const std::string& path, const SaveOptions& options, const SplitPageOptions& page,
            const SplitHost& splitHost);

  // The check of the last file saved since the program started: its
  // coefficients and tables against the original's with the passes done
  // before that save. Returns the one-line summary (also the status text);
  // nothing when no file was saved.
  std::optional<std::string> verifyLastSave();
  bool hasSavedFile() const { return lastSave_.has_value(); }
  // The passes done since the picture was opened, as they are run again.
  const EditRecipe& recipe() const { return recipe_; }

  void setScale(int scale) { scale_ = scale; }
  int scale() const { return scale_; }

 private:
  void afterPass(bool resetView);
  // Runs `work` between the wait cursor and "処理中です…".
  template <typename Work>
  bool busy(std::string_view status, Work&& work);
  PixelRect dateReference() const;
  bool placeDate();
  void endPlacement();

  // What a save leaves for the check: the files and the passes between them.
  struct SavedFile {
    std::string original;
    std::string saved;
    EditRecipe recipe;
  };

  settings::Settings& settings_;
  FrameHost& host_;
  MessageSink& sink_;
  FrameState state_;
  int scale_ = 1;
  EditRecipe recipe_;
  // The brightness step of the slider's current session, updated by each
  // move (the slider's value is the net shift from where the session began).
  int brightnessStep_ = -1;
  std::optional<SavedFile> lastSave_;
};

}  // namespace fnw::shell
