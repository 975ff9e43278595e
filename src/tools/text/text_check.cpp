// check_entries: the engine's text flow over each translated text at each place it is drawn.
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "tools/sjis/sjis.h"
#include "tools/text/po_text.h"
#include "tools/text/text_catalog.h"
#include "tools/text/window_settings.h"

namespace velmo::tools::text {

namespace {

// A line may not start with these (they close or continue what stands before them)...
constexpr std::u32string_view closing_marks =
    U"、。，．・：；？！゛゜ヽヾゝゞ々ー―‐…‥）〕］｝〉》」』】’”ぁぃぅぇぉっゃゅょゎァィゥェォッャ"
    U"ュョヮヵヶ";
// ...nor end with these.
constexpr std::u32string_view opening_marks = U"（〔［｛〈《「『【‘“";

struct Place {
  std::string name;        // "SCRIPT OFFSET"
  bool file_name = false;  // a file the game loads, never drawn
  WindowSettings settings;
  std::string after;  // the place of the text whose end this one starts at, if any
};

// The places of an entry from its comment lines "SCRIPT OFFSET: what; settings".
std::vector<Place> places_of(const PoEntry& e) {
  std::vector<Place> places;
  std::string_view rest = e.comments;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const size_t colon = line.find(": ");
    if (colon == std::string_view::npos) continue;
    Place p;
    p.name = std::string(line.substr(0, colon));
    p.file_name = line.substr(colon + 2).starts_with("file name of");
    std::string_view described = line.substr(colon + 2);
    if (const size_t after = described.find("; after "); after != std::string_view::npos) {
      p.after = std::string(described.substr(after + 8));
      described = described.substr(0, after);
    }
    const size_t semicolon = described.find("; ");
    if (semicolon != std::string_view::npos)
      p.settings = parse_settings(described.substr(semicolon + 2));
    places.push_back(std::move(p));
  }
  return places;
}

std::string shown(const std::vector<TextPiece>& pieces, size_t from, size_t to) {
  std::string s;
  for (size_t i = from; i < to && i < pieces.size(); ++i) {
    if (pieces[i].kind == TextPiece::Kind::character) append_utf8(s, pieces[i].code);
  }
  return s;
}

class EntryCheck {
 public:
  EntryCheck(std::string at, const std::vector<TextPiece>& pieces, std::vector<std::string>& out)
      : at_(std::move(at)), pieces_(pieces), out_(out) {}

  void report(const std::string& what) {
    if (std::find(reported_.begin(), reported_.end(), what) != reported_.end()) return;
    reported_.push_back(what);
    out_.push_back(at_ + what);
  }

  // The lines as the text's own new lines cut it, and as the window wraps it at `place`. A break
  // is reported when more of the text follows it, as the engine then draws that on the new
  // line.
  void flow(const Place& place) {
    std::optional<format::TextWindow> w = flow_window(place.settings);
    const bool rows = knows_row(place.settings);
    size_t line_start = 0;
    bool wrapped = false;
    bool topped = false;
    for (size_t i = 0; i < pieces_.size(); ++i) {
      if (pieces_[i].kind == TextPiece::Kind::new_line) {
        line(line_start, i);
        line_start = i + 1;
        if (w) topped = format::new_line(*w).to_top || topped;
        continue;
      }
      if (wrapped) {
        report(place.name + ": the line overflows the window after \"" +
               shown(pieces_, line_start, i) + "\" (text_right=" + std::to_string(w->right) + ")");
        line(line_start, i);
        line_start = i;
      }
      if (topped && rows) {
        report(place.name + ": the page runs past the window's bottom before \"" +
               shown(pieces_, i, i + 8) + "\" (text_bottom=" + std::to_string(w->bottom) + ")");
      }
      wrapped = false;
      topped = false;
      if (!w) continue;
      const format::TextBreak b = format::advance_cursor(*w);
      wrapped = b.line;
      topped = b.to_top;
    }
    line(line_start, pieces_.size());
  }

 private:
  void line(size_t from, size_t to) {
    while (from < to && pieces_[from].kind == TextPiece::Kind::new_line) ++from;
    if (from >= to) return;
    const TextPiece& first = pieces_[from];
    const TextPiece& last = pieces_[to - 1];
    if (first.kind == TextPiece::Kind::character &&
        closing_marks.find(first.code) != std::u32string_view::npos) {
      report("a line starts with the closing mark \"" + shown(pieces_, from, from + 1) + "\": \"" +
             shown(pieces_, from, to) + "\"");
    }
    if (last.kind == TextPiece::Kind::character &&
        opening_marks.find(last.code) != std::u32string_view::npos) {
      report("a line ends with the opening mark \"" + shown(pieces_, to - 1, to) + "\": \"" +
             shown(pieces_, from, to) + "\"");
    }
  }

