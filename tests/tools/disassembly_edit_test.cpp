// A disassembly that is edited: every text made a few bytes longer or shorter and the source
// assembled again. Every reference must still reach the item it reached (the disassembly of
// the new bytes is the edited source again, up to the labels' names), and the demo, edited so,
// must still play its walkthroughs to the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_velmo.h"
#include "support/temp_dir.h"
#include "tools/asm/assembler.h"
#include "tools/disasm/disassembler.h"

namespace velmo::tools {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::TempDir;

const fs::path game_dir = VELMO_DEMO_GAME_DIR;
const std::vector<std::string> demo_scripts = {"START", "VILLAGE", "SHOP",
                                               "HILL",  "CREDITS", "BYE"};

Bytes assembled(const std::string& source) {
  const AssemblyResult a = assemble(source);
  std::string errors;
  for (const SourceError& e : a.errors) errors += format_error("edited", e) + "\n";
  EXPECT_TRUE(a.ok()) << errors << source;
  return a.bytes;
}

// The length of the last character of a literal's inside: an escape or one UTF-8 character.
size_t last_character(const std::string& inside) {
  if (inside.size() >= 4 && inside[inside.size() - 4] == '\\') return 4;  // \xHH
  if (inside.size() >= 2 && inside[inside.size() - 2] == '\\') return 2;  // \n, \"
  size_t n = 1;
  while (n < inside.size() &&
         (static_cast<unsigned char>(inside[inside.size() - n]) & 0xC0) == 0x80)
    ++n;
  return n;
}

// Whether the last character of a literal's inside (`last` bytes of it) is a one-byte one: the
// empty run, ASCII, an escaped byte or quote, half-width katakana.
bool ends_in_one_byte(const std::string& inside, size_t last) {
  if (inside.empty() || last == 1 || last == 4) return true;
  if (last == 2) return inside.back() == '"';
  const std::string tail = inside.substr(inside.size() - last);
  return tail >= "｡" && tail <= "ﾟ";
}

// Every text of a disassembly (text items and menu items) made longer by `grow` characters of
// the kind of its last one (so that it stays one literal), or shorter by one where it has more
// than one.
std::string edit_texts(const std::string& source, int grow) {
  std::istringstream in(source);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    const size_t first = line.find_first_not_of(' ');
    const bool text = first != std::string::npos &&
                      (line[first] == '"' || line[first] == '|' || line[first] == '[');
    std::string edited;
    size_t p = 0;
    for (size_t open = 0; text && (open = line.find('"', p)) != std::string::npos;) {
      size_t close = open + 1;
      while (line[close] != '"') close += line[close] == '\\' ? 2 : 1;
      std::string inside = line.substr(open + 1, close - open - 1);
      const size_t last = last_character(inside);
      if (grow > 0) {
        const char* more = ends_in_one_byte(inside, last) ? "+" : "＋";
        for (int i = 0; i < grow; ++i) inside += more;
      } else if (inside.size() > last) {
        inside.resize(inside.size() - last);
      }
      edited += line.substr(p, open - p) + '"' + inside + '"';
      p = close + 1;
    }
    out += (text ? edited + line.substr(p) : line) + "\n";
  }
  return out;
}

// A source without its comments, each label named by the order it first appears in: two
// disassemblies that are the same up to where their items lie.
std::string shape(const std::string& source) {
  static const std::regex label(R"(\b(at|block|text|table|name|anim|data)_[0-9A-F]{4}\b)");
  std::map<std::string, std::string> names;
  std::istringstream in(source);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos || line[first] == ';') continue;
    std::string renamed;
    auto from = line.cbegin();
    for (std::sregex_iterator m(line.begin(), line.end(), label), end; m != end; ++m) {
      auto [it, added] = names.try_emplace(m->str(), "L" + std::to_string(names.size()));
      renamed.append(from, line.cbegin() + m->position()) += it->second;
      from = line.cbegin() + m->position() + m->length();
    }
    out += renamed.append(from, line.cend()) + "\n";
  }
  return out;
}

