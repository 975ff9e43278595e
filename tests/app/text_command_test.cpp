// `velmo text` on plain scripts: names from the file names, several inputs into a folder, and
// the exit statuses of a refused translation and of the check.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/assemble.h"
#include "support/run_velmo.h"
#include "support/temp_dir.h"
#include "tools/text/po_file.h"

namespace velmo::test {
namespace {

namespace fs = std::filesystem;
namespace tt = tools::text;

TEST(TextCommand, ScriptsGoIntoAFolderAndARefusedTranslationWritesNothing) {
  const TempDir work;
  work.write("one.scr", assemble_script(".code\n\"hello\"\nEND\n"));
  work.write("two.scr", assemble_script(".code\nLET A = 1\n\"hello\"\nLET A = 1\n\"bye\"\nEND\n"));
  const std::string po = (work / "t.po").string();
  Outcome r = velmo(
      {"text", "extract", (work / "one.scr").string(), (work / "two.scr").string(), "-o", po});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string error;
  auto entries = tt::read_po(po, error);
  ASSERT_TRUE(entries && entries->size() == 2) << error;
  EXPECT_EQ((*entries)[0].context, "ONE.SCR 0102");
  EXPECT_EQ((*entries)[0].references.back().file, "TWO.SCR");

  (*entries)[0].translation = "こんにちは";
  ASSERT_TRUE(tt::write_po(po, *entries, error)) << error;
  r = velmo({"text", "insert", po, (work / "one.scr").string(), (work / "two.scr").string(), "-o",
             (work / "out").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_bytes(work / "out" / "one.scr"), assemble_script(".code\n\"こんにちは\"\nEND\n"));
  EXPECT_EQ(read_bytes(work / "out" / "two.scr"),
            assemble_script(".code\nLET A = 1\n\"こんにちは\"\nLET A = 1\n\"bye\"\nEND\n"));

  (*entries)[1].translation = "\u00e0 bient\u00f4t";
  ASSERT_TRUE(tt::write_po(po, *entries, error)) << error;
  const auto read = tt::read_po(po, error);
  r = velmo({"text", "insert", po, (work / "two.scr").string(), "-o", (work / "new.scr").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "velmo: " + po + ":" + std::to_string((*read)[1].translation_line) +
                       ": '\u00e0' (U+00E0) has no Shift-JIS code\n");
  EXPECT_FALSE(fs::exists(work / "new.scr"));
}

TEST(TextCommand, CheckExitsOneWhenItReportsAnything) {
  const TempDir work;
  const std::string po = (work / "t.po").string();
  std::string error;
  tt::PoEntry e{"A.SCR 0102", "x", "fine", false, "A.SCR 0102: text", {{"A.SCR", 258}}, 0};
  ASSERT_TRUE(tt::write_po(po, {e}, error)) << error;
  Outcome r = velmo({"text", "check", po});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");

  e.translation = "fine「";
  e.comments = "A.SCR 0102: text; text_left=0 text_right=79 char_advance=2";
  ASSERT_TRUE(tt::write_po(po, {e}, error)) << error;
  r = velmo({"text", "check", po});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("t.po:"), std::string::npos);
  EXPECT_NE(r.out.find("a line ends with the opening mark"), std::string::npos) << r.out;
}

TEST(TextCommand, ADeviceOrAMissingFileIsRefused) {
  const TempDir work;
  const std::string po = (work / "t.po").string();
  const std::vector<Args> commands = {
      {"text", "extract", "/dev/zero", "-o", po},
      {"text", "check", "/dev/zero"},
      {"text", "insert", "/dev/zero", "/dev/zero", "-o", (work / "x").string()},
      {"text", "check", (work / "missing.po").string()},
  };
  for (const Args& a : commands) {
    SCOPED_TRACE(a[1] + " " + a[2]);
    const Outcome r = velmo(a);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("velmo: cannot read \"")) << r.err;
  }
  EXPECT_FALSE(fs::exists(po));
}

}  // namespace
}  // namespace velmo::test
