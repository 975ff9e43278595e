#pragma once
// `velmo run`: its options and the run they describe.

#include <CLI/CLI.hpp>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace velmo::app {

struct RunOptions {
  std::vector<std::string> words;  // SCRIPT [WORD2 [WORD3]]
  std::optional<std::string> tail;
  std::filesystem::path game_dir = ".";
  std::optional<std::filesystem::path> save_dir;
  std::optional<std::filesystem::path> font16;
  std::optional<std::filesystem::path> font8;
  double tick_hz = 60;
  bool no_mouse = false;
  uint16_t ems_pages = 16;
  std::string archive_key = "00";
  int scale = 2;
  bool fullscreen = false;
  bool headless = false;
  std::optional<std::filesystem::path> events;
  std::optional<uint64_t> max_ticks;
  std::optional<uint64_t> max_steps;
  std::string turns_per_tick = "100000";  // decimal
  std::optional<std::filesystem::path> dump_state;
  std::optional<std::filesystem::path> dump_segment;
  std::optional<std::filesystem::path> dump_planes;
  std::optional<std::filesystem::path> dump_screen;
  std::optional<std::filesystem::path> music_log;
};

CLI::App* add_run_command(CLI::App& app, RunOptions& options);

// Runs the game the options describe; returns the process exit status.
int run_game(const RunOptions& options, std::ostream& out, std::ostream& err);

}  // namespace velmo::app
