// Takes arbitrary bytes as the music bank, as a script could load anything there with
// LOAD_DATA: the driver must take or refuse them as a song bank, and play whatever it takes,
// songs past the table asked for included, with the fades and volumes of the music calls,
// without reading outside the bank and sending nothing but channel messages. What the bank
// reader takes must write back to a bank that reads the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "format/song_bank.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/music_driver.h"

namespace sb = velmo::format::song_bank;
namespace vp = velmo::platform;

namespace {

constexpr uint16_t bank_segment = 0x2B00;

void call(vp::Interrupts& interrupts, uint8_t function, uint16_t bx) {
  vp::Regs r;
  r.ax = function;
  r.bx = bx;
  r.es = r.ds = bank_segment;
  interrupts.raise(0xD0, r);
}

}  // namespace

// libFuzzer calls it by this name.
extern "C" int LLVMFuzzerTestOneInput(  // NOLINT(readability-identifier-naming)
    const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, std::min<size_t>(size, sb::max_bank_size));
  try {
    const std::vector<sb::Song> songs = sb::read(bytes);
    if (sb::read(sb::write(songs)) != songs) std::abort();
  } catch (const sb::SongBankError&) {
  }

  static vp::Memory memory;
  vp::Interrupts interrupts{memory};
  vp::MusicDriver driver;
  driver.install(interrupts, memory);
  driver.set_bank(bank_segment, sb::max_bank_size);
  driver.set_tick_rate(60);
  driver.set_midi_out([](const vp::MidiMessage& m) {
    if (m.status < 0x80 || m.status >= 0xF0 || m.data1 >= 0x80 || m.data2 >= 0x80) std::abort();
  });
  std::vector<uint8_t> bank(sb::max_bank_size, 0);
  std::copy(bytes.begin(), bytes.end(), bank.begin());
  memory.write_block(bank_segment, 0, bank);

  call(interrupts, 0, 0);
  const uint16_t t = sb::table_offset;
  for (uint16_t song = 0; song < 4; ++song) {
    call(interrupts, 4, static_cast<uint16_t>(t + memory.read16(bank_segment, t + 1 + 2 * song)));
    call(interrupts, 6, static_cast<uint16_t>(song * 50));
    for (int tick = 0; tick < 300; ++tick) {
      if (tick == 200) call(interrupts, 3, song);
      driver.timer_tick(interrupts);
    }
  }
  // A load over the bank while a song plays: the copy goes on.
  call(interrupts, 4, static_cast<uint16_t>(t + memory.read16(bank_segment, t + 1)));
  memory.write_block(bank_segment, 0, std::vector<uint8_t>(sb::max_bank_size, 0xFF));
  for (int tick = 0; tick < 100; ++tick) driver.timer_tick(interrupts);
  call(interrupts, 2, 0);
  return 0;
}
