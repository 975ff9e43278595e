#include "support/page_machine.h"

namespace velmo::test {

size_t place(int page, int plane, size_t offset) {
  return (4 * static_cast<size_t>(page) + static_cast<size_t>(plane)) * plane_bytes + offset;
}

int pixel(const Bytes& pages, int page, size_t offset, int bit) {
  int c = 0;
  for (int k = 0; k < 4; ++k) c |= ((pages.at(place(page, k, offset)) >> bit) & 1) << k;
  return c;
}

void set_pixel(Bytes& pages, int page, size_t offset, int bit, int colour) {
  for (int k = 0; k < 4; ++k) {
    uint8_t& b = pages.at(place(page, k, offset));
    b = static_cast<uint8_t>((b & ~(1 << bit)) | (((colour >> k) & 1) << bit));
  }
}

std::string first_difference(const Bytes& got, const Bytes& want) {
  for (size_t i = 0; i < want.size(); ++i) {
    if (got.at(i) != want[i]) {
      const size_t plane = i / plane_bytes;
      const size_t offset = i % plane_bytes;
      std::ostringstream s;
      s << "page " << plane / 4 << " plane " << plane % 4 << " column " << offset % 80 << " row "
        << offset / 80 << ": got " << int{got.at(i)} << ", want " << int{want[i]};
      return s.str();
    }
  }
  return "";
}

// --- Direct calls on a started machine's pages --------------------------------------------------

}  // namespace velmo::test
