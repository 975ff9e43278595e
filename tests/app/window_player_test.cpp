// The real window player under a virtual X server: keys and the mouse sent through the X
// server reach the engine, F12 writes what the window shows, Ctrl+Q ends the run in order,
// the recording of the session replays headless to the same dumps, a recorded route played
// through the window ends as it does headless, and a fatal file message is on the window's
// console while it waits for its key. Needs Debian's xvfb, xdotool and
// xwd (./build.sh installs them); skipped with a message where they are missing.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/font_open.h"
#include "app/session.h"
#include "engine/layout.h"
#include "host/fonts/jis_font_source.h"
#include "host/headless/event_schedule.h"
#include "host/png_writer.h"
#include "host/recording_machine.h"
#include "host/sdl/letterbox.h"
#include "host/sdl/notice.h"
#include "host/sdl/sdl_host.h"
#include "host/sound/sound_options.h"
#include "host/text_console.h"
#include "support/assemble.h"
#include "support/run_velmo.h"
#include "support/temp_dir.h"

namespace velmo::test {
namespace {

namespace fs = std::filesystem;
namespace layout = engine::layout;
namespace sb = engine::layout::sb;

// Each of the first three confirm presses (keys or the left button) fills one more box, 64 pixels
// wide with 16 between, on screen rows 140 to 179; then it waits on a tick at a time, so that
// each tick's statement takes the pointer's place. (Held Ctrl skips a wait, so the Ctrl of
// Ctrl+Q must find nothing left to count.)
constexpr const char* boxes_source = R"(.code
        LET A = 0
        SET_COLOUR 0xF0
        WHILE A < 3 {
          WAIT
          FILL_BOX A * 10, 100, A * 10 + 7, 139
          LET A = A + 1
        }
        WHILE 1 {
          WAIT 0
        }
)";

bool on_path(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

uint16_t state_word(const Bytes& state, size_t field) {
  const size_t at = field - layout::state_block;
  return static_cast<uint16_t>(state.at(at) | (state.at(at + 1) << 8));
}

uint16_t state_var(const Bytes& state, char v) {
  return state_word(state, sb::vars + 2u * static_cast<unsigned>(v - 'A' + 1));
}

// How many of the four box places are filled, counting from the first.
int filled_boxes(const host::PngImage& shot) {
  int filled = 0;
  for (int box = 0; box < 4; ++box) {
    const size_t at =
        size_t{160} * static_cast<size_t>(shot.width) + size_t{80} * static_cast<size_t>(box) + 32;
    const uint32_t centre = shot.pixels.at(at);
    if (centre == 0) break;
    ++filled;
  }
  return filled;
}

// Runs DRIVER (in this folder) under a virtual X server with the binary and `dir`; its
// output, for a failure's message.
std::string run_under_xvfb(const char* driver, const fs::path& dir, int& status,
                           const std::string& more = "") {
  const std::string drive = std::string(VELMO_TEST_DIR) + "/app/" + driver;
  // -a looks for a free display from -n on; a start of its own keeps it off the displays that
  // other test runs on the machine are looking at.
  const std::string first_display = std::to_string(100 + ::getpid() % 800);
  const std::string command = "timeout 120 xvfb-run -a -n " + first_display +
                              " -s '-screen 0 1280x1024x24' '" + drive + "' '" + VELMO_BINARY +
                              "' '" + dir.string() + "' " + more + " >'" +
                              (dir / "xvfb.txt").string() + "' 2>&1";
  status = std::system(command.c_str());
  return read_text(dir / "xvfb.txt") + read_text(dir / "drive.txt") + read_text(dir / "err.txt");
}

#define SKIP_WITHOUT_X_TOOLS()                                                                \
  if (!on_path("xvfb-run") || !on_path("xdotool") || !on_path("xwininfo")) {                  \
    GTEST_SKIP() << "the window player tests need xvfb-run, xdotool and xwininfo (Debian "    \
                    "packages xvfb, xauth, xdotool and x11-utils; ./build.sh installs them)"; \
  }

// The window's notice of the screenshot, as the drive captured it in DIR (below).
void expect_screenshot_notice(const fs::path& dir, const std::string& file);

TEST(WindowPlayer, KeysMouseScreenshotQuitAndAReplayableRecording) {
  SKIP_WITHOUT_X_TOOLS();
  const TempDir dir;
  fs::create_directory(dir / "game");
  const Bytes script = assemble_script(boxes_source);
  ASSERT_FALSE(script.empty());
  dir.write("game/boxes.scr", script);

  int ran = -1;
  const std::string log = run_under_xvfb("window_player_drive.sh", dir.path(), ran);
  ASSERT_EQ(ran, 0) << log;
  const std::string err = read_text(dir / "err.txt");

  // Ctrl+Q ran the orderly shutdown: exit 0 and the dumps of the end written.
  EXPECT_EQ(read_text(dir / "status.txt"), "0\n") << err;
  EXPECT_NE(read_text(dir / "geometry.txt").find("1280x960"), std::string::npos)
      << read_text(dir / "geometry.txt");
  const Bytes live = read_bytes(dir / "live.state");
  ASSERT_EQ(live.size(), layout::state_block_size);
  // Two presses and a tap ended three waits; the pointer went through the scaling to the
  // driver.
  EXPECT_EQ(state_var(live, 'A'), 3);
  EXPECT_EQ(state_word(live, sb::pointer_x), 101);
  EXPECT_EQ(state_word(live, sb::pointer_y), 150 - 40);

  // F12: the picture the window showed, a box for each press, in the save directory, and
  // standard error says where.
  const fs::path shot_file = dir / "game" / "velmo-0001.png";
  ASSERT_TRUE(fs::exists(shot_file)) << err;
  EXPECT_NE(err.find("screenshot written to"), std::string::npos) << err;
  EXPECT_NE(err.find("velmo-0001.png"), std::string::npos) << err;
  const host::PngImage shot = host::read_png(shot_file);
  ASSERT_EQ(shot.width, 640);
  ASSERT_EQ(shot.height, 480);
  EXPECT_EQ(filled_boxes(shot), 3);
  EXPECT_EQ(shot.pixels.at(static_cast<size_t>(100 * 640 + 32)), 0u) << "above the boxes";
  expect_screenshot_notice(dir.path(), "game/velmo-0001.png");

  // The recording replays headless to the same end, byte for byte.
  const std::string recording = read_text(dir / "rec.events");
  EXPECT_NE(recording.find(" key space down"), std::string::npos) << recording;
  // The tap came to the game with one tick, as the player wrote it down.
  EXPECT_TRUE(std::regex_search(recording, std::regex("(^|\n)([0-9]+) button left down\n\\2 "
                                                      "button left up\n")))
      << recording;
  EXPECT_NE(recording.find(" quit"), std::string::npos) << recording;
  const std::string replay = std::string("cd '") + dir.path().string() + "' && '" + VELMO_BINARY +
                             "' run --headless --game-dir game --events rec.events "
                             "--dump-state replay.state --dump-screen replay.png "
                             "--trace replay.trace boxes.scr";
  ASSERT_EQ(std::system(replay.c_str()), 0);
  EXPECT_EQ(read_bytes(dir / "replay.state"), live);
  EXPECT_EQ(read_bytes(dir / "replay.png"), read_bytes(dir / "live.png"));
  // The window's trace is the replay's: the same statements with the same arguments.
  const std::string trace = read_text(dir / "live.trace");
  EXPECT_NE(trace.find("== load boxes.scr (load)\n"), std::string::npos) << trace;
  EXPECT_EQ(read_text(dir / "replay.trace"), trace);
}

// An environment variable set for one test, as it was again after it: the players the later
// tests start inherit the environment.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* was = std::getenv(name)) was_ = was;
    ::setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (was_) {
      ::setenv(name_, was_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ScopedEnv(ScopedEnv&&) = delete;
  ScopedEnv& operator=(ScopedEnv&&) = delete;

 private:
  const char* name_;
  std::optional<std::string> was_;
};

// A game controller plugged in while the window plays (SDL's virtual one, in this process, on
// SDL's window-less video driver): its buttons and stick reach the machine as the keyboard's
// bytes, a held direction repeats its press, pulling it out lets go of what it held, and the
// recording holds all of it as key events.
TEST(WindowPlayer, AGameControllerPlaysAsKeysHotPluggedAndRecorded) {
  const ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
  // The window of the dummy driver never has the focus, which controller events wait for.
  const ScopedEnv background("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1");
  std::ostringstream record;
  std::ostringstream quiet;
  host::Log log;
  host::RecordingMachine machine(log);
  host::sdl::SdlOptions w;
  w.title = "PAD.SCR";
  w.scale = 1;
  w.record = &record;
  w.console = &quiet;
  w.diagnostics = &quiet;
  const std::unique_ptr<host::sdl::SdlHost> window = host::sdl::open_sdl_host(w);

  const int index = SDL_JoystickAttachVirtual(
      SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* pad = SDL_JoystickOpen(index);
  ASSERT_NE(pad, nullptr) << SDL_GetError();
  const auto count = [&](const std::string& line) {
    return std::count(log.begin(), log.end(), line);
  };
  // Ticks until `line` has come `times` times, at most five seconds of them.
  const auto until = [&](const std::string& line, long times) {
    for (int tick = 0; tick < 300 && count(line) < times; ++tick) window->wait(machine);
    return count(line) >= times;
  };

  // Plugged in: the window opens it at its next look.
  const SDL_JoystickID id = SDL_JoystickInstanceID(pad);
  for (int tick = 0; tick < 300 && SDL_GameControllerFromInstanceID(id) == nullptr; ++tick) {
    window->wait(machine);
  }
  ASSERT_NE(SDL_GameControllerFromInstanceID(id), nullptr) << "the window never opened the pad";
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
  EXPECT_TRUE(until("key 1C", 1));
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
  EXPECT_TRUE(until("key 9C", 1));
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1);
  EXPECT_TRUE(until("key 51", 1));
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0);
  EXPECT_TRUE(until("key D1", 1));
  // The stick held right: the press, then its repeats after half a second.
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 30'000);
  EXPECT_TRUE(until("key 4D", 3));
  EXPECT_EQ(count("key CD"), 0);
  SDL_JoystickClose(pad);
  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
  EXPECT_TRUE(until("key CD", 1));

  const std::string recording = record.str();
  for (const char* event : {" key enter down\n", " key enter up\n", " key right down\n",
                            " key right up\n", " key pagedown down\n", " key pagedown up\n"}) {
    EXPECT_NE(recording.find(event), std::string::npos) << event << " in\n" << recording;
  }
}

// F5 writes a snapshot into the save directory, F9 brings the game back to it: one box again,
// and the presses after it make two, then three. The recording holds the run as it ended, the
// snapshot's input first, and replays headless to the same end. A window started from the
// snapshot shows its one box.
TEST(WindowPlayer, F5SavesASnapshotAndF9GoesBackToIt) {
  SKIP_WITHOUT_X_TOOLS();
  const TempDir dir;
  fs::create_directory(dir / "game");
  dir.write("game/boxes.scr", assemble_script(boxes_source));

  int ran = -1;
  const std::string log = run_under_xvfb("window_snapshot_drive.sh", dir.path(), ran);
  ASSERT_EQ(ran, 0) << log;
  EXPECT_EQ(read_text(dir / "status.txt"), "0\n0\n") << log;
  EXPECT_EQ(filled_boxes(host::read_png(dir / "game" / "velmo-0001.png")), 1);
  EXPECT_EQ(filled_boxes(host::read_png(dir / "game" / "velmo-0002.png")), 2);
  EXPECT_EQ(filled_boxes(host::read_png(dir / "game" / "velmo-0003.png")), 1);
  const Bytes live = read_bytes(dir / "live.state");
  ASSERT_EQ(live.size(), layout::state_block_size);
  EXPECT_EQ(state_var(live, 'A'), 3);

  const std::string replay = std::string("cd '") + dir.path().string() + "' && '" + VELMO_BINARY +
                             "' run --headless --game-dir game --events first.events "
                             "--dump-state replay.state boxes.scr";
  ASSERT_EQ(std::system(replay.c_str()), 0);
  EXPECT_EQ(read_bytes(dir / "replay.state"), live);
}

// Backspace goes back a second a step, to the start at most: no box again, and three presses
// after it make three. The recording holds the run as it ended and replays to the same end.
TEST(WindowPlayer, BackspaceRewindsAStepAtATime) {
  SKIP_WITHOUT_X_TOOLS();
  const TempDir dir;
  fs::create_directory(dir / "game");
  dir.write("game/boxes.scr", assemble_script(boxes_source));

  int ran = -1;
  const std::string log = run_under_xvfb("window_rewind_drive.sh", dir.path(), ran);
  ASSERT_EQ(ran, 0) << log;
  EXPECT_EQ(read_text(dir / "status.txt"), "0\n") << log;
  // More than one step: from two seconds on, back to the start.
  EXPECT_GE(std::stoi(read_text(dir / "steps.txt")), 1);
  EXPECT_EQ(filled_boxes(host::read_png(dir / "game" / "velmo-0001.png")), 0);
  const Bytes live = read_bytes(dir / "live.state");
  ASSERT_EQ(live.size(), layout::state_block_size);
  EXPECT_EQ(state_var(live, 'A'), 3);

  const std::string replay = std::string("cd '") + dir.path().string() + "' && '" + VELMO_BINARY +
                             "' run --headless --game-dir game --events rec.events "
                             "--dump-state replay.state boxes.scr";
  ASSERT_EQ(std::system(replay.c_str()), 0);
  EXPECT_EQ(read_bytes(dir / "replay.state"), live);
}

// A window with music on SDL's window-less video driver; what it says goes to `said`, the
// console nowhere.
std::unique_ptr<host::sdl::SdlHost> open_music_window(const host::sound::SoundOptions& sound,
                                                      std::ostream& said) {
  static std::ostringstream console;
  host::sdl::SdlOptions w;
  w.title = "MUSIC.SCR";
  w.scale = 1;
  w.console = &console;
  w.diagnostics = &said;
  w.sound = sound;
  return host::sdl::open_sdl_host(w);
}

// The music through the audio device (SDL's disk driver, which writes what it plays to a file,
// at the pace of a device): it fades in from silence, a note sounds, M mutes it and the game
// never sees the key, and the window's end leaves silence.
TEST(WindowPlayer, MusicPlaysThroughTheAudioDeviceAndMMutesIt) {
  TempDir dir;
  const std::string played = (dir / "played.raw").string();
  const ScopedEnv video("SDL_VIDEODRIVER", "dummy");
  const ScopedEnv audio("SDL_AUDIODRIVER", "disk");
  const ScopedEnv file("SDL_DISKAUDIOFILE", played.c_str());
  std::ostringstream quiet;
  host::Log log;
  host::RecordingMachine machine(log);
  std::unique_ptr<host::sdl::SdlHost> window =
      open_music_window(host::sound::SoundOptions{}, quiet);
  const auto ticks = [&](int n) {
    for (int i = 0; i < n; ++i) window->wait(machine);
  };
  const auto key_m = [](uint32_t type) {
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.keysym.scancode = SDL_SCANCODE_M;
    SDL_PushEvent(&e);
  };
  window->music({0xC0, 0, 0});
  window->music({0x90, 60, 100});
  ticks(45);
  key_m(SDL_KEYDOWN);
  key_m(SDL_KEYUP);
  ticks(45);
  window.reset();
  EXPECT_EQ(quiet.str(), "");

  const Bytes bytes = read_bytes(played);
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  const size_t frames_a_tick = 735;
  // The root mean square of the frames of ticks [from, to).
  const auto rms = [&](size_t from, size_t to) {
    double sum = 0;
    const size_t end = std::min(samples.size(), 2 * to * frames_a_tick);
    for (size_t i = 2 * from * frames_a_tick; i < end; ++i) {
      sum += static_cast<double>(samples[i]) * samples[i];
    }
    return std::sqrt(sum /
                     static_cast<double>(std::max<size_t>(end - 2 * from * frames_a_tick, 1)));
  };
  ASSERT_GT(samples.size(), 2 * 80 * frames_a_tick) << "the device played too little";
  EXPECT_LT(std::abs(samples[0]), 50) << "the start fades in";
  double loudest = 0;
  for (size_t t = 0; t < 45; t += 5) loudest = std::max(loudest, rms(t, t + 5));
  EXPECT_GT(loudest, 100.0) << "the note sounds before M";
  const size_t total_ticks = samples.size() / 2 / frames_a_tick;
  EXPECT_LT(rms(total_ticks - 20, total_ticks), 1.0) << "muted to the end";
  EXPECT_EQ(std::count(log.begin(), log.end(), "key 32"), 0) << "M is the player's";
}

// Without a SoundFont or an audio device the window plays on, silent, and says so once.
TEST(WindowPlayer, WithoutSoundFontOrAudioDeviceTheGamePlaysSilent) {
  struct Case {
    const char* what;
    const char* driver;
    const char* soundfont;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"no SoundFont", "disk", "/nonexistent/gm.sf2", "/nonexistent/gm.sf2"},
      {"no audio device", "no-such-driver", nullptr, "audio"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScopedEnv video("SDL_VIDEODRIVER", "dummy");
    const ScopedEnv audio("SDL_AUDIODRIVER", c.driver);
    const ScopedEnv file("SDL_DISKAUDIOFILE", (dir / "played.raw").c_str());
    std::ostringstream said;
    host::Log log;
    host::RecordingMachine machine(log);
    host::sound::SoundOptions sound;
    if (c.soundfont != nullptr) sound.soundfont = c.soundfont;
    std::unique_ptr<host::sdl::SdlHost> window = open_music_window(sound, said);
    window->music({0x90, 60, 100});
    for (int i = 0; i < 3; ++i) window->wait(machine);
    EXPECT_EQ(std::count(log.begin(), log.end(), "tick"), 3);
    window.reset();
    const std::string text = said.str();
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("plays silent"), std::string::npos) << text;
  }
}

// Ctrl+Q ends the run in order wherever the game is: a loop that never waits (with the
// busy-loop floor and without it), a wait, a slow circle reveal.
TEST(WindowPlayer, CtrlQEndsTheRunInOrderWhateverTheGameDoes) {
  SKIP_WITHOUT_X_TOOLS();
  struct Case {
    const char* what;
    const char* source;
    std::string options;
  };
  const std::vector<Case> cases = {
      {"an endless loop", "LET A = 7\nWHILE 1 {\n}\n", ""},
      {"an endless loop without the floor", "LET A = 7\nWHILE 1 {\n}\n", "--turns-per-tick 0"},
      {"a wait", "LET A = 7\nWHILE 1 {\n WAIT\n}\n", ""},
      {"a reveal of a minute",
       "LET A = 7\nLET active_page = 1\nSET_COLOUR 0xF0\nFILL_BOX 0, 0, 79, 399\n"
       "LET active_page = 0\nTRANSITION 0, 0, 639, 399, 1, 0, 0, 0, 0, 0\nWHILE 1 {\n WAIT\n}\n",
       "--reveal-ms 60000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    fs::create_directory(dir / "game");
    dir.write("game/busy.scr", assemble_script(std::string(".code\n") + c.source));
    int ran = -1;
    const std::string log =
        run_under_xvfb("window_quit_drive.sh", dir.path(), ran, "busy.scr " + c.options);
    ASSERT_EQ(ran, 0) << log;
    EXPECT_EQ(read_text(dir / "status.txt"), "0\n") << log;
    // The shutdown wrote the end's dump, and the recording ends on the quit.
    const Bytes state = read_bytes(dir / "live.state");
    ASSERT_EQ(state.size(), layout::state_block_size) << log;
    EXPECT_EQ(state_var(state, 'A'), 7);
    const std::string recording = read_text(dir / "rec.events");
    EXPECT_NE(recording.find(" quit\n"), std::string::npos) << recording;
  }
}

// An X window dump (xwd's file: a header of big-endian words, a colour map, then the rows) of
// a true-colour window with 32-bit pixels, as 0xRRGGBB.
struct WindowImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const {
    return pixels.at(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x));
  }
};

