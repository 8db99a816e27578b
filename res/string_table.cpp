#include "res/string_table.h"

#include <algorithm>
#include <array>
#include <utility>

namespace fnw {
namespace {

struct Entry {
  int id;
  std::string_view text;
};

// Sorted by id.
constexpr Entry kEntries[] = {
    {213, "メモリが足りません"},
    {214, "Fennaway　　%s.%s　(%dx%d)  [%s : %dx%d  %s]"},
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
    {265, "フォルダーが作成できません。"},
    {266, "書き込みできません。"},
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

constexpr bool sortedById() {
  for (std::size_t i = 1; i < std::size(kEntries); ++i)
    if (kEntries[i - 1].id >= kEntries[i].id) return false;
  return true;
}
static_assert(sortedById(), "string table must stay sorted by id");

}  // namespace

std::string_view stringText(int id) {
  auto it = std::lower_bound(std::begin(kEntries), std::end(kEntries), id,
                             [](const Entry& e, int v) { return e.id < v; });
  if (it == std::end(kEntries) || it->id != id) return {};
  return it->text;
}

}  // namespace fnw
