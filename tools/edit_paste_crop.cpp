/*
 * Reads the paste, crop, cut-off and fixed-size flags of edit into a PasteCropPlan, checks how
 * they combine, and runs them. parsePasteCropFlag is called once per argument and throws
 * PasteCropUsage on a bad value; checkPasteCropPlan runs once after all arguments are read. Later,
 * runPasteStage reads the BMP and pastes it into the document in memory. cropChoice and
 * applyCropToSave turn the crop part into save options for the picture as the earlier edits left
 * it.
 */
#include "edit_paste_crop.h"

#include <cstdlib>
#include <optional>

#include "cli_support.h"
#include "commands.h"
#include "ops/bmp_file.h"
#include "ops/paste_command.h"

namespace fnw::cli {

namespace {

// The whole text must be a decimal number within [lowest, highest]. The end check refuses trailing
// characters, as in "12px".
std::optional<int> number(const std::string& text, int lowest, int highest) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || v < lowest || v > highest) return std::nullopt;
  return static_cast<int>(v);
}

// Splits "a<sep>b<sep>..." into exactly `count` integers.
std::optional<std::vector<int>> numbers(const std::string& text, char sep, std::size_t count,
                                        int lowest, int highest) {
  // Every piece between separators must be a number, so an empty piece ("1,,2") or a trailing
  // separator fails. With count 2, "10,20" gives {10, 20}, while "10,20,30" fails on the count.
  std::vector<int> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(sep, start);
    const std::optional<int> v =
        number(text.substr(start, at == std::string::npos ? std::string::npos : at - start), lowest,
               highest);
    if (!v) return std::nullopt;
    out.push_back(*v);
    if (at == std::string::npos) break;
    start = at + 1;
  }
  if (out.size() != count) return std::nullopt;
  return out;
}

// Reads six characters as base 16, and the result keeps red in the high byte (0xRRGGBB).
std::optional<uint32_t> hexColour(const std::string& text) {
  if (text.size() != 6) return std::nullopt;
  char* end = nullptr;
  const unsigned long v = std::strtoul(text.c_str(), &end, 16);
  if (*end != '\0') return std::nullopt;
  return static_cast<uint32_t>(v);
}

// With this bound, sums such as left + width reach at most 2000000 and stay within int.
constexpr int kLimit = 1000000;

}  // namespace

bool parsePasteCropFlag(const std::vector<std::string>& args, std::size_t& i, PasteCropPlan& plan) {
  const std::string& a = args[i];
  const bool takesValue = a == "--paste" || a == "--transparent" || a == "--crop" ||
                          a == "--cutoff" || a == "--fixed" || a == "--margin";
  const bool isFlag = takesValue || a == "--auto-portrait" || a == "--block-unit";
  if (!isFlag) return false;
  if (takesValue && i + 1 >= args.size()) throw PasteCropUsage(a + " needs a value");
  const std::string value = takesValue ? args[++i] : std::string();

  if (a == "--paste") {
    // rfind takes the last '@', so a file name that contains '@' still parses. at == 0 means the
    // image name is empty.
    const std::size_t at = value.rfind('@');
    const auto xy = at == std::string::npos ? std::nullopt
                                            : numbers(value.substr(at + 1), ',', 2, -kLimit, kLimit);
    if (!xy || at == 0) throw PasteCropUsage("--paste takes IMAGE.bmp@X,Y");
    plan.pasteImage = value.substr(0, at);
    plan.pasteX = (*xy)[0];
    plan.pasteY = (*xy)[1];
  } else if (a == "--transparent") {
    const auto c = hexColour(value);
    if (!c) throw PasteCropUsage("--transparent takes RRGGBB");
    plan.transparent = *c;
    plan.transparentSet = true;
  } else if (a == "--crop") {
    const auto v = numbers(value, ',', 4, -kLimit, kLimit);
    // Left and top may be negative; only width and height must be above zero.
    if (!v || (*v)[2] <= 0 || (*v)[3] <= 0) throw PasteCropUsage("--crop takes L,T,W,H with W and H above 0");
    plan.crop = true;
    plan.left = (*v)[0];
    plan.top = (*v)[1];
    plan.width = (*v)[2];
    plan.height = (*v)[3];
  } else if (a == "--cutoff") {
    const auto v = numbers(value, ':', 2, 1, kLimit);
    if (!v) throw PasteCropUsage("--cutoff takes W:H, two numbers above 0");
    plan.cutoff = true;
    plan.ratioW = (*v)[0];
    plan.ratioH = (*v)[1];
  } else if (a == "--fixed") {
    const auto v = numbers(value, 'x', 2, 1, 30000);
    if (!v) throw PasteCropUsage("--fixed takes WxH, each 1..30000");
    plan.fixed = true;
    plan.fixedWidth = (*v)[0];
    plan.fixedHeight = (*v)[1];
  } else if (a == "--margin") {
    const auto c = hexColour(value);
    if (!c) throw PasteCropUsage("--margin takes RRGGBB");
    // The setting keeps red in the low byte.
    plan.margin = ((*c >> 16) & 0xFF) | (*c & 0xFF00) | ((*c & 0xFF) << 16);
    plan.marginSet = true;
  } else if (a == "--auto-portrait") {
    plan.autoPortrait = true;
  } else {
    plan.blockUnit = true;
  }
  return true;
}

