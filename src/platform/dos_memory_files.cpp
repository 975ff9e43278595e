#include <algorithm>

#include "platform/dos.h"
#include "platform/dos_files.h"
#include "platform/dos_path.h"

namespace velmo::platform {
namespace {

class MemoryFile final : public DosFile {
 public:
  explicit MemoryFile(std::vector<uint8_t>& bytes) : bytes_(bytes) {}

  std::size_t read(std::span<uint8_t> out) override {
    if (position_ >= bytes_.size()) return 0;
    const std::size_t n = std::min(out.size(), bytes_.size() - position_);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), n, out.begin());
    position_ += n;
    return n;
  }
  std::size_t write(std::span<const uint8_t> in) override {
    // Writing past the end fills the gap with zeros, as a host file does.
    if (bytes_.size() < position_ + in.size()) bytes_.resize(position_ + in.size(), 0);
    std::copy(in.begin(), in.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(position_));
    position_ += in.size();
    return in.size();
  }
  bool seek(int64_t position) override {
    if (position < 0) return false;
    position_ = static_cast<std::size_t>(position);
    return true;
  }
  int64_t position() override { return static_cast<int64_t>(position_); }
  int64_t size() override { return static_cast<int64_t>(bytes_.size()); }

 private:
  std::vector<uint8_t>& bytes_;
  std::size_t position_ = 0;
};

std::vector<std::string_view> split_key(std::string_view key) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= key.size()) {
    const std::size_t end = std::min(key.find('/', start), key.size());
    parts.push_back(key.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// How a key's parts compare with the name's: the file itself, a directory on the way to it, or
// neither.
enum class Match : uint8_t { none, file, directory };

Match match(std::string_view key, const std::vector<std::string>& parts) {
  const std::vector<std::string_view> key_parts = split_key(key);
  if (key_parts.size() < parts.size()) return Match::none;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!same_dos_component(key_parts[i], parts[i])) return Match::none;
  }
  return key_parts.size() == parts.size() ? Match::file : Match::directory;
}

}  // namespace

DosOpenResult MemoryDirectory::open(std::string_view name, uint8_t /*access*/) {
  const std::optional<DosName> parsed = parse_dos_name(name);
  if (!parsed) return {nullptr, dos_error::path_not_found};
  Files& files = parsed->in_save_dir && save ? *save : game;

  // As on the host: the exact spelling wins, else the smallest of the case variants.
  std::vector<uint8_t>* found = nullptr;
  bool exact = false;
  bool is_directory = false;
  for (auto& [key, bytes] : files) {
    const Match m = match(key, parsed->parts);
    if (m == Match::directory) is_directory = true;
    if (m != Match::file || exact) continue;
    std::string spelt;
    for (const std::string& part : parsed->parts) spelt += (spelt.empty() ? "" : "/") + part;
    exact = key == spelt;
    if (found == nullptr || exact) found = &bytes;
  }
  if (found != nullptr) return {std::make_unique<MemoryFile>(*found), 0};
  if (is_directory) return {nullptr, dos_error::access_denied};

  // Missing: a file of an existing directory, or a directory that is not there.
  std::vector<std::string> parent = parsed->parts;
  parent.pop_back();
  bool parent_exists = parent.empty();
  for (const auto& entry : files) {
    parent_exists = parent_exists || match(entry.first, parent) == Match::directory;
  }
  return {nullptr, parent_exists ? dos_error::file_not_found : dos_error::path_not_found};
}

}  // namespace velmo::platform
