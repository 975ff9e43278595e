#include "tools/music/song_info.h"

namespace velmo::tools::music {

namespace sb = format::song_bank;

SongInfo describe(const sb::Song& song) {
  SongInfo info;
  uint32_t tempo = sb::start_tempo;
  double microseconds = 0;
  size_t pos = 0;
  for (;;) {
    const sb::Event e = sb::next_event(song.events, pos);
    info.ticks += e.delta;
    microseconds += double(e.delta) * tempo / song.division;
    if (e.kind == sb::Event::Kind::end) break;
    if (e.kind == sb::Event::Kind::loop) info.loop_tick = info.ticks;
    if (e.kind == sb::Event::Kind::tempo) tempo = e.tempo;
    if (e.kind == sb::Event::Kind::channel) info.channels |= uint16_t(1u << (e.status & 0x0F));
    if (e.kind != sb::Event::Kind::loop) ++info.events;
  }
  info.seconds = microseconds / 1e6;
  return info;
}

}  // namespace velmo::tools::music
