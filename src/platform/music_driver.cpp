#include "platform/music_driver.h"

#include <cstdio>
#include <type_traits>
#include <vector>

#include "format/song_bank.h"

namespace velmo::platform {

namespace sb = format::song_bank;

// The driver's own state beside the sequencer's; the rest is the app's wiring.
struct MusicDriver::Parts {
  using Own =
      FieldList<&MusicDriver::calls_, &MusicDriver::bank_offset_, &MusicDriver::bank_taken_>;
  static_assert(std::is_same_v<decltype(MusicDriver::kept_), Parts::Own::Values>);
};

namespace {

std::string hex(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04Xh", value);
  return text;
}

}  // namespace

void MusicDriver::install(Interrupts& interrupts, Memory& memory) {
  memory_ = &memory;
  interrupts.install_routine(entry, &MusicDriver::service, this);
  interrupts.set_vector(0xD0, entry);
}

void MusicDriver::service(void* self, Regs& r) {
  MusicDriver& driver = *static_cast<MusicDriver*>(self);
  ++driver.calls_;
  if (driver.observer_) driver.observer_(MusicCall{r.al(), r.bx, r.es, r.ds});
  switch (r.al()) {
    case 0:
      driver.take_bank(r.es, r.bx);
      break;
    case 2:
      driver.sequencer_.stop(driver.out());
      break;
    case 3:
      driver.sequencer_.fade(r.bx, driver.out());
      break;
    case 4:
      driver.play(r.ds, r.bx);
      break;
    case 6:
      driver.sequencer_.set_volume(r.bx, driver.out());
      break;
    default:
      break;
  }
}

namespace {

// The bytes of the music bank from `offset` on.
std::vector<uint8_t> bank_bytes(Memory& memory, uint16_t segment, uint16_t size, uint16_t offset) {
  std::vector<uint8_t> bytes(size - offset);
  memory.read_block(segment, offset, bytes);
  return bytes;
}

}  // namespace

void MusicDriver::take_bank(uint16_t segment, uint16_t offset) {
  bank_taken_ = false;
  if (memory_ == nullptr || segment != bank_segment_ || offset >= bank_size_) {
    return refuse(outside, "the music data at " + hex(segment) + ":" + hex(offset) +
                               " lies outside the music bank; it plays nothing");
  }
  try {
    sb::read(bank_bytes(*memory_, segment, bank_size_, offset));
  } catch (const sb::SongBankError& e) {
    return refuse(not_a_bank, "the music data at offset " + hex(offset) +
                                  " of the music bank is no song bank (" + e.what() +
                                  "); it plays nothing");
  }
  bank_taken_ = true;
  bank_offset_ = offset;
}

void MusicDriver::play(uint16_t segment, uint16_t offset) {
  if (!bank_taken_)
    return refuse(no_bank, "a song was asked for before a song bank was given; it plays nothing");
  if (segment != bank_segment_ || offset >= bank_size_) {
    return refuse(outside, "the song at " + hex(segment) + ":" + hex(offset) +
                               " lies outside the music bank; it plays nothing");
  }
  // The bank is read again: a script may have loaded something else over it since.
  const std::vector<uint8_t> bytes = bank_bytes(*memory_, segment, bank_size_, bank_offset_);
  std::vector<sb::Song> songs;
  try {
    songs = sb::read(bytes);
  } catch (const sb::SongBankError& e) {
    return refuse(not_a_bank, "the song bank at offset " + hex(bank_offset_) +
                                  " of the music bank was overwritten (" + e.what() +
                                  "); it plays nothing");
  }
  for (size_t i = 0; i < songs.size(); ++i) {
    if (bank_offset_ + sb::song_offset(bytes, i) == offset) return sequencer_.play(songs[i], out());
  }
  refuse(not_a_song, "the song at offset " + hex(offset) + " is none of the song bank's " +
                         std::to_string(songs.size()) +
                         " (a number past its table?); it plays nothing");
}

void MusicDriver::refuse(Fault fault, const std::string& text) {
  if (sequencer_.playing()) sequencer_.stop(out());
  if ((told_ & fault) != 0) return;
  told_ |= fault;
  if (diagnostics_) diagnostics_("music: " + text);
}

const MidiOut& MusicDriver::out() const {
  static const MidiOut nowhere = [](const MidiMessage&) {};
  return midi_out_ ? midi_out_ : nowhere;
}

void MusicDriver::keep_start_state() {
  kept_ = Parts::Own::read(*this);
  sequencer_.keep_start_state();
}

void MusicDriver::restart() {
  Parts::Own::restore(*this, kept_);
  sequencer_.restart();
}

void MusicDriver::write_state(StateWriter& out) const {
  Parts::Own::write_state(*this, out);
  sequencer_.write_state(out);
}

void MusicDriver::read_state(StateReader& in) {
  Parts::Own::read_state(*this, in);
  sequencer_.read_state(in);
}

}  // namespace velmo::platform
