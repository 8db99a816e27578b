/*
 * Turns message ids into the program's Japanese texts, and a delivered text back into a short
 * English explanation. stringText looks an id up in kEntries. explanationOf first works out a key
 * from the text with explanationKey, then looks that key up in kExplanations. The key comes from
 * one of four places: a "変換エラー：N" pass error, the edge note built from 215, a literal from
 * kLiterals, or an exact text in kEntries. find relies on binary search, so both id-keyed tables
 * are checked for order at compile time; kLiterals is searched linearly and has no order rule.
 */
#include "res/string_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <utility>

namespace fnw {
namespace {

// The views point at string literals with static storage, so entries own nothing and the returned
// views never dangle.
struct Entry {
  int id;
  std::string_view text;
};

// Sorted by id.
constexpr Entry kEntries[] = {
    {213, "メモリが足りません"},
    {214, "Fennaway　　%s.%s　(%dx%d)  [%s : %dx%d  %s]"},
    {215, "原画の%sが切り取られます"},
    {216, "右端"},
    {217, "下端"},
    {218, "右端と下端"},
    {219, "%1 は既に存在します。\n上書きしますか？"},
    {222, "入力ファイルへの上書きはできません。\nファイル名または出力フォルダーを変更して、保存して下さい。"},
    {225, "ハフマンコードに誤りがあります"},
    {226, "ハフマンテーブル番号が不正です"},
    {227, "ハフマンテーブルの値が異常です"},
    {228, "データが中断しています"},
    {229, "パラメーターが不正です"},
    {230, "データの順番が変です"},
    {231, "破損データ（Huffman code）"},
    {232, "対応していないサンプリングファクタです"},
    {233, "この形式は扱えません"},
    {234, "サイズが大きすぎます"},
    {235, "このサンプリング精度には対応していません"},
    {236, "成分数が多すぎます"},
    {237, "サンプリングファクタが異常です"},
    {238, "このファイルは色成分数が異常です"},
    {239, "Ｑテーブルに異常があります"},
    {240, "不正な SOS マーカーを検出しました "},
    {241, "SOI が重複しています"},
    {242, "画像サイズが不明です（DNL は扱えません）"},
    {243, "SOF のデータ長が異常です"},
    {244, "SOS が SOF に先行しています"},
    {245, "SOS のデータ長が異常です"},
    {246, "SOS に誤った成分番号があります"},
    {247, "DHT テーブルに不正な値があります"},
    {248, "DHT テーブル番号が異常です"},
    {249, "DHT データ長が異常です"},
    {250, "DQT テーブル番号が異常です"},
    {251, "DQT データ長が異常です"},
    {252, "DRI データ長が異常です"},
    {253, "このバージョンのJFIFデータには対応していません"},
    {254, "対応していないマーカーがあります"},
    {255, "余分なデータを無視しました"},
    {256, "画像データの開始マークがみつかりません"},
    {257, "この形式のJPEGファイルには対応していません"},
    {258, "リスタートマーカーが異常です"},
    {259, "SOS パラメーターが不正です"},
    {260, "フォルダーが指定されていません。"},
    {261, "同じフォルダーに出力することはできません。"},
    {262, "データのある場所を指定して下さい"},
    {263, "出力先を指定して下さい"},
    {264, "中止しますか？"},
    {265, "フォルダーが作成できません。"},
    {266, "書き込みできません。"},
    {267, "--- 中止 ---"},
    {268, "--- 終了 ---"},
    {269, "JPEGファイルが見つかりません。"},
    {270, " (ｷｬﾝｾﾙ)"},
    {271, "この形式の画像には貼り付けできません。"},
    {275, "日付情報がありません。"},
    {276, "日付サイズ＝%d"},
    {281, "画像が小さすぎます。"},
    {282, "切り抜き位置を移動しました。"},
    {283, "切り抜き始点は8または16の倍数を指定して下さい。"},
    {284, "【自動回転】　"},
    {286, "出力中です…"},
    {287, "出力中です… (%d/%d)"},
    {294, "検出した穴が多すぎて処理ができません。\n感度を下げて下さい。"},
};


// The English explanations, one table for every kind of message. Keys are
// string-table ids; the literal messages, which have no id, take negative
// keys; a pass error "変換エラー：N" takes kPassError + N, its number being the
// only thing the text tells. Sorted by key.
constexpr int kPassError = 100000;

// Kept apart from kEntries because these texts have no string-table id; their negative keys cannot
// collide with the positive ids.
struct Literal {
  int key;
  std::string_view text;
};
// Only the text matters here: explanationKey compares the whole delivered text against each of
// these, in this order.
constexpr Literal kLiterals[] = {
    {-1, literal::kNoImage},        {-2, literal::kUnknownColour}, {-3, literal::kDataShort},
    {-4, literal::kCannotRead},     {-5, literal::kTooLargeToRead},
    // Kept by the parts that show them; the same words here only to find
    // their explanation.
    {-6, "Exifデータの異常を無視しました。"},
    {-7, "リストファイル読み出しエラー"},
    {-8, "このファイルには対応していません"},
};

// Keys are shared with kEntries and kLiterals. Some ids, such as 214, 264 and 270, have no
// explanation, so their texts explain to an empty view.
constexpr Entry kExplanations[] = {
    {-8, "not a hole list file"},
    {-7, "cannot read the hole list file"},
    {-6, "damaged Exif data: the Exif block was left out"},
    {-5, "file too large to read into memory"},
    {-4, "cannot read the file"},
    {-3, "the file ends before its data does"},
    {-2, "unknown colour format"},
    {-1, "the JPEG file holds no picture"},
    {213, "out of memory"},
    {215, "edge blocks that do not fill a whole block are cut off"},
    {216, "the partial blocks of the right edge are cut off"},
    {217, "the partial blocks of the bottom edge are cut off"},
    {218, "the partial blocks of the right and bottom edges are cut off"},
    {219, "the output file already exists"},
    {222, "the output would overwrite the input file"},
    {225, "corrupt Huffman code in the picture data"},
    {226, "bad Huffman table number"},
    {227, "bad value in a Huffman table"},
    {228, "the picture data is cut short"},
    {229, "bad parameter in the file"},
    {230, "the scans are in an impossible order"},
    {231, "corrupt data in a progressive refinement scan"},
    {232, "unsupported sampling factors"},
    {233, "this format cannot be handled"},
    {234, "the picture is too large"},
    {235, "unsupported sample precision (only 8 bits are handled)"},
    {236, "too many colour components"},
    {237, "bad sampling factors"},
    {238, "bad number of colour components"},
    {239, "bad quantisation table"},
    {240, "stray start-of-scan marker"},
    {241, "duplicate start-of-image marker"},
    {242, "the picture size is not given (DNL is not handled)"},
    {243, "bad frame header length"},
    {244, "start of scan before the frame header"},
    {245, "bad scan header length"},
    {246, "the scan names a component the frame lacks"},
    {247, "bad value in a Huffman table"},
    {248, "bad Huffman table number"},
    {249, "bad Huffman table length"},
    {250, "bad quantisation table number"},
    {251, "bad quantisation table length"},
    {252, "bad restart interval length"},
    {253, "unsupported JFIF version"},
    {254, "unsupported marker"},
    {255, "extra data ignored"},
    {256, "not a JPEG file: no start-of-image marker"},
    {257, "this kind of JPEG file is not supported"},
    {258, "bad restart marker"},
    {259, "bad scan parameters"},
    {260, "no folder given"},
    {261, "the output folder is the input folder"},
    {265, "cannot create the folder"},
    {266, "cannot write the file"},
    {269, "no JPEG files found"},
    {271, "this kind of picture cannot take the paste or the date"},
    {275, "the picture has no Exif date; saved without it"},
    {281, "the picture is too small"},
    {282, "the crop was moved onto the block grid"},
    {283, "the crop must start at a multiple of 8 or 16"},
    {294, "too many holes found; lower the sensitivity"},
    {kPassError + 1, "the operation is not available for this picture"},
    {kPassError + 2, "a scan names a component the frame lacks"},
    {kPassError + 4, "bad Huffman table"},
    {kPassError + 6, "the colour layout cannot be written"},
    {kPassError + 7, "a segment is too long or has a bad length"},
    {kPassError + 9, "unsupported sample precision"},
    {kPassError + 10, "bad parameter in the file"},
    {kPassError + 11, "unsupported sampling factors"},
    {kPassError + 12, "blocks are missing from the picture data"},
    {kPassError + 13, "the picture could not be encoded"},
    {kPassError + 14, "bad number of colour components"},
    {kPassError + 15, "this colour change is not allowed for this picture"},
    {kPassError + 16, "bad Huffman table number"},
    {kPassError + 18, "nothing left to write: empty picture or a crop outside it"},
    {kPassError + 19, "stray start-of-scan marker"},
    {kPassError + 23, "the picture is too large"},
    {kPassError + 29, "no scan header found"},
    {kPassError + 30, "bad quantisation table number"},
    {kPassError + 31, "not a JPEG file: no start-of-image marker"},
    {kPassError + 32, "out of memory"},
    {kPassError + 33, "duplicate frame header"},
    {kPassError + 34, "the header ends without a scan"},
    {kPassError + 36, "duplicate start-of-image marker"},
    {kPassError + 37, "start of scan before the frame header"},
    {kPassError + 38, "unsupported marker"},
    {kPassError + 9999, "arithmetic coding is not supported"},
};

// Uses a strict comparison, so a repeated id fails the check just as an out-of-order one does.
template <std::size_t N>
constexpr bool sortedById(const Entry (&entries)[N]) {
  for (std::size_t i = 1; i < N; ++i)
    if (entries[i - 1].id >= entries[i].id) return false;
  return true;
}
// A failed check stops the build; lower_bound in find would otherwise return wrong misses on an
// unsorted table.
static_assert(sortedById(kEntries), "string table must stay sorted by id");
static_assert(sortedById(kExplanations), "explanations must stay sorted by key");

// Binary search for the first entry whose id is not below the one asked for. For example, id 220
// lands on 222, the ids differ, and the result is an empty view.
template <std::size_t N>
std::string_view find(const Entry (&entries)[N], int id) {
  auto it = std::lower_bound(std::begin(entries), std::end(entries), id,
                             [](const Entry& e, int v) { return e.id < v; });
  if (it == std::end(entries) || it->id != id) return {};
  return it->text;
}

// The key of a delivered text in kExplanations, or 0.
int explanationKey(std::string_view text) {
  constexpr std::string_view kPassPrefix = "変換エラー：";
  // substr clamps to the text's length, so a text shorter than the prefix simply fails to match.
  if (text.substr(0, kPassPrefix.size()) == kPassPrefix) {
    int code = 0;
    const char* first = text.data() + kPassPrefix.size();
    const char* last = text.data() + text.size();
    // The whole rest must be a number: "変換エラー：12" gives kPassError + 12, while "変換エラー：12a" or a
    // bare prefix gives 0.
    const auto [end, ec] = std::from_chars(first, last, code);
    return ec == std::errc{} && end == last ? kPassError + code : 0;
  }
  // The edge note: message 215 with the edge (216, 217 or 218) put in.
  const std::string_view note = find(kEntries, 215);
  // The sizes and positions here are in bytes of the UTF-8 text; `note.size() - 2` is the fixed
  // part without the two bytes of "%s".
  const std::size_t slot = note.find("%s");
  // Requires a non-empty inserted part, the bytes before the slot to match, and the tail after the
  // slot to match the part of the note after "%s".
  if (text.size() > note.size() - 2 && text.substr(0, slot) == note.substr(0, slot) &&
      text.substr(text.size() - (note.size() - slot - 2)) == note.substr(slot + 2)) {
    // The inserted part starts at the slot and is as long as the text minus the fixed part.
    const std::string_view edge = text.substr(slot, text.size() - (note.size() - 2));
    // Only the three edge names give the edge key. Any other inserted text falls through to the
    // exact-text searches below.
    for (int id = 216; id <= 218; ++id)
      if (find(kEntries, id) == edge) return id;
  }
  // Literals are tried before the string table, so a text present in both would get the negative
  // key.
  for (const Literal& l : kLiterals)
    if (l.text == text) return l.key;
  // A linear scan, because the table is sorted by id, not by text. A text filled in from a format
  // such as 214 never matches here.
  for (const Entry& e : kEntries)
    if (e.text == text) return e.id;
  // No table uses key 0, so 0 safely means "no explanation".
  return 0;
}

}  // namespace

// Returns an empty view for an id not in the table.
std::string_view stringText(int id) { return find(kEntries, id); }

std::string_view explanationOf(std::string_view text) {
  const int key = explanationKey(text);
  // An empty view comes back both when no key is found and when the key has no English entry. For
  // example, "中止しますか？" gives key 264, which kExplanations lacks.
  return key == 0 ? std::string_view{} : find(kExplanations, key);
}

}  // namespace fnw
