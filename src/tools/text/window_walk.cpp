#include "tools/text/window_walk.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <string_view>

#include "format/data_space.h"
#include "format/system_names.h"

namespace velmo::tools::text {

namespace {

using assembly::TextPiece;
using assembly::Token;
using assembly::TokenKind;
namespace sb = format::sb;

// Past this many ways the walk joins them into one, so a long script stays quick.
constexpr size_t max_worlds = 16;
// A text drawn with more settings than this gets one, joined from them.
constexpr size_t max_choices = 4;
// Procedures that call each other deeper than this are not followed.
constexpr int max_calls = 12;

std::optional<Setting> word_setting(uint16_t offset) {
  switch (offset) {
    case sb::text_left:
      return Setting::left;
    case sb::text_top:
      return Setting::top;
    case sb::text_right:
      return Setting::right;
    case sb::text_bottom:
      return Setting::bottom;
    case sb::text_x:
      return Setting::x;
    case sb::text_y:
      return Setting::y;
    case sb::text_colour:
      return Setting::colour;
    default:
      return std::nullopt;
  }
}

// The setting that a byte store to the state block's byte `offset` changes.
std::optional<Setting> byte_setting(uint16_t offset) {
  if (offset == sb::line_height) return Setting::line_height;
  if (offset == sb::char_advance) return Setting::char_advance;
  return std::nullopt;
}

bool is_letter(const Token& t) {
  return t.kind == TokenKind::identifier && t.text.size() == 1 && t.text[0] >= 'A' &&
         t.text[0] <= 'Z';
}

class Walker {
 public:
  explicit Walker(const std::vector<Token>& tokens) : t_(tokens) {}

  WalkResult run(const Worlds& start) {
    pos_ = 0;
    Worlds worlds = start;
    walk_items(worlds);
    // Blocks that run later (procedures no CALLPROC here reaches, hot keys): their texts with
    // what is not known.
    for (size_t i = 0; i < deferred_.size(); ++i) {
      if (reached_blocks_.count(deferred_[i]) != 0) continue;
      pos_ = deferred_[i];
      walk_block({World{}});
    }
    std::map<SourcePlace, SourcePlace> follows;
    for (const auto& [place, from] : follows_) {
      if (from) follows[place] = *from;
    }
    return {found_, handed_over_, follows};
  }

 private:
  const Token& at(size_t k = 0) const {
    const size_t i = pos_ + k;
    return i < t_.size() ? t_[i] : t_.back();
  }
  bool punct(std::string_view p, size_t k = 0) const {
    return at(k).kind == TokenKind::punct && at(k).text == p;
  }
  bool ident(std::string_view name, size_t k = 0) const {
    return at(k).kind == TokenKind::identifier && at(k).text == name;
  }
  bool at_end() const { return at().kind == TokenKind::end_of_file; }
  bool statement_ends() const { return at().kind == TokenKind::newline || at_end() || punct("}"); }
  void step() {
    if (pos_ < t_.size()) ++pos_;
  }

  // At a '{': past its '}'.
  void skip_block() {
    int depth = 0;
    while (!at_end()) {
      if (punct("{")) ++depth;
      if (punct("}") && --depth == 0) {
        step();
        return;
      }
      step();
    }
  }

  void walk_items(Worlds& worlds) {
    while (!at_end() && !punct("}")) {
      if (at().kind == TokenKind::newline) {
        step();
        continue;
      }
      walk_line(worlds);
    }
  }

  // At a '{': the worlds after its items run.
  Worlds walk_block(Worlds worlds) {
    if (worlds.empty()) {
      skip_block();
      return worlds;
    }
    reached_blocks_.insert(pos_);
    step();
    walk_items(worlds);
    if (punct("}")) step();
    return worlds;
  }

  void walk_line(Worlds& worlds) {
    while (at().kind == TokenKind::identifier && punct(":", 1)) {
      step();
      step();
    }
    if (at().kind == TokenKind::string) {
      while (at().kind == TokenKind::string) {
        text(worlds, at());
        step();
      }
    } else if (at().kind == TokenKind::identifier) {
      statement(worlds);
    } else if (punct("{")) {
      worlds = walk_block(worlds);
    }
    while (!statement_ends()) other_token(worlds);
  }

