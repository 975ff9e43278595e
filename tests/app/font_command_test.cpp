// `velmo font bake|info` and `velmo run --glyphs`: a baked file shows its fonts and plays; a
// font, a glyph file or an output that cannot be used stops with exit status 1 and a message
// naming the file; --glyphs with --font16 or --font8 is a usage error.
#include "app/font_command.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/run_command.h"
#include "host/fonts/jis_font_source.h"
#include "support/engine_harness.h"
#include "support/temp_dir.h"

namespace velmo::app {
namespace {

// The smallest BDF font of the given cell and charset, with glyphs for `codes`.
std::string tiny_bdf(int width, const char* registry, const std::vector<unsigned>& codes) {
  const std::string w = std::to_string(width);
  std::string s = "STARTFONT 2.1\nFONT -fixture-tiny-medium-r-normal--16-160-75-75-c-" + w + "0-" +
                  registry + "-0\nSIZE 16 75 75\nFONTBOUNDINGBOX " + w +
                  " 16 0 -2\nSTARTPROPERTIES 4\nFONT_ASCENT 14\nFONT_DESCENT 2\n"
                  "CHARSET_REGISTRY \"" +
                  registry + "\"\nCHARSET_ENCODING \"0\"\nENDPROPERTIES\nCHARS " +
                  std::to_string(codes.size()) + "\n";
  for (const unsigned c : codes) {
    s += "STARTCHAR c\nENCODING " + std::to_string(c) + "\nSWIDTH 500 0\nDWIDTH " + w +
         " 0\nBBX 1 1 0 0\nBITMAP\n80\nENDCHAR\n";
  }
  return s + "ENDFONT\n";
}

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

class FontCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("wide.bdf", tiny_bdf(16, "JISX0208.1983", {0x2121, 0x2122, 0x2123, 0x3021}));
    dir.write("narrow.bdf", tiny_bdf(8, "JISX0201.1976", {0x41, 0x42, 0xB1}));
    dir.write("junk", "not a glyph file");
    dir.write("end.scr", test::make_script({0x00}));  // a script that ends at once
  }

  std::string end_script() const { return (dir / "end.scr").string(); }

  Outcome bake(const char* font16, const char* font8, const std::filesystem::path& out) const {
    FontOptions o{dir / font16, dir / font8, out};
    std::ostringstream err;
    return {run_font_bake(o, err), "", err.str()};
  }
  Outcome info(const std::filesystem::path& file) const {
    std::ostringstream out;
    std::ostringstream err;
    const int status = run_font_info({{}, {}, file}, out, err);
    return {status, out.str(), err.str()};
  }
  Outcome run(const std::filesystem::path& glyphs) const {
    RunOptions o;
    o.headless = true;
    o.max_ticks = 1;
    o.glyphs = glyphs;
    o.words = {end_script()};
    std::ostringstream out;
    std::ostringstream err;
    const int status = run_game(o, out, err);
    return {status, out.str(), err.str()};
  }

  test::TempDir dir;
};

TEST_F(FontCommand, ABakedFileShowsItsFontsAndPlays) {
  ASSERT_EQ(bake("wide.bdf", "narrow.bdf", dir / "g").status, 0);
  const Outcome shown = info(dir / "g");
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.out,
            "glyph file, version 1, 2 fonts\n"
            "16x16 JISX0208.1983-0: 4 glyphs in 2 ranges\n"
            "  0x2121-0x2123 0x3021\n"
            "8x16 JISX0201.1976-0: 3 glyphs in 2 ranges\n"
            "  0x0041-0x0042 0x00B1\n");
  const Outcome played = run(dir / "g");
  EXPECT_EQ(played.status, 0) << played.err;
  EXPECT_EQ(played.err, "");
}

TEST_F(FontCommand, WithoutOptionsTheDefaultFontsAreBaked) {
  using host::fonts::FontRole;
  if (!std::filesystem::exists(host::fonts::default_font(FontRole::wide)) ||
      !std::filesystem::exists(host::fonts::default_font(FontRole::narrow))) {
    GTEST_SKIP() << "the default fonts are not installed (" << host::fonts::default_font_package
                 << ")";
  }
  std::ostringstream err;
  ASSERT_EQ(run_font_bake({{}, {}, dir / "g"}, err), 0) << err.str();
  const Outcome shown = info(dir / "g");
  EXPECT_NE(shown.out.find("16x16 JISX0208.1983-0: "), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("8x16 JISX0201.1976-0: "), std::string::npos) << shown.out;
}

TEST_F(FontCommand, WhatCannotBeUsedStopsWithTheFileNamed) {
  const std::string d = dir.path().string();
  struct Case {
    Outcome outcome;
    std::string message;
  };
  for (const Case& c : {
           Case{bake("missing.bdf", "narrow.bdf", dir / "g"),
                "velmo: the 16-dot font \"" + d +
                    "/missing.bdf\" does not exist; give a BDF or PCF font in JIS X 0208 to "
                    "--font16\n"},
           Case{bake("wide.bdf", "wide.bdf", dir / "g"),
                "16 dots wide, too wide for the 8x16 cell; give a BDF or PCF font in JIS X 0201 "
                "to --font8\n"},
           Case{bake("narrow.bdf", "narrow.bdf", dir / "g"), "not JIS X 0208"},
           Case{bake("wide.bdf", "narrow.bdf", dir.path()), "velmo: cannot write \"" + d + "\"\n"},
           Case{info(dir / "missing"),
                "velmo: the glyph file \"" + d + "/missing\" does not exist\n"},
           Case{info(dir / "junk"), "\"" + d + "/junk\" is no glyph file"},
           Case{run(dir / "junk"),
                "is no glyph file (it does not start with \"VGLY\"); make one "
                "with velmo font bake\n"},
           Case{run(dir / "missing"), "\"" + d + "/missing\" does not exist"},
       }) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(c.outcome.status, 1);
    EXPECT_EQ(c.outcome.out, "");
    EXPECT_NE(c.outcome.err.find(c.message), std::string::npos) << c.outcome.err;
  }
}

TEST_F(FontCommand, CommandLine) {
  const auto velmo = [](std::vector<std::string> words) {
    words.insert(words.begin(), "velmo");
    std::vector<char*> argv;
    argv.reserve(words.size());
    for (std::string& w : words) argv.push_back(w.data());
    std::ostringstream out;
    std::streambuf* const was = std::cout.rdbuf(out.rdbuf());
    const int status = main_entry(static_cast<int>(argv.size()), argv.data());
    std::cout.rdbuf(was);
    return std::make_pair(status, out.str());
  };
  const std::string wide = (dir / "wide.bdf").string();
  const std::string narrow = (dir / "narrow.bdf").string();
  const std::string g = (dir / "g").string();
  EXPECT_EQ(velmo({"font", "bake", "--font16", wide, "--font8", narrow, "-o", g}).first, 0);
  EXPECT_EQ(velmo({"font", "info", g}), std::make_pair(0, info(dir / "g").out));
  EXPECT_EQ(velmo({"font", "info", (dir / "junk").string()}).first, 1);
  EXPECT_EQ(velmo({"font", "bake", "--font16", wide}).first, 2);  // no -o
  EXPECT_EQ(velmo({"run", "--headless", "--max-ticks", "1", "--glyphs", g, end_script()}).first, 0);
  EXPECT_EQ(velmo({"run", "--headless", "--glyphs", g, "--font16", wide}).first, 2);
  EXPECT_EQ(velmo({"run", "--headless", "--font8", narrow, "--glyphs", g}).first, 2);
}

}  // namespace
}  // namespace velmo::app
