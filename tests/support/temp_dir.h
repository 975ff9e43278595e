#pragma once
// A fresh directory under the system's temporary directory, removed with everything in it.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  void write(std::string_view name, const std::vector<unsigned char>& bytes) const;
  void write(std::string_view name, std::string_view text) const;
  std::vector<unsigned char> read(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace velmo::test
