// The archive directory: the scrambling both ways, the bytes a reader takes for a length, the
// 32-bit data_base, entries through their 24 bytes, and which stored names the reader can find.
#include "format/archive_directory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmo::format::archive {
namespace {

TEST(ArchiveDirectory, EachStoredByteIsThePlainByteWithTheStoredByteBefore) {
  const std::vector<uint8_t> plain = {'A', '.', 'D', 0, 0x7F, 0xFF, 0x00};
  for (const uint8_t key : {uint8_t{0x00}, uint8_t{0x5A}, uint8_t{0xFF}}) {
    SCOPED_TRACE(int{key});
    std::vector<uint8_t> stored = plain;
    scramble(stored, key);
    EXPECT_EQ(stored[0], plain[0] ^ key);
    for (size_t i = 1; i < plain.size(); ++i) EXPECT_EQ(stored[i], plain[i] ^ stored[i - 1]) << i;
    descramble(stored, key);
    EXPECT_EQ(stored, plain);
  }
  // A wrong key changes the first byte only.
  std::vector<uint8_t> stored = plain;
  scramble(stored, 0x21);
  descramble(stored, 0x00);
  EXPECT_EQ(stored[0], plain[0] ^ 0x21);
  EXPECT_EQ(std::vector<uint8_t>(stored.begin() + 1, stored.end()),
            std::vector<uint8_t>(plain.begin() + 1, plain.end()));
  std::vector<uint8_t> none;
  descramble(none, 1);  // nothing to do, and no byte before the first
  EXPECT_TRUE(none.empty());
}

TEST(ArchiveDirectory, TheReaderTakesWholeEntriesWithin140OfTheLowLengthWord) {
  struct Case {
    uint32_t length, read;
  };
  for (const Case& c : std::vector<Case>{{0, 0},
                                         {23, 0},
                                         {24, 24},
                                         {77, 72},
                                         {3360, 3360},
                                         {3384, 3360},
                                         {3383, 3360},
                                         {65535, 3360},
                                         {0x10000, 0},
                                         {0x10000 + 48, 48}}) {
    EXPECT_EQ(directory_bytes_read(c.length), c.read) << c.length;
  }
  EXPECT_EQ(max_directory_bytes + entry_size, directory_buffer_size);
  EXPECT_EQ(directory_buffer_size, 3384u);
  EXPECT_EQ(data_base(48), 552u);
  EXPECT_EQ(data_base(0xFFFFFFFF), 503u);  // a 32-bit sum
}

TEST(ArchiveDirectory, EntriesKeepTheirFieldsAndTheFirstEmptyNameEndsTheList) {
  std::vector<uint8_t> dir(3 * entry_size, 0xEE);
  write_entry({"START.SCR", 0x12345678, 0xBEEF}, std::span(dir).first<entry_size>());
  write_entry({"", 5, 6}, std::span(dir).subspan(entry_size).first<entry_size>());
  EXPECT_EQ(dir[16], 0x78);
  EXPECT_EQ(dir[19], 0x12);
  EXPECT_EQ(dir[20], 0xEF);
  EXPECT_EQ(dir[21], 0xBE);
  const std::vector<Entry> entries = read_entries(dir);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "START.SCR");
  EXPECT_EQ(entries[0].offset, 0x12345678u);
  EXPECT_EQ(entries[0].size, 0xBEEF);
  // A name of 16 bytes has no terminator in its field: it is read up to the field's end.
  std::vector<uint8_t> full(entry_size, 'X');
  EXPECT_EQ(read_entry(std::span(full).first<entry_size>()).name, std::string(16, 'X'));
  // A directory cut inside an entry ends before it.
  EXPECT_EQ(read_entries(std::span(dir).first(entry_size - 1)).size(), 0u);
}

TEST(ArchiveDirectory, FindableNamesHoldNoLowerCaseAndNoControlBytes) {
  EXPECT_TRUE(is_findable_name("START.SCR"));
  EXPECT_TRUE(is_findable_name("\x82\xA0.DAT"));  // Shift-JIS bytes stay as they are
  EXPECT_TRUE(is_findable_name(std::string(15, 'A')));
  EXPECT_FALSE(is_findable_name(std::string(16, 'A')));
  EXPECT_FALSE(is_findable_name(""));
  EXPECT_FALSE(is_findable_name("start.scr"));
  EXPECT_FALSE(is_findable_name("\x1B.TXT"));
}

}  // namespace
}  // namespace velmo::format::archive
