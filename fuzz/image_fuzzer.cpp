// Decodes arbitrary bytes as a picture file onto page 0, 1 or 2 of a session (chosen by the
// input's length, so that every byte is the picture's). Whatever the bytes are, the decoder must
// not crash, raise a sanitizer report, or write anywhere but the 32,000 bytes of each of the
// page's four planes: the rest of conventional memory and of the VGA planes is compared with a
// copy taken before.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <sstream>
#include <utility>
#include <vector>

#include "app/session.h"
#include "engine/graphics/image.h"
#include "engine/graphics/pages.h"
#include "fuzz_session.h"

namespace {

namespace layout = velmo::engine::layout;
using velmo::platform::Memory;
using velmo::platform::Vga;

// The data space is one 64 KiB segment: no picture file is longer.
constexpr size_t max_file_bytes = 0xFFFF;
constexpr uint32_t game_area = 40 * 80;

// One reusable session for the whole process, reset before every input, with its page table
// filled and the VGA in mode 12h as start-up leaves them.
struct Harness {
  FuzzSession fuzz;
  std::vector<uint8_t> ram_before;
  std::array<std::vector<uint8_t>, 4> vga_before;
};

Harness* harness = nullptr;

// Whether [from, to) of `now` equals `before`, apart from the given ranges (sorted by start).
bool same_outside(const uint8_t* now, const std::vector<uint8_t>& before, uint32_t to,
                  std::vector<std::pair<uint32_t, uint32_t>> skip) {
  std::sort(skip.begin(), skip.end());
  uint32_t at = 0;
  for (const auto& [start, end] : skip) {
    if (start > at && !std::equal(now + at, now + std::min(start, to), before.begin() + at)) {
      return false;
    }
    at = std::max(at, end);
  }
  return at >= to || std::equal(now + at, now + to, before.begin() + at);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  harness = new Harness;  // lives as long as the process
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Harness& h = *harness;
  h.fuzz.next();
  velmo::engine::Engine& e = h.fuzz.session->engine();
  velmo::platform::Pc& pc = h.fuzz.session->pc();
  velmo::engine::fill_page_table(e);
  velmo::platform::Regs mode;
  mode.ax = 0x0012;
  pc.int86(0x10, mode);

  const int page = static_cast<int>(size % 3);
  std::array<uint16_t, 4> planes{};
  for (int k = 0; k < 4; ++k)
    planes[static_cast<size_t>(k)] = velmo::engine::plane_segment(e, page, k);

  const uint8_t* ram = pc.memory.low_ram();
  h.ram_before.assign(ram, ram + Memory::windows_start);
  for (int k = 0; k < 4; ++k) {
    const auto& plane = std::as_const(pc.vga).plane(k);
    h.vga_before[static_cast<size_t>(k)].assign(plane.begin(), plane.end());
  }

  velmo::engine::decode_packed_image(e, std::span(data, std::min(size, max_file_bytes)), planes);

  std::vector<std::pair<uint32_t, uint32_t>> ram_page;
  std::vector<std::pair<uint32_t, uint32_t>> vga_page;
  if (page == 0) {
    vga_page.emplace_back(game_area, game_area + layout::plane_bytes);
  } else {
    for (const uint16_t segment : planes) {
      const uint32_t start = uint32_t{segment} << 4;
      ram_page.emplace_back(start, start + layout::plane_bytes);
    }
  }
  if (!same_outside(ram, h.ram_before, Memory::windows_start, ram_page)) std::abort();
  for (int k = 0; k < 4; ++k) {
    const auto& plane = std::as_const(pc.vga).plane(k);
    if (!same_outside(plane.data(), h.vga_before[static_cast<size_t>(k)], Vga::plane_size,
                      vga_page)) {
      std::abort();
    }
  }
  return 0;
}
