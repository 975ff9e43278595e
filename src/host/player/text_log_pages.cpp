#include "host/player/text_log_pages.h"

#include <algorithm>
#include <iterator>

namespace velmo::host::player {

void TextLogPages::character(Glyph glyph, int row) {
  if (!page_open_) {
    close_page();
    pages_.emplace_back();
    if (pages_.size() > max_pages) pages_.pop_front();
    page_open_ = true;
    line_open_ = false;
  }
  if (!line_open_ || row != line_row_) {
    pages_.back().emplace_back();
    line_open_ = true;
    line_row_ = row;
  }
  pages_.back().back().push_back(glyph);
  ++since_mark_;
}

void TextLogPages::line_break(bool to_top) {
  if (to_top) page_open_ = false;
  line_open_ = false;
}

void TextLogPages::close_page() {
  if (pages_.size() >= 2 && pages_.back() == pages_[pages_.size() - 2]) pages_.pop_back();
}

void TextLogPages::cleared() {
  page_open_ = false;
}

std::vector<LogRow> log_rows(const TextLogPages& log, int width) {
  std::vector<LogRow> rows;
  for (const TextPage& page : log.pages()) {
    bool first = true;
    for (const GlyphLine& line : page) {
      LogRow row{{}, first};
      int used = 0;
      for (const Glyph g : line) {
        const int w = g.wide ? 16 : 8;
        if (used + w > width && !row.glyphs.empty()) {
          rows.push_back(std::move(row));
          row = LogRow{};
          used = 0;
        }
        row.glyphs.push_back(g);
        used += w;
      }
      rows.push_back(std::move(row));
      first = false;
    }
  }
  return rows;
}

void LogView::open(const std::vector<LogRow>& rows, int visible) {
  rows_ = static_cast<int>(rows.size());
  visible_ = std::max(visible, 1);
  page_starts_.clear();
  for (int i = 0; i < rows_; ++i) {
    if (rows[static_cast<size_t>(i)].page_start) page_starts_.push_back(i);
  }
  top_ = last_top();
}

int LogView::last_top() const {
  return std::max(rows_ - visible_, 0);
}

void LogView::scroll(int delta) {
  top_ = std::clamp(top_ + delta, 0, last_top());
}

void LogView::page(int delta) {
  if (delta < 0) {
    // The start of the page above the top row (or of the top row's page, when it starts above).
    const auto before = std::lower_bound(page_starts_.begin(), page_starts_.end(), top_);
    top_ = before == page_starts_.begin() ? 0 : *std::prev(before);
  } else {
    const auto after = std::upper_bound(page_starts_.begin(), page_starts_.end(), top_);
    top_ = after == page_starts_.end() ? last_top() : std::min(*after, last_top());
  }
}

bool LogView::at_end() const {
  return top_ >= last_top();
}

}  // namespace velmo::host::player
