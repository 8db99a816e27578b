// The two-stage row walk: every row decoded then coded, in order, on any
// number of slots; a failing stage stops both without leaving a thread behind.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "codec/row_pipeline.h"

namespace fnw {
namespace {

struct Trace {
  std::vector<int> decoded;
  std::vector<int> coded;
};

// Each slot carries the row it holds in its first strip's width, so the
// coder can tell whether it got the row it expects.
bool runPipeline(int rows, int depth, int failDecodeAt, int failCodeAt, Trace& t) {
  std::vector<RowStrips> slots(static_cast<std::size_t>(depth), RowStrips(1));
  auto decode = [&](int row, RowStrips& s) {
    if (row == failDecodeAt) return false;
    s[0].blocksWide = row;
    t.decoded.push_back(row);
    return true;
  };
  auto code = [&](int row, RowStrips& s) {
    if (row == failCodeAt || s[0].blocksWide != row) return false;
    t.coded.push_back(row);
    return true;
  };
  return pipelineRows(rows, slots, decode, code);
}

std::vector<int> upTo(int n) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(i);
  return v;
}

TEST(RowPipeline, CodesEveryRowInOrderWhateverTheDepth) {
  for (int depth : {1, 2, 4, 7}) {
    for (int rows : {0, 1, 2, 3, 50}) {
      Trace t;
      EXPECT_TRUE(runPipeline(rows, depth, -1, -1, t)) << depth << " " << rows;
      EXPECT_EQ(t.coded, upTo(rows)) << depth << " " << rows;
      EXPECT_EQ(t.decoded, upTo(rows));
    }
  }
}

TEST(RowPipeline, AFailingStageStopsBoth) {
  struct Case {
    int failDecodeAt, failCodeAt;
    int codedRows;  // rows coded before the stop
  } cases[] = {{0, -1, 0}, {17, -1, 17}, {49, -1, 49}, {-1, 0, 0}, {-1, 23, 23}, {-1, 49, 49}};
  for (int depth : {1, 4}) {
    for (const Case& c : cases) {
      Trace t;
      EXPECT_FALSE(runPipeline(50, depth, c.failDecodeAt, c.failCodeAt, t));
      EXPECT_EQ(t.coded, upTo(c.codedRows)) << depth << " " << c.failDecodeAt << " " << c.failCodeAt;
      // Decoding never runs more than the slots ahead of coding.
      EXPECT_LE(static_cast<int>(t.decoded.size()), c.codedRows + depth + 1);
    }
  }
}

TEST(RowPipeline, AThrowingDecodeFailsThePass) {
  std::vector<RowStrips> slots(4, RowStrips(1));
  std::vector<int> coded;
  auto decode = [](int row, RowStrips&) {
    if (row == 5) throw std::bad_alloc();
    return true;
  };
  auto code = [&](int row, RowStrips&) { return coded.push_back(row), true; };
  EXPECT_FALSE(pipelineRows(20, slots, decode, code));
  EXPECT_EQ(coded, upTo(5));
}

TEST(RowPipeline, NoSlotsIsAFailure) {
  std::vector<RowStrips> none;
  int calls = 0;
  auto stage = [&](int, RowStrips&) { return ++calls, true; };
  EXPECT_FALSE(pipelineRows(3, none, stage, stage));
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace fnw
