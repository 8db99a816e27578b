/*
 * Checks the window title: the program name, two full-width spaces, the file name, one more
 * full-width space and the size in brackets, then the short colour name, MCU size and stream
 * letters in square brackets. Also checks splitFileName, which splits a path into folder, name and
 * extension.
 */
#include "shell/core/window_title.h"

#include <gtest/gtest.h>

#include "shell/core/file_name.h"

namespace fnw::shell {
namespace {

OpenImage picture(ColourType colour, StreamTraits traits) {
  OpenImage image;
  image.width = 1600;
  image.height = 900;
  image.mcu.mcuWidth = 16;
  image.mcu.mcuHeight = 8;
  image.colourType = colour;
  image.traits = traits;
  return image;
}

TEST(WindowTitle, NameSizeColourMcuAndLetters) {
  // P comes from the first trait, O from the second, and R from a positive third, in that order.
  EXPECT_EQ(windowTitle("/photos/trip/IMG_0001.JPG", picture(ColourType::YCbCr, {true, true, 4})),
            "Fennaway　　IMG_0001.JPG　(1600x900)  [YCbCr : 16x8  POR]");
  // The overload taking a name and an extension joins them with a dot; with no traits, the letters
  // are empty but the two spaces stay.
  EXPECT_EQ(windowTitle("scan", "jpe", picture(ColourType::Grey, {})),
            "Fennaway　　scan.jpe　(1600x900)  [GS : 16x8  ]");
}

TEST(WindowTitle, LettersInTheirOrder) {
  struct Case {
    StreamTraits traits;
    const char* letters;
  } cases[] = {{{false, false, 0}, ""}, {{true, false, 0}, "P"}, {{false, true, 0}, "O"},
               {{false, false, 1}, "R"}, {{true, false, 2}, "PR"}, {{false, true, 9}, "OR"},
               {{false, false, -1}, ""}};
  // R appears only for a positive count; -1 gives nothing.
  for (const Case& c : cases) EXPECT_EQ(streamLetters(c.traits), c.letters);
}

TEST(WindowTitle, ColourNames) {
  // Listed in ColourType order, so 0 is the unknown type.
  const char* names[] = {"???", "GS", "RGB", "YCbCr", "CMYK", "YCCK"};
  for (int t = 0; t < 6; ++t) {
    const std::string title = windowTitle("a", "jpg", picture(static_cast<ColourType>(t), {}));
    EXPECT_NE(title.find(std::string("[") + names[t] + " : "), std::string::npos) << title;
  }
}

TEST(WindowTitle, NoFileGivesTheBareName) {
  // An empty path gives the name with no size or bracket part.
  EXPECT_EQ(windowTitle("", OpenImage{}), "Fennaway");
}

TEST(FileName, Parts) {
  struct Case {
    const char* path;
    FileNameParts want;
  } cases[] = {
      {"/a/b/photo.jpg", {"/a/b", "photo", "jpg"}},
      {"/a/b.c/photo", {"/a/b.c", "photo", ""}},
      {"/a/my.photo.JPEG", {"/a", "my.photo", "JPEG"}},
      {"photo.jpe", {"", "photo", "jpe"}},
      {"/photo.jpg", {"", "photo", "jpg"}},
  };
  for (const Case& c : cases) {
    const FileNameParts p = splitFileName(c.path);
    EXPECT_EQ(p.folder, c.want.folder) << c.path;
    EXPECT_EQ(p.name, c.want.name) << c.path;
    EXPECT_EQ(p.extension, c.want.extension) << c.path;
  }
}

}  // namespace
}  // namespace fnw::shell
