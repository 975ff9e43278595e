#include "format/song_bank.h"

#include <algorithm>
#include <string>

namespace velmo::format::song_bank {
namespace {

uint16_t word_at(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

void put_word(std::vector<uint8_t>& out, size_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

uint8_t byte_at(std::span<const uint8_t> events, size_t& pos) {
  if (pos >= events.size()) throw SongBankError("an event runs past the end of its song");
  return events[pos++];
}

uint8_t data_byte(std::span<const uint8_t> events, size_t& pos) {
  const uint8_t b = byte_at(events, pos);
  if (b >= 0x80) throw SongBankError("a data byte of a channel message is 80h or more");
  return b;
}

uint32_t read_delta(std::span<const uint8_t> events, size_t& pos) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const uint8_t b = byte_at(events, pos);
    value = (value << 7) | (b & 0x7Fu);
    if ((b & 0x80) == 0) return value;
  }
  throw SongBankError("a delta time is longer than four bytes");
}

// Size of the header, the table and the songs' own headers: the bytes a bank needs beside the
// events.
size_t frame_size(size_t songs) {
  return table_offset + 1 + 2 * songs + song_header_size * songs;
}

}  // namespace

Event next_event(std::span<const uint8_t> events, size_t& pos) {
  Event e;
  e.delta = read_delta(events, pos);
  const uint8_t code = byte_at(events, pos);
  if (code >= 0x80 && code < 0xF0) {
    e.kind = Event::Kind::channel;
    e.status = code;
    e.data1 = data_byte(events, pos);
    if (data_bytes(code) == 2) e.data2 = data_byte(events, pos);
  } else if (code == tempo_code) {
    e.kind = Event::Kind::tempo;
    for (int i = 0; i < 3; ++i) e.tempo |= uint32_t{byte_at(events, pos)} << (8 * i);
    if (e.tempo == 0) throw SongBankError("a tempo of 0 microseconds per quarter note");
  } else if (code == loop_code) {
    e.kind = Event::Kind::loop;
  } else if (code == end_code) {
    e.kind = Event::Kind::end;
  } else {
    throw SongBankError("an event of unknown kind " + std::to_string(code));
  }
  return e;
}

void put_event(std::vector<uint8_t>& events, const Event& event) {
  const uint32_t delta = std::min(event.delta, max_delta);
  for (int shift = 21; shift > 0; shift -= 7) {
    if (delta >= (1u << shift)) {
      events.push_back(static_cast<uint8_t>(0x80 | ((delta >> shift) & 0x7F)));
    }
  }
  events.push_back(static_cast<uint8_t>(delta & 0x7F));
  switch (event.kind) {
    case Event::Kind::channel:
      events.push_back(event.status);
      events.push_back(event.data1);
      if (data_bytes(event.status) == 2) events.push_back(event.data2);
      break;
    case Event::Kind::tempo:
      events.push_back(tempo_code);
      for (int i = 0; i < 3; ++i) events.push_back(static_cast<uint8_t>(event.tempo >> (8 * i)));
      break;
    case Event::Kind::loop:
      events.push_back(loop_code);
      break;
    case Event::Kind::end:
      events.push_back(end_code);
      break;
  }
}

void check_events(std::span<const uint8_t> events) {
  size_t pos = 0;
  bool looped = false;
  for (;;) {
    const Event e = next_event(events, pos);
    if (e.kind == Event::Kind::end) break;
    if (e.kind == Event::Kind::loop) {
      if (looped) throw SongBankError("a song has two loop points");
      looped = true;
    }
  }
  if (pos != events.size()) throw SongBankError("a song's events go on after its end");
}

std::vector<Song> read(std::span<const uint8_t> bytes) {
  if (bytes.size() < table_offset + 1 ||
      !std::equal(signature.begin(), signature.end(), bytes.begin()))
    throw SongBankError("no song bank signature");
  if (bytes[4] != version) {
    throw SongBankError("song bank version " + std::to_string(bytes[4]) + ", not " +
                        std::to_string(version));
  }
  const size_t count = bytes[5];
  const size_t length = word_at(bytes, 6);
  if (length > bytes.size() || length > max_bank_size) {
    throw SongBankError("the song bank's length " + std::to_string(length) +
                        " runs past the music bank");
  }
  if (count == 0 || frame_size(count) > length)
    throw SongBankError("the song table does not fit the song bank");
  const std::span<const uint8_t> bank = bytes.first(length);
  std::vector<Song> songs;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = song_offset(bank, i);
    if (at + song_header_size > length)
      throw SongBankError("song " + std::to_string(i) + " lies outside the song bank");
    Song song;
    song.division = word_at(bank, at);
    const size_t size = word_at(bank, at + 2);
    if (song.division == 0 || song.division > max_division) {
      throw SongBankError("song " + std::to_string(i) + " has " + std::to_string(song.division) +
                          " ticks per quarter note");
    }
    if (at + song_header_size + size > length)
      throw SongBankError("song " + std::to_string(i) + " runs past the song bank");
    const auto events = bank.subspan(at + song_header_size, size);
    try {
      check_events(events);
    } catch (const SongBankError& e) {
      throw SongBankError("song " + std::to_string(i) + ": " + e.what());
    }
    song.events.assign(events.begin(), events.end());
    songs.push_back(std::move(song));
  }
  return songs;
}

size_t song_offset(std::span<const uint8_t> bytes, size_t index) {
  return table_offset + word_at(bytes, table_offset + 1 + 2 * index);
}

size_t bank_size(std::span<const Song> songs) {
  size_t size = frame_size(songs.size());
  for (const Song& s : songs) size += s.events.size();
  return size;
}

std::vector<uint8_t> write(std::span<const Song> songs) {
  if (songs.empty()) throw SongBankError("a song bank holds one song at least");
  if (songs.size() > max_songs) {
    throw SongBankError(std::to_string(songs.size()) + " songs; a song bank holds at most " +
                        std::to_string(max_songs));
  }
  const size_t size = bank_size(songs);
  if (size > max_bank_size) {
    throw SongBankError("the song bank needs " + std::to_string(size) +
                        " bytes; the music bank has " + std::to_string(max_bank_size));
  }
  std::vector<uint8_t> out(signature.begin(), signature.end());
  out.push_back(version);
  out.push_back(static_cast<uint8_t>(songs.size()));
  put_word(out, size);
  out.push_back(0);  // the table's first byte, which the engine skips
  size_t at = 1 + 2 * songs.size();
  for (const Song& s : songs) {
    put_word(out, at);
    at += song_header_size + s.events.size();
  }
  for (const Song& s : songs) {
    put_word(out, s.division);
    put_word(out, s.events.size());
    out.insert(out.end(), s.events.begin(), s.events.end());
  }
  return out;
}

}  // namespace velmo::format::song_bank
