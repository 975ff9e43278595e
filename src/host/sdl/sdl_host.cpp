#include "host/sdl/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/message_text.h"
#include "host/display_picture.h"
#include "host/game_clock.h"
#include "host/player/drawing_pacer.h"
#include "host/player/frame_pacer.h"
#include "host/player/gamepad_map.h"
#include "host/player/player_controls.h"
#include "host/player/scancodes.h"
#include "host/player/snapshot_keys.h"
#include "host/sdl/letterbox.h"
#include "host/sdl/notice.h"
#include "host/sdl/quick_saves.h"
#include "host/sdl/recorder.h"
#include "host/sdl/sdl_audio.h"
#include "host/text_console.h"

namespace velmo::host::sdl {

namespace {

using player::DrawingPacer;
using player::PlayerKey;
using player::set1_bytes;
using Clock = GameClock::RealClock;

// How long the fatal message's key wait sleeps between looks at a quit request.
constexpr int key_wait_ms = 250;
// Without the busy-loop floor, how many turns pass between looks at a quit request.
constexpr uint64_t quit_look_turns = 1 << 20;

[[noreturn]] void sdl_failure(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + printable(SDL_GetError()));
}

// Without a display SDL falls back to drivers that show nothing, where a game would play
// unseen and a key wait never end: those only when the user names a driver.
void refuse_unseen_driver() {
  const char* current = SDL_GetCurrentVideoDriver();
  const std::string driver = current != nullptr ? current : "";
  if (driver != "offscreen" && driver != "dummy") return;
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked != nullptr && *asked != '\0') return;
  throw std::runtime_error("no display to open a window on (SDL has only its \"" + driver +
                           "\" video driver, which shows nothing)");
}

// The keys the player's own features know, by their place on the keyboard.
PlayerKey player_key(SDL_Scancode code) {
  struct Named {
    SDL_Scancode code;
    PlayerKey key;
  };
  static constexpr std::array<Named, 9> keys{{
      {SDL_SCANCODE_L, PlayerKey::log},
      {SDL_SCANCODE_PAGEUP, PlayerKey::page_up},
      {SDL_SCANCODE_PAGEDOWN, PlayerKey::page_down},
      {SDL_SCANCODE_UP, PlayerKey::up},
      {SDL_SCANCODE_DOWN, PlayerKey::down},
      {SDL_SCANCODE_ESCAPE, PlayerKey::escape},
      {SDL_SCANCODE_S, PlayerKey::skip},
      {SDL_SCANCODE_A, PlayerKey::auto_advance},
      {SDL_SCANCODE_F1, PlayerKey::help},
  }};
  for (const Named& k : keys) {
    if (k.code == code) return k.key;
  }
  return PlayerKey::other;
}

std::ostream& or_default(std::ostream* s, std::ostream& fallback) {
  return s != nullptr ? *s : fallback;
}

}  // namespace

// The host that the module hands out.
class WindowHost final : public SdlHost {
 public:
  // Opens the window; throws std::runtime_error with SDL's reason when it cannot.
  explicit WindowHost(SdlOptions options);

  HostRequest poll(Machine& machine) override;
  HostRequest wait(Machine& machine) override;
  HostRequest wait_for_key(Machine& machine) override;
  void console_write(std::string_view text) override;
  void attach_dumps(DumpWriter* dumps) override;
  void drawing_progress(Machine& machine, int done, int total) override;
  void play(const EventSchedule& events) override;
  player::GameEvents& game_events() override;
  void log_inputs(InputHistory& history) override;
  void resume_clock(uint64_t tick, uint64_t turns) override;
  std::optional<std::filesystem::path> take_load_request() override;
  bool take_rewind_request() override;
  void start_again(std::string_view note) override;
  void show_error(std::string_view message) override;
  uint64_t clock() const override;
  bool quit_requested() const override;
  void music(const sound::SynthMessage& message) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

struct WindowHost::Impl {
  explicit Impl(SdlOptions o)
      : options(std::move(o)),
        console(or_default(options.console, std::cout)),
        diagnostics(or_default(options.diagnostics, std::cerr)),
        clock(ClockOptions{.turns_per_tick = options.turns_per_tick,
                           .look_turns = quit_look_turns,
                           .max_ticks = std::nullopt,
                           .tick_hz = options.tick_hz}),
        controls(player::ControlsOptions{.tick_hz = options.tick_hz,
                                         .auto_base_ms = player::ControlsOptions{}.auto_base_ms,
                                         .auto_ms_per_char = options.auto_ms_per_char},
                 clock) {}

