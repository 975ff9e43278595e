/*
 * Gives a test a private scratch directory that lives as long as its object: the constructor
 * creates it on disk, reads and writes resolve names below the stored path, and the destructor
 * deletes the tree. Failures throw, except during removal.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace velmo::test {

TempDir::TempDir() {
  // A name of mkdtemp's, not of the process id: under node every process has the same id, and
  // tests run side by side.
  std::string pattern = (std::filesystem::temp_directory_path() / "velmo-test-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so pattern must be a writable buffer, and it holds the
  // real name only after this call.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error_code, remove_all reports a failure here instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(std::string_view name, const std::vector<unsigned char>& bytes) const {
  std::filesystem::path p = path_ / name;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

void TempDir::write(std::string_view name, std::string_view text) const {
  write(name, std::vector<unsigned char>(text.begin(), text.end()));
}

std::vector<unsigned char> TempDir::read(std::string_view name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + (path_ / name).string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace velmo::test
