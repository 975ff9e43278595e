#include "platform/video_bios.h"

#include <algorithm>
#include <vector>

namespace velmo::platform {

namespace {

// The BIOS data area fields of the video BIOS.
constexpr uint16_t bda_segment = 0x0040;
constexpr uint16_t bda_mode = 0x0049;
constexpr uint16_t bda_columns = 0x004A;

constexpr uint8_t planar_mode = 0x12;
constexpr uint8_t keep_memory = 0x80;

}  // namespace

VideoBios::VideoBios(Memory& memory, Vga& vga) : memory_(memory), vga_(vga) {}

void VideoBios::install(Interrupts& interrupts, uint8_t initial_mode) {
  interrupts.install_routine(entry, &VideoBios::service, this);
  interrupts.set_vector(0x10, entry);
  // DOS left the screen as it was: the mode is set, its memory untouched.
  set_mode(static_cast<uint8_t>(initial_mode | keep_memory));
}

uint8_t VideoBios::current_mode() {
  return memory_.read8(bda_segment, bda_mode);
}

void VideoBios::set_mode(uint8_t mode) {
  const uint8_t number = mode & 0x7F;
  memory_.write8(bda_segment, bda_mode, number);
  memory_.write16(bda_segment, bda_columns, 80);
  vga_.program_mode(number);
  const bool planar = number == planar_mode;
  vga_.set_display(planar ? Vga::Display::planar_640x480 : Vga::Display::blank);
  if (planar && (mode & keep_memory) == 0) vga_.clear_planes();
}

void VideoBios::service(void* self, Regs& r) {
  auto& bios = *static_cast<VideoBios*>(self);
  if (r.ax == 0x1800) {
    bios.font_service(r);
    return;
  }
  switch (r.ah()) {
    case 0x00:
      bios.set_mode(r.al());
      break;
    case 0x0F:
      r.set_al(bios.current_mode());
      r.set_ah(bios.memory_.read8(bda_segment, bda_columns));
      r.set_bh(0);
      break;
    default:
      break;
  }
}

bool VideoBios::pattern(uint16_t code, int width, int height, std::span<uint8_t> out) {
  return fonts_ != nullptr && fonts_->glyph(code, width, height, out);
}

// DOS/V font read: the pattern of character CX at DH x DL dots, copied to ES:SI.
void VideoBios::font_service(Regs& r) {
  const int width = r.dh();
  const int height = r.dl();
  std::vector<uint8_t> cell(static_cast<size_t>(width / 8) * static_cast<size_t>(height), 0);
  if (!pattern(r.cx, width, height, cell)) std::fill(cell.begin(), cell.end(), uint8_t{0});
  memory_.write_block(r.es, r.si, cell);
  r.set_al(0);
}

}  // namespace velmo::platform