  ~Impl() {
    for (const auto& [id, pad] : pads) SDL_GameControllerClose(pad);
    if (pads_started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (enlarged != nullptr) SDL_DestroyTexture(enlarged);
    if (texture != nullptr) SDL_DestroyTexture(texture);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    if (video_started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  Impl(Impl&&) = delete;
  Impl& operator=(Impl&&) = delete;

  void open_window();
  void present(Machine& machine);
  Rect picture_rect(int out_w, int out_h) const;
  void copy_picture(const Rect& r);
  bool make_enlarged(int factor);
  void handle(const SDL_Event& event);
  void handle_key(const SDL_KeyboardEvent& key);
  bool player_took(const SDL_KeyboardEvent& key);
  void handle_button(const SDL_MouseButtonEvent& button);
  bool rushing() const { return clock.fast() || controls.skipping(); }
  // The window shows less than it should: it was exposed, or the player's overlay moved.
  bool stale() const { return needs_present || shown_overlay != controls.changes(); }
  void follow_pace();
  void queue_mouse(int window_x, int window_y);
  void handle_pad(const SDL_Event& event);
  void send_keys(const std::vector<player::KeyChange>& changes, bool repeats = false);
  void sleep_until_tick(Machine& machine);
  HostRequest advance(Machine& machine, PollGate& gate);
  void toggle_fullscreen();
  void take_screenshot();
  void quick_save();
  void quick_load();
  void sleep_until(Machine& machine, Clock::time_point moment);

  SdlOptions options;
  std::ostream& console;
  std::ostream& diagnostics;
  std::optional<Recorder> recorder;
  DumpWriter* dumps = nullptr;
  std::unique_ptr<SdlAudio> audio;  // the music, when the window was asked for sound

  bool video_started = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  // --scale fit: the picture at a whole factor, for the smooth step.
  SDL_Texture* enlarged = nullptr;
  int enlarged_factor = 0;
  std::unique_ptr<Frame> frame = std::make_unique<Frame>();
  std::unique_ptr<Frame> overlaid = std::make_unique<Frame>();  // frame and the player's overlay
  std::optional<uint64_t> shown_changes;                        // the picture the texture holds
  std::optional<uint64_t> shown_overlay;                        // and the overlay drawn over it
  TextConsole text;                                             // shown while a text mode is set
  bool needs_present = true;
  bool fullscreen = false;

  GameClock clock;
  player::PlayerControls controls;
  std::set<int> swallowed;          // keys the player took for itself: their release is not sent
  std::set<int> swallowed_buttons;  // buttons likewise
  bool vsync = false;               // the renderer keeps in step with the display
  bool out_of_step = false;         // left that step while the clock runs fast
  bool quit_requested = false;
  int next_shot = 1;
  std::string notice;  // shown over the picture until notice_until
  Clock::time_point notice_until;
  bool notice_drawn = false;
  DrawingPacer drawing{options.reveal_ms};

  bool pads_started = false;
  std::map<SDL_JoystickID, SDL_GameController*> pads;  // the controllers plugged in
  player::PadKeys pad_keys;
  player::TakenKeys pad_taken;  // the controllers' keys the player's features took
  player::FramePacer frames;
  // Snapshots: F5 writes one as the next tick begins (said once it is written), F9 ends the run
  // to start again from the newest, read into the machine.
  QuickSaves quick_saves{options.screenshot_dir};
  // Backspace: a rewind point as each second begins, a step back per press or repeat.
  player::SnapshotKeys snaps;
};

static_assert(SDL_CONTROLLER_BUTTON_A == static_cast<int>(player::PadButton::a) &&
              SDL_CONTROLLER_BUTTON_START == static_cast<int>(player::PadButton::start) &&
              SDL_CONTROLLER_BUTTON_DPAD_RIGHT == static_cast<int>(player::PadButton::dpad_right) &&
              SDL_CONTROLLER_AXIS_LEFTY == static_cast<int>(player::PadAxis::left_y));

void WindowHost::Impl::open_window() {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) sdl_failure("cannot start SDL's video");
  video_started = true;
  refuse_unseen_driver();
  // Game controllers are welcome, not needed: without them the keyboard plays on. Those
  // plugged in already come as added events, as those plugged in later do.
  pads_started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  int scale = 1;
  if (options.scale) {
    scale = *options.scale;
  } else {
    SDL_Rect desktop{};
    if (SDL_GetDisplayUsableBounds(0, &desktop) == 0) scale = fitting_scale(desktop.w, desktop.h);
  }
  fullscreen = options.fullscreen;
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  const std::string& title = options.name.empty() ? options.title : options.name;
  window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            Frame::width * scale, Frame::height * scale, flags);
  if (window == nullptr) sdl_failure("cannot open a window");
  SDL_SetWindowMinimumSize(window, Frame::width / 4, Frame::height / 4);
  // In step with the display where the driver can; a renderer without it still works.
  renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
  vsync = renderer != nullptr;
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer == nullptr) sdl_failure("cannot draw into the window");
  texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                              Frame::width, Frame::height);
  if (texture == nullptr) sdl_failure("cannot make the screen's texture");
  // The game draws its own pointer; the desktop's would stand over it.
  SDL_ShowCursor(SDL_DISABLE);
}