  void record(const Worlds& worlds, const Token& literal) {
    const SourcePlace place{literal.pos.line, literal.pos.column};
    for (const World& w : worlds) {
      // Kept only while every way that reaches the literal agrees.
      const auto [it, first] = follows_.emplace(place, w.after);
      if (!first && it->second != w.after) it->second.reset();
      SettingsChoice& choice = found_[place];
      if (std::find(choice.begin(), choice.end(), w.settings) != choice.end()) continue;
      choice.push_back(w.settings);
      if (choice.size() > max_choices) {
        WindowSettings one = choice.front();
        for (const WindowSettings& c : choice) one = join(one, c);
        choice = {one};
      }
    }
  }

  void text(Worlds& worlds, const Token& literal) {
    record(worlds, literal);
    for (World& w : worlds) {
      w.after = SourcePlace{literal.pos.line, literal.pos.column};
      if (!move_cursor(w.settings, literal.pieces)) {
        w.settings[Setting::x].reset();
        w.settings[Setting::y].reset();
      }
    }
    worlds = merged({}, worlds);
  }

  // What a statement's own arguments hold: texts are recorded where they stand, blocks (of a
  // DEFPROC, a hot key) run later.
  void other_token(Worlds& worlds) {
    if (ident("items") && punct("{", 1)) return menu_items(worlds);
    if (at().kind == TokenKind::string) {
      record(worlds, at());
    } else if (punct("{")) {
      deferred_.push_back(pos_);
      skip_block();
      return;
    }
    step();
  }

  // A menu draws its items where its own procedures put them.
  void menu_items(const Worlds& worlds) {
    Worlds placed = worlds;
    forget_cursor(placed);
    step();
    const size_t open = pos_;
    skip_block();
    for (size_t i = open; i < pos_; ++i) {
      if (t_[i].kind == TokenKind::string) record(placed, t_[i]);
    }
  }

  static void forget_cursor(Worlds& worlds) {
    for (World& w : worlds) {
      w.settings[Setting::x].reset();
      w.settings[Setting::y].reset();
      w.after.reset();
    }
  }

  void set(Worlds& worlds, Setting s, std::optional<uint16_t> v) {
    for (World& w : worlds) {
      w.settings[s] = v;
      if (s == Setting::x || s == Setting::y) w.after.reset();
    }
  }

  // A constant at the end of a statement, or nothing (then the statement is read on).
  std::optional<uint16_t> constant_to_end() {
    if (at().kind == TokenKind::number && (at(1).kind == TokenKind::newline || punct("}", 1) ||
                                           at(1).kind == TokenKind::end_of_file)) {
      const auto v = static_cast<uint16_t>(at().number);
      step();
      return v;
    }
    return std::nullopt;
  }

  void statement(Worlds& worlds) {
    const std::string& m = at().text;
    if (m == "LET") return assignment(worlds);
    if (m == "BYTE_STORE") return byte_store(worlds);
    if (m == "SET_COLOUR") {
      step();
      return set(worlds, Setting::colour, constant_to_end());
    }
    if (m == "CLEAR_WINDOW") {
      for (World& w : worlds) {
        w.settings[Setting::x] = w.settings[Setting::left];
        w.settings[Setting::y] = w.settings[Setting::top];
        w.after.reset();
      }
      step();
      return;
    }
    if (m == "CALLPROC") return call(worlds);
    if (m == "CHAIN") {
      step();
      return hand_over(worlds);
    }
    if (m == "DEFPROC") {
      step();
      if (at().kind == TokenKind::number && punct(",", 1) && punct("{", 2)) {
        procedures_[at().number] = pos_ + 2;
      }
      return;
    }
    if (m == "IF") return branches(worlds);
    if (m == "WHILE") {
      step();
      while (!statement_ends() && !punct("{")) step();
      if (!punct("{")) return;
      worlds = merged(worlds, walk_block(worlds));
      return;
    }
    // Menus and texts printed from elsewhere draw at places the walk does not follow.
    static constexpr std::string_view moves_cursor[] = {"TEXT_AT", "PRINT_NUMBER", "MENU_LOOP",
                                                        "MENU_ITEMS", "CALL_SCRIPT"};
    if (std::find(std::begin(moves_cursor), std::end(moves_cursor), m) != std::end(moves_cursor)) {
      step();
      if (m == "CALL_SCRIPT") hand_over(worlds);
      while (!statement_ends()) other_token(worlds);
      if (m == "MENU_LOOP") menu_loop(worlds);
      forget_cursor(worlds);
      return;
    }
    step();
  }

  // CHAIN "NAME" and CALL_SCRIPT "NAME": the next script starts with these worlds.
  void hand_over(const Worlds& worlds) {
    if (at().kind != TokenKind::string) return;
    std::string name;
    for (const TextPiece& p : at().pieces) {
      if (p.kind != TextPiece::Kind::character || p.code > 0x7F) return;
      name += static_cast<char>(std::toupper(static_cast<int>(p.code)));
    }
    Worlds& to = handed_over_[name];
    to = merged(to, worlds);
  }

