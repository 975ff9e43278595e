#include "platform/dos_beneath.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/temp_dir.h"

namespace velmo::platform {
namespace {

namespace fs = std::filesystem;

// The kernel's walk and the component walk must agree on every path.
class OpenBeneathTest : public ::testing::TestWithParam<BeneathWalk> {
 protected:
  OpenBeneathTest() {
    dir.write("root/a", "file a");
    dir.write("root/d/b", "file b");
    dir.write("x", "outside");
    fs::create_symlink("d/b", dir / "root" / "in");
    fs::create_symlink("../a", dir / "root" / "d" / "up");
    fs::create_symlink("d", dir / "root" / "dirlink");
    fs::create_symlink("../x", dir / "root" / "out");
    fs::create_symlink("../../x", dir / "root" / "d" / "out2");
    fs::create_symlink(dir / "root" / "a", dir / "root" / "abs");
    fs::create_symlink("loop", dir / "root" / "loop");
    fs::create_symlink("nothing", dir / "root" / "gone");
    root = ::open((dir / "root").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  ~OpenBeneathTest() override { ::close(root); }

  test::TempDir dir;
  int root = -1;
};

TEST_P(OpenBeneathTest, FollowsLinksInsideAndRefusesThoseThatLeave) {
  const struct {
    const char* path;
    const char* contents;  // nullptr: refused with `error`
    int error;
  } cases[] = {
      {"a", "file a", 0},
      {"d/b", "file b", 0},
      {"d/../a", "file a", 0},
      {"in", "file b", 0},
      {"d/up", "file a", 0},
      {"dirlink/b", "file b", 0},
      {"dirlink/up", "file a", 0},
      {"out", nullptr, EXDEV},
      {"d/out2", nullptr, EXDEV},
      {"abs", nullptr, EXDEV},  // absolute, though it names a file inside
      {"../x", nullptr, EXDEV},
      {"dirlink/../../x", nullptr, EXDEV},
      {"loop", nullptr, ELOOP},
      {"gone", nullptr, ENOENT},
      {"missing", nullptr, ENOENT},
      {"a/b", nullptr, ENOTDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const int fd = open_beneath(root, c.path, O_RDONLY, GetParam());
    if (c.contents == nullptr) {
      EXPECT_EQ(fd, -c.error);
      if (fd >= 0) ::close(fd);
      continue;
    }
    ASSERT_GE(fd, 0) << "errno " << -fd;
    char buffer[32] = {};
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), c.contents);
    ::close(fd);
  }
}

INSTANTIATE_TEST_SUITE_P(Walks, OpenBeneathTest,
                         ::testing::Values(BeneathWalk::kernel_if_available,
                                           BeneathWalk::components),
                         [](const ::testing::TestParamInfo<BeneathWalk>& param) {
                           return param.param == BeneathWalk::components ? "Components" : "Kernel";
                         });

}  // namespace
}  // namespace velmo::platform
