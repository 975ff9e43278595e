// The velmo binary given files that are not what they seem: devices, FIFOs and files larger
// than their format, links planted in the save directory or leading out of the game
// directory, dump targets that cannot be written. Each is refused or reported with the file's
// name and a status that says so; none blocks, fills memory or harms another file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "format/archive_directory.h"
#include "format/glyph_file.h"
#include "format/packed_image.h"
#include "host/png_writer.h"
#include "support/run_velmo.h"
#include "support/temp_dir.h"
#include "tools/asm/source_parser.h"

namespace velmo::test {
namespace {

namespace fs = std::filesystem;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class HostileFiles : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path game = dir / "game";
  void SetUp() override { fs::create_directory(game); }

  std::string path(const std::string& name) const { return (dir / name).string(); }

  // The source assembled into the game directory as `name`.
  void script(const std::string& name, const std::string& source) {
    dir.write("source.vs", source);
    const Outcome a = velmo({"asm", path("source.vs"), "-o", (game / name).string()});
    ASSERT_EQ(a.status, 0) << a.err;
  }

  // A file of `size` bytes that takes no room on the disk.
  std::string sparse(const std::string& name, uintmax_t size) {
    dir.write(name, "");
    fs::resize_file(dir / name, size);
    return path(name);
  }

  std::string fifo(const std::string& name) {
    EXPECT_EQ(mkfifo((dir / name).c_str(), 0600), 0);
    return path(name);
  }

  Outcome run(const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"run", "--headless", "--game-dir", game.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return velmo(args);
  }
};

// Every reader takes only a regular file, and never more of it than its format can hold; a
// FIFO would otherwise block the command for ever and a huge file fill memory.
TEST_F(HostileFiles, ReadersRefuseWhatIsNoFileOrLargerThanItsFormat) {
  script("start.scr", ".code\n  END\n");
  const std::string fifo_file = fifo("fifo");
  const std::string script_too_large = sparse("big.scr", tools::assembly::data_limit + 1);
  const std::string archive_too_large = sparse("big.dat", format::archive::max_file_size + 1);
  const std::string glyphs_too_large = sparse("big.vgly", format::glyph_file::max_file_size + 1);
  const std::string font_too_large = sparse("big.bdf", uintmax_t{64} << 20 | 1);
  const std::string member_too_large = sparse("BIG", format::archive::max_member_size + 1);
  const std::string picture_too_large = sparse("big.pic", format::packed_image::max_file_size + 1);
  const std::string png_too_large = sparse("big.png", host::png_file_limit + 1);
  struct Case {
    std::vector<std::string> args;
    std::string file;
    std::string why;
  };
  const std::string no_file = "is no regular file";
  const Case cases[] = {
      {{"asm", fifo_file, "-o", path("out")}, fifo_file, no_file},
      {{"disasm", fifo_file}, fifo_file, no_file},
      {{"disasm", script_too_large}, script_too_large, "is larger than 16777216 bytes"},
      {{"archive", "list", fifo_file}, fifo_file, no_file},
      {{"archive", "list", archive_too_large}, archive_too_large, "is larger than 9240939 bytes"},
      {{"archive", "unpack", archive_too_large, "-d", path("out")},
       archive_too_large,
       "is larger than"},
      {{"archive", "pack", path("out.dat"), fifo_file}, fifo_file, no_file},
      {{"archive", "pack", path("out.dat"), member_too_large}, member_too_large, "at most 65535"},
      {{"save", "show", fifo_file}, fifo_file, no_file},
      {{"image", "info", fifo_file}, fifo_file, no_file},
      {{"image", "decode", picture_too_large, "-o", path("out.png")},
       picture_too_large,
       "is larger than 65536 bytes"},
      {{"image", "encode", fifo_file, "-o", path("out.pic")}, fifo_file, no_file},
      {{"image", "encode", png_too_large, "-o", path("out.pic")}, png_too_large, "is larger than"},
      {{"font", "info", fifo_file}, fifo_file, no_file},
      {{"font", "info", glyphs_too_large}, glyphs_too_large, "is larger than"},
      {{"run", "--headless", "--game-dir", game.string(), "--font16", fifo_file, "start.scr"},
       fifo_file,
       no_file},
      {{"run", "--headless", "--game-dir", game.string(), "--font8", font_too_large, "start.scr"},
       font_too_large,
       "is larger than"},
      {{"run", "--headless", "--game-dir", game.string(), "--glyphs", fifo_file, "start.scr"},
       fifo_file,
       no_file},
      {{"run", "--headless", "--game-dir", game.string(), "--events", fifo_file, "start.scr"},
       fifo_file,
       no_file},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const Outcome r = velmo(c.args);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.status, -1) << "killed: it did not end by itself";
    EXPECT_TRUE(has(r.err, c.file)) << r.err;
    EXPECT_TRUE(has(r.err, c.why)) << r.err;
  }
  EXPECT_FALSE(fs::exists(dir / "out.dat"));
  EXPECT_FALSE(fs::exists(dir / "out.png"));
  EXPECT_FALSE(fs::exists(dir / "out.pic"));
}

