// `velmo archive`: pack then unpack gives the files back; pack then `velmo run ... E` loads the
// script, a picture and data from the archive; member names from the file never lead out of
// the unpack directory; refused inputs write nothing.
#include "app/archive_command.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/run_command.h"
#include "engine/layout.h"
#include "format/archive_directory.h"
#include "format/packed_image.h"
#include "support/assemble.h"
#include "support/temp_dir.h"
#include "tools/image/picture_codec.h"

namespace velmo::app {
namespace {

namespace fs = std::filesystem;
namespace ar = format::archive;
namespace sb = engine::layout::sb;
using test::TempDir;
using Bytes = std::vector<uint8_t>;

Bytes pattern(size_t n, int seed) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i * 31 + static_cast<size_t>(seed));
  return out;
}

uint16_t word_at(const Bytes& b, size_t at) {
  return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}

TEST(ArchiveCommand, PackThenUnpackGivesTheSameFiles) {
  TempDir dir;
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"start.scr", pattern(1000, 1)}, {"Empty.dat", {}}, {"BIG.IMG", pattern(65535, 2)}};
  ArchiveOptions pack;
  pack.archive = dir / "velm0.dat";
  pack.key = 0x3C;
  for (const auto& [name, bytes] : files) {
    dir.write(name, bytes);
    pack.files.push_back(dir / name);
  }
  std::ostringstream err;
  ASSERT_EQ(run_archive_pack(pack, err), 0) << err.str();

  std::ostringstream out;
  ASSERT_EQ(run_archive_list(pack, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("3 members"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("EMPTY.DAT"), std::string::npos) << out.str();
  EXPECT_EQ(err.str(), "");

  ArchiveOptions unpack = pack;
  unpack.directory = dir / "out" / "deeper";
  ASSERT_EQ(run_archive_unpack(unpack, err), 0) << err.str();
  EXPECT_EQ(dir.read("out/deeper/START.SCR"), files[0].second);
  EXPECT_EQ(dir.read("out/deeper/EMPTY.DAT"), files[1].second);
  EXPECT_EQ(dir.read("out/deeper/BIG.IMG"), files[2].second);

  // Under another key the first name is no name: list says so, and still lists.
  ArchiveOptions wrong = pack;
  wrong.key = 0x00;
  std::ostringstream warn;
  EXPECT_EQ(run_archive_list(wrong, out, warn), 0);
  EXPECT_NE(warn.str().find("different key than 0x00"), std::string::npos) << warn.str();
}

TEST(ArchiveCommand, RefusedInputsWriteNothing) {
  TempDir dir;
  dir.write("a.dat", Bytes{1});
  dir.write("A.DAT", Bytes{2});
  dir.write("big", pattern(65536, 0));
  dir.write("long-name-of-16b", Bytes{3});
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"two names of one case", {"a.dat", "A.DAT"}, "already in the archive"},
      {"a member too big", {"big"}, "at most 65535"},
      {"a name too long", {"long-name-of-16b"}, "at most 15"},
      {"a file that is not there", {"a.dat", "nothere"}, "cannot read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArchiveOptions o;
    o.archive = dir / "out.dat";
    for (const std::string& f : c.files) o.files.push_back(dir / f);
    std::ostringstream err;
    EXPECT_EQ(run_archive_pack(o, err), 1);
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(dir / "out.dat"));
  }
}

// An archive whose members carry the given names, written without the tool's checks.
Bytes archive_named(const std::vector<std::string>& names) {
  Bytes dir(names.size() * ar::entry_size);
  for (size_t i = 0; i < names.size(); ++i) {
    ar::write_entry({names[i], static_cast<uint32_t>(i), 1},
                    std::span(dir).subspan(i * ar::entry_size).first<ar::entry_size>());
  }
  ar::scramble(dir, 0);
  Bytes out(ar::directory_start + dir.size() + names.size(), 0x41);
  for (int i = 0; i < 4; ++i)
    out[ar::length_field + i] = static_cast<uint8_t>(dir.size() >> (8 * i));
  std::copy(dir.begin(), dir.end(), out.begin() + ar::directory_start);
  return out;
}