  void assignment(Worlds& worlds) {
    step();
    const Token& target = at();
    if (target.kind != TokenKind::identifier || !punct("=", 1)) return;
    step();
    step();
    const std::optional<uint16_t> v = constant_to_end();
    if (is_letter(target)) {
      const std::optional<Setting> kept = v ? std::nullopt : setting_read_to_end();
      for (World& w : worlds) {
        std::optional<uint16_t> held = v;
        if (kept) held = w.settings[*kept];
        if (held) {
          w.facts[target.text[0]] = *held != 0;
          w.values[target.text[0]] = *held;
        } else {
          w.facts.erase(target.text[0]);
          w.values.erase(target.text[0]);
        }
      }
      return;
    }
    const format::SystemName* n = format::find_system_name(target.text);
    if (n == nullptr) return;
    if (const std::optional<Setting> s = word_setting(n->offset)) return set(worlds, *s, v);
    if (n->offset == sb::line_height) {  // the word holds char_advance in its high byte
      set(worlds, Setting::line_height,
          v ? std::optional<uint16_t>(static_cast<uint16_t>(*v & 0xFFu)) : std::nullopt);
      set(worlds, Setting::char_advance,
          v ? std::optional<uint16_t>(static_cast<uint16_t>(*v >> 8)) : std::nullopt);
    }
  }

  // `byte(char_advance, 0)` or `byte(line_height, 0)` up to the end of the statement: the
  // setting read (so that a variable holds its value), else nothing, the statement read on.
  std::optional<Setting> setting_read_to_end() {
    if (!ident("byte") || !punct("(", 1) || at(2).kind != TokenKind::identifier || !punct(",", 3) ||
        at(4).kind != TokenKind::number || at(4).number != 0 || !punct(")", 5)) {
      return std::nullopt;
    }
    if (at(6).kind != TokenKind::newline && !punct("}", 6) &&
        at(6).kind != TokenKind::end_of_file) {
      return std::nullopt;
    }
    const format::SystemName* n = format::find_system_name(at(2).text);
    if (n == nullptr) return std::nullopt;
    const std::optional<Setting> s = byte_setting(n->offset);
    if (s) {
      for (int i = 0; i < 6; ++i) step();
    }
    return s;
  }

  // BYTE_STORE @[k] = v, ...: the bytes from the system words on (the value of @ at start).
  void byte_store(Worlds& worlds) {
    step();
    if (!punct("@") || !punct("[", 1) || at(2).kind != TokenKind::number || !punct("]", 3) ||
        !punct("=", 4)) {
      return;
    }
    auto offset = static_cast<uint16_t>(sb::system_words + at(2).number);
    for (int i = 0; i < 5; ++i) step();
    for (;;) {
      std::optional<uint16_t> v;
      std::optional<char> letter;
      const bool alone = punct(",", 1) || at(1).kind == TokenKind::newline || punct("}", 1) ||
                         at(1).kind == TokenKind::end_of_file;
      if (at().kind == TokenKind::number && alone) {
        v = static_cast<uint16_t>(at().number & 0xFFu);
        step();
      } else if (is_letter(at()) && alone) {
        letter = at().text[0];
        step();
      } else {
        while (!statement_ends() && !punct(",")) step();
      }
      if (const std::optional<Setting> s = byte_setting(offset)) {
        for (World& w : worlds) {
          std::optional<uint16_t> value = v;
          if (letter) {
            const auto held = w.values.find(*letter);
            if (held != w.values.end()) value = static_cast<uint16_t>(held->second & 0xFFu);
          }
          w.settings[*s] = value;
        }
      }
      if (!punct(",")) return;
      step();
      ++offset;
    }
  }

  void call(Worlds& worlds) {
    step();
    if (at().kind != TokenKind::number) return forget_cursor(worlds);
    const uint64_t n = at().number;
    step();
    worlds = run_procedure(n, worlds);
  }

  // The worlds after procedure n, where the walk can follow it.
  Worlds run_procedure(uint64_t n, Worlds worlds) {
    const auto it = procedures_.find(n);
    if (it == procedures_.end() || calls_ >= max_calls) {
      forget_cursor(worlds);
      return worlds;
    }
    const size_t back = pos_;
    pos_ = it->second;
    ++calls_;
    worlds = walk_block(worlds);
    --calls_;
    pos_ = back;
    return worlds;
  }

