// The player's text log: pages split where the window is cleared or the cursor goes back to
// the top, lines where the text breaks or moves to another row, a page drawn again kept once;
// rows that fit the overlay's width, and the view's scrolling by rows and pages.
#include "host/player/text_log_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmo::host::player {
namespace {

// Each page as its lines of one-byte glyphs, joined by '|'.
std::vector<std::string> page_texts(const TextLogPages& log) {
  std::vector<std::string> out;
  for (const TextPage& page : log.pages()) {
    std::string text;
    for (const GlyphLine& line : page) {
      if (!text.empty()) text += '|';
      for (const Glyph g : line) text += static_cast<char>(g.code);
    }
    out.push_back(text);
  }
  return out;
}

void show(TextLogPages& log, const std::string& text, int row) {
  for (const char c : text) log.character({static_cast<uint8_t>(c), false}, row);
}

TEST(TextLogPages, SplitsPagesAndLinesAsTheWindowShowsThem) {
  TextLogPages log;
  show(log, "ab", 0);
  log.line_break(false);
  show(log, "cd", 16);
  show(log, "e", 40);  // the script put the cursor on another row
  log.cleared();
  log.cleared();  // a clear with nothing shown makes no page
  show(log, "menu", 0);
  log.cleared();
  show(log, "menu", 0);  // drawn again as it was: kept once
  log.cleared();
  show(log, "fg", 0);
  log.line_break(true);  // past the bottom, back to the top: a new page
  show(log, "h", 0);
  EXPECT_EQ(page_texts(log), (std::vector<std::string>{"ab|cd|e", "menu", "fg", "h"}));
  EXPECT_EQ(log.characters_since_mark(), 16u);
  log.mark();
  show(log, "ij", 16);
  EXPECT_EQ(log.characters_since_mark(), 2u);
}

TEST(TextLogPages, KeepsTheNewestPagesOnly) {
  TextLogPages log;
  for (size_t i = 0; i < TextLogPages::max_pages + 3; ++i) {
    show(log, std::to_string(i), 0);
    log.cleared();
  }
  ASSERT_EQ(log.pages().size(), TextLogPages::max_pages);
  EXPECT_EQ(page_texts(log).front(), "3");
}

TEST(LogRows, ALineWiderThanTheOverlayGoesOnInTheNextRow) {
  TextLogPages log;
  // Three wide glyphs (48 dots) and two narrow ones in a row 40 dots wide.
  for (int i = 0; i < 3; ++i) log.character({0x82A0, true}, 0);
  show(log, "xy", 0);
  log.cleared();
  show(log, "z", 0);
  const std::vector<LogRow> rows = log_rows(log, 40);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].glyphs.size(), 2u);
  EXPECT_EQ(rows[1].glyphs.size(), 3u);  // one wide and the two narrow: 32 dots
  EXPECT_EQ(rows[2].glyphs, (GlyphLine{{'z', false}}));
  EXPECT_EQ((std::vector<bool>{rows[0].page_start, rows[1].page_start, rows[2].page_start}),
            (std::vector<bool>{true, false, true}));
}

TEST(LogView, OpensAtTheEndAndScrollsByRowsAndPages) {
  // Pages start at rows 0, 4 and 7 of ten; three rows are shown.
  std::vector<LogRow> rows(10);
  for (const int start : {0, 4, 7}) rows[static_cast<size_t>(start)].page_start = true;
  LogView view;
  view.open(rows, 3);
  struct Step {
    const char* what;
    int scroll;  // rows, or 0 to go by `pages`
    int pages;
    int top;
    bool at_end;
  };
  const Step steps[] = {
      {"open", 0, 0, 7, true},
      {"page up", 0, -1, 4, false},
      {"page up", 0, -1, 0, false},
      {"page up at the top", 0, -1, 0, false},
      {"row up at the top", -1, 0, 0, false},
      {"row down", 1, 0, 1, false},
      {"page down", 0, 1, 4, false},
      {"page down", 0, 1, 7, true},
      {"page down at the end", 0, 1, 7, true},
      {"rows past the end", 5, 0, 7, true},
      {"row up", -1, 0, 6, false},
  };
  for (const Step& s : steps) {
    if (s.scroll != 0) view.scroll(s.scroll);
    if (s.pages != 0) view.page(s.pages);
    EXPECT_EQ(view.top(), s.top) << s.what;
    EXPECT_EQ(view.at_end(), s.at_end) << s.what;
  }
  LogView few;
  few.open(std::vector<LogRow>(2), 3);  // fewer rows than fit
  EXPECT_EQ(few.top(), 0);
  EXPECT_TRUE(few.at_end());
}

}  // namespace
}  // namespace velmo::host::player