TEST(ArchiveCommand, UnpackNeverWritesOutsideItsDirectory) {
  for (const char* bad : {"../ESCAPE", "/TMP/X", "..", "SUB\\X", "C:X", "A/B"}) {
    SCOPED_TRACE(bad);
    TempDir dir;
    dir.write("evil.dat", archive_named({"FIRST.DAT", bad}));
    ArchiveOptions o;
    o.archive = dir / "evil.dat";
    o.directory = dir / "out";
    std::ostringstream err;
    EXPECT_EQ(run_archive_unpack(o, err), 1);
    EXPECT_NE(err.str().find("nothing is written"), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(dir / "out"));
    EXPECT_FALSE(fs::exists(dir / "ESCAPE"));
  }
  // A symbolic link at a member's place is replaced by the member, never followed.
  TempDir dir;
  dir.write("velm0.dat", archive_named({"LINK.DAT"}));
  fs::create_directories(dir / "out");
  fs::create_symlink(dir / "target", dir / "out" / "LINK.DAT");
  ArchiveOptions o;
  o.archive = dir / "velm0.dat";
  o.directory = dir / "out";
  std::ostringstream err;
  EXPECT_EQ(run_archive_unpack(o, err), 0) << err.str();
  EXPECT_FALSE(fs::exists(dir / "target"));
  EXPECT_FALSE(fs::is_symlink(dir / "out" / "LINK.DAT"));
  EXPECT_TRUE(fs::is_regular_file(dir / "out" / "LINK.DAT"));
}

TEST(ArchiveCommand, AGameRunsFromItsPackedArchiveWithTheEOption) {
  TempDir dir;
  // A 16 x 2 picture at byte column 1, row 3, in colours that show where they went.
  tools::image::IndexedImage image{16, 2, {}};
  for (int i = 0; i < 32; ++i) image.pixels.push_back(static_cast<uint8_t>(i % 16));
  std::array<uint16_t, 16> colours{};
  for (size_t i = 0; i < colours.size(); ++i)
    colours[i] = static_cast<uint16_t>(0x1111 * (i % 8) + 2);
  const Bytes picture = tools::image::encode_picture(image, 8, 3, colours);
  const Bytes data = pattern(100, 7);
  dir.write("src/start.scr", test::assemble_script(R"(.code
      LOAD_IMAGE "pic.img"
      LOAD_DATA "data.bin", 0x9000
      LET A = sys(loaded_size)
      END
  )"));
  dir.write("src/pic.img", picture);
  dir.write("src/data.bin", data);

  ArchiveOptions pack;
  pack.archive = dir / "game" / "velm0.dat";
  pack.key = 0x77;
  for (const char* f : {"start.scr", "pic.img", "data.bin"}) pack.files.push_back(dir / "src" / f);
  fs::create_directories(dir / "game");
  std::ostringstream err;
  ASSERT_EQ(run_archive_pack(pack, err), 0) << err.str();

  RunOptions run;
  run.words = {(dir / "game" / "start.scr").string(), "E"};
  run.headless = true;
  run.archive_key = 0x77;
  run.max_turns = 10000;
  run.dump_segment = dir / "segment";
  std::ostringstream out;
  ASSERT_EQ(run_game(run, out, err), 0) << err.str();
  const Bytes segment = dir.read("segment");
  ASSERT_EQ(segment.size(), 0x10000u);
  EXPECT_EQ(Bytes(segment.begin() + 0x9000, segment.begin() + 0x9000 + 100), data);
  EXPECT_EQ(word_at(segment, sb::vars + 2), data.size());
  EXPECT_EQ(word_at(segment, sb::image_x), 1);
  EXPECT_EQ(word_at(segment, sb::image_width), 2);
  for (size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(word_at(segment, sb::palette + 2 * i), format::packed_image::palette_word(colours[i]))
        << i;
  }

  // Under another key the script itself is not found, and there is no plain file of its name.
  run.archive_key = 0x00;
  std::ostringstream err2;
  EXPECT_EQ(run_game(run, out, err2), 1);
  EXPECT_NE(err2.str().find("neither open archive"), std::string::npos) << err2.str();
}

}  // namespace
}  // namespace velmo::app
