#pragma once
// Follows a script's source through its blocks to learn the text window's settings at each
// string literal: constant assignments of the window's system words, SET_COLOUR, CLEAR_WINDOW,
// the procedures that CALLPROC runs, and the cursor that each text moves. A branch on a single
// variable (`IF L`, the demo's language) keeps its two outcomes apart, so a setting chosen by
// that variable stays known in the texts under the same test; other branches and loops join
// what they may leave.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/asm/lexer.h"
#include "tools/text/window_settings.h"

namespace velmo::tools::text {

using SourcePlace = std::pair<int, int>;  // line, column

// One way the script may have gone: what it knows of the single-letter variables that branches
// tested or set, the values some of them hold (a constant, or a setting kept to be put back, as
// `LET S = byte(char_advance, 0)` ... `BYTE_STORE @[43] = S`), and the settings.
struct World {
  std::map<char, bool> facts;
  std::map<char, uint16_t> values;
  WindowSettings settings;
  // The literal whose end the cursor stands at, while nothing has moved it since: a text drawn
  // there goes on from where that one ends, which a translation may move.
  std::optional<SourcePlace> after;
  bool operator==(const World&) const = default;
};
using Worlds = std::vector<World>;

// The settings a text may be drawn with, each once (a few; past them, joined into one).
using SettingsChoice = std::vector<WindowSettings>;

struct WalkResult {
  // By the position of each string literal; a literal that no path reaches is missing.
  std::map<SourcePlace, SettingsChoice> texts;
  // What the script hands to each script it chains to or calls, by the name it gives.
  std::map<std::string, Worlds> handed_over;
  // For a literal drawn where another one ended, on every path that reaches it: that one.
  std::map<SourcePlace, SourcePlace> follows;
};

// The settings of a fresh start of the engine, where the game's first script begins.
World fresh_start();

// `start`: the ways the script may begin (empty: nothing known).
WalkResult walk_script(const std::vector<assembly::Token>& tokens, const Worlds& start);

// The ways of both, alike ones once; past a bound, joined into one.
Worlds merged(Worlds a, const Worlds& b);

// Moves the cursor over a text as the engine would; false when a setting it needs is unknown.
bool move_cursor(WindowSettings& s, const std::vector<assembly::TextPiece>& pieces);

}  // namespace velmo::tools::text
