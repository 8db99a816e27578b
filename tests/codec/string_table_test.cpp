/*
 * Checks that message texts looked up by id keep their exact characters, trailing blank and
 * newline included, and that a sink drops reports while silent but delivers them by id or literal
 * once its mode changes.
 */
#include <gtest/gtest.h>

#include "codec/message_sink.h"
#include "res/string_table.h"

namespace fnw {
namespace {

TEST(StringTable, QuotedTextsByIdIncludingTrailingBlankAndNewline) {
  EXPECT_EQ(stringText(240), "不正な SOS マーカーを検出しました ");
  EXPECT_EQ(stringText(222),
            "入力ファイルへの上書きはできません。\nファイル名または出力フォルダーを変更して、保存して下さい。");
  EXPECT_EQ(stringText(228), "データが中断しています");
  EXPECT_TRUE(stringText(224).empty());
}

TEST(MessageSink, SilentModeDropsAndOtherModesDeliver) {
  CollectingSink sink(MessageSink::Silent);
  sink.report(228);
  sink.report("x");
  EXPECT_TRUE(sink.messages.empty());
  // The two reports made while silent stay dropped; only the two after this call arrive.
  sink.setMode(MessageSink::BatchLog);
  sink.report(255);
  sink.report(literal::kNoImage);
  ASSERT_EQ(sink.messages.size(), 2u);
  EXPECT_EQ(sink.messages[0], "余分なデータを無視しました");
  EXPECT_EQ(sink.messages[1], "このＪＰＥＧファイルには画像がありません");
}

}  // namespace
}  // namespace fnw
