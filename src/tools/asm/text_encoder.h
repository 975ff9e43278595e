#pragma once
// Text as the engine reads it: string literals to one-byte runs, dictionary bytes and two-byte
// forms; and the plain Shift-JIS bytes of text arguments and `.sjis`.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "format/script_header.h"
#include "format/stream_bytes.h"
#include "tools/asm/lexer.h"

namespace velmo::tools::assembly {

using format::dictionary_entries;
using format::new_line_code;

struct TextError {
  SourcePos pos;
  std::string message;
};

// How often a two-byte character went out in its two-byte form although a dictionary byte
// would have been shorter; `.dict frequent` fills the free entries from this.
struct CharUsage {
  int count = 0;
  int first = 0;  // order of first use
};

struct TextEncoder {
  std::array<uint16_t, dictionary_entries> dictionary{};
  std::map<uint16_t, CharUsage> usage;

  // Appends the bytes of a literal at statement level (or in a menu item). False with `error`
  // set when a character cannot be written.
  bool encode_text(const std::vector<TextPiece>& pieces, bool rawtext, std::vector<uint8_t>& out,
                   TextError& error);

 private:
  bool encode_two_byte(uint16_t code, bool rawtext, SourcePos pos, std::vector<uint8_t>& out,
                       TextError& error);
};

// The Shift-JIS code of a character piece; false when it has none.
bool piece_code(const TextPiece& piece, uint16_t& code, TextError& error);

// Shift-JIS bytes as they are (`\xHH` raw, `\n` as 81h 93h). `forbid_run_end` refuses 06h,
// which would end a text argument early.
bool encode_plain(const std::vector<TextPiece>& pieces, bool forbid_run_end,
                  std::vector<uint8_t>& out, TextError& error);

}  // namespace velmo::tools::assembly
