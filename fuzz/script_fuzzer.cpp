// Runs arbitrary bytes as the start script of a headless session. Whatever the bytes are, the run
// must come to one of the engine's own ends (exit status 0 to 5): a crash, a sanitizer report or
// a run that never ends is a fault of the engine or of the small PC.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>

#include "app/session.h"

namespace {

namespace fs = std::filesystem;

// The loader refuses longer files before anything runs, so longer inputs would only repeat
// that one refusal.
constexpr size_t max_script_bytes = 0xFFFF;
// Small limits keep every run short; the interesting faults show within a few turns.
constexpr uint64_t max_steps = 2000;
constexpr uint64_t max_ticks = 200;

// One game directory per fuzzing process, made once and removed when the process ends.
fs::path game_dir;

void remove_game_dir() {
  std::error_code ignored;
  if (!game_dir.empty()) fs::remove_all(game_dir, ignored);
}

void make_game_dir() {
  std::string pattern = (fs::temp_directory_path() / "velmo-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  game_dir = pattern;
  std::atexit(remove_game_dir);
}

// A run may leave files behind (a save slot, say); the next input must find the directory as
// the first one did, or a finding would not reproduce on its own.
void clear_game_dir() {
  for (const fs::directory_entry& entry : fs::directory_iterator(game_dir)) {
    fs::remove_all(entry.path());
  }
}

void write_script(const uint8_t* data, size_t size) {
  std::ofstream out(game_dir / "start.scr", std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data),
            static_cast<std::streamsize>(size < max_script_bytes ? size : max_script_bytes));
  if (!out) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  make_game_dir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  clear_game_dir();
  write_script(data, size);

  std::ostringstream discarded;
  velmo::app::SessionOptions options;
  options.pc.dos.game_dir = game_dir;
  options.command_tail = " start.scr";
  options.max_steps = max_steps;
  options.max_ticks = max_ticks;
  options.console = &discarded;
  options.diagnostics = &discarded;

  // The machine holds a whole megabyte of memory: too much for the stack.
  auto session = std::make_unique<velmo::app::Session>(std::move(options));
  const int status = static_cast<int>(session->run());
  if (status < 0 || status > 5) std::abort();
  return 0;
}
