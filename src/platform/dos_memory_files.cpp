#include <algorithm>

#include "platform/dos.h"
#include "platform/dos_files.h"
#include "platform/dos_path.h"

namespace velmo::platform {
namespace {

class MemoryFile final : public DosFile {
 public:
  // Holds a reference, not a copy; std::map leaves it valid while other entries come and go.
  explicit MemoryFile(std::vector<uint8_t>& bytes) : bytes_(bytes) {}

  std::size_t read(std::span<uint8_t> out) override {
    // A seek may leave the position past the end; returning here also keeps the subtraction below
    // from wrapping.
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

// "DATA/FILE.BIN" gives "DATA" and "FILE.BIN". The views point into the key, which must outlive
// them.
std::vector<std::string_view> split_key(std::string_view key) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= key.size()) {
    const std::size_t end = std::min(key.find('/', start), key.size());
    parts.push_back(key.substr(start, end - start));
    // After the last part this is one past the size, which ends the loop.
    start = end + 1;
  }
  return parts;
}

// How a key's parts compare with the name's: the file itself, a directory on the way to it, or
// neither.
enum class Match : uint8_t { none, file, directory };

// For the key "DATA/FILE.BIN", the parts {"DATA"} give directory and {"DATA", "FILE.BIN"} give
// file.
Match match(std::string_view key, const std::vector<std::string>& parts) {
  const std::vector<std::string_view> key_parts = split_key(key);
  if (key_parts.size() < parts.size()) return Match::none;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!same_dos_component(key_parts[i], parts[i])) return Match::none;
  }
  return key_parts.size() == parts.size() ? Match::file : Match::directory;
}

// Where a name leads among the files: the file (exact spelling first, else the smallest of
// the case variants, as on the host), or why there is none.
struct Lookup {
  // Equal to the map's end unless exists is set, so check that before using it.
  MemoryDirectory::Files::iterator found;
  bool exists = false;
  bool is_directory = false;
  bool parent_exists = false;
};

// Needs at least one part, since the last is dropped to find the parent.
Lookup look_up(MemoryDirectory::Files& files, const std::vector<std::string>& parts) {
  Lookup result{files.end()};
  bool exact = false;
  std::string spelt;
  for (const std::string& part : parts) spelt += (spelt.empty() ? "" : "/") + part;
  for (auto it = files.begin(); it != files.end(); ++it) {
    const Match m = match(it->first, parts);
    if (m == Match::directory) result.is_directory = true;
    // The scan goes on after an exact match, as a later key may still show the name to be a
    // directory.
    if (m != Match::file || exact) continue;
    exact = it->first == spelt;
    // Keys come in sorted order, so the first variant kept is the smallest; only an exact spelling
    // displaces it.
    if (!result.exists || exact) result.found = it;
    result.exists = true;
  }
  std::vector<std::string> parent = parts;
  parent.pop_back();
  // A name without a directory has the root as parent, which exists even when the map is empty.
  result.parent_exists = parent.empty();
  for (const auto& entry : files) {
    result.parent_exists = result.parent_exists || match(entry.first, parent) == Match::directory;
  }
  return result;
}

// The key a new file of these parts gets: its directories spelt as they exist, as on the host,
// and its own name as written.
std::string new_key(const MemoryDirectory::Files& files, const std::vector<std::string>& parts) {
  std::vector<std::string> parent(parts.begin(), parts.end() - 1);
  std::string key;
  for (const auto& entry : files) {
    if (parent.empty() || match(entry.first, parent) != Match::directory) continue;
    const std::vector<std::string_view> spelt = split_key(entry.first);
    for (std::size_t i = 0; i < parent.size(); ++i) key += std::string(spelt[i]) + "/";
    break;
  }
  return key + parts.back();
}

// Call only when the lookup found no file.
uint16_t missing_error(const Lookup& l) {
  if (l.is_directory) return dos_error::access_denied;
  return l.parent_exists ? dos_error::file_not_found : dos_error::path_not_found;
}

}  // namespace

MemoryDirectory::Files& MemoryDirectory::files_of(const DosName& name) {
  return name.in_save_dir && save ? *save : game;
}

DosOpenResult MemoryDirectory::open(std::string_view name, uint8_t /*access*/) {
  const std::optional<DosName> parsed = parse_dos_name(name);
  if (!parsed) return {nullptr, dos_error::path_not_found};
  const Lookup l = look_up(files_of(*parsed), parsed->parts);
  if (l.exists) return {std::make_unique<MemoryFile>(l.found->second), 0};
  return {nullptr, missing_error(l)};
}

DosOpenResult MemoryDirectory::create(std::string_view name) {
  const std::optional<DosName> parsed = parse_dos_name(name);
  if (!parsed) return {nullptr, dos_error::path_not_found};
  Files& files = files_of(*parsed);
  const Lookup l = look_up(files, parsed->parts);
  if (l.exists) {
    // Clearing keeps the same vector, so files already open on it stay usable and read as empty.
    l.found->second.clear();
    return {std::make_unique<MemoryFile>(l.found->second), 0};
  }
  if (l.is_directory || !l.parent_exists) return {nullptr, missing_error(l)};
  return {std::make_unique<MemoryFile>(files[new_key(files, parsed->parts)]), 0};
}

DosOpenResult MemoryDirectory::create_new(std::string_view name) {
  const std::optional<DosName> parsed = parse_dos_name(name);
  if (!parsed) return {nullptr, dos_error::path_not_found};
  const Lookup l = look_up(files_of(*parsed), parsed->parts);
  if (l.exists || l.is_directory) return {nullptr, dos_error::file_exists};
  return create(name);
}

uint16_t MemoryDirectory::rename(std::string_view from, std::string_view to) {
  const std::optional<DosName> old_name = parse_dos_name(from);
  const std::optional<DosName> new_name = parse_dos_name(to);
  if (!old_name || !new_name) return dos_error::path_not_found;
  Files& files = files_of(*old_name);
  if (&files != &files_of(*new_name)) return dos_error::not_same_device;
  const Lookup old_file = look_up(files, old_name->parts);
  if (!old_file.exists) return missing_error(old_file);
  const Lookup target = look_up(files, new_name->parts);
  if (target.is_directory || (!target.exists && !target.parent_exists)) {
    return missing_error(target);
  }
  std::string key = target.exists ? target.found->first : new_key(files, new_name->parts);
  if (target.exists && target.found != old_file.found) files.erase(target.found);
  // The bytes stay where they are, so that a handle open on the file goes on reading them.
  auto node = files.extract(old_file.found);
  node.key() = std::move(key);
  files.insert(std::move(node));
  return 0;
}

uint16_t MemoryDirectory::remove(std::string_view name) {
  const std::optional<DosName> parsed = parse_dos_name(name);
  if (!parsed) return dos_error::path_not_found;
  Files& files = files_of(*parsed);
  const Lookup l = look_up(files, parsed->parts);
  if (!l.exists) return missing_error(l);
  // Removing the last file under a directory makes the directory vanish too.
  files.erase(l.found);
  return 0;
}

}  // namespace velmo::platform
