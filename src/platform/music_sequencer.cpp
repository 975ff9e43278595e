#include "platform/music_sequencer.h"

#include <algorithm>

namespace velmo::platform {

namespace sb = format::song_bank;

struct MusicSequencer::Fields {
  using Scalars = FieldList<&State::budget, &State::tempo, &State::loop_tempo, &State::delta_left,
                            &State::song_size, &State::division, &State::pos, &State::loop_pos,
                            &State::channels, &State::fade_from, &State::fade_total,
                            &State::fade_left, &State::volume, &State::playing>;
  static void write_arrays(const State& s, StateWriter& out) {
    out.put_bytes(s.song);
    out.put_bytes(s.channel_volume);
    out.put_bytes(s.sent);
  }
  static void read_arrays(State& s, StateReader& in) {
    in.get_bytes(s.song);
    in.get_bytes(s.channel_volume);
    in.get_bytes(s.sent);
  }
  static constexpr Layout layout = Scalars::after(
      Layout{}
          .then<decltype(State::song), decltype(State::channel_volume), decltype(State::sent)>());
  static_assert(layout.class_size() == sizeof(State),
                "every field of the sequencer's state is written with it");
};

namespace {

constexpr uint8_t control_change = 0xB0;
constexpr uint8_t channel_volume_controller = 7;
constexpr uint8_t all_notes_off_controller = 123;
constexpr uint8_t default_channel_volume = 100;  // what a General MIDI synthesizer starts at
constexpr uint64_t microseconds = 1000000;

}  // namespace

void MusicSequencer::play(const sb::Song& song, const MidiOut& out) {
  if (s_.playing) stop(out);
  const uint8_t volume = s_.volume;
  s_ = State{};
  s_.volume = volume;
  const size_t size = std::min(song.events.size(), s_.song.size());
  std::copy_n(song.events.begin(), size, s_.song.begin());
  s_.song_size = static_cast<uint16_t>(size);
  s_.division = song.division;
  s_.tempo = s_.loop_tempo = sb::start_tempo;
  s_.channel_volume.fill(default_channel_volume);
  s_.sent.fill(0xFF);

  // The channels it uses, and its loop point, kept only when the loop takes time: a loop of no
  // time would go round for ever within one tick.
  const std::span<const uint8_t> events(s_.song.data(), size);
  size_t pos = 0;
  uint64_t loop_time = 0;
  try {
    if (song.division == 0) throw sb::SongBankError("no ticks per quarter note");
    sb::check_events(events);
    for (;;) {
      const sb::Event e = sb::next_event(events, pos);
      if (s_.loop_pos != no_loop) loop_time += e.delta;
      if (e.kind == sb::Event::Kind::end) break;
      if (e.kind == sb::Event::Kind::channel) s_.channels |= uint16_t(1u << (e.status & 0x0F));
      if (e.kind == sb::Event::Kind::loop) s_.loop_pos = static_cast<uint16_t>(pos);
    }
    if (loop_time == 0) s_.loop_pos = no_loop;
  } catch (const sb::SongBankError&) {
    s_ = State{};
    s_.volume = volume;
    return;
  }
  s_.playing = true;
  update_volumes(out);
  read_delta();
  play_due(out);
}

void MusicSequencer::stop(const MidiOut& out) {
  for (int ch = 0; ch < 16; ++ch)
    out(MidiMessage{static_cast<uint8_t>(control_change | ch), all_notes_off_controller, 0});
  s_.playing = false;
  s_.fade_total = 0;
}

void MusicSequencer::fade(uint16_t ticks, const MidiOut& out) {
  if (!s_.playing) return;
  if (ticks == 0) return stop(out);
  if (s_.fade_total != 0)
    s_.fade_from = static_cast<uint16_t>(uint32_t{s_.fade_from} * s_.fade_left / s_.fade_total);
  s_.fade_total = s_.fade_left = ticks;
}

void MusicSequencer::set_volume(uint16_t volume, const MidiOut& out) {
  s_.volume = static_cast<uint8_t>(std::min<uint16_t>(volume, full_volume));
  if (s_.playing) update_volumes(out);
}

void MusicSequencer::tick(const MidiOut& out) {
  if (!s_.playing) return;
  if (s_.fade_total != 0) {
    --s_.fade_left;
    if (s_.fade_left == 0) return stop(out);
    update_volumes(out);
  }
  s_.budget += microseconds * s_.division;
  play_due(out);
}

// The delta time of the event at pos.
void MusicSequencer::read_delta() {
  size_t at = s_.pos;
  s_.delta_left = sb::next_event({s_.song.data(), s_.song_size}, at).delta;
}

void MusicSequencer::play_due(const MidiOut& out) {
  const std::span<const uint8_t> events(s_.song.data(), s_.song_size);
  for (int n = 0; s_.playing; ++n) {
    if (n == max_events_per_tick) {
      s_.budget = 0;
      return;
    }
    if (s_.delta_left != 0) {
      const uint64_t cost = uint64_t{s_.delta_left} * s_.tempo * tick_rate_;
      if (s_.budget < cost) return;
      s_.budget -= cost;
      s_.delta_left = 0;
    }
    size_t at = s_.pos;
    const sb::Event e = sb::next_event(events, at);
    s_.pos = static_cast<uint16_t>(at);
    switch (e.kind) {
      case sb::Event::Kind::channel:
        send_channel(e, out);
        break;
      case sb::Event::Kind::tempo:
        s_.tempo = e.tempo;
        break;
      case sb::Event::Kind::loop:
        s_.loop_tempo = s_.tempo;
        break;
      case sb::Event::Kind::end:
        at_end(out);
        break;
    }
    if (s_.playing) read_delta();
  }
}

void MusicSequencer::at_end(const MidiOut& out) {
  if (s_.loop_pos == no_loop) return stop(out);
  s_.pos = s_.loop_pos;
  s_.tempo = s_.loop_tempo;
}

void MusicSequencer::send_channel(const sb::Event& e, const MidiOut& out) {
  if ((e.status & 0xF0) == control_change && e.data1 == channel_volume_controller) {
    const int ch = e.status & 0x0F;
    s_.channel_volume[ch] = e.data2;
    s_.sent[ch] = sent_volume(ch);
    out(MidiMessage{e.status, e.data1, s_.sent[ch]});
    return;
  }
  out(MidiMessage{e.status, e.data1, e.data2});
}

// The song's channel volume under the driver's volume and the fade.
uint8_t MusicSequencer::sent_volume(int channel) const {
  uint32_t level = s_.fade_from;
  if (s_.fade_total != 0) level = level * s_.fade_left / s_.fade_total;
  const uint32_t v = uint32_t{s_.channel_volume[channel]} * s_.volume / full_volume;
  return static_cast<uint8_t>(v * level / full_level);
}

void MusicSequencer::update_volumes(const MidiOut& out) {
  for (int ch = 0; ch < 16; ++ch) {
    if ((s_.channels & (1u << ch)) == 0) continue;
    const uint8_t v = sent_volume(ch);
    if (v == s_.sent[ch]) continue;
    s_.sent[ch] = v;
    out(MidiMessage{static_cast<uint8_t>(control_change | ch), channel_volume_controller, v});
  }
}

void MusicSequencer::keep_start_state() {
  kept_ = s_;
}

void MusicSequencer::restart() {
  s_ = kept_;
}

void MusicSequencer::write_state(StateWriter& out) const {
  Fields::write_arrays(s_, out);
  Fields::Scalars::write_state(s_, out);
}

void MusicSequencer::read_state(StateReader& in) {
  State s;
  Fields::read_arrays(s, in);
  Fields::Scalars::read_state(s, in);
  if (s.song_size > s.song.size() || s.pos > s.song_size ||
      (s.loop_pos != no_loop && s.loop_pos > s.song_size) || s.fade_left > s.fade_total ||
      s.volume > full_volume) {
    throw StateDamaged("the music's place lies outside its song");
  }
  s_ = s;
}

}  // namespace velmo::platform
