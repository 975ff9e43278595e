// The archive tool's reader and writer: what pack writes, list reads back as the engine's reader
// would; every limit refuses with the member named; list warns where the reader would see less
// than the file claims, or a first name that points to another key.
#include "tools/archive/archive_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmo::tools::archive {
namespace {

namespace ar = format::archive;

// 13 is odd, so the sequence runs through 256 different values before it repeats, and data read
// from a slightly wrong offset does not compare equal.
std::vector<uint8_t> bytes(size_t n, uint8_t seed) {
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(seed + i * 13);
  return out;
}

bool any_contains(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& l : lines) {
    if (l.find(part) != std::string::npos) return true;
  }
  return false;
}

TEST(ArchiveFile, PackThenListGivesTheMembersBackUnderTheSameKey) {
  const std::vector<Member> members = {
      {"start.scr", bytes(300, 1)}, {"Pic.Img", bytes(0, 2)}, {"\x82\xA0.dat", bytes(65535, 3)}};
  for (const uint8_t key : {uint8_t{0x00}, uint8_t{0xA5}}) {
    SCOPED_TRACE(int{key});
    const std::vector<uint8_t> file = pack(members, key);
    // 504 bytes stand before the directory, which has 3 entries of 24 bytes; the data follows, and
    // the empty PIC.IMG adds nothing to it.
    ASSERT_EQ(file.size(), 504u + 3 * 24 + 300 + 65535);
    // The low byte of the directory length, 3 * 24 = 72, is the same with key 0xA5, so the key
    // does not cover this field.
    EXPECT_EQ(file[500], 72);
    const Listing l = list(file, key);
    EXPECT_TRUE(l.warnings.empty()) << l.warnings.front();
    EXPECT_EQ(l.data_base, 576u);
    ASSERT_EQ(l.entries.size(), 3u);
    // Names come back in upper case, but the two bytes 0x82 0xA0 of a Shift-JIS character are
    // kept.
    EXPECT_EQ(l.entries[0].name, "START.SCR");
    EXPECT_EQ(l.entries[1].name, "PIC.IMG");
    EXPECT_EQ(l.entries[2].name, "\x82\xA0.DAT");
    // Offsets count from data_base: 300 bytes of START.SCR plus 0 of PIC.IMG.
    EXPECT_EQ(l.entries[2].offset, 300u);
    for (size_t i = 0; i < members.size(); ++i) {
      EXPECT_EQ(member_data(file, l, l.entries[i]), members[i].data) << i;
    }
  }
  EXPECT_EQ(pack({}, 0).size(), 504u);
}

TEST(ArchiveFile, PackRefusesWhatTheReaderCannotHold) {
  std::vector<Member> many;
  for (int i = 0; i < 141; ++i) many.push_back({"M" + std::to_string(i), {}});
  struct Case {
    const char* what;
    std::vector<Member> members;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"141 members", many, "141 members; an archive holds at most 140"},
      {"a 16-byte name", {{"ABCDEFGHIJKL.DAT", {}}}, "at most 15"},
      {"an empty name", {{"", {}}}, "empty"},
      {"a name of one case twice", {{"a.dat", {}}, {"A.DAT", {}}}, "already in the archive"},
      {"a member of 65536 bytes", {{"BIG", bytes(65536, 0)}}, "at most 65535"},
      {"a separator", {{"A/B", {}}}, "lead out"},
      {"a control byte", {{"A\tB", {}}}, "control byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      pack(c.members, 0);
      ADD_FAILURE() << "packed";
    } catch (const ArchiveError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // Taking one member away lands on the limit itself, so a refusal at 140 would be caught as well.
  many.pop_back();
  EXPECT_EQ(list(pack(many, 0), 0).entries.size(), 140u);
}

TEST(ArchiveFile, NamesThatWouldLeadOutOfADirectoryAreRefused) {
  // A..B and SUB/X are refused although neither climbs out of the directory: the rule is about
  // what the name contains, not where the path ends up.
  for (const char* bad : {"../X", "..", ".", "A..B", "/ETC", "\\X", "C:X", "SUB/X", "A\\B"}) {
    EXPECT_FALSE(name_problem(bad).empty()) << bad;
  }
  for (const char* good : {"START.SCR", ".HIDDEN", "A.B.C", "X"}) {
    EXPECT_TRUE(name_problem(good).empty()) << good;
  }
}

// A file whose length field is `length` and whose directory is the packed one of `members`.
std::vector<uint8_t> with_length(std::vector<uint8_t> file, uint32_t length) {
  // The field is four bytes at 500, low byte first: 3384 is 0x0D38 and is stored as 38 0D 00 00.
  for (int i = 0; i < 4; ++i) file[500 + i] = static_cast<uint8_t>(length >> (8 * i));
  return file;
}

TEST(ArchiveFile, ListWarnsWhereTheReaderSeesLessThanTheFileClaims) {
  // Two entries make the true length 48. In the cases below, 50 / 24 leaves 2 whole entries, and
  // 3384 is 141 * 24, of which 140 are taken.
  const std::vector<uint8_t> good = pack({{"A.DAT", bytes(4, 1)}, {"B.DAT", bytes(4, 2)}}, 0);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    uint8_t key;
    std::string warning;  // empty: none
  };
  std::vector<uint8_t> cut = good;
  // The 30 bytes kept after the first 504 are one entry of 24 and a part of the next.
  cut.resize(504 + 30);
  std::vector<uint8_t> short_data = good;
  // B.DAT is stored last, so dropping one byte leaves 3 of its 4.
  short_data.pop_back();
  const std::vector<Case> cases = {
      {"a good file", good, 0, ""},
      {"another key", good, 0x33, "different key than 0x33"},
      {"a length of no whole entries", with_length(good, 50), 0, "takes 2 entries"},
      {"a length past 140 entries", with_length(good, 3384), 0, "takes 140 entries"},
      {"a file cut inside the directory", cut, 0, "1 whole entries"},
      {"a member past the file's end", short_data, 0, "\"B.DAT\" runs past the end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Listing l = list(c.file, c.key);
    if (c.warning.empty()) {
      EXPECT_TRUE(l.warnings.empty()) << l.warnings.front();
    } else {
      EXPECT_TRUE(any_contains(l.warnings, c.warning)) << (l.warnings.empty() ? "" : l.warnings[0]);
    }
  }
  // 503 bytes are too few for the part before the directory, which is an error and not a warning;
  // 504 zero bytes are an empty archive.
  EXPECT_THROW(list(std::vector<uint8_t>(503, 0), 0), ArchiveError);
  EXPECT_EQ(list(std::vector<uint8_t>(504, 0), 0).entries.size(), 0u);
}

}  // namespace
}  // namespace velmo::tools::archive
