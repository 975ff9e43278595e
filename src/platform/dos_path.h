#pragma once
// How a DOS file name from the program maps onto the host: always inside the game directory.
// A drive prefix ("C:") and leading separators are dropped, "\" and "/" both separate
// components, each component matches an existing entry case-insensitively (a new file keeps
// the spelling it was given), "." is ignored and ".." climbs, but never above the game
// directory: such a name cannot be opened. The names "flag0" to "flag9", alone, resolve in the
// save directory, and so do "flag0.tmp" to "flag9.tmp", where a save is written before it
// replaces its slot file. Names are taken at most 31 characters long.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::platform {

inline constexpr std::size_t max_dos_name = 31;

// A name taken apart as the program means it, before any directory is looked at: "." and ".."
// already applied, so the parts never climb. Nothing for a name that climbs above the root or
// names no component at all.
struct DosName {
  bool in_save_dir = false;  // one of flag0 to flag9 (the caller decides whether a save
                             // directory exists)
  std::vector<std::string> parts;
};
std::optional<DosName> parse_dos_name(std::string_view name);

// Whether two components name the same entry: ASCII letters match whatever their case.
bool same_dos_component(std::string_view a, std::string_view b);

// The name as a path below game_dir or save_dir, each part spelt as the matching entry there.
struct DosPath {
  std::filesystem::path base;      // the game or the save directory
  std::filesystem::path relative;  // never empty, never absolute, no "." or ".."
  std::filesystem::path full() const { return base / relative; }
};
std::optional<DosPath> locate_dos_name(std::string_view name, const std::filesystem::path& game_dir,
                                       const std::filesystem::path& save_dir);

std::optional<std::filesystem::path> resolve_dos_name(std::string_view name,
                                                      const std::filesystem::path& game_dir,
                                                      const std::filesystem::path& save_dir);

}  // namespace velmo::platform
