// Damaged and unusual inputs and outputs through the document and the
// command-line tool: the reader's warnings reach the user once per file even
// without a display decode, a pipe is refused instead of waited on, and an
// output the user may not write is left alone.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "cli_run.h"
#include "ops/document.h"
#include "res/string_table.h"
#include "test_support.h"

namespace fnw {
namespace {

using test::fixture;
using test::runCli;
using test::tempDir;

int countOf(const std::vector<std::string>& messages, std::string_view text) {
  int n = 0;
  for (const std::string& m : messages) n += m == text;
  return n;
}

// Every way a document reads its stream, for a file cut off in its scan and
// one with stray bytes between segments: the warning is told exactly once,
// by the first read of the stream (the display decode when there is one),
// however many passes follow.
TEST(DamagedInput, ReaderWarningIsToldOncePerFile) {
  const std::vector<uint8_t> good = test::readFile(fixture("s2x2_320x240.jpg"));
  const std::string dir = tempDir();
  struct Input {
    const char* name;
    std::vector<uint8_t> bytes;
    int warning;
  } inputs[] = {{"cut.jpg", test::truncatedInScan(good), msg::kDataInterrupted},
                {"stray.jpg", test::bytesBetweenSegments(good), msg::kExtraData}};
  struct Steps {
    const char* what;
    bool display;
    bool (*run)(Document&, const std::string& out, MessageSink&);
  } steps[] = {
      {"save by rows", false,
       [](Document& d, const std::string& out, MessageSink& s) { return saveDocument(d, out, {}, s); }},
      {"save twice", false,
       [](Document& d, const std::string& out, MessageSink& s) {
         return saveDocument(d, out, {}, s) && saveDocument(d, out + "2.jpg", {}, s);
       }},
      {"grey written in one pass", false,
       [](Document& d, const std::string& out, MessageSink& s) {
         return rotateColourAndSave(d, 0, ColourFlags::Grey, 0, 0, out, {}, s);
       }},
      {"two turns in memory, then a save", false,
       [](Document& d, const std::string& out, MessageSink& s) {
         return rotateColour(d, 1, ColourFlags::None, 0, 0, false, s) &&
                rotateColour(d, 1, ColourFlags::None, 0, 0, false, s) && saveDocument(d, out, {}, s);
       }},
      {"progressive save", false,
       [](Document& d, const std::string& out, MessageSink& s) {
         SaveOptions o;
         o.progressive = true;
         return saveDocument(d, out, o, s);
       }},
      {"display decode, then a save", true,
       [](Document& d, const std::string& out, MessageSink& s) { return saveDocument(d, out, {}, s); }},
  };
  for (const Input& in : inputs) {
    const std::string path = dir + "/" + in.name;
    test::writeFile(path, in.bytes);
    for (const Steps& st : steps) {
      SCOPED_TRACE(std::string(in.name) + ": " + st.what);
      CollectingSink sink;
      Document doc;
      doc.displayDecode = st.display;
      ASSERT_TRUE(openDocument(doc, path, sink));
      ASSERT_TRUE(st.run(doc, dir + "/out.jpg", sink));
      EXPECT_EQ(countOf(sink.messages, stringText(in.warning)), 1);
      EXPECT_EQ(sink.messages.size(), 1u);
      // Read afresh from disk, the file is told about again.
      ASSERT_TRUE(resetDocument(doc, sink));
      ASSERT_TRUE(saveDocument(doc, dir + "/again.jpg", {}, sink));
      EXPECT_EQ(countOf(sink.messages, stringText(in.warning)), 2);
    }
  }
  // A sound file has nothing to tell.
  CollectingSink sink;
  Document doc;
  doc.displayDecode = false;
  ASSERT_TRUE(openDocument(doc, fixture("s2x2_320x240.jpg"), sink));
  ASSERT_TRUE(rotateColourAndSave(doc, 0, ColourFlags::Grey, 0, 0, dir + "/sound.jpg", {}, sink));
  EXPECT_TRUE(sink.messages.empty());
}

// `edit` tells the warning once, though its picture goes through two passes.
TEST(DamagedInput, EditTellsTheWarningOnce) {
  const std::string dir = tempDir();
  test::writeFile(dir + "/cut.jpg", test::truncatedInScan(test::readFile(fixture("s2x2_320x240.jpg"))));
  const test::CliRun r = runCli("edit '" + dir + "/cut.jpg' '" + dir + "/out.jpg' --rotate 90 --grey --crop 0,0,64,64");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "fennaway-cli: " + dir + "/cut.jpg: データが中断しています (the picture data is cut short)\n");
}

// As an ordinary user: `info` on a pipe answers at once with the message of
// a file that cannot be read, and `edit` onto a read-only output says that it
// cannot write and leaves the file as it was.
TEST(DamagedInput, PipeIsRefusedAndReadOnlyOutputKept) {
  const std::string dir = tempDir();
  test::handToOrdinaryUser(dir);
  const std::string fifo = dir + "/f.jpg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  // A hang would end at the timeout, with a status other than 1.
  const std::string infoErr = dir + "/err";
  EXPECT_EQ(test::run("timeout 20 " + test::asOrdinaryUser() + FNW_CLI_PATH + " info '" + fifo + "' 2>'" +
                      infoErr + "'"),
            1);
  const auto ie = test::readFile(infoErr);
  EXPECT_EQ(std::string(ie.begin(), ie.end()),
            "fennaway-cli: " + fifo + ": 読めません (cannot read the file: Invalid argument)\n");

  const std::string out = dir + "/out.jpg";
  const std::vector<uint8_t> old = {1, 2, 3};
  test::writeFile(out, old);
  ASSERT_EQ(::chmod(out.c_str(), 0444), 0);
  test::handToOrdinaryUser(out);
  const std::string errFile = dir + "/err2";
  EXPECT_EQ(test::run(test::asOrdinaryUser() + FNW_CLI_PATH + " edit '" + fixture("s2x2_33x17.jpg") + "' '" +
                      out + "' --grey --overwrite 2>'" + errFile + "'"),
            1);
  const auto e = test::readFile(errFile);
  const std::string err(e.begin(), e.end());
  EXPECT_EQ(err.rfind("fennaway-cli: " + out + ": 書き込みできません。 (cannot write the file: ", 0), 0u) << err;
  EXPECT_NE(err.find("Permission denied"), std::string::npos) << err;
  EXPECT_EQ(test::readFile(out), old);
}

}  // namespace
}  // namespace fnw
