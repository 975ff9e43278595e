#include "platform/memory.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace velmo::platform {

Memory::Memory() = default;

void Memory::map_window(uint32_t base, uint32_t length, MemoryWindow* device) {
  if (base < windows_start || base + length > size) {
    throw std::invalid_argument("memory window outside the device area");
  }
  for (Window& w : windows_) {
    if (w.device == nullptr) {
      w = {base, length, device};
      return;
    }
  }
  throw std::length_error("too many memory windows");
}

void Memory::unmap_window(MemoryWindow* device) {
  for (Window& w : windows_) {
    if (w.device == device) w = {};
  }
}

uint8_t Memory::window_read(uint32_t address) {
  for (const Window& w : windows_) {
    if (w.device != nullptr && address - w.base < w.length) {
      return w.device->window_read(address - w.base);
    }
  }
  return ram_[address];
}

void Memory::window_write(uint32_t address, uint8_t value) {
  for (const Window& w : windows_) {
    if (w.device != nullptr && address - w.base < w.length) {
      w.device->window_write(address - w.base, value);
      return;
    }
  }
  ram_[address] = value;
  dirty_[address >> page_shift] = 1;
}

void Memory::read_block(uint16_t segment, uint16_t offset, std::span<uint8_t> out) {
  const auto n = static_cast<uint32_t>(out.size());
  const uint32_t address = linear(segment, offset);
  if (n != 0 && uint32_t{offset} + n <= 0x10000 && address + n <= size) {
    if (address + n <= windows_start) {
      std::memcpy(out.data(), ram_.get() + address, n);
      return;
    }
    uint32_t at = 0;
    if (MemoryWindow* device = block_window(address, n, at)) {
      device->window_read_block(at, out);
      return;
    }
  }
  for (uint8_t& b : out) b = read8(segment, offset++);
}

bool Memory::plain_ram(uint32_t address, uint32_t n) const {
  return std::none_of(windows_.begin(), windows_.end(), [&](const Window& w) {
    return w.device != nullptr && address < w.base + w.length && w.base < address + n;
  });
}

MemoryWindow* Memory::block_window(uint32_t address, uint32_t n, uint32_t& offset) const {
  MemoryWindow* found = nullptr;
  for (const Window& w : windows_) {
    if (w.device == nullptr || address + n <= w.base || address >= w.base + w.length) continue;
    // The first window that holds a byte serves it: the first one met must hold them all.
    if (found != nullptr || address < w.base || address + n > w.base + w.length) return nullptr;
    found = w.device;
    offset = address - w.base;
  }
  return found;
}

void Memory::write_block(uint16_t segment, uint16_t offset, std::span<const uint8_t> in) {
  const auto n = static_cast<uint32_t>(in.size());
  const uint32_t address = linear(segment, offset);
  // A block that wraps its segment or the address space goes byte by byte.
  if (n == 0 || uint32_t{offset} + n > 0x10000 || address + n > size) {
    for (uint8_t b : in) write8(segment, offset++, b);
    return;
  }
  if (address + n <= windows_start) {
    std::memcpy(ram_.get() + address, in.data(), n);
    if (address < input_area_end) ++input_changes_;
    for (uint32_t p = address >> page_shift; p <= (address + n - 1) >> page_shift; ++p) {
      dirty_[p] = 1;
    }
    return;
  }
  uint32_t at = 0;
  if (MemoryWindow* device = block_window(address, n, at)) {
    device->window_write_block(at, in);
    return;
  }
  for (uint8_t b : in) write8(segment, offset++, b);
}

void Memory::write_rect(uint16_t segment, uint16_t offset, const RectShape& shape,
                        std::span<const uint8_t> in) {
  if (shape.rows == 0 || shape.width == 0) return;
  if (in.size() < shape.source_size()) throw std::invalid_argument("rectangle source too short");
  const uint64_t extent = shape.extent();
  const uint32_t address = linear(segment, offset);
  uint32_t at = 0;
  if (offset + extent <= 0x10000 && address >= windows_start) {
    if (MemoryWindow* device = block_window(address, static_cast<uint32_t>(extent), at)) {
      device->window_write_rect(at, shape, in);
      return;
    }
  }
  for (uint32_t r = 0; r < shape.rows; ++r) {
    write_block(segment, static_cast<uint16_t>(offset + r * shape.stride),
                in.subspan(size_t{r} * shape.source_stride, shape.width));
  }
}

void Memory::rewrite_each(uint16_t segment, uint16_t offset, uint16_t stride,
                          std::span<const uint8_t> in) {
  if (in.empty()) return;
  const uint64_t extent = uint64_t{stride} * (in.size() - 1) + 1;
  const uint32_t address = linear(segment, offset);
  uint32_t at = 0;
  if (offset + extent <= 0x10000 && address >= windows_start) {
    if (MemoryWindow* device = block_window(address, static_cast<uint32_t>(extent), at)) {
      device->window_rewrite_each(at, stride, in);
      return;
    }
  }
  for (uint8_t b : in) {
    read8(segment, offset);
    write8(segment, offset, b);
    offset = static_cast<uint16_t>(offset + stride);
  }
}

uint8_t* Memory::ram_segment(uint16_t segment) {
  const uint32_t base = uint32_t{segment} << 4;
  if (base + 0x10000 > windows_start) throw std::invalid_argument("segment is not plain RAM");
  // A segment need not start on a page: every page it touches counts.
  for (uint32_t p = base >> page_shift; p <= (base + 0xFFFF) >> page_shift; ++p) direct_[p] = true;
  return ram_.get() + base;
}

void Memory::keep_start_state() {
  if (!kept_) kept_ = std::make_unique<std::array<uint8_t, size>>();
  std::copy_n(ram_.get(), size, kept_->begin());
  dirty_.fill(0);
}

void Memory::read_state(StateReader& in) {
  in.get_bytes({ram_.get(), size});
  dirty_.fill(1);
  ++input_changes_;
}

void Memory::restart() {
  if (!kept_) throw std::logic_error("no start state was kept");
  constexpr uint32_t page_bytes = 1u << page_shift;
  for (uint32_t p = 0; p < page_count; ++p) {
    if (dirty_[p] == 0 && !direct_[p]) continue;
    const uint32_t at = p << page_shift;
    std::copy_n(kept_->begin() + at, page_bytes, ram_.get() + at);
  }
  dirty_.fill(0);
  ++input_changes_;
}

}  // namespace velmo::platform
