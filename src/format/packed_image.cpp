#include "format/packed_image.h"

#include <algorithm>

namespace velmo::format::packed_image {

namespace {

uint16_t big_endian(std::span<const uint8_t> file, size_t at) {
  const auto byte = [&](size_t i) -> unsigned { return i < file.size() ? file[i] : 0; };
  return static_cast<uint16_t>(byte(at) << 8 | byte(at + 1));
}

constexpr RowRecord colour_0{};

// Bit k of a colour in bit 0 of byte k.
constexpr std::array<uint32_t, colour_count> colour_planes = [] {
  std::array<uint32_t, colour_count> out{};
  for (unsigned c = 0; c < colour_count; ++c) {
    for (unsigned k = 0; k < 4; ++k) out[c] |= (c >> k & 1u) << (8 * k);
  }
  return out;
}();

// A pixel group's codes as the next 12 bits after its 0 bit begin them: the indexes of the
// codes that end within them (entry i in bits 4i to 4i + 3), how many (bits 16 to 18) and their
// bits (from bit 20). The short codes of flat and dithered pictures fit four at a time.
constexpr int group_bits = 12;
constexpr std::array<uint32_t, 1u << group_bits> group_codes = [] {
  std::array<uint32_t, 1u << group_bits> out{};
  for (unsigned v = 0; v < out.size(); ++v) {
    unsigned at = 0;
    unsigned codes = 0;
    uint32_t indexes = 0;
    while (codes < 4) {
      unsigned ones = 0;
      while (at + ones < group_bits && (v >> (group_bits - 1 - at - ones) & 1) != 0) ++ones;
      if (at + ones == group_bits) break;  // no 0 bit left: the code goes on past the window
      indexes |= ones << (4 * codes);
      at += ones + 1;
      ++codes;
    }
    out[v] = indexes | codes << 16 | at << 20;
  }
  return out;
}();

// A copy's codes as the 12 bits after its 1 bit begin them, where they end within them: the
// bits they take (bits 0 to 3, 0 where they go on past the 12), the distance (bits 4 to 6),
// the row offset + 16 (bits 7 to 11) and the length - 2 (bits 12 to 15). Most copies are
// short and near, and the look replaces a branch for every code.
constexpr int copy_bits = 12;
constexpr std::array<uint16_t, 1u << copy_bits> copy_codes = [] {
  std::array<uint16_t, 1u << copy_bits> out{};
  for (unsigned v = 0; v < out.size(); ++v) {
    unsigned at = 0;
    // The next n bits, or nothing once they pass the 12.
    bool inside = true;
    const auto take = [&](unsigned n) {
      if (at + n > copy_bits) {
        inside = false;
        return 0u;
      }
      const unsigned f = v >> (copy_bits - at - n) & ((1u << n) - 1);
      at += n;
      return f;
    };
    unsigned distance = 1;
    if (take(1) != 0) {
      distance = take(1) == 0 ? 0 : 2;
      if (distance == 2) {
        while (inside && take(1) != 0) ++distance;
      }
    }
    const unsigned offset = distance >= 1
                                ? take(4) + 8
                                : std::array<unsigned, 8>{0, 8, 10, 11, 12, 13, 14, 15}[take(3)];
    unsigned length = 0;
    if (take(1) == 0) {
      length = 2 + take(1);
    } else if (take(1) == 0) {
      length = 4 + take(2);
    } else if (take(1) == 0) {
      length = 8 + take(3);
    } else {
      inside = false;
    }
    if (inside && distance <= max_distance) {
      out[v] = static_cast<uint16_t>(at | distance << 4 | offset << 7 | (length - 2) << 12);
    }
  }
  return out;
}();

}  // namespace

Header read_header(std::span<const uint8_t> file) {
  Header h;
  h.x = big_endian(file, 0);
  h.y = big_endian(file, 2);
  h.width_minus_1 = big_endian(file, 4);
  h.height_minus_1 = big_endian(file, 6);
  for (size_t i = 0; i < colour_count; ++i) h.colours[i] = big_endian(file, 8 + 2 * i);
  return h;
}

unsigned read_distance(BitReader& r) {
  if (r.bit() == 0) return 1;
  if (r.bit() == 0) return 0;
  // The run of 1 bits is bounded by the stream's end, where only 0 bits follow.
  return 2 + r.ones(0xFFFF);
}

int read_row_offset(BitReader& r, unsigned distance) {
  if (distance >= 1) return static_cast<int>(r.field(4)) - 8;
  const unsigned v = r.field(3);
  if (v == 0) return -16;
  if (v == 1) return -8;
  return static_cast<int>(v) - 8;
}

unsigned read_length(BitReader& r) {
  if (r.bit() == 0) return 2 + r.bit();
  if (r.bit() == 0) return 4 + r.field(2);
  if (r.bit() == 0) return 8 + r.field(3);
  const unsigned v = r.field(6);
  if (v < 63) return 16 + v;
  const unsigned h = r.field(2);
  return 79 + 256 * h + r.field(8);
}

CopyCodes read_copy(BitReader& r) {
  const uint64_t w = r.peek_56();
  // The bits from `at` on, at the top of the word (at is at most 37).
  const auto from = [w](unsigned at) { return w << at; };
  CopyCodes c;
  unsigned at = 0;
  if ((w >> 63) == 0) {
    c.distance = 1;
    at = 1;
  } else if ((w >> 62 & 1) == 0) {
    c.distance = 0;
    at = 2;
  } else {
    const auto run = static_cast<unsigned>(std::countl_one(from(2)));
    if (run >= 30) {
      c.distance = read_distance(r);
      c.offset = read_row_offset(r, c.distance);
      c.length = read_length(r);
      return c;
    }
    c.distance = 2 + run;
    at = 3 + run;
  }
  if (c.distance >= 1) {
    c.offset = static_cast<int>(from(at) >> 60) - 8;
    at += 4;
  } else {
    const auto v = static_cast<unsigned>(from(at) >> 61);
    c.offset = v == 0 ? -16 : v == 1 ? -8 : static_cast<int>(v) - 8;
    at += 3;
  }
  // At most 19 bits of length: 37 + 19 = 56.
  const uint64_t l = from(at);
  if ((l >> 63) == 0) {
    c.length = 2 + static_cast<unsigned>(l >> 62 & 1);
    at += 2;
  } else if ((l >> 62 & 1) == 0) {
    c.length = 4 + static_cast<unsigned>(l >> 60 & 3);
    at += 4;
  } else if ((l >> 61 & 1) == 0) {
    c.length = 8 + static_cast<unsigned>(l >> 58 & 7);
    at += 6;
  } else {
    const auto v = static_cast<unsigned>(l >> 55 & 63);
    if (v < 63) {
      c.length = 16 + v;
      at += 9;
    } else {
      c.length =
          79 + 256 * static_cast<unsigned>(l >> 53 & 3) + static_cast<unsigned>(l >> 45 & 255);
      at += 19;
    }
  }
  r.skip(static_cast<int>(at));
  return c;
}

MtfTables::MtfTables() {
  for (size_t t = 0; t < table.size(); ++t) {
    uint64_t v = 0;
    for (size_t i = 0; i < colour_count; ++i) v |= uint64_t{(t + i) % 16} << (4 * i);
    table[t] = v;
  }
}

unsigned MtfTables::index_of(unsigned context, unsigned colour) const {
  unsigned i = 0;
  while (i + 1 < colour_count && at(context, i) != colour) ++i;
  return i;
}

StripDecoder::StripDecoder(std::span<const uint8_t> file, uint16_t rows)
    : reader_(file, header_size), rows_(std::min<uint16_t>(rows, max_rows)) {}

std::span<const RowRecord> StripDecoder::next_strip() {
  Strip& current = buffer(strip_);
  unsigned last = first_pixel_table;
  // Table `last` as it is now, kept in a register across groups.
  uint64_t last_table = tables_.table[last];
  int row = 0;
  while (row < rows_) {
    const unsigned next = reader_.peek(1 + group_bits);
    if (next >> group_bits == 0) {
      // A pixel group: its codes from the table as far as they fit, the rest bit by bit.
      // Plane k's 4 bits gather in byte k, the strip's leftmost pixel ending in bit 3.
      const uint32_t codes = group_codes[next];
      reader_.skip(1 + static_cast<int>(codes >> 20));
      const unsigned known = codes >> 16 & 7;
      uint32_t planes = 0;
      unsigned context = last;
      // Table `context` as it is now. The next context's table is loaded before this take
      // stores its own, and a colour that follows itself takes the moved table from the
      // register: a load of the table just stored waits for the store, and in the chain from
      // pixel to pixel that wait was the longest link.
      uint64_t t = last_table;
      const auto pixel = [&](unsigned index) {
        const auto colour = static_cast<unsigned>(t >> (4 * index) & 0xF);
        const uint64_t loaded = tables_.table[colour];
        const uint64_t moved = MtfTables::moved_to_front(t, index, colour);
        tables_.table[context] = moved;
        planes = planes << 1 | colour_planes[colour];
        t = colour == context ? moved : loaded;
        context = colour;
      };
      if (known == strip_pixels && (codes & 0xFFFF) == 0) {
        // Four times entry 0, the commonest group of flat pictures: no table changes. Where
        // the colour before is at the front of its own table, that is four pixels of it, and
        // the next group need not wait for the table to know its context.
        if ((t & 0xF) == context) {
          planes = colour_planes[context] * 0xF;
        } else {
          for (unsigned j = 0; j < strip_pixels; ++j) {
            const auto colour = static_cast<unsigned>(t & 0xF);
            planes = planes << 1 | colour_planes[colour];
            t = tables_.table[colour];
            context = colour;
          }
        }
      } else if (known == strip_pixels) {
        for (unsigned j = 0; j < strip_pixels; ++j) pixel(codes >> (4 * j) & 0xF);
      } else {
        for (unsigned j = 0; j < strip_pixels; ++j) {
          pixel(j < known ? codes >> (4 * j) & 0xF : reader_.ones(max_unary));
        }
      }
      last = context;
      last_table = t;
      RowRecord& record = current[static_cast<size_t>(row++)];
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(record.data(), &planes, sizeof planes);
      } else {
        record = {static_cast<uint8_t>(planes), static_cast<uint8_t>(planes >> 8),
                  static_cast<uint8_t>(planes >> 16), static_cast<uint8_t>(planes >> 24)};
      }
    } else {
      const unsigned e = copy_codes[next & ((1u << copy_bits) - 1)];
      CopyCodes codes;
      if ((e & 0xF) != 0) {
        reader_.skip(1 + static_cast<int>(e & 0xF));
        codes = {e >> 4 & 7, static_cast<int>(e >> 7 & 31) - 16, (e >> 12) + 2};
      } else {
        reader_.skip(1);
        codes = read_copy(reader_);
      }
      row = copy(current, row, codes);
    }
  }
  ++strip_;
  return {current.data(), rows_};
}

