#include "host/fonts/font_cache.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/host_files.h"

namespace velmo::host::fonts {

namespace {

// An entry, little-endian, laid out to be used where it is mapped: magic, the key's length
// (4 bytes) and text, then the cell's width and height, the glyph count and the charset's length
// (4 bytes each) and text, the codes (4 bytes each, rising) and their patterns as a CellFont
// holds them, then the checksum of everything before it (8 bytes). Each part after the key
// starts on a multiple of 4, so that the codes can be read in place.
constexpr std::array<uint8_t, 4> entry_magic = {'V', 'G', 'L', '3'};
constexpr size_t checksum_size = 8;
// Room for any font the service could use: every JIS X 0208 code in 32 x 32 dots is 1 MiB.
constexpr size_t max_entry_size = size_t{16} << 20;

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

// A file mapped read-only: the entry is checked where the page cache holds it, and the font's
// blocks stay there for as long as the font lives. An entry is only ever replaced by renaming a
// new file over it (write_whole_file), so a mapped one never changes beneath its reader.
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

size_t padded(size_t n) {
  return (n + 3) & ~size_t{3};
}

void pad(std::vector<uint8_t>& out) {
  out.resize(padded(out.size()), 0);
}

// The parts of a checked entry after its key, read from `at`; none when they do not fit together
// or are not the font of the cell asked for.
std::optional<CellFont> font_of(std::span<const uint8_t> b, size_t at, int width, int height) {
  if (at > b.size() || b.size() - at < 16) return std::nullopt;
  const uint64_t w = get_le(b.data() + at, 4);
  const uint64_t h = get_le(b.data() + at + 4, 4);
  const uint64_t glyphs = get_le(b.data() + at + 8, 4);
  const auto charset_size = static_cast<size_t>(get_le(b.data() + at + 12, 4));
  at += 16;
  if (w != static_cast<uint64_t>(width) || h != static_cast<uint64_t>(height) ||
      charset_size > b.size() - at) {
    return std::nullopt;
  }
  CellFont font;
  font.width = width;
  font.height = height;
  font.charset.assign(reinterpret_cast<const char*>(b.data() + at), charset_size);  // NOLINT
  at = padded(at + charset_size);
  if (at > b.size() || glyphs * (4 + font.cell_bytes()) != b.size() - at) return std::nullopt;
  const auto count = static_cast<size_t>(glyphs);  // what the entry holds, so it fits
  const std::span<const uint8_t> code_bytes = b.subspan(at, count * 4);
  const std::span<const uint8_t> patterns = b.subspan(at + count * 4);
  if constexpr (std::endian::native == std::endian::little) {
    font.codes = {reinterpret_cast<const uint32_t*>(code_bytes.data()), count};  // NOLINT
    font.patterns = patterns;
  } else {
    std::vector<uint32_t> codes(count);
    for (size_t i = 0; i < count; ++i) {
      codes[i] = static_cast<uint32_t>(get_le(&code_bytes[4 * i], 4));
    }
    font.own(std::move(codes), {patterns.begin(), patterns.end()});
  }
  if (std::adjacent_find(font.codes.begin(), font.codes.end(), std::greater_equal<>()) !=
      font.codes.end()) {
    return std::nullopt;
  }
  return font;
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
  auto entry = std::make_shared<const MappedFile>(entry_path(dir, key), max_entry_size);
  const std::span<const uint8_t> b = entry->bytes();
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
  std::optional<CellFont> font = font_of(b.first(body), padded(head + key_size), width, height);
  if (font && font->storage == nullptr) font->storage = std::move(entry);
  return font;
}

void keep_cell_font(const std::filesystem::path& dir, const std::filesystem::path& file,
                    const CellFont& font) {
  const std::string key = entry_key(file, font.width, font.height);
  if (key.empty()) return;
  std::vector<uint8_t> entry(entry_magic.begin(), entry_magic.end());
  put_le(entry, key.size(), 4);
  entry.insert(entry.end(), key.begin(), key.end());
  pad(entry);
  for (const size_t v : {static_cast<size_t>(font.width), static_cast<size_t>(font.height),
                         font.codes.size(), font.charset.size()}) {
    put_le(entry, v, 4);
  }
  entry.insert(entry.end(), font.charset.begin(), font.charset.end());
  pad(entry);
  for (const uint32_t code : font.codes) put_le(entry, code, 4);
  entry.insert(entry.end(), font.patterns.begin(), font.patterns.end());
  put_le(entry, checksum(entry), checksum_size);
  // A cache is a help only: an entry that cannot be written is made again by the next start.
  if (entry.size() > max_entry_size) return;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!ec) write_whole_file(entry_path(dir, key), entry);
}

}  // namespace velmo::host::fonts
