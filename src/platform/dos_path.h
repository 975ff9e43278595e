#pragma once
// How a DOS file name from the program maps onto the host: always inside the game directory.
// A drive prefix ("C:") and leading separators are dropped, "\" and "/" both separate
// components, each component matches an existing entry case-insensitively (a new file keeps
// the spelling it was given), "." is ignored and ".." climbs, but never above the game
// directory: such a name cannot be opened. The names "flag0" to "flag9", alone, resolve in the
// save directory. Names are taken at most 31 characters long.

#include <filesystem>
#include <optional>
#include <string_view>

namespace velmo::platform {

inline constexpr std::size_t max_dos_name = 31;

std::optional<std::filesystem::path> resolve_dos_name(std::string_view name,
                                                      const std::filesystem::path& game_dir,
                                                      const std::filesystem::path& save_dir);

}  // namespace velmo::platform