// Draws only when the shown picture (display_picture.h) moved, a notice came or went, or the
// window needs it again. The player's overlay is drawn over a copy of the picture: the game's
// own stays as it is.
void WindowHost::Impl::present(Machine& machine) {
  const uint64_t changes = display_changes(machine, text);
  const uint64_t overlay = controls.changes();
  const bool notice_due = !notice.empty() && Clock::now() < notice_until;
  if (shown_changes != changes || shown_overlay != overlay || notice_drawn != notice_due) {
    if (shown_changes != changes || notice_drawn != notice_due) {
      render_display(machine, text, *frame);
      if (notice_due) draw_notice(machine, *frame, notice);
      notice_drawn = notice_due;
    }
    const Frame* picture = frame.get();
    if (controls.overlay() != player::Overlay::none || controls.skipping() ||
        controls.auto_advancing()) {
      *overlaid = *frame;
      controls.draw(machine, *overlaid);
      picture = overlaid.get();
    }
    SDL_UpdateTexture(texture, nullptr, picture->pixels.data(),
                      static_cast<int>(Frame::width * sizeof(uint32_t)));
    shown_changes = changes;
    shown_overlay = overlay;
    needs_present = true;
  }
  if (!needs_present) return;
  int out_w = 0;
  int out_h = 0;
  SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(renderer);
  copy_picture(picture_rect(out_w, out_h));
  SDL_RenderPresent(renderer);
  frames.shown(Clock::now());
  needs_present = false;
}

Rect WindowHost::Impl::picture_rect(int out_w, int out_h) const {
  return options.fill ? fill_picture(out_w, out_h) : fit_picture(out_w, out_h);
}

// The picture into `r`. At a whole scale it is copied as it is, every pixel a square; else, to
// stay sharp, it is first enlarged by the whole factor below (sharp_factor), and only that
// step to the size is smooth, which blurs no more than the edges of the pixels.
void WindowHost::Impl::copy_picture(const Rect& r) {
  const SDL_Rect dst{r.x, r.y, r.w, r.h};
  const int factor = sharp_factor(r);
  const bool whole = r.w == Frame::width * factor && r.h == Frame::height * factor;
  if (!options.fill || whole) {
    SDL_RenderCopy(renderer, texture, nullptr, &dst);
    return;
  }
  if (make_enlarged(factor)) {
    SDL_SetRenderTarget(renderer, enlarged);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_RenderCopy(renderer, enlarged, nullptr, &dst);
    return;
  }
  // The copies are batched: this one is drawn before the texture is made sharp again.
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  SDL_RenderCopy(renderer, texture, nullptr, &dst);
  SDL_RenderFlush(renderer);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
}

