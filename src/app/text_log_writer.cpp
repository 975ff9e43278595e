#include "app/text_log_writer.h"

#include <cstdio>
#include <optional>
#include <ostream>

#include "engine/engine.h"
#include "format/data_space.h"
#include "format/stream_bytes.h"
#include "tools/sjis/sjis.h"

namespace velmo::app {

namespace {

using engine::Engine;
namespace layout = engine::layout;

std::string hex_digits(unsigned value, int width) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%0*X", width, value);
  return digits;
}

std::string cursor_text(const Engine& e) {
  return std::to_string(e.ds.word(layout::sb::text_x)) + ',' +
         std::to_string(e.ds.word(layout::sb::text_y));
}

std::string script_name(const Engine& e) {
  const std::string name = engine::read_string(e, layout::sb::script_name);
  return name.empty() ? std::string("-") : printable(name);
}

// PRINT_NUMBER's digits are drawn from a buffer of the engine, not from the script.
bool in_number_text(uint16_t at) {
  return at >= layout::number_text && at < layout::number_text + 12;
}

// The character as UTF-8; a backslash and what has no character are escaped, so that every
// line reads back unambiguously.
void append_character(std::string& out, uint16_t code, bool wide) {
  const std::optional<char32_t> c = velmo::tools::from_sjis(code);
  if (!c || *c < 0x20 || *c == 0x7F) {
    out += wide ? "\\x{" + hex_digits(code, 4) + '}' : "\\x" + hex_digits(code, 2);
  } else if (*c == U'\\') {
    out += "\\\\";
  } else {
    velmo::tools::append_utf8(out, *c);
  }
}

// How many bytes of the script the character at `at` took: a dictionary byte stands for a
// two-byte character.
uint16_t character_bytes(const Engine& e, uint16_t at, bool wide) {
  if (!wide) return 1;
  const bool raw = (e.ds.byte(layout::sb::mode_flags) & format::mode_flag::raw_text) != 0;
  return e.ds.byte(at) >= format::first_dictionary_byte && !raw ? 1 : 2;
}

}  // namespace

TextLogWriter::TextLogWriter(std::ostream& out, std::function<void()> failed)
    : out_(out), failed_(std::move(failed)) {}

void TextLogWriter::character(const Engine& e, uint16_t at, uint16_t code, bool wide) {
  const bool number = in_number_text(at);
  const std::string script = number ? std::string("-") : script_name(e);
  // The 06h marks that open and close one-byte runs lie between characters of one text.
  uint16_t next = run_next_;
  for (int marks = 0; marks < 2 && e.ds.byte(next) == format::text_run; ++marks) {
    next = static_cast<uint16_t>(next + 1);
  }
  if (run_.empty() || at != next || script != run_script_) {
    write_run();
    run_script_ = script;
    const uint16_t base = e.ds.word(layout::sb::script_base);
    const std::string offset =
        number ? std::string("number") : hex_digits(static_cast<uint16_t>(at - base), 4);
    run_ = "text " + script + ' ' + offset + ' ' + cursor_text(e);
  }
  append_character(run_text_, code, wide);
  run_next_ = static_cast<uint16_t>(at + character_bytes(e, at, wide));
}

void TextLogWriter::line_break(const Engine& e, engine::LineBreak why, bool to_top) {
  write_run();
  write_line(std::string(why == engine::LineBreak::code ? "newline " : "wrap ") + cursor_text(e) +
             (to_top ? " top" : ""));
}

void TextLogWriter::window_cleared(const Engine& e) {
  write_run();
  write_line("clear " + cursor_text(e));
}

void TextLogWriter::finish() {
  write_run();
}

void TextLogWriter::write_run() {
  if (run_.empty()) return;
  write_line(run_ + ' ' + run_text_);
  run_.clear();
  run_text_.clear();
}

void TextLogWriter::write_line(const std::string& line) {
  if (broken_) return;
  out_ << line << '\n';
  if (!out_) {
    broken_ = true;
    failed_();
  }
}

}  // namespace velmo::app
