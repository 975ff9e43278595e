#pragma once
// Bits into bytes from bit 7 down, fields most significant bit first: the order the picture
// reader takes them in. The last byte is padded with 0 bits.

#include <cstdint>
#include <utility>
#include <vector>

namespace velmo::tools::image {

class BitWriter {
 public:
  void bit(unsigned b) {
    if (count_ % 8 == 0) bytes_.push_back(0);
    if (b != 0) bytes_.back() = static_cast<uint8_t>(bytes_.back() | 0x80u >> (count_ % 8));
    ++count_;
  }
  void field(unsigned v, int n) {
    for (int i = n - 1; i >= 0; --i) bit(v >> i & 1u);
  }
  std::vector<uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
  size_t count_ = 0;
};

}  // namespace velmo::tools::image
