/*
 * Builds message text from raw input and numbers, keeping no state between calls. printable walks
 * its input and asks printable_sequence at each position how many bytes may be copied as they are;
 * an answer of 0 sends that single byte to append_escaped_byte. hex makes the digits of one
 * number, and hex_bytes joins such numbers with spaces.
 */
#include "common/message_text.h"

namespace velmo {

namespace {

constexpr char digits[] = "0123456789ABCDEF";

void append_escaped_byte(std::string& out, uint8_t b) {
  switch (b) {
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\0':
      out += "\\0";
      return;
    default:
      out += "\\x";
      out += digits[b >> 4];
      out += digits[b & 0x0F];
  }
}

// The length of the valid UTF-8 sequence at the start of `s` that is no control character, or
// 0 when the first byte must be escaped.
size_t printable_sequence(std::string_view s) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t lead = byte(0);
  if (lead >= 0x20 && lead < 0x7F) return 1;
  size_t length = 0;
  uint32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;  // a C0 control, DEL, a continuation byte or a byte UTF-8 never uses
  }
  // A sequence cut off by the end of the text is escaped; this check also keeps the loop below
  // from reading behind the view.
  if (s.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3Fu);
  }
  // Smallest code that needs each length, indexed by length. E0 80 80 decodes to 0, below 0x800,
  // so it is overlong; C2 85 decodes to 0x85, a C1 control, and comes out as \xC2\x85.
  constexpr uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool overlong = code < smallest[length];
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  const bool c1_control = code >= 0x80 && code <= 0x9F;
  if (overlong || surrogate || c1_control || code > 0x10FFFF) return 0;
  return length;
}

}  // namespace

std::string printable(std::string_view text, size_t max) {
  std::string out;
  size_t at = 0;
  // `max` limits where a sequence may start, so one that begins just before it is still copied
  // whole.
  while (at < text.size() && at < max) {
    const size_t n = printable_sequence(text.substr(at));
    if (n == 0) {
      append_escaped_byte(out, static_cast<uint8_t>(text[at]));
      ++at;
    } else {
      out.append(text.substr(at, n));
      at += n;
    }
  }
  if (at < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

std::string hex(unsigned v, int min_digits) {
  std::string out;
  // The body runs at least once, so 0 gives one digit. For hex(0x102, 4) the loop builds "102" and
  // the padding makes it "0102".
  do {
    out.insert(out.begin(), digits[v & 0x0F]);
    v >>= 4;
  } while (v != 0);
  if (static_cast<int>(out.size()) < min_digits) {
    out.insert(0, static_cast<size_t>(min_digits) - out.size(), '0');
  }
  return "0x" + out;
}

std::string hex_bytes(std::span<const uint8_t> bytes) {
  std::string out;
  for (const uint8_t b : bytes) {
    if (!out.empty()) out += ' ';
    out += hex(b, 2);
  }
  return out;
}

std::string hex_bytes(std::initializer_list<uint8_t> bytes) {
  return hex_bytes(std::span<const uint8_t>(bytes.begin(), bytes.size()));
}

}  // namespace velmo
