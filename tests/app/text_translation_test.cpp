// The demo translated the way a translator works: every text taken out to a PO file (which
// gettext's msgfmt accepts), each made 30 % longer and marked, put back, and both walkthroughs
// played to the end on the translated game. `velmo text check` must then name exactly the texts
// whose lines the run's text log shows wrapped by the window or carried past its bottom.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "support/run_velmo.h"
#include "support/temp_dir.h"
#include "tools/archive/archive_file.h"
#include "tools/sjis/sjis.h"
#include "tools/text/po_file.h"
#include "tools/text/script_texts.h"

namespace velmo::test {
namespace {

namespace fs = std::filesystem;
namespace tt = tools::text;

const fs::path demo_game = VELMO_DEMO_GAME_DIR;

// The translation: a mark in front, and the text's own first characters again until it is 30 %
// longer; a closing new line stays last, so the entry keeps gettext's rules.
std::string lengthened(const std::string& text) {
  std::vector<char32_t> chars;
  for (std::string_view rest = text; !rest.empty();) {
    const auto c = tools::next_utf8(rest);
    chars.push_back(c->code);
    rest.remove_prefix(c->length);
  }
  const bool ends_in_new_line = !chars.empty() && chars.back() == U'\n';
  if (ends_in_new_line) chars.pop_back();
  std::string out = "T:";
  for (char32_t c : chars) tools::append_utf8(out, c);
  const size_t extra = (chars.size() * 3 + 9) / 10;
  for (size_t i = 0, added = 0; added < extra && !chars.empty(); ++i) {
    const char32_t c = chars[i % chars.size()];
    if (c == U'\n' || c == U'\\') continue;
    tools::append_utf8(out, c);
    ++added;
  }
  return ends_in_new_line ? out + '\n' : out;
}

using Place = std::string;  // "SCRIPT OFFSET" of the original game

struct Item {
  uint32_t offset;
  uint32_t length;
  Place original;
};

std::string hex4(uint32_t v) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04X", v);
  return digits;
}

// Each text of the translated game by script, with the place of the original it replaced: the
// disassemblies list their texts in the same order.
std::map<std::string, std::vector<Item>> translated_items(const fs::path& original,
                                                          const fs::path& translated) {
  const auto members = [](const fs::path& archive) {
    const Bytes file = read_bytes(archive);
    const auto listing = tools::archive::list(file, 0);
    std::map<std::string, std::vector<uint8_t>> m;
    for (const auto& e : listing.entries) {
      m[e.name] = tools::archive::member_data(file, listing, e);
    }
    return m;
  };
  std::map<std::string, std::vector<Item>> items;
  const auto before = members(original);
  const auto after = members(translated);
  for (const auto& [name, bytes] : before) {
    if (!name.ends_with(".SCR")) continue;
    std::string error;
    const auto a = tt::read_script_texts(bytes, error);
    const auto b = tt::read_script_texts(after.at(name), error);
    EXPECT_TRUE(a && b) << name << ": " << error;
    if (!a || !b) continue;
    EXPECT_EQ(a->texts.size(), b->texts.size()) << name;
    for (size_t i = 0; i < a->texts.size() && i < b->texts.size(); ++i) {
      items[name].push_back(
          {b->texts[i].offset, b->texts[i].length, name + ' ' + hex4(a->texts[i].offset)});
    }
  }
  return items;
}

struct Overflows {
  std::set<Place> lines;  // a text's line wrapped by the window
  std::set<Place> pages;  // a text carried on from the window's bottom to its top
  std::set<Place> shown;  // every place the run showed
};

// From a text log: a break that more of the same text follows.
void read_log(const std::string& log, const std::map<std::string, std::vector<Item>>& items,
              Overflows& o) {
  std::istringstream in(log);
  std::string line;
  std::optional<Place> last;
  bool wrapped = false;
  bool topped = false;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "text") {
      std::string script, offset;
      words >> script >> offset;
      std::optional<Place> place;
      const auto it = items.find(script);
      if (offset != "number" && it != items.end()) {
        const auto at = static_cast<uint32_t>(std::stoul(offset, nullptr, 16));
        for (const Item& i : it->second) {
          if (at >= i.offset && at < i.offset + i.length) place = i.original;
        }
      }
      if (place) o.shown.insert(*place);
      if (place && place == last) {
        if (wrapped) o.lines.insert(*place);
        if (topped) o.pages.insert(*place);
      }
      last = place;
      wrapped = topped = false;
    } else if (kind == "wrap" || kind == "newline") {
      wrapped = wrapped || kind == "wrap";
      topped = topped || line.ends_with(" top");
    } else if (kind == "clear") {
      last.reset();
      wrapped = topped = false;
    }
  }
}

