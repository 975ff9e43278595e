// --font16 and --font8 as `velmo run` takes them: a font it cannot use stops the start with the
// file-error status and a message that names the file and the option.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "app/run_command.h"
#include "support/engine_harness.h"
#include "support/temp_dir.h"

namespace velmo::app {
namespace {

// The smallest BDF font of the given cell and charset, with one glyph.
std::string tiny_bdf(int width, const char* registry) {
  const std::string w = std::to_string(width);
  return "STARTFONT 2.1\nFONT -fixture-tiny-medium-r-normal--16-160-75-75-c-" + w + "0-" +
         registry + "-0\nSIZE 16 75 75\nFONTBOUNDINGBOX " + w +
         " 16 0 -2\nSTARTPROPERTIES 4\nFONT_ASCENT 14\nFONT_DESCENT 2\nCHARSET_REGISTRY \"" +
         registry + "\"\nCHARSET_ENCODING \"0\"\nENDPROPERTIES\nCHARS 1\nSTARTCHAR one\n" +
         "ENCODING 8481\nSWIDTH 500 0\nDWIDTH " + w + " 0\nBBX 1 1 0 0\nBITMAP\n80\nENDCHAR\n" +
         "ENDFONT\n";
}

TEST(FontOptions, AFontThatCannotBeUsedStopsTheStart) {
  const test::TempDir dir;
  dir.write("wide.bdf", tiny_bdf(16, "JISX0208.1983"));
  dir.write("narrow.bdf", tiny_bdf(8, "JISX0201.1976"));
  dir.write("end.scr", test::make_script({0x00}));  // a script that ends at once
  struct Case {
    const char* font16;
    const char* font8;
    int status;
    std::string message;  // part of what the run prints on its error stream
  };
  const std::string missing = (dir / "missing.pcf.gz").string();
  for (const Case& c : {
           Case{"wide.bdf", "narrow.bdf", 0, ""},
           Case{"missing.pcf.gz", "narrow.bdf", 1,
                "16-dot font \"" + missing +
                    "\" does not exist; give a BDF or PCF font in "
                    "JIS X 0208 to --font16"},
           Case{"wide.bdf", "wide.bdf", 1, "16 dots wide, too wide for the 8x16 cell"},
           Case{"narrow.bdf", "narrow.bdf", 1, "not JIS X 0208"},
       }) {
    SCOPED_TRACE(std::string(c.font16) + " " + c.font8);
    RunOptions o;
    o.headless = true;
    o.max_ticks = 1;
    o.font16 = dir / c.font16;
    o.font8 = dir / c.font8;
    o.words = {(dir / "end.scr").string()};
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(run_game(o, out, err), c.status);
    if (c.message.empty()) {
      EXPECT_EQ(err.str(), "");
    } else {
      EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
  }
}

}  // namespace
}  // namespace velmo::app
