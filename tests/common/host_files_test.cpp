// Whole files read with a cap and only from regular files, and written through a temporary
// file so that a failure leaves the old one: the pieces every reader and writer of velmo uses.
#include "common/host_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::vector<uint8_t> bytes_of(size_t n) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7);
  return b;
}

// Only what is left in the directory besides the names given.
std::vector<std::string> others(const TempDir& dir, const std::vector<std::string>& known) {
  std::vector<std::string> out;
  for (const fs::directory_entry& e : fs::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) out.push_back(name);
  }
  return out;
}

TEST(ReadRegularFile, ReadsUpToTheLimitAndRefusesWhatIsNoFile) {
  TempDir dir;
  const std::vector<uint8_t> ten = bytes_of(10);
  dir.write("ten", ten);
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);

  const FileBytes whole = read_regular_file(dir / "ten", 10);
  EXPECT_TRUE(whole.ok()) << whole.problem;
  EXPECT_EQ(whole.bytes, ten);

  struct Case {
    fs::path path;
    size_t limit;
    std::string problem;
  };
  const Case refused[] = {
      {dir / "ten", 9, "is larger than 9 bytes"},
      {dir / "missing", 10, "does not exist"},
      {dir.path(), 10, "is a directory"},
      // Neither waits for a writer nor reads for ever.
      {dir / "fifo", 10, "is no regular file (a device, a FIFO or a socket)"},
      {"/dev/zero", 10, "is no regular file (a device, a FIFO or a socket)"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.path.string());
    const FileBytes r = read_regular_file(c.path, c.limit);
    EXPECT_EQ(r.problem, c.problem);
    EXPECT_TRUE(r.bytes.empty());
  }
}

// A file that claims a size says nothing of what the reads bring: a file that grows is still
// stopped at the limit.
TEST(ReadRegularFile, StopsAtTheLimitWhateverTheSizeClaimed) {
  TempDir dir;
  const fs::path sparse = dir / "sparse";
  dir.write("sparse", "");
  fs::resize_file(sparse, uintmax_t{1} << 40);  // a terabyte of holes
  const FileBytes r = read_regular_file(sparse, 1 << 20);
  EXPECT_EQ(r.problem, "is larger than 1048576 bytes");
}

TEST(WriteWholeFile, ReplacesWhatStandsThereAndLeavesNoTemporaryFile) {
  TempDir dir;
  const std::vector<uint8_t> data = bytes_of(5000);
  dir.write("old", "the old file");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink("old", dir / "link");
  for (const char* name : {"new", "old", "fifo", "link"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(write_whole_file(dir / name, data), "");
    EXPECT_FALSE(fs::is_symlink(dir / name));
    EXPECT_EQ(dir.read(name), data);
  }
  EXPECT_EQ(others(dir, {"new", "old", "fifo", "link"}), std::vector<std::string>{});
}

TEST(WriteWholeFile, AFailedWriteLeavesWhatStoodThere) {
  TempDir dir;
  fs::create_directory(dir / "in_the_way");
  dir.write("in_the_way/inside", "kept");
  EXPECT_EQ(write_whole_file(dir / "in_the_way", bytes_of(10)), "a directory is in the way");
  EXPECT_EQ(dir.read("in_the_way/inside"), std::vector<uint8_t>({'k', 'e', 'p', 't'}));
  EXPECT_EQ(others(dir, {"in_the_way"}), std::vector<std::string>{});
  EXPECT_EQ(write_whole_file(dir / "no_dir" / "file", bytes_of(10)), "no such file or directory");
}

// A dump may go to a device: it is written into, and a failure there is told, the node kept.
TEST(WriteWholeFile, ADeviceIsWrittenIntoWhenAsked) {
  EXPECT_EQ(write_whole_file("/dev/null", bytes_of(100), OtherTarget::write_into), "");
  EXPECT_EQ(write_whole_file("/dev/full", bytes_of(100), OtherTarget::write_into),
            "no space is left on the disk");
  struct stat st {};
  ASSERT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  // A FIFO that nobody reads is refused at once instead of blocking.
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(write_whole_file(dir / "fifo", bytes_of(10), OtherTarget::write_into),
            "no one reads from it");
}

}  // namespace
}  // namespace velmo
