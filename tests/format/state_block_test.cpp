// The state block's table against the layout that scripts and save files rely on: the places
// that scripts address by number, and the names by which they address the rest.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "format/data_space.h"
#include "format/system_names.h"

namespace velmo::format {
namespace {

TEST(StateBlock, FieldsLieWhereScriptsAndSaveFilesFindThem) {
  const struct {
    const char* name;
    uint16_t at;  // data-space offset
    uint16_t size;
  } places[] = {
      {"script_name", 0xE000, 32},  {"flags", 0xE020, 512},       {"vars", 0xE220, 54},
      {"user_area_ptr", 0xE256, 2}, {"mode_flags", 0xE268, 1},    {"event_mask", 0xE269, 1},
      {"text_colour", 0xE27C, 2},   {"number_format", 0xE27F, 1}, {"palette", 0xE294, 32},
      {"page_table", 0xE2C4, 76},   {"slot_archive", 0xE310, 2},  {"script_base", 0xE31C, 2},
      {"user_area", 0xE31E, 2267},  {"tag", 0xEBF9, 7},
  };
  for (const auto& p : places) {
    EXPECT_EQ(state::at(p.name), p.at) << p.name;
    EXPECT_EQ(state::field(p.name).size, p.size) << p.name;
  }
  EXPECT_EQ(sb::var_s, 0xE246);
  EXPECT_EQ(sb::system_words, 0xE256);
  EXPECT_EQ(state::flag_count, 1024);
}

TEST(StateBlock, ScriptsNameEveryFieldTheEngineUsesByItsFieldName) {
  std::set<std::string_view> names;
  for (const StateField& f : state::fields) {
    EXPECT_TRUE(names.insert(f.name).second) << "two fields called " << f.name;
    // Bytes the engine never reads, and the tag, have no name in scripts.
    if (f.name.starts_with("unused_") || f.name == "tag") continue;
    const SystemName* n = find_system_name(f.name);
    ASSERT_NE(n, nullptr) << f.name;
    EXPECT_EQ(n->offset, state_block + f.offset) << f.name;
  }
}

}  // namespace
}  // namespace velmo::format
