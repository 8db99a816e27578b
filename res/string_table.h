// The program's user-visible texts: numbered string-table entries and the
// literal messages that some paths show without a number.
#pragma once

#include <string_view>

namespace fnw {

// Text of a string-table entry, or an empty view for an unknown id.
std::string_view stringText(int id);

// The short English explanation the command-line tool prints after a
// message, looked up from the delivered text: a string-table text, one of the
// literal messages below, or a pass error "変換エラー：N" (explained by N).
// Empty when the text has none. The window never shows these: its users read
// the Japanese texts as they always were.
std::string_view explanationOf(std::string_view text);

// Literal messages (shown as text, not through an id).
namespace literal {
inline constexpr std::string_view kNoImage = "このＪＰＥＧファイルには画像がありません";
inline constexpr std::string_view kUnknownColour = "色形式が不明です";
inline constexpr std::string_view kDataShort = "データが足りません";
inline constexpr std::string_view kCannotRead = "読めません";
inline constexpr std::string_view kTooLargeToRead = "大きすぎて読めません";
inline constexpr std::string_view kConvertError = "変換エラー：%d";
inline constexpr std::string_view kReading = "入力中です…";
inline constexpr std::string_view kProcessing = "処理中です…";
}  // namespace literal

// Ids used by the reader and others; the id is also the ErrorCode value.
namespace msg {
inline constexpr int kOutOfMemory = 213;
inline constexpr int kTitle = 214;
inline constexpr int kEdgeNoteFirst = 215;
inline constexpr int kAlreadyExists = 219;
inline constexpr int kOverwriteInput = 222;
inline constexpr int kHuffmanCode = 225;
inline constexpr int kHuffmanTableNumber = 226;
inline constexpr int kHuffmanTableValue = 227;
inline constexpr int kDataInterrupted = 228;
inline constexpr int kBadParameter = 229;
inline constexpr int kScanOrder = 230;
inline constexpr int kCorruptRefinement = 231;
inline constexpr int kUnsupportedSampling = 232;
inline constexpr int kUnsupportedFormat = 233;
inline constexpr int kTooLarge = 234;
inline constexpr int kPrecision = 235;
inline constexpr int kTooManyComponents = 236;
inline constexpr int kBadSampling = 237;
inline constexpr int kBadComponentCount = 238;
inline constexpr int kBadQuantTable = 239;
inline constexpr int kStraySos = 240;
inline constexpr int kDuplicateSoi = 241;
inline constexpr int kNoSize = 242;
inline constexpr int kSofLength = 243;
inline constexpr int kSosBeforeSof = 244;
inline constexpr int kSosLength = 245;
inline constexpr int kSosComponent = 246;
inline constexpr int kDhtValue = 247;
inline constexpr int kDhtNumber = 248;
inline constexpr int kDhtLength = 249;
inline constexpr int kDqtNumber = 250;
inline constexpr int kDqtLength = 251;
inline constexpr int kDriLength = 252;
inline constexpr int kJfifVersion = 253;
inline constexpr int kUnsupportedMarker = 254;
inline constexpr int kExtraData = 255;
inline constexpr int kNoSoi = 256;
inline constexpr int kUnsupportedJpeg = 257;
inline constexpr int kRestartMarker = 258;
inline constexpr int kSosParameter = 259;
inline constexpr int kNoFolder = 260;
inline constexpr int kSameFolder = 261;
inline constexpr int kChooseInputFolder = 262;
inline constexpr int kChooseOutputFolder = 263;
inline constexpr int kAskStop = 264;
inline constexpr int kCannotCreateFolder = 265;
inline constexpr int kCannotWrite = 266;
inline constexpr int kBatchStopped = 267;
inline constexpr int kBatchFinished = 268;
inline constexpr int kNoJpegFiles = 269;
inline constexpr int kBatchCancelled = 270;
inline constexpr int kCannotPaste = 271;
inline constexpr int kNoDate = 275;
inline constexpr int kDateSize = 276;
inline constexpr int kTooSmall = 281;
inline constexpr int kCropMoved = 282;
inline constexpr int kCropStart = 283;
inline constexpr int kAutoRotate = 284;
inline constexpr int kWriting = 286;
inline constexpr int kWritingProgress = 287;
inline constexpr int kTooManyHoles = 294;
}  // namespace msg

}  // namespace fnw
