#include "host/fonts/jis_font_source.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

#include "host/fonts/shift_jis.h"

namespace velmo::host::fonts {

namespace {

struct RoleFacts {
  const char* name;          // file name without its suffix
  const char* registry;      // what the font's charset must start with
  const char* charset_name;  // for messages
  int width;
};

RoleFacts facts(FontRole role) {
  return role == FontRole::wide ? RoleFacts{"shnmk16", "jisx0208", "JIS X 0208", 16}
                                : RoleFacts{"shnm8x16r", "jisx0201", "JIS X 0201", 8};
}

constexpr int cell_height = 16;

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

std::filesystem::path default_font(FontRole role) {
  static const char* const dirs[] = {"/usr/share/fonts/X11/misc", "/usr/local/share/fonts/X11/misc",
                                     "/usr/share/fonts/misc"};
  static const char* const suffixes[] = {".pcf.gz", ".pcf", ".bdf"};
  const std::string name = facts(role).name;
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

  const RoleFacts f = facts(role);
  auto font = std::make_shared<CellFont>(read_cell_font(file, f.width, cell_height));
  if (!starts_with_nocase(font->charset, f.registry)) {
    throw FontError("is encoded in " + font->charset + ", not " + f.charset_name);
  }
  slot = std::move(font);
  return slot;
}

bool JisFontSource::glyph(uint16_t code, int width, int height, std::span<uint8_t> out) {
  if (height != cell_height) return false;
  const std::vector<uint8_t>* cell = nullptr;
  if (width == 16) {
    const std::optional<uint16_t> jis = shift_jis_to_jis(code);
    if (jis) cell = wide_->find(*jis);
  } else if (width == 8 && code <= 0xFF) {
    cell = narrow_->find(code);
  }
  if (cell == nullptr || cell->size() != out.size()) return false;
  std::copy(cell->begin(), cell->end(), out.begin());
  return true;
}

}  // namespace velmo::host::fonts