// The texture the picture is enlarged into, made anew when the factor changes; false where
// the renderer cannot draw into a texture (the smooth step then takes the picture as it is).
bool WindowHost::Impl::make_enlarged(int factor) {
  if (enlarged != nullptr && enlarged_factor == factor) return true;
  if (enlarged != nullptr) SDL_DestroyTexture(enlarged);
  enlarged = nullptr;
  if (SDL_RenderTargetSupported(renderer) == SDL_FALSE) return false;
  enlarged = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                               Frame::width * factor, Frame::height * factor);
  if (enlarged == nullptr) return false;
  SDL_SetTextureScaleMode(enlarged, SDL_ScaleModeLinear);
  enlarged_factor = factor;
  return true;
}

void WindowHost::Impl::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      quit_requested = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) quit_requested = true;
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        needs_present = true;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      handle_key(event.key);
      break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
      handle_pad(event);
      break;
    case SDL_MOUSEMOTION:
      queue_mouse(event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      handle_button(event.button);
      break;
    case SDL_MOUSEWHEEL:
      if (event.wheel.y != 0) controls.wheel(event.wheel.y > 0);
      break;
    default:
      break;
  }
}

void WindowHost::Impl::handle_button(const SDL_MouseButtonEvent& button) {
  if (button.button != SDL_BUTTON_LEFT && button.button != SDL_BUTTON_RIGHT) return;
  const bool down = button.type == SDL_MOUSEBUTTONDOWN;
  // Clicks on an overlay are the player's; a right click closes it.
  if (down && controls.overlay() != player::Overlay::none) {
    if (button.button == SDL_BUTTON_RIGHT) controls.right_click();
    swallowed_buttons.insert(button.button);
    return;
  }
  if (!down && swallowed_buttons.erase(button.button) != 0) return;
  queue_mouse(button.x, button.y);
  const MouseButton b = button.button == SDL_BUTTON_LEFT ? MouseButton::left : MouseButton::right;
  clock.arrived(ButtonChange{b, down});
}

// The player's own keys (player_controls.h), without Ctrl or Alt: the game never sees them, nor
// any key while an overlay is open. Held keys scroll the log as they repeat.
bool WindowHost::Impl::player_took(const SDL_KeyboardEvent& key) {
  const int code = key.keysym.scancode;
  if ((key.keysym.mod & (KMOD_CTRL | KMOD_ALT)) != 0) return false;
  if (key.repeat != 0) {
    if (swallowed.count(code) == 0) return false;
    controls.key_repeated(player_key(key.keysym.scancode));
    return true;
  }
  if (!controls.key_down(player_key(key.keysym.scancode))) return false;
  swallowed.insert(code);
  return true;
}

void WindowHost::Impl::handle_key(const SDL_KeyboardEvent& key) {
  const int code = key.keysym.scancode;
  const bool down = key.type == SDL_KEYDOWN;
  const Uint16 mod = key.keysym.mod;
  // Tab belongs to the player: held, it runs the clock fast.
  if (code == SDL_SCANCODE_TAB) {
    clock.set_fast(down);
    return;
  }
  // So does Backspace: each press and each repeat while it is held goes back a step (those
  // that came while the window caught up count once it has).
  if (code == SDL_SCANCODE_BACKSPACE) {
    if (down) snaps.rewind_request = true;
    return;
  }
  if (down) {
    const bool hotkey = (code == SDL_SCANCODE_Q && (mod & KMOD_CTRL) != 0) ||
                        (code == SDL_SCANCODE_RETURN && (mod & KMOD_ALT) != 0) ||
                        code == SDL_SCANCODE_F11 || code == SDL_SCANCODE_F12 ||
                        code == SDL_SCANCODE_F5 || code == SDL_SCANCODE_F9 ||
                        (code == SDL_SCANCODE_M && (mod & (KMOD_CTRL | KMOD_ALT)) == 0);
    if (hotkey) {
      swallowed.insert(code);
      if (key.repeat != 0) return;
      if (code == SDL_SCANCODE_Q) {
        quit_requested = true;
      } else if (code == SDL_SCANCODE_F12) {
        take_screenshot();
      } else if (code == SDL_SCANCODE_F5) {
        quick_save();
      } else if (code == SDL_SCANCODE_F9) {
        quick_load();
      } else if (code == SDL_SCANCODE_M) {
        if (audio) audio->toggle_mute();
      } else {
        toggle_fullscreen();
      }
      return;
    }
    if (player_took(key)) return;
  } else if (swallowed.erase(code) != 0) {
    return;
  }
  // A held key repeats its make code, as the PC keyboard's typematic does.
  std::vector<uint8_t> bytes = set1_bytes(code, down);
  if (!bytes.empty()) clock.arrived(KeyBytes{std::move(bytes)});
}

