// The rotate/colour dialog's speed on a 24-megapixel picture: from asking
// for the dialog to its first painted preview, and from changing an option
// (a colour box, or another picture) to the repainted preview.
//
//   QT_QPA_PLATFORM=offscreen rotate_dialog_bench [WIDTH HEIGHT]
//
// The picture is made here (6000 x 4000 by default, plus a few pixels so
// every turn has edges to cut): the dialog reads only the display picture.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ops/rotate_preview.h"
#include "shell/rotate_colour_dialog.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Waits until the widget has painted what it holds now.
void settle(QWidget& w) {
  w.repaint();
  QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int width = argc > 2 ? std::atoi(argv[1]) : 6005;
  const int height = argc > 2 ? std::atoi(argv[2]) : 4003;

  fnw::shell::FrameState state;
  state.doc.image.jpegBuffer = {0xFF, 0xD8};
  state.doc.image.width = width;
  state.doc.image.height = height;
  state.doc.image.mcu.mcuWidth = 16;
  state.doc.image.mcu.mcuHeight = 16;
  state.doc.image.colourType = fnw::ColourType::YCbCr;
  fnw::PixelImage& bmp = state.doc.image.bitmap;
  if (!bmp.allocate(width, height)) {
    std::fprintf(stderr, "cannot hold a %dx%d picture\n", width, height);
    return 1;
  }
  for (std::size_t i = 0; i < bmp.bytes.size(); ++i) bmp.bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
  fnw::settings::Settings settings;

  std::vector<double> open, colour, turn;
  for (int run = 0; run < 7; ++run) {
    const fnw::shell::RotateColourChoice last{run % 8, fnw::ColourFlags::None};
    const auto t0 = Clock::now();
    fnw::shell::RotateColourDialog dlg(state, settings, last);
    dlg.show();
    settle(dlg);
    open.push_back(msSince(t0));

    for (QCheckBox* box : {dlg.invert, dlg.grey, dlg.grey, dlg.single, dlg.invert}) {
      const auto t1 = Clock::now();
      box->click();
      settle(*dlg.preview);
      colour.push_back(msSince(t1));
    }
    for (int p = 0; p < 8; ++p) {
      const auto t2 = Clock::now();
      dlg.pictures[static_cast<std::size_t>((run + p + 1) % 8)]->click();
      settle(*dlg.preview);
      turn.push_back(msSince(t2));
    }
  }
  std::printf("picture %dx%d (%.1f MP)\n", width, height, width * double(height) / 1e6);
  std::printf("dialog open to painted preview: median %.1f ms, worst %.1f ms (goal < 50)\n",
              median(open), *std::max_element(open.begin(), open.end()));
  std::printf("colour option to repainted preview: median %.2f ms, worst %.2f ms (goal < 20)\n",
              median(colour), *std::max_element(colour.begin(), colour.end()));
  std::printf("other picture to repainted preview: median %.2f ms, worst %.2f ms (goal < 20)\n",
              median(turn), *std::max_element(turn.begin(), turn.end()));
  // What the preview would cost by walking the whole picture first.
  for (int choice : {0, 1}) {
    const auto t3 = Clock::now();
    const fnw::PixelImage p = fnw::shrinkToBox(
        fnw::walkPreview(bmp, fnw::kOrientationCodes[static_cast<std::size_t>(choice)], 16, 16),
        fnw::shell::RotateColourModel::kPreviewWidth, fnw::shell::RotateColourModel::kPreviewHeight);
    std::printf("for comparison, whole walk then shrink, picture %d: %.1f ms (%dx%d)\n", choice,
                msSince(t3), p.width, p.height);
  }
  return 0;
}
