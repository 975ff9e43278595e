#include "host/fonts/font_cache.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/host_files.h"
#include "format/glyph_file.h"
#include "host/fonts/glyph_bake.h"

namespace velmo::host::fonts {

namespace fg = format::glyph_file;

namespace {

// An entry: magic, the key's length (4 bytes) and text, the glyph file of the one font, then
// the checksum of everything before it (8 bytes). Little-endian.
constexpr std::array<uint8_t, 4> entry_magic = {'V', 'G', 'L', '2'};
constexpr size_t checksum_size = 8;

uint64_t fnv1a(std::span<const uint8_t> bytes) {
  uint64_t h = 0xCBF29CE484222325u;
  for (const uint8_t b : bytes) h = (h ^ b) * 0x100000001B3u;
  return h;
}

uint64_t load_le64(const uint8_t* at) {
  uint64_t v = 0;
  std::memcpy(&v, at, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// The entry's checksum: FNV-1a's step on 8-byte words in four interleaved lanes, so that the
// whole entry is checked at a few instructions a word rather than one byte at a time (it is most
// of what a start reads). Each step is a bijection of the lane, so one changed word always
// changes the sum; the lanes are mixed in unequal turns, so moving words between them does too.
uint64_t checksum(std::span<const uint8_t> bytes) {
  constexpr uint64_t prime = 0x100000001B3u;
  std::array<uint64_t, 4> lane = {0xCBF29CE484222325u, 0x84222325CBF29CE4u, 0x9E3779B97F4A7C15u,
                                  0xC2B2AE3D27D4EB4Fu};
  size_t i = 0;
  for (; i + 32 <= bytes.size(); i += 32) {
    for (size_t l = 0; l < lane.size(); ++l) {
      lane[l] = (lane[l] ^ load_le64(bytes.data() + i + 8 * l)) * prime;
    }
  }
  uint64_t h = bytes.size();
  for (size_t l = 0; l < lane.size(); ++l) h = (std::rotl(h, 23) ^ lane[l]) * prime;
  for (; i < bytes.size(); ++i) h = (h ^ bytes[i]) * prime;
  return h ^ (h >> 29);
}

// A file mapped read-only: the entry is checked and parsed where the page cache holds it, with
// no copy into a buffer of our own.
class MappedFile {
 public:
  MappedFile(const std::filesystem::path& file, size_t limit) {
    const int fd =
        ::open(file.c_str(), O_RDONLY | O_CLOEXEC);  // NOLINT(cppcoreguidelines-pro-type-vararg)
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<uint64_t>(st.st_size) <= limit) {
      void* at = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (at != MAP_FAILED) {
        data_ = static_cast<const uint8_t*>(at);
        size_ = static_cast<size_t>(st.st_size);
      }
    }
    ::close(fd);
  }
  ~MappedFile() {
    if (data_ != nullptr) ::munmap(const_cast<uint8_t*>(data_), size_);  // NOLINT
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  MappedFile(MappedFile&&) = delete;
  MappedFile& operator=(MappedFile&&) = delete;

  std::span<const uint8_t> bytes() const { return {data_, size_}; }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

void put_le(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint64_t get_le(const uint8_t* in, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t{in[i]} << (8 * i);
  return v;
}

// What the entry of `file` is made from: the file's absolute path and the cell on the first
// line (the entry's name comes from it, so that a changed file replaces its entry), then the
// file's size, modification time and inode. Empty when the file cannot be looked at (its
// reader then says why).
std::string entry_key(const std::filesystem::path& file, int width, int height) {
  struct stat st {};
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
  if (ec || ::stat(absolute.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return absolute.string() + ' ' + std::to_string(width) + 'x' + std::to_string(height) + '\n' +
         std::to_string(st.st_size) + ' ' + std::to_string(st.st_mtim.tv_sec) + '.' +
         std::to_string(st.st_mtim.tv_nsec) + ' ' + std::to_string(st.st_ino);
}

std::filesystem::path entry_path(const std::filesystem::path& dir, const std::string& key) {
  static const char* const hex = "0123456789abcdef";
  // The entry's format is part of the name, so that velmo builds of two formats on one machine
  // each keep their own entry rather than rebuilding the other's at every start.
  const std::string name_part =
      std::string(entry_magic.begin(), entry_magic.end()) + ' ' + key.substr(0, key.find('\n'));
  const uint64_t h =
      fnv1a({reinterpret_cast<const uint8_t*>(name_part.data()), name_part.size()});  // NOLINT
  std::string name = "font-";
  for (int i = 15; i >= 0; --i) name += hex[(h >> (4 * i)) & 0xF];
  return dir / (name + ".glyphs");
}

CellFont unbake(fg::Font font) {
  CellFont out;
  out.width = font.width;
  out.height = font.height;
  out.charset = std::move(font.charset);
  out.codes.reserve(static_cast<size_t>(font.glyph_count()));
  for (const fg::Range& r : font.ranges) {
    for (uint32_t i = 0; i < r.count; ++i) out.codes.push_back(r.first + i);
  }
  out.patterns = std::move(font.patterns);
  return out;
}

}  // namespace

std::optional<std::filesystem::path> font_cache_directory() {
  if (const char* off = std::getenv("VELMO_FONT_CACHE");
      off != nullptr && std::string_view(off) == "off") {
    return std::nullopt;
  }
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/') {
    return std::filesystem::path(xdg) / "velmo";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return std::filesystem::path(home) / ".cache" / "velmo";
  }
  return std::nullopt;
}

std::optional<CellFont> cached_cell_font(const std::filesystem::path& dir,
                                         const std::filesystem::path& file, int width, int height) {
  const std::string key = entry_key(file, width, height);
  if (key.empty()) return std::nullopt;
  const MappedFile entry(entry_path(dir, key), fg::max_file_size + key.size() + 64);
  const std::span<const uint8_t> b = entry.bytes();
  const size_t head = entry_magic.size() + 4;
  if (b.size() < head + checksum_size ||
      !std::equal(entry_magic.begin(), entry_magic.end(), b.begin())) {
    return std::nullopt;
  }
  const size_t body = b.size() - checksum_size;
  if (checksum(b.first(body)) != get_le(b.data() + body, checksum_size)) return std::nullopt;
  const auto key_size = static_cast<size_t>(get_le(b.data() + entry_magic.size(), 4));
  if (key_size > body - head || std::string_view(reinterpret_cast<const char*>(b.data() + head),
                                                 key_size) != key) {  // NOLINT
    return std::nullopt;
  }
  try {
    fg::GlyphFile glyphs = fg::read({b.data() + head + key_size, body - head - key_size});
    if (glyphs.fonts.size() != 1 || glyphs.font(width, height) == nullptr) return std::nullopt;
    return unbake(std::move(glyphs.fonts.front()));
  } catch (const fg::GlyphFileError&) {
    return std::nullopt;
  }
}

void keep_cell_font(const std::filesystem::path& dir, const std::filesystem::path& file,
                    const CellFont& font) {
  const std::string key = entry_key(file, font.width, font.height);
  if (key.empty()) return;
  try {
    const std::vector<uint8_t> glyphs = fg::write({{bake_font(font)}});
    std::vector<uint8_t> entry(entry_magic.begin(), entry_magic.end());
    put_le(entry, key.size(), 4);
    entry.insert(entry.end(), key.begin(), key.end());
    entry.insert(entry.end(), glyphs.begin(), glyphs.end());
    put_le(entry, checksum(entry), checksum_size);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!ec) write_whole_file(entry_path(dir, key), entry);
  } catch (const std::exception&) {
    // A font the glyph file cannot hold, or no room: the next start reads the font again.
  }
}

}  // namespace velmo::host::fonts
