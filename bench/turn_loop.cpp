#include "turn_loop.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace velmo::bench {

namespace {

namespace fs = std::filesystem;

// Code offset, an empty 256-byte dictionary, then WHILE (1) { body }. With the two LETs a pass
// of the loop is three turns (the LETs and the end of the body block); with an empty body it is
// one, which leaves the housekeeping, the block's entry and the condition.
std::vector<uint8_t> loop_script(bool with_lets) {
  std::vector<uint8_t> s(258, 0);
  s[0] = 0x02;  // the code starts at 0x0102
  s[1] = 0x01;
  const std::vector<uint8_t> head = {0x04, 0x10, 0x3F, 0x31, 0x03, 0x01};  // WHILE, unread, (1) {
  const std::vector<uint8_t> lets = {
      0x0C, 0x41, 0x41, 0x31, 0x20, 0x03,  // LET A = A + 1
      0x0C, 0x42, 0x42, 0x41, 0x20, 0x03,  // LET B = B + A
  };
  s.insert(s.end(), head.begin(), head.end());
  if (with_lets) s.insert(s.end(), lets.begin(), lets.end());
  s.push_back(0x00);  // }
  s.push_back(0x00);  // the end of the script
  return s;
}

const char* script_name(bool with_lets) {
  return with_lets ? "lets.scr" : "empty.scr";
}
const char* command_tail(bool with_lets) {
  return with_lets ? " lets.scr" : " empty.scr";
}

struct GameDir {
  fs::path path;

  GameDir() {
    std::string pattern = (fs::temp_directory_path() / "velmo-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
    for (const bool with_lets : {true, false}) {
      const std::vector<uint8_t> script = loop_script(with_lets);
      std::ofstream out(path / script_name(with_lets), std::ios::binary);
      out.write(reinterpret_cast<const char*>(script.data()),
                static_cast<std::streamsize>(script.size()));
      if (!out) std::abort();
    }
  }
  ~GameDir() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  GameDir(const GameDir&) = delete;
  GameDir& operator=(const GameDir&) = delete;
};

const fs::path& game_dir() {
  static const GameDir dir;
  return dir.path;
}

}  // namespace

std::unique_ptr<app::Session> make_loop_session(uint64_t turns, bool mouse_driver, bool with_lets,
                                                std::ostream& sink) {
  app::SessionOptions o;
  o.pc.dos.game_dir = game_dir();
  o.pc.mouse_driver = mouse_driver;
  o.command_tail = command_tail(with_lets);
  o.max_turns = turns;
  o.console = &sink;
  o.diagnostics = &sink;
  return std::make_unique<app::Session>(std::move(o));
}

double timed_run(app::Session& session) {
  const auto start = std::chrono::steady_clock::now();
  const engine::ExitStatus status = session.run();
  const auto end = std::chrono::steady_clock::now();
  if (status != engine::ExitStatus::limit) return -1;
  return std::chrono::duration<double, std::nano>(end - start).count();
}

}  // namespace velmo::bench
