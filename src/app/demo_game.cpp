#include "app/demo_game.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <system_error>

namespace velmo::app {

namespace {

bool holds_demo(const std::filesystem::path& dir) {
  std::error_code ec;
  return std::filesystem::is_regular_file(dir / "velm0.dat", ec);
}

// The running binary, as the kernel names it.
std::optional<std::filesystem::path> own_binary() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return self;
}

}  // namespace

std::optional<std::filesystem::path> find_demo_game() {
  // Installed: PREFIX/bin/velmo and PREFIX/share/velmo/demo.
  if (const std::optional<std::filesystem::path> self = own_binary()) {
    const std::filesystem::path installed =
        self->parent_path().parent_path() / "share" / "velmo" / "demo";
    if (holds_demo(installed)) return installed;
  }
  const std::filesystem::path built = VELMO_DEMO_GAME_DIR;
  if (holds_demo(built)) return built;
  return std::nullopt;
}

std::string game_name(bool demo, const std::filesystem::path& game_dir) {
  if (demo) return demo_name;
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::absolute(game_dir, ec);
  if (ec) dir = game_dir;
  dir = dir.lexically_normal();
  if (!dir.has_filename()) dir = dir.parent_path();
  const std::string name = dir.filename().string();
  return name.empty() ? game_dir.string() : name;
}

std::filesystem::path demo_save_dir() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && *data == '/') return std::filesystem::path(data) / "velmo" / "demo";
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home == '/') {
    return std::filesystem::path(home) / ".local" / "share" / "velmo" / "demo";
  }
  return {};
}

}  // namespace velmo::app