WindowImage read_xwd(const Bytes& file) {
  const auto word = [&](size_t i) {
    const size_t at = 4 * i;
    return static_cast<uint32_t>(file.at(at) << 24 | file.at(at + 1) << 16 | file.at(at + 2) << 8 |
                                 file.at(at + 3));
  };
  const uint32_t header_size = word(0);
  const bool msb_first = word(7) == 1;
  const uint32_t bits_per_pixel = word(11);
  const uint32_t bytes_per_line = word(12);
  const uint32_t colours = word(19);
  if (word(1) != 7 || word(2) != 2 || bits_per_pixel != 32 || word(14) != 0xFF0000 ||
      word(15) != 0xFF00 || word(16) != 0xFF) {
    ADD_FAILURE() << "not a 32-bit true-colour window dump";
    return {};
  }
  WindowImage image;
  image.width = static_cast<int>(word(4));
  image.height = static_cast<int>(word(5));
  const size_t data = header_size + size_t{12} * colours;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const size_t at = data + size_t{bytes_per_line} * static_cast<size_t>(y) + 4u * x;
      uint32_t p = 0;
      for (int b = 0; b < 4; ++b) {
        const uint32_t byte = file.at(at + static_cast<size_t>(msb_first ? b : 3 - b));
        p = p << 8 | byte;
      }
      image.pixels.push_back(p & 0xFFFFFF);
    }
  }
  return image;
}

