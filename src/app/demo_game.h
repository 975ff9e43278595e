#pragma once
// The bundled demo game: where `velmo run` without a script finds it (installed beside the
// binary's prefix, else the build tree it was built in), the command tail it starts with, and
// where its saves go (the user's data directory, not the installation).

#include <filesystem>
#include <optional>
#include <string>

namespace velmo::app {

// The demo's name, the window's title when it plays.
inline constexpr const char* demo_name = "Starlight (ほしあかり)";

// The game's first script, with archives on.
inline constexpr const char* demo_tail = " START.SCR E";

// The directory holding the demo's archives, or nothing when neither place has them.
std::optional<std::filesystem::path> find_demo_game();

// The name a game goes by in the window's title: the demo's, else its folder's (the last
// component of the directory as made absolute, or the directory as given when it has none).
std::string game_name(bool demo, const std::filesystem::path& game_dir);

// $XDG_DATA_HOME/velmo/demo, else ~/.local/share/velmo/demo; empty when neither variable is
// set. Not created here.
std::filesystem::path demo_save_dir();

}  // namespace velmo::app
