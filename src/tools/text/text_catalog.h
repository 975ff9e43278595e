#pragma once
// `velmo text`'s work on scripts and PO entries, files aside: the entries of a set of scripts,
// the scripts with their translations spliced in, and what a translator must still fix.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/text/po_file.h"

namespace velmo::tools::text {

struct NamedScript {
  std::string name;  // as the game opens it (HILL.SCR)
  std::vector<uint8_t> bytes;
};

// One entry per distinct text, in the order of first use; each place is a reference (the
// script, the offset in decimal) and a comment line "SCRIPT OFFSET: what; settings" (offset in
// hex as the text log writes it). A script whose texts cannot be read is named in `errors`.
std::vector<PoEntry> extract_entries(const std::vector<NamedScript>& scripts,
                                     std::vector<std::string>& errors);

// The text a translation gives for an original, with the PO line of its msgstr.
struct Translation {
  std::string text;
  int line = 0;
};
// From the translated entries (an empty or fuzzy msgstr keeps the original).
std::map<std::string, Translation> translations(const std::vector<PoEntry>& entries);

// The script with every translated text in place of its original, through the disassembly so
// that every offset moves with the texts; nullopt with messages in `errors` (a character
// without a Shift-JIS code names `po_name`:LINE).
std::optional<std::vector<uint8_t>> insert_translations(
    const NamedScript& script, const std::map<std::string, Translation>& translated,
    std::string_view po_name, std::vector<std::string>& errors);

// Whether the fonts have a glyph for a character (wide: a two-byte code).
using GlyphCheck = std::function<bool(uint16_t sjis, bool wide)>;

// "PO:LINE: what", in file order, for the text each entry shows (its translation, else its
// original) at each of its places.
std::vector<std::string> check_entries(const std::vector<PoEntry>& entries,
                                       std::string_view po_name, const GlyphCheck& glyphs);

}  // namespace velmo::tools::text
