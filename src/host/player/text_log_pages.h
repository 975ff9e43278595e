#pragma once
// The player's text log: every text the game shows, kept page by page (a page ends where the
// text window is cleared or its cursor goes back to the top; a line where the text breaks or
// the cursor is put on another row), and the view of it that the overlay shows: rows of glyphs
// that fit the overlay's width, scrolled by rows and by pages. A page drawn again as it was (a
// menu's mark moved and the menu redrawn) is kept once.

#include <cstddef>
#include <deque>
#include <vector>

#include "host/player/game_events.h"

namespace velmo::host::player {

using GlyphLine = std::vector<Glyph>;
using TextPage = std::vector<GlyphLine>;

class TextLogPages {
 public:
  // Pages kept; older ones are dropped.
  static constexpr size_t max_pages = 500;

  void character(Glyph glyph, int row);
  void line_break(bool to_top);
  void cleared();

  // Every page with text, the oldest first; the last may still be growing.
  const std::deque<TextPage>& pages() const { return pages_; }
  // Characters since `mark()` was last called (auto-advance's pause grows with them).
  size_t characters_since_mark() const { return since_mark_; }
  void mark() { since_mark_ = 0; }

 private:
  // Drops the last page when it repeats the one before.
  void close_page();
  std::deque<TextPage> pages_;
  bool page_open_ = false;  // the last page takes the next character
  bool line_open_ = false;  // its last line does
  int line_row_ = 0;        // the row that line is drawn on
  size_t since_mark_ = 0;
};

// One row of the overlay: glyphs that fit its width; `page_start` on the first row of a page.
struct LogRow {
  GlyphLine glyphs;
  bool page_start = false;
};

// The pages as rows at most `width` dots wide (a two-byte glyph 16, a one-byte glyph 8), a
// line longer than that going on in the next row.
std::vector<LogRow> log_rows(const TextLogPages& log, int width);

// Which rows the overlay shows: `visible` rows from `top`.
class LogView {
 public:
  // Shows the end of `rows`.
  void open(const std::vector<LogRow>& rows, int visible);
  // By `delta` rows (negative: back), within the rows.
  void scroll(int delta);
  // To the start of the previous or the next page (delta -1 or 1).
  void page(int delta);
  // True when the last row is shown: a wheel down there closes the log.
  bool at_end() const;
  int top() const { return top_; }

 private:
  int last_top() const;
  std::vector<int> page_starts_;
  int rows_ = 0;
  int visible_ = 1;
  int top_ = 0;
};

}  // namespace velmo::host::player
