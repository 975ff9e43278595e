#include "tools/text/script_texts.h"

#include <algorithm>
#include <map>

#include "tools/asm/lexer.h"
#include "tools/disasm/disassembler.h"
#include "tools/sjis/sjis.h"
#include "tools/text/po_text.h"
#include "tools/text/window_walk.h"

namespace velmo::tools::text {

namespace {

using assembly::Token;
using assembly::TokenKind;

// The byte offset of each line's start.
std::vector<size_t> line_starts(std::string_view source) {
  std::vector<size_t> starts{0};
  for (size_t i = 0; i < source.size(); ++i) {
    if (source[i] == '\n') starts.push_back(i + 1);
  }
  return starts;
}

// The byte offset of a column (UTF-8 characters from 1) of the line starting at `at`.
size_t column_offset(std::string_view source, size_t at, int column) {
  for (int c = 1; c < column && at < source.size(); ++c) {
    const std::optional<Utf8Char> u = next_utf8(source.substr(at));
    at += u ? u->length : 1;
  }
  return at;
}

// Past the closing quote of the literal that opens at `at`.
size_t literal_end(std::string_view source, size_t at) {
  size_t i = at + 1;
  while (i < source.size() && source[i] != '"' && source[i] != '\n') {
    i += source[i] == '\\' ? 2 : 1;
  }
  return std::min(source.size(), i + 1);
}

// Whether only blanks and comments stand between two places of the source.
bool only_blanks_between(std::string_view source, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    const char c = source[i];
    if (c == ';') {
      while (i < to && source[i] != '\n') ++i;
    } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
      return false;
    }
  }
  return true;
}

// A text the disassembly wrote as several literals, one after the other with nothing but blanks
// between them, is one text: the engine reads its bytes as one.
bool continues(const ScriptText& before, const ScriptText& t, std::string_view source) {
  return before.kind == t.kind && t.kind != TextKind::argument &&
         before.offset + before.length == t.offset &&
         only_blanks_between(source, before.source_end, t.source_begin);
}

}  // namespace

std::optional<ScriptTexts> read_script_texts(std::span<const uint8_t> script, std::string& error,
                                             const Worlds& start) {
  ScriptTexts r;
  r.source = disassemble(script).source;
  const AssemblyResult assembled = assemble(r.source);
  if (!assembled.ok() ||
      !std::equal(assembled.bytes.begin(), assembled.bytes.end(), script.begin(), script.end())) {
    error = "its disassembly does not assemble back to the same bytes";
    return std::nullopt;
  }
  const std::vector<Token> tokens = assembly::lex(r.source);
  std::map<SourcePlace, const Token*> literals;
  for (const Token& t : tokens) {
    if (t.kind == TokenKind::string) literals[{t.pos.line, t.pos.column}] = &t;
  }
  WalkResult walk = walk_script(tokens, start);
  const std::map<SourcePlace, SettingsChoice>& settings = walk.texts;
  r.handed_over = std::move(walk.handed_over);
  const std::vector<size_t> starts = line_starts(r.source);
  std::map<SourcePlace, size_t> text_of;  // each literal's text, by its index
  std::vector<SourcePlace> first_literals;
  for (const TextListing& l : assembled.texts) {
    const SourcePlace place{l.line, l.column};
    const auto literal = literals.find(place);
    if (literal == literals.end() || l.line < 1 || static_cast<size_t>(l.line) > starts.size()) {
      continue;
    }
    ScriptText t;
    t.offset = l.offset;
    t.length = l.length;
    t.kind = l.kind;
    t.statement = l.statement;
    t.pieces = literal->second->pieces;
    t.text = po_text(t.pieces);
    if (const auto s = settings.find(place); s != settings.end()) t.settings = s->second;
    t.source_begin = column_offset(r.source, starts[static_cast<size_t>(l.line - 1)], l.column);
    t.source_end = literal_end(r.source, t.source_begin);
    if (!r.texts.empty() && continues(r.texts.back(), t, r.source)) {
      ScriptText& before = r.texts.back();
      before.length += t.length;
      before.pieces.insert(before.pieces.end(), t.pieces.begin(), t.pieces.end());
      before.text = po_text(before.pieces);
      before.source_end = t.source_end;
      text_of[place] = r.texts.size() - 1;
      continue;
    }
    text_of[place] = r.texts.size();
    first_literals.push_back(place);
    r.texts.push_back(std::move(t));
  }
  for (size_t i = 0; i < r.texts.size(); ++i) {
    const auto from = walk.follows.find(first_literals[i]);
    if (from == walk.follows.end()) continue;
    const auto text = text_of.find(from->second);
    if (text != text_of.end() && text->second != i)
      r.texts[i].follows = r.texts[text->second].offset;
  }
  return r;
}

bool names_a_file(const ScriptText& t) {
  static constexpr std::string_view file_statements[] = {"LOAD_IMAGE", "CHAIN", "CALL_SCRIPT",
                                                         "LOAD_FILE", "LOAD_MUSIC"};
  return t.kind == TextKind::argument &&
         std::find(std::begin(file_statements), std::end(file_statements), t.statement) !=
             std::end(file_statements);
}

}  // namespace velmo::tools::text
