// `velmo save show` and `velmo save diff` on state blocks that the engine itself left behind,
// and on files that are no state block: what they print, what they refuse, their exit status,
// and the command line that reaches them.
#include "app/save_command.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/cli.h"
#include "support/assemble.h"
#include "support/engine_harness.h"
#include "support/temp_dir.h"
#include "support/tiny_json.h"

namespace velmo::app {
namespace {

using test::Bytes;
namespace layout = engine::layout;

Bytes script_of(const std::string& code) {
  return test::assemble_script(".code\n" + code + "\nEND\n");
}

// The state block at the end of a run of `code`.
Bytes state_after(const std::string& code) {
  test::EngineHarness h;
  const test::ScriptRun r = h.run(script_of(code));
  EXPECT_EQ(r.status, engine::ExitStatus::ok) << r.diagnostics;
  const auto begin = r.segment.begin() + layout::state_block;
  return {begin, begin + layout::state_block_size};
}

const char* const played_code = R"(
        SET_FLAGS 5, 15, 7
        SET_FLAGS 1000, 2
        LET A = 300
        LET Z = 1
        LET text_delay = 4
        LET mode_flags = 0x45
        WORD_STORE @[31 + 3] = 0x0F0F
        LET U = user_area
        BYTE_STORE U[0] = 0x41, 0x42)";

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

Outcome show(const std::filesystem::path& file, bool json = false) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = run_save_show({file, {}, json}, out, err);
  return {status, out.str(), err.str()};
}

Outcome diff(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = run_save_diff({a, b, false}, out, err);
  return {status, out.str(), err.str()};
}

// A word as show and diff print it.
std::string number(size_t v) {
  std::ostringstream s;
  s << v << " (0x" << std::uppercase << std::hex << std::setw(4) << std::setfill('0') << v << ")";
  return s.str();
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class SaveCommand : public ::testing::Test {
 protected:
  test::TempDir dir;
  void SetUp() override {
    dir.write("start", state_after(""));
    dir.write("played", state_after(played_code));
  }
};

TEST_F(SaveCommand, ShowsWhatTheScriptDidToTheBlock) {
  const Outcome o = show(dir / "played");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  for (const std::string part :
       {"script_name        \"start.scr\"", "flags              3 set\n",
        "vars               4 not 0\n", "flag(5) = 15\n", "flag(6) = 7\n", "flag(1000) = 2\n",
        "A = 300 (0x012C)\n", "Z = 1 (0x0001)\n", "@ = 57942 (0xE256)\n", "U = 58142 (0xE31E)\n",
        "text_delay         4 (0x0004)\n",
        "mode_flags         69 (0x45) keep_palette hotkeys_off script_40\n",
        "palette[3] = 0x0F0F #00F3F3\n", "user_area          2 bytes not 0\n",
        "+31E E31E  41 42 00", "tag                \"velmo's\"\n"}) {
    EXPECT_TRUE(has(o.out, part)) << part << "\n" << o.out;
  }
}

TEST_F(SaveCommand, JsonParsesAndHoldsTheValues) {
  const Outcome o = show(dir / "played", true);
  ASSERT_EQ(o.status, 0) << o.err;
  std::string error;
  const std::optional<test::Json> j = test::parse_json(o.out, &error);
  ASSERT_TRUE(j) << error << "\n" << o.out;
  EXPECT_EQ(j->member("flags")->items.at(1000).number, 2);
  EXPECT_EQ(j->member("vars")->member("A")->number, 300);
  EXPECT_EQ(j->member("palette")->items.at(3).member("rgb")->text, "#00F3F3");
  EXPECT_EQ(j->member("user_area")->items.at(1).number, 0x42);
}

TEST_F(SaveCommand, DiffListsTheChangesAndExitsLikeDiff) {
  const Outcome same = diff(dir / "played", dir / "played");
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, "");

  const Outcome o = diff(dir / "start", dir / "played");
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(o.err, "");
  // LET of mode_flags sets the whole system word, so event_mask is 0 as well.
  const std::string want =
      "flag(5): 0 -> 15\n"
      "flag(6): 0 -> 7\n"
      "flag(1000): 0 -> 2\n"
      "A: 0 (0x0000) -> 300 (0x012C)\n"
      "U: 0 (0x0000) -> 58142 (0xE31E)\n"
      "Z: 0 (0x0000) -> 1 (0x0001)\n"
      "text_delay: 0 (0x0000) -> 4 (0x0004)\n"
      "mode_flags: 0 (0x00) -> 69 (0x45) keep_palette hotkeys_off script_40\n"
      "event_mask: 126 (0x7E) -> 0 (0x00)\n"
      "palette[3]: 0x00FF #F300F3 -> 0x0F0F #00F3F3\n"
      "loaded_size: " +
      number(script_of("").size()) + " -> " + number(script_of(played_code).size()) +
      "\n"
      "user_area[0..1]: 0x00 0x00 -> 0x41 0x42\n";
  EXPECT_EQ(o.out, want);
}