// The font service of `velmo run` with its default fonts, for drawing the console as the
// window must show it.
class DefaultFontMachine final : public host::Machine {
 public:
  explicit DefaultFontMachine(std::ostream& err)
      : wide_(app::open_font(host::fonts::FontRole::wide, std::nullopt, err)),
        narrow_(app::open_font(host::fonts::FontRole::narrow, std::nullopt, err)) {}
  bool has_fonts() const { return wide_ && narrow_; }
  void key_byte(uint8_t) override {}
  void mouse_position(int, int) override {}
  void mouse_button(host::MouseButton, bool) override {}
  void tick() override {}
  void render(host::Frame&) override {}
  uint64_t picture_changes() const override { return 0; }
  uint8_t video_mode() override { return 0x03; }
  bool font_pattern(uint16_t code, int width, int height, std::span<uint8_t> out) override {
    return fonts_.glyph(code, width, height, out);
  }

 private:
  std::shared_ptr<const host::fonts::CellFont> wide_;
  std::shared_ptr<const host::fonts::CellFont> narrow_;
  host::fonts::JisFontSource fonts_{wide_, narrow_};
};

// How many screen pixels of the window's picture differ from `expected`, sampled through the
// letterbox at the middle of each pixel's place, in the frame's rows from `top` to `bottom`.
int differing_pixels(const WindowImage& window, const host::Frame& expected, int top = 0,
                     int bottom = host::Frame::height) {
  const host::sdl::Rect r = host::sdl::fit_picture(window.width, window.height);
  int differ = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < host::Frame::width; ++x) {
      const int wx = r.x + (2 * x + 1) * r.w / (2 * host::Frame::width);
      const int wy = r.y + (2 * y + 1) * r.h / (2 * host::Frame::height);
      if (window.at(wx, wy) != expected.pixels.at(static_cast<size_t>(y) * host::Frame::width +
                                                  static_cast<size_t>(x))) {
        ++differ;
      }
    }
  }
  return differ;
}

