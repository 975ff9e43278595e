#pragma once
// A font for tests: patterns given by code, every other code a pattern made from its code,
// and a record of what was asked for.

#include <cstdint>
#include <map>
#include <ostream>
#include <span>
#include <vector>

#include "host/font_source.h"
#include "support/bytes.h"

namespace velmo::test {

class TestFont final : public host::FontSource {
 public:
  struct Request {
    uint16_t code;
    int width;
    int height;
    bool operator==(const Request&) const = default;
  };

  // Patterns in the font service's row format (width / 8 bytes a row).
  std::map<uint16_t, Bytes> patterns;
  // Codes without a glyph: the service answers with a blank pattern.
  std::vector<uint16_t> missing;
  std::vector<Request> requests;

  bool glyph(uint16_t code, int width, int height, std::span<uint8_t> out) override;

  // The pattern of a code that `patterns` does not hold: different in every row and for every
  // code, with set and clear bits in each byte.
  static Bytes made_pattern(uint16_t code, int width, int height);
  // What glyph() gives for the code.
  Bytes pattern(uint16_t code, int width, int height) const;
};

inline void PrintTo(const TestFont::Request& r, std::ostream* os) {
  *os << std::hex << r.code << std::dec << " at " << r.width << "x" << r.height;
}

}  // namespace velmo::test
