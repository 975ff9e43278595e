#pragma once
// The packed picture: a big-endian header (place, size, 16 colours) and one bit stream that
// codes the picture in vertical strips 4 pixels wide, from move-to-front coded pixel groups and
// copies of earlier rows. The reader here is the only one: the engine's decoder and the image
// tool both take their strips from it.
//
// The reader never goes outside the file or the strip: past the end of the file the header and
// the stream read as 0 bits, a copy stops at the strip's last row, and a copy that refers to rows
// or strips the decoder does not have yields colour 0.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace velmo::format::packed_image {

inline constexpr size_t header_size = 40;
// A picture is read into one 64 KiB segment: no longer file can be shown.
inline constexpr size_t max_file_size = 0x10000;
inline constexpr size_t colour_count = 16;
inline constexpr int strip_pixels = 4;
// The strip buffers hold 400 rows each, whatever the height: no picture may be taller.
inline constexpr int max_rows = 400;
// The current strip and the seven before it.
inline constexpr int ring_strips = 8;
inline constexpr int max_distance = ring_strips - 1;
// Tables 0 to 15 serve after a pixel of that colour, table 16 for a strip's first pixel.
inline constexpr int first_pixel_table = 16;
inline constexpr int max_unary = 15;

struct Header {
  uint16_t x = 0;
  uint16_t y = 0;
  uint16_t width_minus_1 = 0;
  uint16_t height_minus_1 = 0;
  // Bits 15-11 green, 10-6 red, 5-1 blue.
  std::array<uint16_t, colour_count> colours{};

  // In 16-bit arithmetic, as the header's users always computed them.
  uint16_t byte_column() const { return static_cast<uint16_t>(x / 8); }
  uint16_t columns() const { return static_cast<uint16_t>(width_minus_1 + 1) / 8; }
  uint16_t rows() const { return static_cast<uint16_t>(height_minus_1 + 1); }
};

// Header bytes missing from a short file read as 0, like the stream past its end.
Header read_header(std::span<const uint8_t> file);

// A colour word of the file as a 0x0GRB palette word: the top 4 bits of each component.
inline uint16_t palette_word(uint16_t w) {
  return static_cast<uint16_t>((w >> 12 & 0xF) << 8 | (w >> 7 & 0xF) << 4 | (w >> 2 & 0xF));
}

// Bits from bit 7 of each byte down; fields most significant bit first. Past the end of the
// bytes every bit is 0.
//
// The bits wait in a 64-bit window, the next bit at the top, refilled eight bytes at a time
// where the file has them; a run of 1 bits is counted in one step. Bytes are taken into the
// window ahead of need, so what counts as read is the bits handed out, not the bytes taken.
class BitReader {
 public:
  BitReader(std::span<const uint8_t> bytes, size_t start) : bytes_(bytes), fill_(start) {}

  unsigned bit() {
    if (avail_ == 0) refill();
    const auto b = static_cast<unsigned>(window_ >> 63);
    consume(1);
    return b;
  }
  // n is 0 to 56.
  unsigned field(int n) {
    if (n == 0) return 0;
    if (avail_ < n) refill();
    const auto v = static_cast<unsigned>(window_ >> (64 - n));
    consume(n);
    return v;
  }
  // The next n bits (1 to 56) as a field, left unread.
  unsigned peek(int n) {
    if (avail_ < n) refill();
    return static_cast<unsigned>(window_ >> (64 - n));
  }
  // The next 56 bits, left unread, in the top of the word.
  uint64_t peek_56() {
    if (avail_ < 56) refill();
    return window_;
  }
  // Reads n bits (at most those of the last peek).
  void skip(int n) { consume(n); }
  // 1 bits before the next 0 bit (the 0 is read too), at most `limit` counted; a longer run is
  // read to its end, which the 0 bits past the end of the stream bound.
  unsigned ones(unsigned limit) {
    unsigned n = 0;
    for (;;) {
      if (avail_ < 32) refill();
      // The window's last bit is never one to hand out (at most 63 are), so clearing it
      // bounds the count without changing it.
      const int run = std::countl_one(window_ & ~uint64_t{1});
      if (run < avail_) {
        consume(run + 1);
        n += static_cast<unsigned>(run);
        return n < limit ? n : limit;
      }
      n += static_cast<unsigned>(avail_);
      if (n > limit) n = limit;
      consume(avail_);
    }
  }
  // True once a bit beyond the stream has been read.
  bool past_end() const { return position() > bytes_.size() * 8; }
  // Bits read so far from the start position.
  size_t bits_read(size_t start) const { return position() - start * 8; }

