#pragma once
// The texts of a compiled script, found through its disassembly: the assembler lists where each
// string literal of the source went, so each text has its offset in the file (the disassembly
// assembles to the same bytes) and its place in the source, where a new text can be spliced in.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/asm/assembler.h"
#include "tools/asm/lexer.h"
#include "tools/text/window_settings.h"
#include "tools/text/window_walk.h"

namespace velmo::tools::text {

struct ScriptText {
  uint32_t offset = 0;  // of its first byte in the script
  uint32_t length = 0;
  TextKind kind = TextKind::run;
  std::string statement;  // of a text argument
  std::string text;       // as po_text.h writes it
  std::vector<assembly::TextPiece> pieces;
  SettingsChoice settings;  // empty when no path reaches it
  // The offset of the text whose end this one starts at, on every path (the cursor not moved
  // between them), so that its start moves with that text's translation.
  std::optional<uint32_t> follows;
  size_t source_begin = 0;  // the literal in the disassembly, quotes included
  size_t source_end = 0;
};

struct ScriptTexts {
  std::string source;  // the disassembly
  std::vector<ScriptText> texts;
  std::map<std::string, Worlds> handed_over;  // as walk_script finds it
};

// Nullopt with `error` when the disassembly does not assemble back to the script. The settings
// are those of a script that begins in one of the `start` worlds (empty: nothing known).
std::optional<ScriptTexts> read_script_texts(std::span<const uint8_t> script, std::string& error,
                                             const Worlds& start = {});

// A text argument that names a file: a translation leaves it alone.
bool names_a_file(const ScriptText& t);

}  // namespace velmo::tools::text
