#pragma once
// The song bank: velmo's own music data, which a script loads into the music bank and hands to
// the music driver. Little-endian throughout; offsets count from the bank's first byte:
//
//   header   signature "VMSB", version (1 byte), song count n (1 byte), bank length (2 bytes:
//            header, table and songs)
//   table    at offset 8, the song table as the engine reads it: one byte 0, then n words,
//            song i's offset from the table's first byte
//   song     ticks per quarter note (2 bytes), length of its events (2 bytes), the events
//
// An event is a delta time (a variable-length number as in a MIDI file: seven bits a byte,
// the high bit set on every byte but the last, at most four bytes) in the song's ticks, then
// one of
//
//   80h-EFh  a channel message with its one or two data bytes (each below 80h)
//   F0h      tempo: microseconds per quarter note, 3 bytes, not 0 (until the first, 500000)
//   F1h      loop point: the end goes back here (at most one)
//   FFh      end of song: the last byte of the events
//
// A script loads the bank with LOAD_DATA (bank_select 2) at an offset b of the music bank,
// sets music_data_offset to b and song_table_offset to b + 8, then MUSIC 0 gives the bank to
// the driver and MUSIC 3 with a number plays that song. The whole bank must fit the 8 KiB.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace velmo::format::song_bank {

inline constexpr std::array<uint8_t, 4> signature = {'V', 'M', 'S', 'B'};
inline constexpr uint8_t version = 1;
inline constexpr size_t table_offset = 8;  // from the bank's first byte
inline constexpr size_t song_header_size = 4;
// The music bank that holds it.
inline constexpr size_t max_bank_size = 8192;
inline constexpr size_t max_songs = 255;
inline constexpr uint32_t max_delta = (1u << 28) - 1;
inline constexpr uint16_t max_division = 0x7FFF;
inline constexpr uint32_t max_tempo = 0xFFFFFF;
// A song's tempo until its first tempo event: 120 quarter notes a minute.
inline constexpr uint32_t start_tempo = 500000;

inline constexpr uint8_t tempo_code = 0xF0;
inline constexpr uint8_t loop_code = 0xF1;
inline constexpr uint8_t end_code = 0xFF;

// What is wrong with a bank's bytes.
struct SongBankError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Event {
  enum class Kind : uint8_t { channel, tempo, loop, end };
  uint32_t delta = 0;
  Kind kind = Kind::end;
  uint8_t status = 0;  // channel: the status byte and its data
  uint8_t data1 = 0;
  uint8_t data2 = 0;
  uint32_t tempo = 0;  // tempo: microseconds per quarter note
  bool operator==(const Event&) const = default;
};

struct Song {
  uint16_t division = 0;        // ticks per quarter note, 1 to max_division
  std::vector<uint8_t> events;  // encoded, the end event last
  bool operator==(const Song&) const = default;
};

// The data bytes a channel message of this status carries.
constexpr int data_bytes(uint8_t status) {
  const uint8_t kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// The event at `pos` in a song's events; moves pos past it. Throws when the bytes end inside it
// or it is malformed.
Event next_event(std::span<const uint8_t> events, size_t& pos);
// Appends one event's bytes.
void put_event(std::vector<uint8_t>& events, const Event& event);
// Checks a song's events: each well formed, one loop point at most, the end event last.
void check_events(std::span<const uint8_t> events);

// Reads a bank from its first byte; bytes after its length are not read. Every offset and length
// is checked against the bank: a bank that passes can be played without reading outside it.
std::vector<Song> read(std::span<const uint8_t> bytes);
// The offset of song `index` from the bank's first byte, in a bank that read() took.
size_t song_offset(std::span<const uint8_t> bytes, size_t index);
// The bank of these songs; throws when they are none, too many, or it would not fit the 8 KiB,
// with the size it needs.
std::vector<uint8_t> write(std::span<const Song> songs);
// The bytes write() would give, however many.
size_t bank_size(std::span<const Song> songs);

}  // namespace velmo::format::song_bank