 private:
  // The bit position of the window's top bit.
  size_t position() const { return fill_ * 8 - static_cast<size_t>(avail_); }
  void consume(int n) {
    window_ <<= n;
    avail_ -= n;
  }
  // Leaves at least 56 bits in the window. Bits below the counted ones may already hold the
  // next bytes; loading those bytes again ORs in the same bits.
  void refill() {
    if (fill_ < bytes_.size() && bytes_.size() - fill_ >= 8) {
      uint64_t v = 0;
      std::memcpy(&v, bytes_.data() + fill_, sizeof v);
      if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
      window_ |= v >> avail_;
      fill_ += static_cast<size_t>(63 - avail_) >> 3;
      avail_ |= 56;
      return;
    }
    while (avail_ < 56) {
      const uint64_t b = fill_ < bytes_.size() ? bytes_[fill_] : 0;
      window_ |= b << (56 - avail_);
      ++fill_;
      avail_ += 8;
    }
  }

  std::span<const uint8_t> bytes_;
  size_t fill_;  // the next byte to take into the window
  uint64_t window_ = 0;
  int avail_ = 0;  // bits of the window still to hand out
};

// The codes of a copy: source strip distance, row offset and length.
unsigned read_distance(BitReader& r);
int read_row_offset(BitReader& r, unsigned distance);
unsigned read_length(BitReader& r);

struct CopyCodes {
  unsigned distance = 0;
  int offset = 0;
  unsigned length = 0;
};
// The three codes of a copy, from one look at the bit window where they fit in it (every copy
// but those of a distance of 30 or more); else read code by code.
CopyCodes read_copy(BitReader& r);

// One 4-pixel row of a strip: one 4-bit value per plane, bit 3 the leftmost pixel.
using RowRecord = std::array<uint8_t, 4>;
using Strip = std::array<RowRecord, max_rows>;

// Each table holds 16 colours in nibbles, entry i in bits 4i to 4i + 3.
struct MtfTables {
  std::array<uint64_t, first_pixel_table + 1> table;

  MtfTables();
  uint8_t at(unsigned context, unsigned index) const {
    return static_cast<uint8_t>(table[context] >> (4 * index) & 0xF);
  }
  // The entry of table `context` that holds `colour`.
  unsigned index_of(unsigned context, unsigned colour) const;
  // Entry `index` of table `context`, moved to the front.
  uint8_t take(unsigned context, unsigned index) {
    const uint64_t t = table[context];
    const auto colour = static_cast<unsigned>(t >> (4 * index) & 0xF);
    table[context] = moved_to_front(t, index, colour);
    return static_cast<uint8_t>(colour);
  }
  // Table word `t` with entry `index`, which holds `colour`, moved to the front.
  static uint64_t moved_to_front(uint64_t t, unsigned index, unsigned colour) {
    const unsigned shift = 4 * index;
    const uint64_t below = t & ((uint64_t{1} << shift) - 1);
    // Two shifts, so that entry 15 leaves nothing above it without a shift by 64.
    const uint64_t above = t & (~uint64_t{0} << shift << 4);
    return above | below << 4 | colour;
  }
};

// Decodes the strips of one picture, left to right. The strips live in a ring of eight, as
// the format's back-references expect.
class StripDecoder {
 public:
  // Strips of more than max_rows rows are cut to max_rows.
  StripDecoder(std::span<const uint8_t> file, uint16_t rows);

  // The next strip's rows (as many as the picture has).
  std::span<const RowRecord> next_strip();
  int strips_done() const { return strip_; }
  const BitReader& reader() const { return reader_; }

 private:
  Strip& buffer(int strip) { return ring_[static_cast<size_t>((3 - strip) & 7)]; }
  // Carries out one copy from `row`; returns the row after it.
  int copy(Strip& current, int row, const CopyCodes& codes);

  BitReader reader_;
  MtfTables tables_;
  std::array<Strip, ring_strips> ring_{};
  uint16_t rows_;
  int strip_ = 0;
};

}  // namespace velmo::format::packed_image
