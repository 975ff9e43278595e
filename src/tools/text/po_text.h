#pragma once
// A text as a translator edits it in a PO file: UTF-8 with the engine's new-line code as a line
// break; a backslash starts the script language's escapes (\\ a backslash, \xHH a raw byte),
// while quotes stand as they are.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/asm/lexer.h"

namespace velmo::tools::text {

using assembly::TextPiece;

// The text of a string literal's pieces.
std::string po_text(const std::vector<TextPiece>& pieces);

// The string literal (quotes included) that writes the text; nullopt with `error` for an escape
// the language does not know.
std::optional<std::string> source_literal(std::string_view po_text, std::string& error);

// The pieces of a text (character pieces for what the escapes leave), each with its position in
// the text (line 1 column 1 at its start); nullopt with `error` as source_literal.
std::optional<std::vector<TextPiece>> text_pieces(std::string_view po_text, std::string& error);

}  // namespace velmo::tools::text
