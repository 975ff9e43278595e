#pragma once
// `velmo run`: its options and the run they describe. The command line (cli.cpp) fills the
// options; nothing here depends on how it parses them.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"

namespace velmo::app {

// At most this many pages of expanded memory: the most an expanded-memory manager offers.
inline constexpr uint16_t max_ems_pages = 2048;

struct RunOptions {
  std::vector<std::string> words;  // SCRIPT [WORD2 [WORD3]]
  std::optional<std::string> tail;
  std::filesystem::path game_dir = ".";
  std::optional<std::filesystem::path> save_dir;
  std::optional<std::filesystem::path> font16;
  std::optional<std::filesystem::path> font8;
  std::optional<std::filesystem::path> glyphs;  // instead of font16 and font8
  bool no_mouse = false;
  uint16_t ems_pages = 16;
  uint8_t archive_key = 0x00;  // the archive directory key
  bool headless = false;
  // The window player.
  std::optional<uint32_t> scale;  // default: the largest whole factor that fits the desktop
  bool scale_fit = false;         // --scale fit: the picture fills the window
  bool fullscreen = false;
  uint32_t tick_hz = 60;
  std::optional<uint32_t> reveal_ms;         // a full-screen circle reveal; default 1500
  std::optional<uint32_t> auto_ms_per_char;  // auto-advance's pause a character; default 50
  std::optional<std::filesystem::path> record;
  std::optional<std::filesystem::path> events;
  std::optional<std::filesystem::path> snapshot;  // start from this snapshot file
  std::optional<uint64_t> max_ticks;
  std::optional<uint64_t> max_turns;
  std::optional<uint64_t> max_work;
  uint64_t turns_per_tick = host::default_turns_per_tick;
  std::optional<std::filesystem::path> dump_state;
  std::optional<std::filesystem::path> dump_segment;
  std::optional<std::filesystem::path> dump_planes;
  std::optional<std::filesystem::path> dump_screen;
  std::optional<std::filesystem::path> music_log;
  // The music: headless into a WAV file, in the window through the desktop's audio.
  std::optional<std::filesystem::path> audio_dump;
  std::optional<std::filesystem::path> soundfont;  // default: the General MIDI SoundFont
  uint32_t volume = 100;                           // 0 to 100
  bool mute = false;
  std::optional<std::filesystem::path> trace;
  std::optional<std::filesystem::path> text_log;
};

// Runs the game the options describe; returns the process exit status.
int run_game(const RunOptions& options, std::ostream& out, std::ostream& err);

}  // namespace velmo::app
