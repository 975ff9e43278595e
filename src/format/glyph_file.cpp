#include "format/glyph_file.h"

#include <algorithm>

namespace velmo::format::glyph_file {

namespace {

void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// Reads forward through the bytes; running past their end is a cut-short file.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  std::span<const uint8_t> take(size_t n, const char* what) {
    if (bytes_.size() - at_ < n) {
      throw GlyphFileError("is cut short in " + std::string(what) + " (offset " +
                           std::to_string(at_) + ")");
    }
    const std::span<const uint8_t> s = bytes_.subspan(at_, n);
    at_ += n;
    return s;
  }
  uint8_t u8(const char* what) { return take(1, what)[0]; }
  uint16_t u16(const char* what) {
    const std::span<const uint8_t> s = take(2, what);
    return static_cast<uint16_t>(s[0] | s[1] << 8);
  }
  uint32_t u32(const char* what) {
    const std::span<const uint8_t> s = take(4, what);
    return static_cast<uint32_t>(s[0]) | static_cast<uint32_t>(s[1]) << 8 |
           static_cast<uint32_t>(s[2]) << 16 | static_cast<uint32_t>(s[3]) << 24;
  }
  size_t left() const { return bytes_.size() - at_; }
  size_t offset() const { return at_; }

 private:
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
};

std::string cell_name(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// The checks both directions share; `where` names the font in messages.
void check_font(const Font& f, const std::string& where) {
  if (f.width < 8 || f.width > max_cell || f.width % 8 != 0 || f.height < 1 ||
      f.height > max_cell) {
    throw GlyphFileError(where + " has a " + cell_name(f.width, f.height) +
                         " cell; cells are 8, 16, 24 or 32 dots wide and 1 to 32 high");
  }
  uint64_t next = 0;
  for (size_t i = 0; i < f.ranges.size(); ++i) {
    const Range& r = f.ranges[i];
    if (r.count == 0 || (i > 0 && r.first <= next) ||
        static_cast<uint64_t>(r.first) + r.count > (uint64_t{1} << 32)) {
      throw GlyphFileError(where + ": range " + std::to_string(i) +
                           " is empty, out of order, or touches the one before it");
    }
    next = static_cast<uint64_t>(r.first) + r.count;
  }
}

}  // namespace

uint64_t Font::glyph_count() const {
  uint64_t n = 0;
  for (const Range& r : ranges) n += r.count;
  return n;
}

std::optional<std::span<const uint8_t>> Font::find(uint32_t code) const {
  // The last range that starts at or before the code.
  const auto after = std::upper_bound(ranges.begin(), ranges.end(), code,
                                      [](uint32_t c, const Range& r) { return c < r.first; });
  if (after == ranges.begin()) return std::nullopt;
  size_t index = 0;
  for (auto it = ranges.begin(); it != after - 1; ++it) index += it->count;
  const Range& r = *(after - 1);
  if (code - r.first >= r.count) return std::nullopt;
  index += code - r.first;
  return std::span<const uint8_t>(patterns).subspan(index * cell_bytes(), cell_bytes());
}

const Font* GlyphFile::font(int width, int height) const {
  for (const Font& f : fonts) {
    if (f.width == width && f.height == height) return &f;
  }
  return nullptr;
}

std::vector<Range> ranges_of(std::span<const uint32_t> codes) {
  std::vector<Range> out;
  for (const uint32_t c : codes) {
    if (!out.empty() && out.back().first + out.back().count == c) {
      ++out.back().count;
    } else {
      out.push_back({c, 1});
    }
  }
  return out;
}

std::vector<uint8_t> write(const GlyphFile& file) {
  if (file.fonts.size() > 0xFFFF) throw GlyphFileError("too many fonts for one glyph file");
  std::vector<uint8_t> out(magic.begin(), magic.end());
  put16(out, version);
  put16(out, static_cast<uint16_t>(file.fonts.size()));
  for (size_t i = 0; i < file.fonts.size(); ++i) {
    const Font& f = file.fonts[i];
    const std::string where = "font " + std::to_string(i);
    check_font(f, where);
    if (file.font(f.width, f.height) != &f) {
      throw GlyphFileError(where + " has the cell of an earlier font");
    }
    if (f.charset.size() > 0xFF) throw GlyphFileError(where + ": the charset name is too long");
    if (f.patterns.size() != f.glyph_count() * f.cell_bytes()) {
      throw GlyphFileError(where + ": the patterns do not match the ranges");
    }
    out.push_back(static_cast<uint8_t>(f.width));
    out.push_back(static_cast<uint8_t>(f.height));
    out.push_back(static_cast<uint8_t>(f.charset.size()));
    out.insert(out.end(), f.charset.begin(), f.charset.end());
    put32(out, static_cast<uint32_t>(f.ranges.size()));
    for (const Range& r : f.ranges) {
      put32(out, r.first);
      put32(out, r.count);
    }
    out.insert(out.end(), f.patterns.begin(), f.patterns.end());
  }
  return out;
}

GlyphFile read(std::span<const uint8_t> bytes) {
  Reader in(bytes);
  if (bytes.size() < magic.size() || !std::equal(magic.begin(), magic.end(), bytes.begin())) {
    throw GlyphFileError("is no glyph file (it does not start with \"VGLY\")");
  }
  in.take(magic.size(), "the header");
  const uint16_t v = in.u16("the header");
  if (v != version) {
    throw GlyphFileError("is a glyph file of version " + std::to_string(v) + "; this velmo reads " +
                         "version " + std::to_string(version));
  }
  GlyphFile file;
  const uint16_t count = in.u16("the header");
  for (uint16_t i = 0; i < count; ++i) {
    const std::string where = "font " + std::to_string(i);
    Font f;
    f.width = in.u8("a font's cell");
    f.height = in.u8("a font's cell");
    const std::span<const uint8_t> name = in.take(in.u8("a font's charset"), "a font's charset");
    f.charset.assign(name.begin(), name.end());
    const uint32_t ranges = in.u32("a font's ranges");
    // Each range takes 8 bytes: a count beyond what is left is damage, not a reason to allocate.
    if (ranges > in.left() / 8) {
      throw GlyphFileError("is cut short in a font's ranges (offset " +
                           std::to_string(in.offset()) + ")");
    }
    f.ranges.resize(ranges);
    for (Range& r : f.ranges) {
      r.first = in.u32("a font's ranges");
      r.count = in.u32("a font's ranges");
    }
    check_font(f, where);
    if (file.font(f.width, f.height) != nullptr) {
      throw GlyphFileError(where + " has the cell of an earlier font");
    }
    const uint64_t size = f.glyph_count() * f.cell_bytes();
    if (size > in.left()) {
      throw GlyphFileError("is cut short in the patterns of " + where + " (offset " +
                           std::to_string(in.offset()) + ")");
    }
    const std::span<const uint8_t> patterns = in.take(static_cast<size_t>(size), "the patterns");
    f.patterns.assign(patterns.begin(), patterns.end());
    file.fonts.push_back(std::move(f));
  }
  if (in.left() != 0) {
    throw GlyphFileError("has " + std::to_string(in.left()) +
                         " bytes after its last font (offset " + std::to_string(in.offset()) + ")");
  }
  return file;
}

}  // namespace velmo::format::glyph_file