// Runs after all arguments are read, because each rule depends on flags that may appear in any
// order.
void checkPasteCropPlan(const PasteCropPlan& plan) {
  if (plan.transparentSet && !plan.pasteAsked()) throw PasteCropUsage("--transparent needs --paste");
  if (plan.crop && plan.cutoff) throw PasteCropUsage("--crop and --cutoff exclude each other");
  if (plan.autoPortrait && !plan.cutoff) throw PasteCropUsage("--auto-portrait needs --cutoff");
  if (plan.blockUnit && !plan.crop && !plan.cutoff) {
    throw PasteCropUsage("--block-unit needs --crop or --cutoff");
  }
  if (plan.marginSet && !plan.fixed) throw PasteCropUsage("--margin needs --fixed");
}

bool readPasteImages(const PasteCropPlan& plan, std::vector<PixelImage>& images,
                     std::vector<PixelRect>& rectangles, MessageSink& sink) {
  // The NamingFile exists only while the BMP file is being read.
  std::optional<PixelImage> picture = [&] {
    const NamingFile naming(sink, plan.pasteImage);
    return readBmpFile(plan.pasteImage, sink);
  }();
  if (!picture) return false;
  // The paste rectangle is the image's own size placed at X,Y: a 100x50 image at 10,20 covers {10,
  // 20, 110, 70}.
  rectangles = {PixelRect{plan.pasteX, plan.pasteY, plan.pasteX + picture->width,
                          plan.pasteY + picture->height}};
  images.clear();
  images.push_back(std::move(*picture));
  return true;
}

int runPasteStage(Document& doc, const PasteCropPlan& plan, bool resetOrientationSetting,
                  MessageSink& sink) {
  if (!plan.pasteAsked()) return kOk;
  // The colour type is checked before the BMP file is read, so an unsuitable picture fails without
  // the file being opened.
  if (!checkPasteAllowed(doc.image.colourType, sink)) return kFailed;
  std::vector<PixelImage> images;
  std::vector<PixelRect> rectangles;
  if (!readPasteImages(plan, images, rectangles, sink)) return kFailed;
  return pasteIntoDocument(doc, images, rectangles, plan.transparent, resetOrientationSetting, sink)
             ? kOk
             : kFailed;
}

CropChoice cropChoice(const PasteCropPlan& plan) {
  CropChoice c;
  c.rectangle = plan.crop;
  // Width and height are turned into right and bottom edges even when --crop was not given;
  // rectangle says whether the result counts.
  c.rect = {plan.left, plan.top, plan.left + plan.width, plan.top + plan.height};
  c.ratio = plan.cutoff;
  c.ratioW = plan.ratioW;
  c.ratioH = plan.ratioH;
  c.autoPortrait = plan.autoPortrait;
  c.blockUnit = plan.blockUnit;
  c.fixed = plan.fixed;
  c.fixedWidth = plan.fixedWidth;
  c.fixedHeight = plan.fixedHeight;
  c.margin = plan.margin;
  return c;
}

void applyCropToSave(const Document& doc, const PasteCropPlan& plan, SaveOptions& save) {
  applyCropChoice(doc, cropChoice(plan), save);
}

}  // namespace fnw::cli
