#include "platform/dos_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos_beneath.h"

namespace velmo::platform {
namespace {

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

bool is_flag_name(std::string_view component) {
  return component.size() == 5 && same_name(component.substr(0, 4), "flag") &&
         component[4] >= '0' && component[4] <= '9';
}

// The temporary file a save is written to before it replaces its slot file lives beside it.
bool is_flag_temp_name(std::string_view component) {
  return component.size() == 9 && is_flag_name(component.substr(0, 5)) &&
         same_name(component.substr(5), ".tmp");
}

// The program's names are up to 31 characters and end at the first NUL.
std::string_view clip(std::string_view name) {
  name = name.substr(0, std::min(name.size(), max_dos_name));
  const std::size_t nul = name.find('\0');
  return nul == std::string_view::npos ? name : name.substr(0, nul);
}

// Components after the drive and the separators are taken apart; "." is dropped here, ".."
// stays for the walk to handle.
std::vector<std::string_view> split(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !is_separator(name[end])) ++end;
    const std::string_view part = name.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

// The entry of the open directory `dir` that the program means by `component`. An exact
// spelling wins; among several that differ only in case, the smallest is taken so that the
// choice does not depend on the order the host lists them in. Nothing matching: the name as
// written.
std::string match_entry(int dir, std::string_view component) {
  // The listing gets a descriptor of its own: closedir closes it.
  const int listed = ::dup(dir);
  DIR* const entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
  if (entries == nullptr) {
    if (listed >= 0) ::close(listed);
    return std::string(component);
  }
  std::string best;
  std::string exact;
  while (const dirent* d = ::readdir(entries)) {
    const std::string_view entry = d->d_name;
    if (entry == component) {
      exact = entry;
      break;
    }
    if (same_name(entry, component) && (best.empty() || entry < best)) best = entry;
  }
  ::closedir(entries);
  if (!exact.empty()) return exact;
  return best.empty() ? std::string(component) : best;
}

}  // namespace

std::optional<DosName> parse_dos_name(std::string_view name) {
  const std::vector<std::string_view> parts = split(clip(name));
  DosName result;
  result.in_save_dir = parts.size() == 1 && (is_flag_name(parts[0]) || is_flag_temp_name(parts[0]));
  // The walk keeps its own list of components, so ".." never reaches the host's file system
  // and cannot climb out of the base directory.
  for (std::string_view part : parts) {
    if (part == "..") {
      if (result.parts.empty()) return std::nullopt;
      result.parts.pop_back();
      continue;
    }
    result.parts.emplace_back(part);
  }
  if (result.parts.empty()) return std::nullopt;
  return result;
}

bool same_dos_component(std::string_view a, std::string_view b) {
  return same_name(a, b);
}

std::optional<DosPath> locate_dos_name(std::string_view name, const std::filesystem::path& game_dir,
                                       const std::filesystem::path& save_dir) {
  const std::optional<DosName> parsed = parse_dos_name(name);
  if (!parsed) return std::nullopt;
  DosPath result;
  result.base = parsed->in_save_dir && !save_dir.empty() ? save_dir : game_dir;
  // Each directory is listed through a descriptor opened beneath the base, as the file itself
  // is opened, so that a link that leads out is never listed. The base was chosen by the user:
  // a link there is followed.
  const int root = ::open(result.base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int dir = root >= 0 ? ::dup(root) : -1;
  for (const std::string& part : parsed->parts) {
    // Where no directory can be listed, the rest is taken as written; the open says why not.
    result.relative /= dir >= 0 ? match_entry(dir, part) : part;
    if (dir >= 0) ::close(dir);
    dir = -1;
    if (root >= 0 && &part != &parsed->parts.back()) {
      const int next = open_beneath(root, result.relative, O_RDONLY | O_DIRECTORY);
      dir = next >= 0 ? next : -1;
    }
  }
  if (dir >= 0) ::close(dir);
  if (root >= 0) ::close(root);
  return result;
}

std::optional<std::filesystem::path> resolve_dos_name(std::string_view name,
                                                      const std::filesystem::path& game_dir,
                                                      const std::filesystem::path& save_dir) {
  const std::optional<DosPath> located = locate_dos_name(name, game_dir, save_dir);
  if (!located) return std::nullopt;
  return located->full();
}

}  // namespace velmo::platform