// `bytes` disassembled, its texts edited, reassembled: the new disassembly has the edited one's
// shape. Returns the new bytes.
Bytes check_edit(const Bytes& bytes, int grow) {
  SCOPED_TRACE(grow > 0 ? "lengthened" : "shortened");
  const std::string source = disassemble(bytes).source;
  const std::string edited = edit_texts(source, grow);
  Bytes again = assembled(edited);
  // (A script without texts stays as it is.)
  if (edited != source) {
    EXPECT_NE(again, bytes) << "the edit changed nothing";
  }
  EXPECT_EQ(shape(disassemble(again).source), shape(edited));
  return again;
}

// One script of procedures, texts run by TEXT_AT, menus, hit tables, a called script's name and
// a deferred-reload block at a fixed offset, each referred to by label; each text on a line of
// its own, as the disassembler writes it, so that editing the texts of this source is editing
// those of its disassembly.
std::string generated_script(uint32_t seed) {
  std::mt19937 rnd(seed);
  auto pick = [&](uint32_t n) { return static_cast<int>(rnd() % n); };
  const int texts = 1 + pick(3);
  const int tables = 1 + pick(2);
  const int procs = 1 + pick(3);
  std::string s;
  for (int i = 0; i < texts; ++i) {
    s += "t" + std::to_string(i) + ":\n\"Text " + std::to_string(i) + "\"\n";
    if (pick(2)) s += "\"ことば\\n\"\n";
    s += i % 2 ? "END\n" : "STOP\n";
  }
  for (int i = 0; i < tables; ++i) {
    s += "h" + std::to_string(i) + ":\n";
    for (int r = 0; r <= pick(3); ++r) {
      s += ".hitrect " + std::to_string(r) + ", 10, 20, " + std::to_string(100 + pick(300)) +
           ", 200\n";
    }
    s += ".hitend\n";
  }
  s += "sub:\n.sjisz \"SUB.SCR\"\n.code\n";
  for (int i = 0; i < procs; ++i)
    s += "DEFPROC " + std::to_string(i) + ", p" + std::to_string(i) + "\n";
  s += "SET_HOTKEY 1, p0\nDEFPROC 50, swap\nCALL_SCRIPT sub\n";
  for (int i = 0; i < texts; ++i) s += "TEXT_AT t" + std::to_string(i) + "\n";
  for (int i = 0; i < tables; ++i) s += "HIT_TEST h" + std::to_string(i) + ", 50, 60\n";
  for (int step = 0; step < 6 + pick(6); ++step) {
    switch (pick(6)) {
      case 0:
        s += "TEXT_AT t" + std::to_string(pick(texts)) + "\n";
        break;
      case 1:
        s += "HIT_TEST h" + std::to_string(pick(tables)) + ", 50, 60\n";
        break;
      case 2:
        s += "LET T = h" + std::to_string(pick(tables)) + "\n";
        break;
      case 3:
        s += "MENU_LOOP items {\n  \"Yes\"\n  | [A > 0] \"いいえ\"\n}\n";
        break;
      case 4:
        s += "IF A == " + std::to_string(pick(9)) + " {\n  \"あいう\"\n  CALLPROC " +
             std::to_string(pick(procs)) + "\n}\n";
        break;
      default:
        s += "CALL_SCRIPT sub\n";
        break;
    }
  }
  s += "CALLPROC 50\nEND\n";
  for (int i = 0; i < procs; ++i) {
    s += "p" + std::to_string(i) + ":\n{\n  \"Procedure " + std::to_string(i) + "\"\n  TEXT_AT t" +
         std::to_string(pick(texts)) + "\n}\n";
  }
  s += ".org 0x1000\nswap:\n{\n  LET U = 0xE000\n  BYTE_STORE U[0] = 0x41, 0\n"
       "  LET reload_countdown = 1\n  \"The end\"\n}\n";
  return s;
}

TEST(DisassemblyEdit, GeneratedScriptsKeepEveryReferenceWhenTheirTextsChange) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string source = generated_script(seed);
    const Bytes bytes = assembled(source);
    const DisassemblyResult r = disassemble(bytes);
    // Everything is reached from the code: no byte is left over as data.
    EXPECT_TRUE(r.warnings.empty()) << r.warnings.front().message << "\n" << r.source;
    EXPECT_EQ(assembled(r.source), bytes);
    for (const char* directive : {".hitrect", ".sjisz", ".org 0x1000"}) {
      EXPECT_NE(r.source.find(directive), std::string::npos) << directive << "\n" << r.source;
    }
    // The same edit of the source with its own labels gives the very same bytes.
    for (const int grow : {3, -1}) {
      EXPECT_EQ(check_edit(bytes, grow), assembled(edit_texts(source, grow))) << source;
    }
  }
}

