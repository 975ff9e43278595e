#include "tools/asm/text_encoder.h"

#include <cstdio>

#include "tools/sjis/sjis.h"

namespace velmo::tools::assembly {

namespace {

constexpr uint8_t run_mark = format::text_run;

std::string code_name(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

}  // namespace

bool piece_code(const TextPiece& p, uint16_t& code, TextError& error) {
  switch (p.kind) {
    case TextPiece::Kind::raw_byte:
      code = static_cast<uint16_t>(p.code);
      return true;
    case TextPiece::Kind::new_line:
      code = new_line_code;
      return true;
    case TextPiece::Kind::character:
      break;
  }
  const std::optional<uint16_t> s = to_sjis(p.code);
  if (!s) {
    error = {p.pos, "the character " + code_name(p.code) + " has no Shift-JIS form"};
    return false;
  }
  code = *s;
  return true;
}

bool TextEncoder::encode_two_byte(uint16_t code, bool rawtext, SourcePos pos,
                                  std::vector<uint8_t>& out, TextError& error) {
  const auto lead = static_cast<uint8_t>(code >> 8);
  const auto trail = static_cast<uint8_t>(code);
  if (!rawtext) {
    for (int i = 0; i < dictionary_entries; ++i) {
      if (dictionary[static_cast<size_t>(i)] == code) {
        out.push_back(format::dictionary_byte(i));
        return true;
      }
    }
  }
  // 80h is no Shift-JIS lead byte.
  if (lead != 0x80 && format::has_compact_form(code)) {
    if (!rawtext) {
      CharUsage& u = usage[code];
      if (u.count++ == 0) u.first = static_cast<int>(usage.size());
    }
    out.push_back(format::compact_lead(code));
    out.push_back(trail);
    return true;
  }
  if (rawtext) {
    out.push_back(lead);
    out.push_back(trail);
    return true;
  }
  for (int i = 0; i < dictionary_entries; ++i) {
    if (dictionary[static_cast<size_t>(i)] == 0) {
      dictionary[static_cast<size_t>(i)] = code;
      out.push_back(format::dictionary_byte(i));
      return true;
    }
  }
  error = {pos, "the dictionary is full: no entry is left for this character"};
  return false;
}

bool TextEncoder::encode_text(const std::vector<TextPiece>& pieces, bool rawtext,
                              std::vector<uint8_t>& out, TextError& error) {
  if (pieces.empty()) {
    out.push_back(run_mark);
    out.push_back(run_mark);
    return true;
  }
  bool in_run = false;
  for (const TextPiece& p : pieces) {
    uint16_t code = 0;
    if (!piece_code(p, code, error)) return false;
    const bool one_byte = p.kind == TextPiece::Kind::raw_byte || code < 0x100;
    if (one_byte) {
      if (code == run_mark) {
        error = {p.pos, "the byte 0x06 would end the run of one-byte characters"};
        return false;
      }
      if (!in_run) out.push_back(run_mark);
      in_run = true;
      out.push_back(static_cast<uint8_t>(code));
      continue;
    }
    if (in_run) out.push_back(run_mark);
    in_run = false;
    if (!encode_two_byte(code, rawtext, p.pos, out, error)) return false;
  }
  if (in_run) out.push_back(run_mark);
  return true;
}

bool encode_plain(const std::vector<TextPiece>& pieces, bool forbid_run_end,
                  std::vector<uint8_t>& out, TextError& error) {
  for (const TextPiece& p : pieces) {
    uint16_t code = 0;
    if (!piece_code(p, code, error)) return false;
    if (p.kind != TextPiece::Kind::raw_byte && code >= 0x100) {
      out.push_back(static_cast<uint8_t>(code >> 8));
    } else if (forbid_run_end && code == run_mark) {
      error = {p.pos, "the byte 0x06 would end the text argument early"};
      return false;
    }
    out.push_back(static_cast<uint8_t>(code));
  }
  return true;
}

}  // namespace velmo::tools::assembly