int StripDecoder::copy(Strip& current, int row, const CopyCodes& codes) {
  const unsigned d = codes.distance;
  const int offset = codes.offset;
  const int n = static_cast<int>(std::min<unsigned>(codes.length, rows_ - row));
  // A strip the ring no longer holds, or one before the picture's first, reads as colour 0.
  const bool held = d <= static_cast<unsigned>(std::min(max_distance, strip_));
  const Strip& source = buffer(strip_ - static_cast<int>(d));
  // Record by record in increasing row order: a copy within the strip that overlaps the rows
  // it writes repeats its source rows.
  const int first = row + offset;
  if (held && first >= 0 && first + n <= rows_) {
    if (d == 0 && offset == -1) {
      // The row above, repeated: the commonest copy of all.
      std::fill_n(current.begin() + row, n, current[static_cast<size_t>(first)]);
    } else if (d != 0 || first + n <= row) {
      // Rows of another strip, or rows above that the copy does not reach: no overlap.
      std::copy_n(source.begin() + first, n, current.begin() + row);
    } else {
      for (int k = 0; k < n; ++k) current[row + k] = source[first + k];
    }
    return row + n;
  }
  for (int k = 0; k < n; ++k) {
    const int from = first + k;
    current[row + k] = held && from >= 0 && from < rows_ ? source[from] : colour_0;
  }
  return row + n;
}

}  // namespace velmo::format::packed_image