TEST(TextTranslationTest, TheTranslatedDemoPlaysAndCheckNamesItsOverflows) {
  const TempDir work;
  const fs::path po = work / "demo.po";
  Outcome r = velmo({"text", "extract", (demo_game / "velm0.dat").string(), "-o", po.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string msgfmt = "msgfmt --check -o /dev/null '" + po.string() + "' 2>'" +
                             (work / "msgfmt.txt").string() + "'";
  EXPECT_EQ(std::system(msgfmt.c_str()), 0) << read_text(work / "msgfmt.txt");

  std::string error;
  std::optional<std::vector<tt::PoEntry>> entries = tt::read_po(po, error);
  ASSERT_TRUE(entries) << error;
  size_t translated = 0;
  for (tt::PoEntry& e : *entries) {
    if (e.comments.find("file name of") != std::string::npos) continue;
    e.translation = lengthened(e.id);
    ++translated;
  }
  EXPECT_GT(translated, 60u);
  const fs::path translated_po = work / "translated.po";
  ASSERT_TRUE(tt::write_po(translated_po, *entries, error)) << error;
  const std::string msgfmt_translated = "msgfmt --check -o /dev/null '" + translated_po.string() +
                                        "' 2>'" + (work / "msgfmt.txt").string() + "'";
  EXPECT_EQ(std::system(msgfmt_translated.c_str()), 0) << read_text(work / "msgfmt.txt");

  const fs::path game = work / "game";
  fs::create_directories(game);
  fs::copy_file(demo_game / "velm1.dat", game / "velm1.dat");
  r = velmo({"text", "insert", translated_po.string(), (demo_game / "velm0.dat").string(), "-o",
             (game / "velm0.dat").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto items = translated_items(demo_game / "velm0.dat", game / "velm0.dat");

  Overflows run;
  for (const std::string route : {"english", "japanese"}) {
    SCOPED_TRACE(route);
    const fs::path log = work / (route + ".log");
    const TempDir saves;
    r = velmo(
        {"run", "--headless", "--game-dir", game.string(), "--tail", " START.SCR E", "--events",
         (fs::path(VELMO_DEMO_SOURCE_DIR) / "walkthrough" / (route + ".events")).string(),
         "--max-ticks", "40000", "--save-dir", saves.path().string(), "--text-log", log.string()},
        saves.path());
    EXPECT_EQ(r.status, 0) << r.err;  // the route ends by quitting: it played to the end
    const std::string shown = read_text(log);
    EXPECT_NE(shown.find("T:"), std::string::npos) << "the translated texts were not shown";
    read_log(shown, items, run);
  }
  // Every script of the routes, the credits that the hill hands over to included, showed its
  // translated texts.
  for (const std::string script :
       {"START.SCR", "VILLAGE.SCR", "SHOP.SCR", "HILL.SCR", "CREDITS.SCR"}) {
    EXPECT_TRUE(std::any_of(run.shown.begin(), run.shown.end(), [&](const Place& p) {
      return p.starts_with(script);
    })) << script;
  }

  r = velmo({"text", "check", translated_po.string()});
  EXPECT_EQ(r.status, run.lines.empty() && run.pages.empty() ? 0 : 1) << r.err;
  Overflows checked;
  std::istringstream reports(r.out);
  for (std::string line; std::getline(reports, line);) {
    // "PO:LINE: SCRIPT OFFSET: what"
    const size_t start = line.find(": ") + 2;
    const size_t end = line.find(": ", start);
    if (end == std::string::npos) continue;
    const Place place = line.substr(start, end - start);
    if (!run.shown.contains(place)) continue;  // the routes do not show it
    if (line.find("the line overflows the window") != std::string::npos) {
      checked.lines.insert(place);
    }
    if (line.find("the page runs past") != std::string::npos) checked.pages.insert(place);
  }
  EXPECT_FALSE(run.lines.empty()) << "the longer texts should wrap somewhere";
  EXPECT_EQ(checked.lines, run.lines);
  EXPECT_EQ(checked.pages, run.pages);
}

}  // namespace
}  // namespace velmo::test
