#include "host/fonts/jis_font_source.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "host/fonts/font_cache.h"

namespace velmo::host::fonts {

namespace {

// The file name, without its suffix, of the default font of a role.
const char* default_name(FontRole role) {
  return role == FontRole::wide ? "shnmk16" : "shnm8x16r";
}

}  // namespace

std::filesystem::path default_font(FontRole role) {
  static const char* const dirs[] = {"/usr/share/fonts/X11/misc", "/usr/local/share/fonts/X11/misc",
                                     "/usr/share/fonts/misc"};
  static const char* const suffixes[] = {".pcf.gz", ".pcf", ".bdf"};
  const std::string name = default_name(role);
  for (const char* dir : dirs) {
    for (const char* suffix : suffixes) {
      std::filesystem::path p = std::filesystem::path(dir) / (name + suffix);
      std::error_code ec;
      if (std::filesystem::is_regular_file(p, ec)) return p;
    }
  }
  return std::filesystem::path(dirs[0]) / (name + suffixes[0]);
}

std::shared_ptr<const CellFont> load_font(FontRole role, const std::filesystem::path& file) {
  // Sessions of one process (the tests run many) share each font rather than read it again.
  static std::mutex mutex;
  static std::map<std::pair<FontRole, std::filesystem::path>, std::shared_ptr<const CellFont>>
      cache;
  const std::lock_guard<std::mutex> lock(mutex);
  std::shared_ptr<const CellFont>& slot = cache[{role, file}];
  if (slot) return slot;

  // The user's cache holds the font as read before, if the file has not changed since.
  const std::optional<std::filesystem::path> user_cache = font_cache_directory();
  std::optional<CellFont> cached;
  if (user_cache) cached = cached_cell_font(*user_cache, file, cell_width(role), font_cell_height);
  auto font = std::make_shared<CellFont>(
      cached ? std::move(*cached) : read_cell_font(file, cell_width(role), font_cell_height));
  check_charset(role, font->charset);
  if (user_cache && !cached) keep_cell_font(*user_cache, file, *font);
  slot = std::move(font);
  return slot;
}

bool JisFontSource::glyph(uint16_t code, int width, int height, std::span<uint8_t> out) {
  const std::optional<FontRequest> request = font_request(code, width, height);
  if (!request) return false;
  const std::optional<std::span<const uint8_t>> cell =
      (request->role == FontRole::wide ? wide_ : narrow_)->find(request->code);
  if (!cell || cell->size() != out.size()) return false;
  std::copy(cell->begin(), cell->end(), out.begin());
  return true;
}

}  // namespace velmo::host::fonts