// A link planted at a save's temporary file must not make the save write through it: here it
// leads to another slot's save, which must keep its game.
TEST_F(HostileFiles, ASaveNeverWritesThroughALinkAtItsTemporaryFile) {
  const fs::path saves = dir / "save";
  fs::create_directory(saves);
  auto save = [&](int a, int slot) {
    script("start.scr", ".code\n  LET A = " + std::to_string(a) + "\n  SAVE_LOAD 1, " +
                            std::to_string(slot) + "\n  END\n");
    const Outcome r = run({"--save-dir", saves.string(), "start.scr"});
    EXPECT_EQ(r.status, 0) << r.err;
  };
  save(5, 5);
  fs::create_symlink("flag5", saves / "flag6.tmp");
  save(6, 6);
  const Outcome five = velmo({"save", "show", (saves / "flag5").string()});
  const Outcome six = velmo({"save", "show", (saves / "flag6").string()});
  EXPECT_TRUE(has(five.out, " A = 5 ")) << five.out;
  EXPECT_TRUE(has(six.out, " A = 6 ")) << six.out;
  EXPECT_FALSE(fs::is_symlink(saves / "flag6"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(saves / "flag6.tmp")));
}

// A save that fails says why in the host's words, not only by DOS's error code; the script
// goes on.
TEST_F(HostileFiles, AFailedSaveSaysWhy) {
  const fs::path saves = dir / "save";
  fs::create_directory(saves);
  script("start.scr", ".code\n  SAVE_LOAD 1, 6\n  END\n");
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"a directory at the slot's place", [&] { fs::create_directory(saves / "flag6"); },
       "DOS error 5: a directory is in the way"},
      {"a directory at the temporary file's place",
       [&] { fs::create_directories(saves / "flag6.tmp" / "in_the_way"); },
       "DOS error 80: something of that name is already there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(saves);
    fs::create_directory(saves);
    c.arrange();
    const Outcome r = run({"--save-dir", (dir / "save").string(), "start.scr"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.err, "not saved in flag6")) << r.err;
    EXPECT_TRUE(has(r.err, c.reason)) << r.err;
  }
}

// A FIFO where a member goes is replaced by the member, never opened (which would block).
TEST_F(HostileFiles, UnpackReplacesAFifoAtAMembersPlace) {
  const fs::path out = dir / "out";
  fs::create_directory(out);
  ASSERT_EQ(mkfifo((out / "TWO.TXT").c_str(), 0600), 0);
  const Outcome r =
      velmo({"archive", "unpack", std::string(VELMO_TEST_DIR) + "/app/arc-two-members.dat", "-d",
             out.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(out / "TWO.TXT"));
  EXPECT_TRUE(fs::is_regular_file(out / "ONE.TXT"));
  EXPECT_EQ(fs::file_size(out / "TWO.TXT") + fs::file_size(out / "ONE.TXT"), 6u);
}

// A dump that cannot be written is lost: the run says which file and ends with status 1, and
// what stood at the path (here a device node) is still there.
TEST_F(HostileFiles, ADumpThatCannotBeWrittenIsStatusOneAndKeepsTheTarget) {
  // The text for the text log, which writes nothing before it.
  script("m.scr", ".code\n  MUSIC 0, 0\n  MUSIC 3, 1\n  \"A\"\n  WAIT 20\n  END\n");
  std::string full = "/dev/full";
  if (geteuid() == 0) {
    // A node of its own, so that no fault can touch the system's.
    full = path("full");
    ASSERT_EQ(mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
  }
  for (const char* option : {"--music-log", "--trace", "--text-log", "--dump-state",
                             "--dump-segment", "--dump-screen"}) {
    SCOPED_TRACE(option);
    const Outcome r = run({option, full, "m.scr"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(has(r.err, full)) << r.err;
    struct stat st {};
    ASSERT_EQ(lstat(full.c_str(), &st), 0) << "the target is gone";
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }
}

}  // namespace
}  // namespace velmo::test