  std::string at_;
  const std::vector<TextPiece>& pieces_;
  std::vector<std::string>& out_;
  std::vector<std::string> reported_;
};

using Cursor = std::pair<uint16_t, uint16_t>;  // x, y

// Where the cursor stands after `pieces` drawn from the settings' place, when that is known.
std::optional<Cursor> end_of(const WindowSettings& s, const std::vector<TextPiece>& pieces) {
  std::optional<format::TextWindow> w = flow_window(s);
  if (!w || !s[Setting::x] || !s[Setting::y] || !s[Setting::line_height]) return std::nullopt;
  for (const TextPiece& p : pieces) {
    if (p.kind == TextPiece::Kind::new_line) {
      format::new_line(*w);
    } else {
      format::advance_cursor(*w);
    }
  }
  return Cursor{w->x, w->y};
}

// The texts of every place as the check draws them (translated where a translation is given),
// so that a text drawn where another ends starts where that one's translation ends.
class PlaceFlow {
 public:
  void add(const Place& p, const std::vector<TextPiece>& pieces) {
    ways_[p.name].push_back({p, &pieces});
  }

  // `p`'s settings, its cursor put where the text before it ends when it follows one.
  WindowSettings start_of(const Place& p) { return start_at(p, 0); }

 private:
  // Chains of texts longer than this are not followed (a loop of them never ends).
  static constexpr int max_chain = 64;

  struct Way {
    Place place;
    const std::vector<TextPiece>* pieces;
  };

  // The place's settings, its cursor where the text it follows ends (unknown when that is).
  WindowSettings start_at(const Place& p, int depth) {
    WindowSettings s = p.settings;
    if (p.after.empty()) return s;
    const std::optional<Cursor> c = end_of_place(p.after, depth);
    s[Setting::x] = c ? std::optional<uint16_t>(c->first) : std::nullopt;
    s[Setting::y] = c ? std::optional<uint16_t>(c->second) : std::nullopt;
    return s;
  }

  std::optional<Cursor> end_of_place(const std::string& name, int depth) {
    if (const auto known = ends_.find(name); known != ends_.end()) return known->second;
    const auto ways = ways_.find(name);
    if (ways == ways_.end() || depth > max_chain) return std::nullopt;
    std::optional<Cursor> end;
    bool first = true;
    for (const Way& w : ways->second) {
      const std::optional<Cursor> e = end_of(start_at(w.place, depth + 1), *w.pieces);
      if (first) {
        end = e;
      } else if (end != e) {
        end.reset();
      }
      first = false;
    }
    ends_[name] = end;
    return end;
  }

  std::map<std::string, std::vector<Way>> ways_;
  std::map<std::string, std::optional<Cursor>> ends_;
};

void check_characters(EntryCheck& check, const std::vector<TextPiece>& pieces,
                      const GlyphCheck& glyphs) {
  for (const TextPiece& p : pieces) {
    if (p.kind != TextPiece::Kind::character) continue;
    std::string c;
    append_utf8(c, p.code);
    if (p.code == U'\\') {
      check.report(
          "a one-byte '\\' shows as a yen sign: write '＼' for a backslash, '¥' for "
          "the yen sign");
    } else if (p.code == U'~') {
      check.report(
          "a one-byte '~' shows as an overline: write '～' for a tilde, '‾' for the "
          "overline");
    }
    const std::optional<uint16_t> code = to_sjis(p.code);
    if (!code) {
      check.report("'" + c + "' has no Shift-JIS code");
    } else if (glyphs && !glyphs(*code, *code > 0xFF)) {
      check.report("the font has no glyph for '" + c + "'");
    }
  }
}

}  // namespace

std::vector<std::string> check_entries(const std::vector<PoEntry>& entries,
                                       std::string_view po_name, const GlyphCheck& glyphs) {
  std::vector<std::string> out;
  struct Checked {
    std::string at;
    std::vector<TextPiece> pieces;
    std::vector<Place> places;
  };
  std::vector<Checked> checked;
  checked.reserve(entries.size());
  for (const PoEntry& e : entries) {
    const bool translated = !e.translation.empty() && !e.fuzzy;
    const std::string& text = translated ? e.translation : e.id;
    const std::string at = std::string(po_name) + ':' + std::to_string(e.translation_line) + ": ";
    std::string error;
    std::optional<std::vector<TextPiece>> pieces = text_pieces(text, error);
    if (!pieces) {
      out.push_back(at + error);
      continue;
    }
    checked.push_back({at, std::move(*pieces), places_of(e)});
  }
  PlaceFlow flows;
  for (const Checked& c : checked) {
    for (const Place& p : c.places) flows.add(p, c.pieces);
  }
  for (const Checked& c : checked) {
    EntryCheck check(c.at, c.pieces, out);
    check_characters(check, c.pieces, glyphs);
    for (Place p : c.places) {
      if (p.file_name) continue;
      p.settings = flows.start_of(p);
      check.flow(p);
    }
  }
  return out;
}

}  // namespace velmo::tools::text
