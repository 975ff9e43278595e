#pragma once
// What the text flow tells a text log as characters are shown (velmo run --text-log). The
// engine reports codes and places; decoding and writing them is the owner's business.
// Engine::text_log is null unless a log is attached, and each report is behind one test of it
// on the text paths only, so statements and a run without a log pay nothing for it.

#include <cstdint>

namespace velmo::engine {

struct Engine;

enum class LineBreak : uint8_t {
  code,  // the new-line code in the text
  wrap,  // the cursor reached the window's right edge
};

class TextObserver {
 public:
  virtual ~TextObserver() = default;
  // A character is about to be drawn at the cursor (sb::text_x, sb::text_y). `at` is where its
  // byte or bytes start in the data segment; `code` is the one-byte code or the two-byte code
  // as the glyph routine takes it (a dictionary byte already looked up).
  virtual void character(const Engine& e, uint16_t at, uint16_t code, bool wide) = 0;
  // The cursor has moved to the start of the next line; `to_top` when that line would have
  // run past the window's bottom and the cursor went back to its top instead.
  virtual void line_break(const Engine& e, LineBreak why, bool to_top) = 0;
  // The text window has been filled with its background; the cursor is at its top-left.
  virtual void window_cleared(const Engine& e) = 0;
};

}  // namespace velmo::engine