// A controller's controls as keys (gamepad_map.h), through the keyboard controller as a
// keyboard's keys go, so a recording holds them as key events.
void WindowHost::Impl::handle_pad(const SDL_Event& event) {
  const Clock::time_point now = Clock::now();
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which);
      if (pad == nullptr) return;
      const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
      if (!pads.emplace(id, pad).second) SDL_GameControllerClose(pad);
      return;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      send_keys(pad_keys.removed(event.cdevice.which));
      const auto it = pads.find(event.cdevice.which);
      if (it == pads.end()) return;
      SDL_GameControllerClose(it->second);
      pads.erase(it);
      return;
    }
    case SDL_CONTROLLERAXISMOTION:
      send_keys(pad_keys.axis(event.caxis.which, event.caxis.axis, event.caxis.value, now));
      return;
    default:
      send_keys(pad_keys.button(event.cbutton.which, event.cbutton.button,
                                event.type == SDL_CONTROLLERBUTTONDOWN, now));
      return;
  }
}

// As the keyboard's, the controller's keys go first to the player's own features.
void WindowHost::Impl::send_keys(const std::vector<player::KeyChange>& changes, bool repeats) {
  for (const player::KeyChange& c :
       player::through_controls(changes, repeats, controls, pad_taken)) {
    std::vector<uint8_t> bytes = set1_bytes(c.usage, c.down);
    if (!bytes.empty()) clock.arrived(KeyBytes{std::move(bytes)});
  }
}

// The window point through the letterbox to a screen pixel.
void WindowHost::Impl::queue_mouse(int window_x, int window_y) {
  int win_w = 0;
  int win_h = 0;
  int out_w = 0;
  int out_h = 0;
  SDL_GetWindowSize(window, &win_w, &win_h);
  SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
  // Window points and output pixels differ on a high-density display.
  const int x = win_w > 0 ? window_x * out_w / win_w : window_x;
  const int y = win_h > 0 ? window_y * out_h / win_h : window_y;
  const Point p = to_screen(picture_rect(out_w, out_h), x, y);
  clock.arrived(MouseMove{p.x, p.y});
}

void WindowHost::Impl::toggle_fullscreen() {
  fullscreen = !fullscreen;
  SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  needs_present = true;
}

void WindowHost::Impl::take_screenshot() {
  if (dumps == nullptr) return;
  std::filesystem::path file;
  std::error_code ec;
  do {
    char name[32];
    std::snprintf(name, sizeof name, "velmo-%04d.png", next_shot++);
    file = options.screenshot_dir / name;
  } while (std::filesystem::exists(file, ec));
  dumps->screenshot(file);
  diagnostics << "velmo: screenshot written to " << printable(file.string()) << '\n';
  notice = "Screenshot: " + file.string();
  notice_until = Clock::now() + std::chrono::milliseconds(options.notice_ms);
  needs_present = true;
  if (recorder) recorder->note(clock.ticks(), "screenshot " + file.filename().string());
}

// As the next tick begins, before its input: the recording has it at that tick, so that its
// replay writes the same snapshot.
void WindowHost::Impl::quick_save() {
  if (dumps == nullptr) return;
  const std::filesystem::path file = quick_saves.next_file();
  const uint64_t tick = snaps.ask(clock, file);
  if (recorder) recorder->snapshot(tick, file);
}

