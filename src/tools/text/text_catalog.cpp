#include "tools/text/text_catalog.h"

#include <algorithm>
#include <cstdio>

#include "tools/asm/assembler.h"
#include "tools/sjis/sjis.h"
#include "tools/text/po_text.h"
#include "tools/text/script_texts.h"

namespace velmo::tools::text {

namespace {

std::string hex4(uint32_t v) {
  char digits[12];
  std::snprintf(digits, sizeof digits, "%04X", v);
  return digits;
}

std::string place_name(const std::string& script, uint32_t offset) {
  return script + ' ' + hex4(offset);
}

std::string what_it_is(const ScriptText& t) {
  switch (t.kind) {
    case TextKind::item:
      return "menu item";
    case TextKind::argument:
      return names_a_file(t) ? "file name of " + t.statement + ", keep it"
                             : "text argument of " + t.statement;
    case TextKind::run:
      break;
  }
  return "text";
}

}  // namespace

namespace {

// Rounds of handing settings from script to script: each round lets them reach one more link
// of a chain of scripts.
constexpr int hand_over_rounds = 8;

// Each script's texts. The first script begins with the engine's fresh settings, and every
// script with what the scripts chaining to it or calling it hand on. A script that none of them
// names (one that a deferred reload starts) begins in any of the ways that some script hands on.
std::vector<std::optional<ScriptTexts>> read_all(const std::vector<NamedScript>& scripts,
                                                 std::vector<std::string>& errors) {
  std::vector<std::optional<ScriptTexts>> read(scripts.size());
  std::map<std::string, Worlds> starts;  // by what CHAIN and CALL_SCRIPT hand on
  for (int round = 0;; ++round) {
    const bool last = round == hand_over_rounds;
    Worlds anywhere;
    for (const auto& [name, worlds] : starts) anywhere = merged(anywhere, worlds);
    std::map<std::string, Worlds> next;
    for (size_t i = 0; i < scripts.size(); ++i) {
      const auto named = starts.find(scripts[i].name);
      Worlds start = named != starts.end() ? named->second : anywhere;
      if (i == 0) start = merged({fresh_start()}, named != starts.end() ? named->second : Worlds{});
      const bool reached = !start.empty();
      if (!reached && !last) continue;
      std::string error;
      read[i] = read_script_texts(scripts[i].bytes, error, start);
      if (!read[i]) {
        if (last) errors.push_back(scripts[i].name + ": " + error);
        continue;
      }
      if (!reached) continue;
      for (const auto& [name, worlds] : read[i]->handed_over)
        next[name] = merged(next[name], worlds);
    }
    if (last) break;
    if (next == starts) round = hand_over_rounds - 1;
    starts = std::move(next);
  }
  return read;
}

}  // namespace

std::vector<PoEntry> extract_entries(const std::vector<NamedScript>& scripts,
                                     std::vector<std::string>& errors) {
  std::vector<PoEntry> entries;
  std::map<std::string, size_t> by_text;
  const std::vector<std::optional<ScriptTexts>> all = read_all(scripts, errors);
  for (size_t i = 0; i < scripts.size(); ++i) {
    const NamedScript& s = scripts[i];
    if (!all[i]) continue;
    for (const ScriptText& t : all[i]->texts) {
      if (t.text.empty()) continue;  // an empty run: nothing to translate
      auto [it, fresh] = by_text.emplace(t.text, entries.size());
      if (fresh) {
        PoEntry e;
        e.context = place_name(s.name, t.offset);
        e.id = t.text;
        entries.push_back(std::move(e));
      }
      PoEntry& e = entries[it->second];
      e.references.push_back({s.name, t.offset});
      // One line for each way the place may be drawn.
      const SettingsChoice ways = t.settings.empty() ? SettingsChoice{{}} : t.settings;
      for (const WindowSettings& way : ways) {
        if (!e.comments.empty()) e.comments += '\n';
        e.comments += place_name(s.name, t.offset) + ": " + what_it_is(t);
        const std::string settings = describe(way);
        if (!settings.empty()) e.comments += "; " + settings;
        if (t.follows) e.comments += "; after " + place_name(s.name, *t.follows);
      }
    }
  }
  return entries;
}

std::map<std::string, Translation> translations(const std::vector<PoEntry>& entries) {
  std::map<std::string, Translation> out;
  for (const PoEntry& e : entries) {
    if (e.translation.empty() || e.fuzzy) continue;
    out[e.id] = {e.translation, e.translation_line};
  }
  return out;
}

namespace {

// The first character without a Shift-JIS code, if any.
std::optional<char32_t> unencodable(const std::vector<TextPiece>& pieces) {
  for (const TextPiece& p : pieces) {
    if (p.kind == TextPiece::Kind::character && !to_sjis(p.code)) return p.code;
  }
  return std::nullopt;
}

std::string character_name(char32_t c) {
  std::string s = "'";
  append_utf8(s, c);
  char code[16];
  std::snprintf(code, sizeof code, "' (U+%04X)", static_cast<unsigned>(c));
  return s + code;
}

}  // namespace

std::optional<std::vector<uint8_t>> insert_translations(
    const NamedScript& script, const std::map<std::string, Translation>& translated,
    std::string_view po_name, std::vector<std::string>& errors) {
  std::string error;
  const std::optional<ScriptTexts> texts = read_script_texts(script.bytes, error);
  if (!texts) {
    errors.push_back(script.name + ": " + error);
    return std::nullopt;
  }
  std::string source = texts->source;
  const size_t before = errors.size();
  // From the end, so that the places before stay where the listing says.
  std::vector<const ScriptText*> order;
  for (const ScriptText& t : texts->texts) order.push_back(&t);
  std::sort(order.begin(), order.end(), [](const ScriptText* a, const ScriptText* b) {
    return a->source_begin > b->source_begin;
  });
  for (const ScriptText* t : order) {
    const auto found = translated.find(t->text);
    if (found == translated.end()) continue;
    const std::string at = std::string(po_name) + ':' + std::to_string(found->second.line) + ": ";
    const std::optional<std::vector<TextPiece>> pieces = text_pieces(found->second.text, error);
    if (!pieces) {
      errors.push_back(at + error);
      continue;
    }
    if (const std::optional<char32_t> c = unencodable(*pieces)) {
      errors.push_back(at + character_name(*c) + " has no Shift-JIS code");
      continue;
    }
    const std::optional<std::string> literal = source_literal(found->second.text, error);
    source.replace(t->source_begin, t->source_end - t->source_begin, *literal);
  }
  if (errors.size() != before) return std::nullopt;
  AssemblyResult r = assemble(source);
  if (!r.ok()) {
    for (const SourceError& e : r.errors) {
      errors.push_back(script.name + ": with its translations: " + e.message);
    }
    return std::nullopt;
  }
  return std::move(r.bytes);
}

}  // namespace velmo::tools::text