  // MENU_LOOP runs procedure 38, then passes of procedure 39 and one input's procedure (32 to
  // 37); two passes let what one procedure sets reach the others.
  void menu_loop(Worlds& worlds) {
    Worlds pass = run_procedure(38, worlds);
    for (int round = 0; round < 2; ++round) {
      const Worlds polled = run_procedure(39, pass);
      Worlds after = polled;
      for (uint64_t n = 32; n <= 37; ++n) after = merged(after, run_procedure(n, polled));
      pass = merged(pass, after);
    }
    worlds = pass;
  }

  // IF c { } ELSE IF c { } ELSE { }
  void branches(Worlds& worlds) {
    Worlds remaining = worlds;
    Worlds out;
    for (;;) {
      step();  // IF
      const bool single = is_letter(at()) && punct("{", 1);
      const char letter = single ? at().text[0] : '\0';
      while (!statement_ends() && !punct("{")) step();
      if (!punct("{")) return;
      Worlds taken = remaining;
      Worlds rest = remaining;
      if (single) {
        taken = split(remaining, letter, true);
        rest = split(remaining, letter, false);
      }
      out = merged(out, walk_block(taken));
      remaining = rest;
      if (!ident("ELSE")) break;
      step();
      if (ident("IF")) continue;
      if (punct("{")) {
        out = merged(out, walk_block(remaining));
        remaining.clear();
      }
      break;
    }
    worlds = merged(out, remaining);
  }

  static Worlds split(const Worlds& worlds, char letter, bool value) {
    Worlds out;
    for (World w : worlds) {
      const auto f = w.facts.find(letter);
      if (f != w.facts.end() && f->second != value) continue;
      w.facts[letter] = value;
      out.push_back(std::move(w));
    }
    return out;
  }

  const std::vector<Token>& t_;
  size_t pos_ = 0;
  int calls_ = 0;
  std::map<uint64_t, size_t> procedures_;  // number -> its '{'
  std::vector<size_t> deferred_;
  std::set<size_t> reached_blocks_;
  std::map<SourcePlace, SettingsChoice> found_;
  std::map<SourcePlace, std::optional<SourcePlace>> follows_;
  std::map<std::string, Worlds> handed_over_;
};

}  // namespace

namespace {

// One world for two of the same settings: what either knows of the variables.
World joined(World a, const World& b) {
  a.settings = join(a.settings, b.settings);
  if (a.after != b.after) a.after.reset();
  std::erase_if(a.facts, [&](const auto& f) {
    const auto it = b.facts.find(f.first);
    return it == b.facts.end() || it->second != f.second;
  });
  std::erase_if(a.values, [&](const auto& v) {
    const auto it = b.values.find(v.first);
    return it == b.values.end() || it->second != v.second;
  });
  return a;
}

}  // namespace

// Worlds of the same settings become one: a variable matters only while it tells settings
// apart.
Worlds merged(Worlds a, const Worlds& b) {
  a.insert(a.end(), b.begin(), b.end());
  Worlds out;
  for (const World& w : a) {
    const auto same = std::find_if(out.begin(), out.end(),
                                   [&](const World& o) { return o.settings == w.settings; });
    if (same == out.end()) {
      out.push_back(w);
    } else {
      *same = joined(*same, w);
    }
  }
  if (out.size() <= max_worlds) return out;
  World one = out.front();
  for (const World& w : out) one = joined(one, w);
  return {one};
}

World fresh_start() {
  const format::TextWindow w;
  World fresh;
  WindowSettings& s = fresh.settings;
  s[Setting::left] = w.left;
  s[Setting::top] = w.top;
  s[Setting::right] = w.right;
  s[Setting::bottom] = w.bottom;
  s[Setting::x] = w.x;
  s[Setting::y] = w.y;
  s[Setting::char_advance] = w.char_advance;
  s[Setting::line_height] = w.line_height;
  s[Setting::colour] = 0x0007;
  return fresh;
}

WalkResult walk_script(const std::vector<Token>& tokens, const Worlds& start) {
  return Walker(tokens).run(start.empty() ? Worlds{World{}} : start);
}

bool move_cursor(WindowSettings& s, const std::vector<TextPiece>& pieces) {
  std::optional<format::TextWindow> w = flow_window(s);
  if (!w || !s[Setting::x] || !knows_row(s)) return false;
  for (const TextPiece& p : pieces) {
    if (p.kind == TextPiece::Kind::new_line) {
      format::new_line(*w);
    } else {
      format::advance_cursor(*w);
    }
  }
  s[Setting::x] = w->x;
  s[Setting::y] = w->y;
  return true;
}

}  // namespace velmo::tools::text