void WindowHost::Impl::quick_load() {
  snaps.load_request = quick_saves.newest();
  if (!snaps.load_request) {
    diagnostics << "velmo: no snapshot to load in " << printable(options.screenshot_dir.string())
                << " (F5 takes one)\n";
    return;
  }
  const std::string problem =
      options.snapshot_problem ? options.snapshot_problem(*snaps.load_request) : std::string();
  if (!problem.empty()) {
    diagnostics << "velmo: " << problem << "; the game goes on\n";
    snaps.load_request.reset();
    return;
  }
  diagnostics << "velmo: loading the snapshot " << printable(snaps.load_request->string()) << '\n';
}

// Sleeps until the next tick's moment, taking the desktop's events as they come; a quit
// request cuts the sleep short.
void WindowHost::Impl::sleep_until_tick(Machine& machine) {
  // Tab may go down or up during the sleep, which moves the moment.
  SDL_Event event;
  while (true) {
    while (SDL_PollEvent(&event) != 0) handle(event);
    if (quit_requested || controls.skipping()) return;
    if (stale()) present(machine);
    const Clock::time_point now = Clock::now();
    send_keys(pad_keys.repeats(now), true);
    const Clock::time_point moment = clock.next_moment();
    if (now >= moment) return;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(moment - now).count();
    if (SDL_WaitEventTimeout(&event, static_cast<int>(left)) != 0) handle(event);
  }
}

// Sleeps until `moment`, taking events as they come; a quit request cuts it short.
void WindowHost::Impl::sleep_until(Machine& machine, Clock::time_point moment) {
  SDL_Event event;
  while (true) {
    while (SDL_PollEvent(&event) != 0) handle(event);
    if (quit_requested) return;
    if (stale()) present(machine);
    const Clock::time_point now = Clock::now();
    if (now >= moment) return;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(moment - now).count();
    if (SDL_WaitEventTimeout(&event, static_cast<int>(left)) != 0) handle(event);
  }
}

// One tick, then what arrived during the last one (GameClock), so that the recording replays
// headless to the same state.
HostRequest WindowHost::Impl::advance(Machine& machine, PollGate& gate) {
  const HostRequest played = clock.tick(machine, gate);
  controls.ticked();
  clock.set_gate(gate);
  for (const std::filesystem::path& written : snaps.ticked(clock, options.tick_hz, true))
    diagnostics << "velmo: snapshot written to " << printable(written.string()) << '\n';
  if (played != HostRequest::none) return played;
  // The run ends for the load, unrecorded: the recording starts again with the new run.
  if (snaps.load_request || snaps.rewind_request) return HostRequest::quit;
  if (!quit_requested) return HostRequest::none;
  if (recorder) recorder->quit(clock.ticks());
  return HostRequest::quit;
}

WindowHost::WindowHost(SdlOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
  impl_->open_window();
  // The start is the first rewind point.
  impl_->clock.schedule({0, RewindPoint{}});
  if (impl_->options.sound) {
    impl_->audio = std::make_unique<SdlAudio>(*impl_->options.sound, impl_->diagnostics);
    impl_->clock.attach_ticks(impl_->audio.get());
  }
  if (impl_->options.record != nullptr) {
    impl_->recorder.emplace(*impl_->options.record, impl_->options.title);
    impl_->clock.attach_log(&*impl_->recorder);
    impl_->controls.notes = [w = impl_.get()](std::string_view text) {
      w->recorder->note(w->clock.ticks(), text);
    };
  }
  impl_->clock.set_gate(gate);
}

HostRequest WindowHost::poll(Machine& machine) {
  // The busy-loop floor, as headless: a script that polls in a loop still sees time pass,
  // and each of these ticks waits for its moment too.
  const GameClock::PollDue due = impl_->clock.take_poll(gate);
  if (due == GameClock::PollDue::tick) return wait(machine);
  const HostRequest played = impl_->clock.poll(machine, gate);
  if (due == GameClock::PollDue::nothing || played != HostRequest::none) return played;
  // Without the floor a loop that never waits has no tick to quit at, so a quit is taken
  // here, between ticks; a replay of the recording quits at the start of that tick instead.
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) impl_->handle(event);
  if (impl_->stale()) impl_->present(machine);
  if (!impl_->quit_requested) return HostRequest::none;
  if (impl_->recorder) impl_->recorder->quit(impl_->clock.ticks());
  return HostRequest::quit;
}

