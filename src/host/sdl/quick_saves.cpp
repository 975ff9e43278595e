#include "host/sdl/quick_saves.h"

#include <cstdio>
#include <string>
#include <system_error>

namespace velmo::host::sdl {

namespace {

bool is_quick_save(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  return name.starts_with("velmo-") && file.extension() == ".snap";
}

}  // namespace

std::filesystem::path QuickSaves::next_file() {
  std::filesystem::path file;
  std::error_code ec;
  do {
    char name[32];
    std::snprintf(name, sizeof name, "velmo-%04d.snap", next_++);
    file = dir_ / name;
  } while (std::filesystem::exists(file, ec));
  return file;
}

std::optional<std::filesystem::path> QuickSaves::newest() const {
  std::optional<std::filesystem::path> found;
  std::filesystem::file_time_type found_time;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
    if (!is_quick_save(it->path()) || !it->is_regular_file(ec)) continue;
    const std::filesystem::file_time_type time = it->last_write_time(ec);
    if (ec) continue;
    // Of two written within the clock's grain, the later name.
    if (!found || time > found_time || (time == found_time && it->path() > *found)) {
      found = it->path();
      found_time = time;
    }
  }
  return found;
}

}  // namespace velmo::host::sdl
