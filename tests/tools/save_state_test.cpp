// The save inspector on blocks made in code: show names every field and only the flags and
// variables that hold something, the colours as the screen shows them; diff sees a change of
// any byte of the block and names it; the JSON is valid and keeps its keys whatever the block.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "support/tiny_json.h"
#include "tools/save/state_diff.h"
#include "tools/save/state_show.h"

namespace velmo::tools::save {
namespace {

namespace state = format::state;
using test::Json;

struct Fixture {
  std::array<uint8_t, format::state_block_size> bytes{};

  Block block() const { return bytes; }
  void word(std::string_view field, uint16_t v, unsigned index = 0) {
    const unsigned at = state::field(field).offset + 2 * index;
    bytes[at] = static_cast<uint8_t>(v);
    bytes[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  void byte(std::string_view field, uint8_t v, unsigned index = 0) {
    bytes[state::field(field).offset + index] = v;
  }
  // The text, then zeros to the end of the field.
  void text(std::string_view field, std::string_view t) {
    const format::StateField& f = state::field(field);
    std::fill_n(bytes.begin() + f.offset, f.size, 0);
    std::copy(t.begin(), t.end(), bytes.begin() + f.offset);
  }
  // The way write_flag stores flag i.
  void flag(int i, uint8_t v) {
    uint8_t& pair = bytes[state::field("flags").offset + static_cast<unsigned>(i) / 2];
    pair = (i & 1) != 0 ? static_cast<uint8_t>((pair & 0x0F) | v << 4)
                        : static_cast<uint8_t>((pair & 0xF0) | v);
  }
};

// A block as a game leaves it: a few flags at the ends of the range and in one byte, some
// variables, a changed palette entry, some bytes of the user area.
Fixture played() {
  Fixture f;
  f.text("script_name", "START.SCR");
  f.word("vars", 0xE256, 0);
  f.word("vars", 300, 1);  // A
  f.word("vars", 7, 26);   // Z
  f.flag(0, 1);
  f.flag(6, 15);
  f.flag(7, 2);
  f.flag(1023, 9);
  f.word("text_delay", 4);
  f.byte("mode_flags", 0x45);
  f.word("palette", 0x0123, 5);
  f.byte("user_area", 0x41, 0);
  f.byte("user_area", 0x42, 17);
  f.text("tag", "velmo's");
  return f;
}

std::string shown(const Fixture& f) {
  std::ostringstream out;
  show_text(f.block(), out);
  return out.str();
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(SaveShow, NamesEveryFieldAndOnlyTheFlagsAndVariablesThatHoldSomething) {
  const std::string text = shown(played());
  for (const format::StateField& f : state::fields)
    EXPECT_TRUE(has(text, "  " + std::string(f.name))) << f.name;
  for (const std::string part :
       {"script_name        \"START.SCR\"", "4 set", "flag(0) = 1\n", "flag(6) = 15\n",
        "flag(7) = 2\n", "flag(1023) = 9\n", "3 not 0", "@ = 57942 (0xE256)", "A = 300 (0x012C)",
        "Z = 7 (0x0007)", "text_delay         4 (0x0004)",
        "mode_flags         69 (0x45) keep_palette hotkeys_off script_40",
        "palette[5] = 0x0123 #201031", "2 bytes not 0", "+31E E31E  41 00", "+32E E32E  00 42",
        "tag                \"velmo's\""}) {
    EXPECT_TRUE(has(text, part)) << part << "\n" << text;
  }
  EXPECT_FALSE(has(text, "flag(1) =")) << text;
  EXPECT_FALSE(has(text, "B = ")) << text;
  // A user-area row of zeros is left out.
  EXPECT_FALSE(has(text, "+33E E33E")) << text;
}

TEST(SaveShow, ColoursAreWhatTheScreenShows) {
  // Each component c goes to the DAC as 4c; the screen shows v as round(v x 255 / 63).
  const struct {
    uint16_t word;
    const char* rgb;
  } cases[] = {
      {0x0000, "#000000"}, {0x000F, "#0000F3"}, {0x00F0, "#F30000"}, {0x0F00, "#00F300"},
      {0x0FFF, "#F3F3F3"}, {0x0123, "#201031"}, {0xF888, "#828282"},  // bits 12-15 are unused
  };
  for (const auto& c : cases) EXPECT_EQ(rgb_text(colour_rgb(c.word)), c.rgb) << c.word;
}

TEST(SaveShow, TextShowsWhatLiesAfterItsEnd) {
  Fixture f;
  f.text("script_name", std::string_view("A.SCR\0\r\n$", 9));
  f.text("tag", "velmo's");
  const std::string text = shown(f);
  EXPECT_TRUE(has(text, "\"A.SCR\" then 0x0D 0x0A 0x24\n")) << text;
  // Bytes a terminal would act on are shown escaped.
  Fixture g;
  g.text("script_name", "\x1b[2J");
  EXPECT_TRUE(has(shown(g), "\"\\x1B[2J\"\n")) << shown(g);
}

TEST(SaveDiff, EqualBlocksGiveNoLine) {
  EXPECT_TRUE(diff_lines(played().block(), played().block()).empty());
  EXPECT_TRUE(diff_lines(Fixture{}.block(), Fixture{}.block()).empty());
}

// A diff line starts with the name of an item of field f.
bool names_field(const std::string& line, const format::StateField& f) {
  if (f.kind == format::FieldKind::flags) return line.starts_with("flag(");
  if (f.kind == format::FieldKind::vars) return line.size() > 1 && line[1] == ':';
  return line.starts_with(std::string(f.name) + "[") || line.starts_with(std::string(f.name) + ":");
}

std::string repeated(const std::string& part, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i == 0 ? "" : " ") + part;
  return out;
}

TEST(SaveDiff, AChangeOfAnyByteOfAnyFieldIsSeen) {
  const Fixture base = played();
  for (const format::StateField& f : state::fields) {
    for (unsigned at : {unsigned{f.offset}, f.offset + f.size / 2u, f.offset + f.size - 1u}) {
      for (uint8_t mask : {0x01, 0x80}) {
        Fixture changed = base;
        changed.bytes[at] ^= mask;
        const std::vector<std::string> lines = diff_lines(base.block(), changed.block());
        ASSERT_FALSE(lines.empty()) << f.name << " byte " << at << " mask " << int{mask};
        EXPECT_TRUE(names_field(lines.front(), f)) << lines.front();
      }
    }
  }
}

TEST(SaveDiff, NamesWhatDiffersOneLineEach) {
  const Fixture a = played();
  Fixture b = a;
  b.flag(7, 0);  // its neighbour flag(6) in the same byte stays 15
  b.flag(500, 3);
  b.word("vars", 301, 1);
  b.word("text_x", 12);
  b.byte("mode_flags", 0x05);
  b.word("palette", 0x0FFF, 5);
  b.word("page_table", 0x2000, 0);
  b.text("script_name", "NEXT.SCR");
  for (unsigned i = 100; i < 120; ++i) b.byte("user_area", 0xAA, i);  // 20 bytes: two lines
  b.byte("slot_archive", 3, 1);
  const std::vector<std::string> want = {
      "script_name: \"START.SCR\" -> \"NEXT.SCR\"",
      "flag(7): 2 -> 0",
      "flag(500): 0 -> 3",
      "A: 300 (0x012C) -> 301 (0x012D)",
      "mode_flags: 69 (0x45) keep_palette hotkeys_off script_40 -> 5 (0x05) keep_palette "
      "hotkeys_off",
      "text_x: 0 (0x0000) -> 12 (0x000C)",
      "palette[5]: 0x0123 #201031 -> 0x0FFF #F3F3F3",
      "page_table[0]: segment 0x0000, 0x0000 -> segment 0x2000, 0x0000",
      "slot_archive[1]: 0x00 -> 0x03",
      "user_area[100..115]: " + repeated("0x00", 16) + " -> " + repeated("0xAA", 16),
      "user_area[116..119]: " + repeated("0x00", 4) + " -> " + repeated("0xAA", 4),
  };
  const std::vector<std::string> got = diff_lines(a.block(), b.block());
  ASSERT_EQ(got.size(), want.size()) << ::testing::PrintToString(got);
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]);
}

Json json_of(const Fixture& f) {
  std::ostringstream out;
  show_json(f.block(), out);
  std::string error;
  const std::optional<Json> j = test::parse_json(out.str(), &error);
  EXPECT_TRUE(j.has_value()) << error << "\n" << out.str();
  return j.value_or(Json{});
}

TEST(SaveJson, IsValidAndHasTheSameKeysForEveryBlock) {
  Fixture odd;
  odd.bytes.fill(0xFF);  // no terminator anywhere: texts run to the end of their field
  const std::string_view start = "\"q\\\x01\x82";
  std::copy(start.begin(), start.end(), odd.bytes.begin());
  for (const Fixture& f : {Fixture{}, played(), odd}) {
    const Json j = json_of(f);
    ASSERT_EQ(j.type, Json::Type::object);
    ASSERT_EQ(j.keys.size(), state::fields.size());
    for (size_t i = 0; i < state::fields.size(); ++i) {
      EXPECT_EQ(j.keys[i], state::fields[i].name);
    }
    EXPECT_EQ(j.member("flags")->items.size(), 1024u);
    EXPECT_EQ(j.member("vars")->keys.size(), 27u);
    EXPECT_EQ(j.member("palette")->items.size(), 16u);
    EXPECT_EQ(j.member("page_table")->items.size(), 19u);
    EXPECT_EQ(j.member("user_area")->items.size(), 2267u);
  }
  const Json j = json_of(odd);
  EXPECT_EQ(j.member("script_name")->text, std::string("\"q\\\x01\x82") + std::string(27, '\xFF'));
}

TEST(SaveJson, HoldsTheValues) {
  const Json j = json_of(played());
  EXPECT_EQ(j.member("script_name")->text, "START.SCR");
  EXPECT_EQ(j.member("flags")->items[6].number, 15);
  EXPECT_EQ(j.member("flags")->items[7].number, 2);
  EXPECT_EQ(j.member("flags")->items[1023].number, 9);
  EXPECT_EQ(j.member("vars")->member("@")->number, 0xE256);
  EXPECT_EQ(j.member("vars")->member("A")->number, 300);
  EXPECT_EQ(j.member("text_delay")->number, 4);
  EXPECT_EQ(j.member("mode_flags")->number, 0x45);
  const Json& colour = j.member("palette")->items[5];
  EXPECT_EQ(colour.member("word")->number, 0x0123);
  EXPECT_EQ(colour.member("rgb")->text, "#201031");
  EXPECT_EQ(j.member("user_area")->items[17].number, 0x42);
  EXPECT_EQ(j.member("tag")->text, "velmo's");
}

TEST(TinyJson, RefusesWhatIsNotJson) {
  for (const char* bad : {"", "{", "{\"a\" 1}", "[1,]", "{\"a\":1,}", "01", "\"\x01\"", "[1] 2",
                          "{a:1}", "\"\\x41\""}) {
    EXPECT_FALSE(test::parse_json(bad).has_value()) << bad;
  }
  EXPECT_TRUE(test::parse_json(" {\"a\": [1, 2.5, \"\\u0041\", true, null, {}]} ").has_value());
}

}  // namespace
}  // namespace velmo::tools::save