// While the clock runs fast the picture is shown once a display refresh, out of step with it,
// so that showing it does not hold the ticks back.
void WindowHost::Impl::follow_pace() {
  const bool fast = rushing();
  if (vsync && fast != out_of_step) {
    SDL_RenderSetVSync(renderer, fast ? 0 : 1);
    out_of_step = fast;
  }
}

HostRequest WindowHost::wait(Machine& machine) {
  Impl& w = *impl_;
  w.follow_pace();
  if (w.frames.due(Clock::now(), w.rushing())) w.present(machine);
  impl_->sleep_until_tick(machine);
  return impl_->advance(machine, gate);
}

// The fatal message's key wait takes no game time, and headless runs skip it: its key is
// delivered at once and left out of the recording.
HostRequest WindowHost::wait_for_key(Machine& machine) {
  impl_->present(machine);
  SDL_Event event;
  while (true) {
    while (SDL_PollEvent(&event) != 0) impl_->handle(event);
    if (impl_->quit_requested) return HostRequest::quit;
    if (impl_->clock.deliver_untimed(machine)) return HostRequest::none;
    if (impl_->stale()) impl_->present(machine);
    if (SDL_WaitEventTimeout(&event, key_wait_ms) != 0) impl_->handle(event);
  }
}

// The drawing's frames as DrawingPacer paces them. Fast-forward, skip and a quit request let it
// finish at once. No tick passes: the tick pacer starts afresh after it rather than rushing.
void WindowHost::drawing_progress(Machine& machine, int done, int total) {
  Impl& w = *impl_;
  if (w.rushing() || w.quit_requested) return;
  const std::optional<Clock::time_point> moment = w.drawing.frame_moment(done, total, Clock::now());
  if (!moment) return;
  w.present(machine);
  w.sleep_until(machine, *moment);
}

void WindowHost::console_write(std::string_view text) {
  impl_->console << text;
  impl_->console.flush();
  impl_->text.write(text);
}

void WindowHost::attach_dumps(DumpWriter* dumps) {
  impl_->dumps = dumps;
  impl_->snaps.attach(dumps);
  impl_->clock.attach_dumps(&impl_->snaps);
}

void WindowHost::play(const EventSchedule& events) {
  for (const ScheduledEvent& event : events) impl_->clock.schedule(event);
  impl_->clock.set_gate(gate);
}

player::GameEvents& WindowHost::game_events() {
  return impl_->controls;
}

void WindowHost::log_inputs(InputHistory& history) {
  history.pass_on_to(impl_->recorder ? &*impl_->recorder : nullptr);
  impl_->clock.attach_log(&history);
}

void WindowHost::resume_clock(uint64_t tick, uint64_t turns) {
  impl_->clock.resume_at(tick, turns, gate);
}

std::optional<std::filesystem::path> WindowHost::take_load_request() {
  return std::exchange(impl_->snaps.load_request, std::nullopt);
}

bool WindowHost::take_rewind_request() {
  return std::exchange(impl_->snaps.rewind_request, false);
}

void WindowHost::start_again(std::string_view note) {
  Impl& w = *impl_;
  w.clock.restart(gate);
  w.text = TextConsole{};
  w.shown_changes.reset();
  w.snaps.start_again(w.clock);
  if (w.recorder) {
    w.recorder.emplace(*w.options.record, w.options.title);
    w.recorder->note(0, note);
  }
}

void WindowHost::show_error(std::string_view message) {
  const std::string text(message);
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "velmo", text.c_str(), impl_->window);
}

void WindowHost::music(const sound::SynthMessage& message) {
  if (impl_->audio) impl_->audio->post(message);
}

uint64_t WindowHost::clock() const {
  return impl_->clock.ticks();
}

bool WindowHost::quit_requested() const {
  return impl_->quit_requested;
}

extern "C" [[gnu::visibility("default")]] SdlHost* velmo_open_sdl_host(SdlOptions* options,
                                                                       std::string* error) {
  try {
    return new WindowHost(std::move(*options));  // NOLINT(cppcoreguidelines-owning-memory)
  } catch (const std::exception& e) {
    *error = e.what();
    return nullptr;
  }
}

}  // namespace velmo::host::sdl