// --scale fit in a window resized to 1000 x 600: the picture fills its height (800 x 600,
// bars of 100 left and right), every window pixel whose place lies inside one colour of the
// screen shows that colour, and those across an edge between two are blended by the smooth
// step.
TEST(WindowPlayer, FitFillsAResizedWindowWithTheSmoothedPicture) {
  SKIP_WITHOUT_X_TOOLS();
  if (!on_path("xwd")) GTEST_SKIP() << "this test captures the window with xwd (x11-apps)";
  const TempDir dir;
  fs::create_directory(dir / "game");
  dir.write("game/boxes.scr", assemble_script(boxes_source));
  int ran = -1;
  const std::string log = run_under_xvfb("window_fit_drive.sh", dir.path(), ran);
  ASSERT_EQ(ran, 0) << log;
  EXPECT_EQ(read_text(dir / "status.txt"), "0\n") << log;
  const host::PngImage screen = host::read_png(dir / "live.png");
  ASSERT_EQ(screen.width, host::Frame::width);
  const WindowImage window = read_xwd(read_bytes(dir / "fit.xwd"));
  ASSERT_EQ(window.width, 1000) << log;
  ASSERT_EQ(window.height, 600) << log;
  const host::sdl::Rect r = host::sdl::fill_picture(1000, 600);
  ASSERT_EQ(r, (host::sdl::Rect{100, 0, 800, 600}));
  const auto screen_at = [&](int x, int y) {
    x = std::clamp(x, 0, host::Frame::width - 1);
    y = std::clamp(y, 0, host::Frame::height - 1);
    return screen.pixels.at(static_cast<size_t>(y) * host::Frame::width + static_cast<size_t>(x));
  };
  int lit_bars = 0;
  int wrong = 0;
  int blended = 0;
  for (int y = 0; y < window.height; ++y) {
    for (int x = 0; x < window.width; ++x) {
      const uint32_t shown = window.at(x, y);
      if (x < r.x || x >= r.x + r.w) {
        lit_bars += shown != 0 ? 1 : 0;
        continue;
      }
      // The window pixel's middle on the screen, and the screen pixels around it.
      const double sx = (x - r.x + 0.5) * host::Frame::width / r.w - 0.5;
      const double sy = (y - r.y + 0.5) * host::Frame::height / r.h - 0.5;
      const int x0 = static_cast<int>(std::floor(sx));
      const int y0 = static_cast<int>(std::floor(sy));
      const uint32_t c = screen_at(x0, y0);
      const bool one_colour = screen_at(x0 + 1, y0) == c && screen_at(x0, y0 + 1) == c &&
                              screen_at(x0 + 1, y0 + 1) == c;
      if (one_colour) {
        wrong += shown != c ? 1 : 0;
      } else if (shown != c && shown != screen_at(x0 + 1, y0 + 1)) {
        ++blended;
      }
    }
  }
  EXPECT_EQ(lit_bars, 0);
  EXPECT_EQ(wrong, 0);
  // The boxes' edges: 3 boxes of 64 x 40 screen pixels, each edge a window pixel wide or two.
  EXPECT_GT(blended, 3 * 2 * (64 + 40));
}