TEST_F(SaveCommand, AShortFileIsRefusedAndALongerOneReadAsItsFirst3072Bytes) {
  Bytes block = dir.read("played");
  dir.write("short", Bytes(block.begin(), block.end() - 1));
  dir.write("empty", Bytes{});
  Bytes longer = block;
  longer.insert(longer.end(), 500, 0xEE);
  dir.write("longer", longer);

  const Outcome s = show(dir / "short");
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.out, "");
  EXPECT_TRUE(has(s.err, "short\" is 3071 bytes long; a state block is 3072 bytes")) << s.err;
  EXPECT_TRUE(has(show(dir / "empty").err, "is 0 bytes long")) << show(dir / "empty").err;

  const Outcome l = show(dir / "longer");
  EXPECT_EQ(l.status, 0) << l.err;
  EXPECT_EQ(l.out, show(dir / "played").out);
  EXPECT_EQ(diff(dir / "longer", dir / "played").status, 0);

  // diff keeps 1 for "they differ": a file it cannot take is 2.
  const Outcome d = diff(dir / "played", dir / "short");
  EXPECT_EQ(d.status, 2);
  EXPECT_EQ(d.out, "");
  EXPECT_TRUE(has(d.err, "is 3071 bytes long")) << d.err;
}

TEST_F(SaveCommand, AFileThatCannotBeReadIsNamed) {
  const std::pair<std::filesystem::path, std::string> cases[] = {
      {dir / "missing", "does not exist"},
      {dir.path(), "is a directory"},
      // Would read as a block of zeros, or wait for ever.
      {"/dev/zero", "is no regular file"},
  };
  for (const auto& [p, why] : cases) {
    const Outcome s = show(p);
    EXPECT_EQ(s.status, 1);
    EXPECT_TRUE(s.err.starts_with("velmo: cannot read \"" + p.string() + "\": it " + why)) << s.err;
    EXPECT_EQ(diff(dir / "played", p).status, 2);
    EXPECT_EQ(diff(p, dir / "played").status, 2);
  }
}

// The command line reaches both commands, with their exit status.
TEST_F(SaveCommand, CommandLine) {
  const auto velmo = [](std::vector<std::string> words) {
    words.insert(words.begin(), "velmo");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    std::ostringstream out;
    std::streambuf* const was = std::cout.rdbuf(out.rdbuf());
    const int status = main_entry(static_cast<int>(argv.size()), argv.data());
    std::cout.rdbuf(was);
    return std::make_pair(status, out.str());
  };
  const std::string played = (dir / "played").string();
  const std::string start = (dir / "start").string();
  EXPECT_EQ(velmo({"save", "show", played}), std::make_pair(0, show(dir / "played").out));
  EXPECT_EQ(velmo({"save", "show", "--json", played}),
            std::make_pair(0, show(dir / "played", true).out));
  EXPECT_EQ(velmo({"save", "diff", start, played}),
            std::make_pair(1, diff(dir / "start", dir / "played").out));
  EXPECT_EQ(velmo({"save", "diff", played, played}).first, 0);
  EXPECT_EQ(velmo({"save", "show", (dir / "missing").string()}).first, 1);
  EXPECT_EQ(velmo({"save"}).first, 2);
  EXPECT_EQ(velmo({"save", "diff", played}).first, 2);
}

}  // namespace
}  // namespace velmo::app
