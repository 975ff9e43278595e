#include "tools/music/midi_file.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace velmo::tools::music {
namespace {

namespace sb = format::song_bank;

constexpr uint8_t meta = 0xFF;
constexpr uint8_t meta_marker = 0x06;
constexpr uint8_t meta_tempo = 0x51;
constexpr uint8_t meta_end_of_track = 0x2F;

// An event of one track at its time from the start.
struct Timed {
  uint64_t time = 0;
  sb::Event event;
};

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool at_end() const { return pos_ >= bytes_.size(); }
  uint8_t byte() {
    if (at_end()) throw MidiFileError("the file ends inside a track");
    return bytes_[pos_++];
  }
  uint32_t big(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | byte();
    return v;
  }
  uint32_t number() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const uint8_t b = byte();
      v = (v << 7) | (b & 0x7Fu);
      if ((b & 0x80) == 0) return v;
    }
    throw MidiFileError("a variable-length number is longer than four bytes");
  }
  std::span<const uint8_t> take(size_t n) {
    if (n > bytes_.size() - pos_) throw MidiFileError("a chunk runs past the end of the file");
    const auto s = bytes_.subspan(pos_, n);
    pos_ += n;
    return s;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

bool is_loop_marker(std::span<const uint8_t> text) {
  std::string lower;
  for (const uint8_t c : text) lower.push_back(static_cast<char>(std::tolower(c)));
  return lower == "loop";
}

// One track's events into `out`; returns the time of its end.
uint64_t read_track(std::span<const uint8_t> track, std::vector<Timed>& out) {
  Reader r(track);
  uint64_t time = 0;
  uint8_t running = 0;
  while (!r.at_end()) {
    time += r.number();
    uint8_t status = r.byte();
    // Running status: a data byte where the status would be repeats the last channel status.
    std::optional<uint8_t> first_data;
    if (status < 0x80) {
      if (running == 0) throw MidiFileError("a data byte with no running status");
      first_data = status;
      status = running;
    }
    if (status == meta) {
      const uint8_t type = r.byte();
      const auto data = r.take(r.number());
      running = 0;
      if (type == meta_end_of_track) return time;
      if (type == meta_tempo && data.size() == 3) {
        const uint32_t tempo = (uint32_t{data[0]} << 16) | (data[1] << 8) | data[2];
        if (tempo != 0) out.push_back({time, {.kind = sb::Event::Kind::tempo, .tempo = tempo}});
      } else if (type == meta_marker && is_loop_marker(data)) {
        out.push_back({time, {.kind = sb::Event::Kind::loop}});
      }
      continue;
    }
    if (status == 0xF0 || status == 0xF7) {  // system exclusive: skipped
      r.take(r.number());
      running = 0;
      continue;
    }
    if (status >= 0xF0) throw MidiFileError("a system message inside a track");
    sb::Event e{.kind = sb::Event::Kind::channel, .status = status};
    e.data1 = first_data ? *first_data : r.byte();
    if (sb::data_bytes(status) == 2) e.data2 = r.byte();
    if (e.data1 >= 0x80 || e.data2 >= 0x80) throw MidiFileError("a data byte of 80h or more");
    running = status;
    if ((status & 0xF0) == 0xB0 && e.data1 == loop_controller) e.kind = sb::Event::Kind::loop;
    out.push_back({time, e});
  }
  return time;
}

}  // namespace

sb::Song read_midi_file(std::span<const uint8_t> bytes) {
  Reader file(bytes);
  if (bytes.size() < 14 || !std::equal(bytes.begin(), bytes.begin() + 4, "MThd"))
    throw MidiFileError("not a Standard MIDI File (no MThd header)");
  file.take(4);
  const uint32_t header_length = file.big(4);
  if (header_length < 6) throw MidiFileError("a header chunk shorter than 6 bytes");
  const uint32_t format = file.big(2);
  const uint32_t tracks = file.big(2);
  const uint32_t division = file.big(2);
  file.take(header_length - 6);
  if (format > 1)
    throw MidiFileError("MIDI file format " + std::to_string(format) + "; only 0 and 1 are read");
  if (division == 0 || division > sb::max_division)
    throw MidiFileError("time in SMPTE frames; only ticks per quarter note are read");

  std::vector<Timed> timed;
  uint64_t end = 0;
  for (uint32_t found = 0; found < tracks && !file.at_end();) {
    const auto id = file.take(4);
    const auto chunk = file.take(file.big(4));
    if (!std::equal(id.begin(), id.end(), "MTrk")) continue;  // an unknown chunk: skipped
    end = std::max(end, read_track(chunk, timed));
    ++found;
  }
  std::stable_sort(timed.begin(), timed.end(),
                   [](const Timed& a, const Timed& b) { return a.time < b.time; });

  sb::Song song{.division = static_cast<uint16_t>(division), .events = {}};
  uint64_t now = 0;
  bool looped = false;
  auto put = [&](uint64_t time, sb::Event e) {
    if (time - now > sb::max_delta) throw MidiFileError("a pause between two events is too long");
    e.delta = static_cast<uint32_t>(time - now);
    now = time;
    sb::put_event(song.events, e);
  };
  for (const Timed& t : timed) {
    if (t.event.kind == sb::Event::Kind::loop) {
      if (looped) continue;
      looped = true;
    }
    put(t.time, t.event);
  }
  put(std::max(end, now), {.kind = sb::Event::Kind::end});
  return song;
}

}  // namespace velmo::tools::music