Bytes demo_script(const std::string& name) {
  return test::read_bytes(game_dir / (name + ".SCR"));
}

// A copy of the demo game whose scripts are `scripts`.
void write_game(const TempDir& dir, const std::map<std::string, Bytes>& scripts) {
  test::Args pack = {"archive", "pack", (dir / "velm0.dat").string()};
  for (const auto& [name, bytes] : scripts) {
    dir.write(name + ".SCR", bytes);
    pack.push_back((dir / (name + ".SCR")).string());
  }
  const test::Outcome packed = test::velmo(pack);
  ASSERT_EQ(packed.status, 0) << packed.err;
  for (const auto& [name, bytes] : scripts) fs::remove(dir / (name + ".SCR"));
  fs::copy_file(game_dir / "velm1.dat", dir / "velm1.dat");
}

// The text log of a walkthrough played on the game in `game`.
std::string play(const fs::path& game, const std::string& route) {
  const TempDir work;
  const test::Outcome r = test::velmo(
      {"run", "--headless", "--game-dir", game.string(), "--tail", " START.SCR E", "--events",
       (fs::path(VELMO_DEMO_SOURCE_DIR) / "walkthrough" / (route + ".events")).string(),
       "--max-ticks", "20000", "--save-dir", work.path().string(), "--text-log",
       (work / "texts.log").string()},
      work.path());
  EXPECT_EQ(r.status, 0) << r.err;
  return test::read_text(work / "texts.log");
}

// The scripts whose texts a run showed, one after the other: the scenes it went through.
std::vector<std::string> scenes(const std::string& log) {
  std::istringstream in(log);
  std::vector<std::string> seen;
  for (std::string kind, script, rest; in >> kind && std::getline(in, rest);) {
    if (kind != "text") continue;
    script = rest.substr(1, rest.find(' ', 1) - 1);
    if (seen.empty() || seen.back() != script) seen.push_back(script);
  }
  return seen;
}

// All the texts a run showed, one after the other, the lines of the window joined.
std::string shown_text(const std::string& log) {
  std::istringstream in(log);
  std::string shown;
  for (std::string kind, script, offset, place, text; in >> kind;) {
    if (kind == "text" && in >> script >> offset >> place && std::getline(in, text)) {
      shown += text.substr(1);
    } else {
      std::getline(in, text);
    }
  }
  return shown;
}

TEST(DisassemblyEdit, EveryDemoScriptKeepsItsReferencesAndTheWalkthroughsPlayToTheEnd) {
  for (const int grow : {3, -1}) {
    std::map<std::string, Bytes> edited;
    for (const std::string& name : demo_scripts) {
      SCOPED_TRACE(name);
      edited[name] = check_edit(demo_script(name), grow);
    }
    const TempDir game;
    write_game(game, edited);
    for (const std::string route : {"japanese", "english"}) {
      SCOPED_TRACE(route + (grow > 0 ? ", lengthened" : ", shortened"));
      EXPECT_EQ(scenes(play(game.path(), route)), scenes(play(game_dir, route)));
    }
  }
}

// A translator's edit: one text of HILL.SCR 12 bytes longer. The hand-over block at 3000h must
// stay there and the procedure that reaches it must still reach it, or the ending stops with
// the program instead of going on to the credits.
TEST(DisassemblyEdit, HillWithALongerEndingTextStillHandsOverToTheCredits) {
  const std::string ending =
      "\"The star climbs back to its place, and the village below is bright again.\"";
  std::string source = disassemble(demo_script("HILL")).source;
  const size_t at = source.find(ending);
  ASSERT_NE(at, std::string::npos) << "the ending's text is gone from HILL.SCR";
  source.insert(at + ending.size() - 1, " At last, ok");
  std::map<std::string, Bytes> scripts;
  for (const std::string& name : demo_scripts) scripts[name] = demo_script(name);
  scripts["HILL"] = assembled(source);
  const TempDir game;
  write_game(game, scripts);
  const std::string log = play(game.path(), "english");
  const std::string shown = shown_text(log);
  EXPECT_NE(shown.find("bright again. At last, ok"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Thank you for playing."), std::string::npos) << log;
}

}  // namespace
}  // namespace velmo::tools