// F12's notice: the bar above the game area (40 rows) says where the screenshot went, in the
// font's one-byte glyphs, while the notice is up; then the bar is black again.
void expect_screenshot_notice(const fs::path& dir, const std::string& file) {
  std::ostringstream font_err;
  DefaultFontMachine fonts(font_err);
  ASSERT_TRUE(fonts.has_fonts()) << font_err.str();
  auto expected = std::make_unique<host::Frame>();
  expected->pixels.fill(0);
  host::sdl::draw_notice(fonts, *expected, "Screenshot: " + file);
  const auto bar_end = expected->pixels.begin() + 40 * host::Frame::width;
  ASSERT_GT(std::count_if(expected->pixels.begin(), bar_end, [](uint32_t p) { return p != 0; }),
            100);
  const WindowImage notice = read_xwd(read_bytes(dir / "notice.xwd"));
  ASSERT_GE(notice.height, host::Frame::height);
  EXPECT_EQ(differing_pixels(notice, *expected, 0, 40), 0) << "the notice";
  expected->pixels.fill(0);
  EXPECT_EQ(differing_pixels(read_xwd(read_bytes(dir / "after.xwd")), *expected, 0, 40), 0)
      << "after the notice";
}

// The game stops at a file it cannot read: while it waits for the key, the window shows the
// console with the file's name as DOS printed it (standard output has it too); the key brings
// the dialog, and the run ends with the file error's status.
TEST(WindowPlayer, AFatalErrorShowsTheConsoleDuringTheKeyWaitThenADialog) {
  SKIP_WITHOUT_X_TOOLS();
  if (!on_path("xwd")) GTEST_SKIP() << "this test captures the window with xwd (x11-apps)";
  std::ostringstream font_err;
  DefaultFontMachine fonts(font_err);
  ASSERT_TRUE(fonts.has_fonts()) << font_err.str();
  struct Case {
    const char* what;
    const char* script;      // run
    const char* written;     // in game/, as fatal.scr, or nothing
    const char* message;     // what DOS printed
    const char* diagnostic;  // on standard error
  };
  const std::vector<Case> cases = {
      {"a script that is not there", "NOPE.SCR", nullptr, "NOPE.SCR\r\n",
       "holds no script \"NOPE.SCR\""},
      {"a picture that is not there", "fatal.scr", ".code\nLOAD_IMAGE \"missing.pic\"\nEND\n",
       "missing.pic\r\n", "cannot load \"missing.pic\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    fs::create_directory(dir / "game");
    if (c.written != nullptr) dir.write("game/fatal.scr", assemble_script(c.written));
    int ran = -1;
    const std::string log = run_under_xvfb("window_fatal_drive.sh", dir.path(), ran, c.script);
    ASSERT_EQ(ran, 0) << log;

    host::TextConsole console;
    console.write(c.message);
    auto expected = std::make_unique<host::Frame>();
    console.render(fonts, *expected);
    // The message's own dots, not only the cursor's, are in the picture to compare with.
    const auto first_line = expected->pixels.begin() + host::TextConsole::top * host::Frame::width;
    ASSERT_GT(std::count(first_line, first_line + 16 * host::Frame::width, host::TextConsole::ink),
              100);
    const WindowImage window = read_xwd(read_bytes(dir / "console.xwd"));
    ASSERT_GE(window.width, host::Frame::width) << log;
    ASSERT_GE(window.height, host::Frame::height) << log;
    EXPECT_EQ(differing_pixels(window, *expected), 0) << "the window during the key wait";

    EXPECT_FALSE(read_text(dir / "dialog.txt").empty()) << log;
    // The key ended the wait, the dialog's Return let the run end: with the file error's status.
    EXPECT_EQ(read_text(dir / "status.txt"), "1\n") << log;
    EXPECT_EQ(read_text(dir / "out.txt"), c.message);
    EXPECT_NE(read_text(dir / "err.txt").find(c.diagnostic), std::string::npos) << log;
  }
}

// One recorded input, the demo's English route, played by the window player and headless: the
// same state and planes at the end, byte for byte. The window half runs in this binary inside
// the X server (WindowHalfOfTheSameInputTest), so that the events reach the window's own clock
// at their ticks.
TEST(WindowPlayer, ARecordedRouteEndsTheSameInTheWindowAsHeadless) {
  SKIP_WITHOUT_X_TOOLS();
  const TempDir dir;
  fs::create_directory(dir / "save-headless");
  fs::create_directory(dir / "save-window");
  // Screenshots are left out; instead the state is dumped every 250 ticks, in a file of each
  // player's own.
  std::istringstream route(
      read_text(fs::path(VELMO_DEMO_SOURCE_DIR) / "walkthrough" / "english.events"));
  std::string route_events;
  for (std::string line; std::getline(route, line);) {
    if (line.find(" screenshot ") == std::string::npos) route_events += line + "\n";
  }
  for (const char* player : {"headless", "window"}) {
    std::string events = route_events;
    for (int tick = 250; tick < 6300; tick += 250) {
      events += std::to_string(tick) + " dump-state " +
                (dir / (std::string(player) + "-" + std::to_string(tick) + ".state")).string() +
                "\n";
    }
    dir.write(std::string(player) + ".events", events);
  }

  const Outcome headless =
      velmo({"run", "--headless", "--game-dir", VELMO_DEMO_GAME_DIR, "--tail", " START.SCR E",
             "--events", (dir / "headless.events").string(), "--max-ticks", "20000", "--save-dir",
             (dir / "save-headless").string(), "--dump-state", (dir / "headless.state").string(),
             "--dump-planes", (dir / "headless.planes").string(), "--text-log",
             (dir / "headless.text").string()});
  ASSERT_EQ(headless.status, 0) << headless.err;

  int ran = -1;
  const std::string log = run_under_xvfb("window_replay_drive.sh", dir.path(), ran,
                                         "'" + fs::read_symlink("/proc/self/exe").string() + "'");
  ASSERT_EQ(ran, 0) << log;
  EXPECT_EQ(read_text(dir / "window-status.txt"), "0\n") << log;
  const Bytes state = read_bytes(dir / "headless.state");
  ASSERT_EQ(state.size(), layout::state_block_size);
  EXPECT_EQ(read_bytes(dir / "window.state"), state) << log;
  EXPECT_EQ(read_bytes(dir / "window.planes"), read_bytes(dir / "headless.planes")) << log;
  // The window logs the texts it shows as the headless run does.
  const std::string texts = read_text(dir / "headless.text");
  EXPECT_NE(texts.find(" Thank you for playing.\n"), std::string::npos) << texts;
  EXPECT_EQ(read_text(dir / "window.text"), texts);
  for (int tick = 250; tick < 6300; tick += 250) {
    const std::string at = "-" + std::to_string(tick) + ".state";
    const Bytes headless_then = read_bytes(dir / ("headless" + at));
    ASSERT_EQ(headless_then.size(), layout::state_block_size) << tick;
    EXPECT_EQ(read_bytes(dir / ("window" + at)), headless_then) << "at tick " << tick;
  }
  // The route saves a game on the way.
  int saves = 0;
  for (const fs::directory_entry& saved : fs::directory_iterator(dir / "save-headless")) {
    ++saves;
    EXPECT_EQ(read_bytes(dir / "save-window" / saved.path().filename()), read_bytes(saved.path()))
        << saved.path().filename();
  }
  EXPECT_GT(saves, 0);
}

// The text log, skip and auto in the window as a person tries them on the demo; the keys the
// player takes never reach the game, what skip and auto give it is in the recording, and the
// recording replays headless to the same end.
TEST(WindowPlayer, TextLogSkipAndAutoAsAPersonTriesThemAndTheirReplay) {
  SKIP_WITHOUT_X_TOOLS();
  const TempDir dir;
  int ran = -1;
  const std::string log = run_under_xvfb("window_features_drive.sh", dir.path(), ran,
                                         std::string("'") + VELMO_DEMO_GAME_DIR + "'");
  ASSERT_EQ(ran, 0) << log;
  EXPECT_EQ(read_text(dir / "status.txt"), "0\n") << log;
  const std::string recording = read_text(dir / "rec.events");
  for (const char* taken : {" key l ", " key s ", " key a ", " key up ", " key esc ",
                            // F1, which has no name
                            " key pageup ", " key scan:3B "}) {
    EXPECT_EQ(recording.find(taken), std::string::npos) << taken << " reached the game\n"
                                                        << recording;
  }
  // Skip's Enters come a tick apart, each down for one tick, between its Ctrl's press and
  // release (an Enter held, or about to be, when the menu starts let go with it, before the
  // menu looks); the recording notes where skip went on and off.
  EXPECT_TRUE(std::regex_search(recording,
                                std::regex("(^|\n)# [0-9]+ skip on\n[0-9]+ key ctrl "
                                           "down\n([0-9]+ key enter (down|up)\n)+# "
                                           "[0-9]+ skip off\n([0-9]+ key enter (down|up)\n)*[0-9]+ "
                                           "key ctrl up\n")))
      << recording;

  const std::string replay = std::string("cd '") + dir.path().string() +
                             "' && mkdir -p again && '" + VELMO_BINARY +
                             "' run --headless --game-dir '" + VELMO_DEMO_GAME_DIR +
                             "' --tail ' START.SCR E' --save-dir again --events rec.events "
                             "--dump-state replay.state --dump-screen replay.png "
                             "--text-log replay.text";
  ASSERT_EQ(std::system(replay.c_str()), 0);
  const Bytes live = read_bytes(dir / "live.state");
  ASSERT_EQ(live.size(), layout::state_block_size);
  EXPECT_EQ(read_bytes(dir / "replay.state"), live);
  EXPECT_EQ(read_bytes(dir / "replay.png"), read_bytes(dir / "live.png"));
  const std::string texts = read_text(dir / "live.text");
  EXPECT_NE(texts.find("Talk to Tama"), std::string::npos) << texts;
  EXPECT_EQ(read_text(dir / "replay.text"), texts);
}

// The window half of the test above; does nothing outside it.
TEST(WindowPlayer, WindowHalfOfTheSameInputTest) {
  const char* play = std::getenv("VELMO_WINDOW_PLAY");
  if (play == nullptr) GTEST_SKIP() << "run by ARecordedRouteEndsTheSameInTheWindowAsHeadless";
  const fs::path dir = play;
  const auto wide = app::open_font(host::fonts::FontRole::wide, std::nullopt, std::cerr);
  const auto narrow = app::open_font(host::fonts::FontRole::narrow, std::nullopt, std::cerr);
  ASSERT_TRUE(wide && narrow);
  host::fonts::JisFontSource fonts(wide, narrow);

  host::sdl::SdlOptions w;
  w.title = "START.SCR";
  w.scale = 1;
  // As fast as the machine goes: the pace of real time is no part of the game's state.
  w.tick_hz = 1'000'000;
  w.reveal_ms = 0;
  w.screenshot_dir = dir;
  const std::unique_ptr<host::sdl::SdlHost> window = host::sdl::open_sdl_host(w);
  window->play(host::load_events(dir / "window.events"));

  app::SessionOptions s;
  s.pc.dos.game_dir = VELMO_DEMO_GAME_DIR;
  s.pc.dos.save_dir = dir / "save-window";
  s.pc.fonts = &fonts;
  s.pc.ems.total_pages = 16;
  s.pc.ems.free_pages = 16;
  s.command_tail = " START.SCR E";
  s.dump_state = dir / "window.state";
  s.dump_planes = dir / "window.planes";
  s.text_log = dir / "window.text";
  app::Session session(std::move(s), *window);
  const int status = static_cast<int>(session.run());
  std::ofstream(dir / "window-status.txt") << status << "\n";
}

}  // namespace
}  // namespace velmo::test
