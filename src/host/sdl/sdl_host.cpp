#include "host/sdl/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/message_text.h"
#include "host/display_picture.h"
#include "host/game_clock.h"
#include "host/player/drawing_pacer.h"
#include "host/player/scancodes.h"
#include "host/sdl/letterbox.h"
#include "host/sdl/quick_saves.h"
#include "host/sdl/recorder.h"
#include "host/text_console.h"

namespace velmo::host::sdl {

namespace {

using player::DrawingPacer;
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

std::ostream& or_default(std::ostream* s, std::ostream& fallback) {
  return s != nullptr ? *s : fallback;
}

}  // namespace

struct SdlHost::Impl {
  explicit Impl(SdlOptions o)
      : options(std::move(o)),
        console(or_default(options.console, std::cout)),
        diagnostics(or_default(options.diagnostics, std::cerr)),
        clock(ClockOptions{.turns_per_tick = options.turns_per_tick,
                           .look_turns = quit_look_turns,
                           .max_ticks = std::nullopt,
                           .tick_hz = options.tick_hz}) {}

  ~Impl() {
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
  void handle(const SDL_Event& event);
  void handle_key(const SDL_KeyboardEvent& key);
  void queue_mouse(int window_x, int window_y);
  void sleep_until_tick(Machine& machine);
  HostRequest advance(Machine& machine, PollGate& gate);
  void toggle_fullscreen();
  void take_screenshot();
  void quick_save();
  void quick_load();
  bool catching_up() const { return clock.ticks() < catch_up_until; }
  void sleep_until(Machine& machine, Clock::time_point moment);

  SdlOptions options;
  std::ostream& console;
  std::ostream& diagnostics;
  std::optional<Recorder> recorder;
  DumpWriter* dumps = nullptr;

  bool video_started = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  std::unique_ptr<Frame> frame = std::make_unique<Frame>();
  std::optional<uint64_t> shown_changes;  // the picture the texture holds
  TextConsole text;                       // shown while a text mode is set
  bool needs_present = true;
  bool fullscreen = false;

  GameClock clock;
  std::set<int> swallowed;  // keys the player took for itself: their release is not sent
  bool quit_requested = false;
  int next_shot = 1;
  DrawingPacer drawing{options.reveal_ms};

  // Snapshots: F5 writes one as the next tick begins (said once it is written), F9 ends the run
  // to start again from the newest; a run from a snapshot catches up unseen to its tick.
  QuickSaves quick_saves{options.screenshot_dir};
  std::optional<std::pair<uint64_t, std::filesystem::path>> snapshot_due;
  std::optional<std::filesystem::path> load_request;
  uint64_t catch_up_until = 0;
  // Backspace: a rewind point as each second begins, a step back per press or repeat.
  bool rewind_request = false;
};

void SdlHost::Impl::open_window() {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) sdl_failure("cannot start SDL's video");
  video_started = true;
  refuse_unseen_driver();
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
  window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            Frame::width * scale, Frame::height * scale, flags);
  if (window == nullptr) sdl_failure("cannot open a window");
  SDL_SetWindowMinimumSize(window, Frame::width / 4, Frame::height / 4);
  // In step with the display where the driver can; a renderer without it still works.
  renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer == nullptr) sdl_failure("cannot draw into the window");
  texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                              Frame::width, Frame::height);
  if (texture == nullptr) sdl_failure("cannot make the screen's texture");
  // The game draws its own pointer; the desktop's would stand over it.
  SDL_ShowCursor(SDL_DISABLE);
}

// Draws only when the shown picture (display_picture.h) moved or the window needs it again.
void SdlHost::Impl::present(Machine& machine) {
  const uint64_t changes = display_changes(machine, text);
  if (shown_changes != changes) {
    render_display(machine, text, *frame);
    SDL_UpdateTexture(texture, nullptr, frame->pixels.data(),
                      static_cast<int>(Frame::width * sizeof(uint32_t)));
    shown_changes = changes;
    needs_present = true;
  }
  if (!needs_present) return;
  int out_w = 0;
  int out_h = 0;
  SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
  const Rect r = fit_picture(out_w, out_h);
  const SDL_Rect dst{r.x, r.y, r.w, r.h};
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, &dst);
  SDL_RenderPresent(renderer);
  needs_present = false;
}

void SdlHost::Impl::handle(const SDL_Event& event) {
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
    case SDL_MOUSEMOTION:
      queue_mouse(event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (event.button.button != SDL_BUTTON_LEFT && event.button.button != SDL_BUTTON_RIGHT) break;
      queue_mouse(event.button.x, event.button.y);
      const MouseButton b =
          event.button.button == SDL_BUTTON_LEFT ? MouseButton::left : MouseButton::right;
      clock.arrived(ButtonChange{b, event.type == SDL_MOUSEBUTTONDOWN});
      break;
    }
    default:
      break;
  }
}

void SdlHost::Impl::handle_key(const SDL_KeyboardEvent& key) {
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
    if (down) rewind_request = true;
    return;
  }
  if (down) {
    const bool hotkey = (code == SDL_SCANCODE_Q && (mod & KMOD_CTRL) != 0) ||
                        (code == SDL_SCANCODE_RETURN && (mod & KMOD_ALT) != 0) ||
                        code == SDL_SCANCODE_F11 || code == SDL_SCANCODE_F12 ||
                        code == SDL_SCANCODE_F5 || code == SDL_SCANCODE_F9;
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
      } else {
        toggle_fullscreen();
      }
      return;
    }
  } else if (swallowed.erase(code) != 0) {
    return;
  }
  // A held key repeats its make code, as the PC keyboard's typematic does.
  std::vector<uint8_t> bytes = set1_bytes(code, down);
  if (!bytes.empty()) clock.arrived(KeyBytes{std::move(bytes)});
}

// The window point through the letterbox to a screen pixel.
void SdlHost::Impl::queue_mouse(int window_x, int window_y) {
  int win_w = 0;
  int win_h = 0;
  int out_w = 0;
  int out_h = 0;
  SDL_GetWindowSize(window, &win_w, &win_h);
  SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
  // Window points and output pixels differ on a high-density display.
  const int x = win_w > 0 ? window_x * out_w / win_w : window_x;
  const int y = win_h > 0 ? window_y * out_h / win_h : window_y;
  const Point p = to_screen(fit_picture(out_w, out_h), x, y);
  clock.arrived(MouseMove{p.x, p.y});
}

void SdlHost::Impl::toggle_fullscreen() {
  fullscreen = !fullscreen;
  SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  needs_present = true;
}

void SdlHost::Impl::take_screenshot() {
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
  if (recorder) recorder->note(clock.ticks(), "screenshot " + file.filename().string());
}

// As the next tick begins, before its input: the recording has it at that tick, so that its
// replay writes the same snapshot.
void SdlHost::Impl::quick_save() {
  if (dumps == nullptr || catching_up()) return;
  const uint64_t tick = clock.ticks() + 1;
  const std::filesystem::path file = quick_saves.next_file();
  clock.schedule_first({tick, TakeSnapshot{file}});
  snapshot_due.emplace(tick, file);
  if (recorder) recorder->snapshot(tick, file);
}

void SdlHost::Impl::quick_load() {
  if (catching_up()) return;
  load_request = quick_saves.newest();
  if (!load_request) {
    diagnostics << "velmo: no snapshot to load in " << printable(options.screenshot_dir.string())
                << " (F5 takes one)\n";
    return;
  }
  const std::string problem =
      options.snapshot_problem ? options.snapshot_problem(*load_request) : std::string();
  if (!problem.empty()) {
    diagnostics << "velmo: " << problem << "; the game goes on\n";
    load_request.reset();
    return;
  }
  diagnostics << "velmo: loading the snapshot " << printable(load_request->string()) << '\n';
}

// Sleeps until the next tick's moment, taking the desktop's events as they come; a quit
// request cuts the sleep short.
void SdlHost::Impl::sleep_until_tick(Machine& machine) {
  // Tab may go down or up during the sleep, which moves the moment.
  SDL_Event event;
  while (true) {
    while (SDL_PollEvent(&event) != 0) handle(event);
    if (quit_requested) return;
    if (needs_present) present(machine);
    const Clock::time_point now = Clock::now();
    const Clock::time_point moment = clock.next_moment();
    if (now >= moment) return;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(moment - now).count();
    if (SDL_WaitEventTimeout(&event, static_cast<int>(left)) != 0) handle(event);
  }
}

// Sleeps until `moment`, taking events as they come; a quit request cuts it short.
void SdlHost::Impl::sleep_until(Machine& machine, Clock::time_point moment) {
  SDL_Event event;
  while (true) {
    while (SDL_PollEvent(&event) != 0) handle(event);
    if (quit_requested) return;
    if (needs_present) present(machine);
    const Clock::time_point now = Clock::now();
    if (now >= moment) return;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(moment - now).count();
    if (SDL_WaitEventTimeout(&event, static_cast<int>(left)) != 0) handle(event);
  }
}

// One tick, then what arrived during the last one (GameClock), so that the recording replays
// headless to the same state.
HostRequest SdlHost::Impl::advance(Machine& machine, PollGate& gate) {
  const HostRequest played = clock.tick(machine, gate);
  if (snapshot_due && clock.ticks() >= snapshot_due->first) {
    diagnostics << "velmo: snapshot written to " << printable(snapshot_due->second.string())
                << '\n';
    snapshot_due.reset();
  }
  // A rewind point as the next second begins, also while catching up.
  const uint64_t second = std::max<uint32_t>(options.tick_hz, 1);
  if ((clock.ticks() + 1) % second == 0) clock.schedule_first({clock.ticks() + 1, RewindPoint{}});
  if (played != HostRequest::none) return played;
  // The run ends for the load, unrecorded: the recording starts again with the new run.
  if (load_request || rewind_request) return HostRequest::quit;
  if (!quit_requested) return HostRequest::none;
  if (recorder) recorder->quit(clock.ticks());
  return HostRequest::quit;
}

SdlHost::SdlHost(SdlOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
  impl_->open_window();
  // The start is the first rewind point.
  impl_->clock.schedule({0, RewindPoint{}});
  if (impl_->options.record != nullptr) {
    impl_->recorder.emplace(*impl_->options.record, impl_->options.title);
    impl_->clock.attach_log(&*impl_->recorder);
  }
  impl_->clock.set_gate(gate);
}

SdlHost::~SdlHost() = default;

HostRequest SdlHost::poll(Machine& machine) {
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
  if (impl_->needs_present) impl_->present(machine);
  if (!impl_->quit_requested) return HostRequest::none;
  if (impl_->recorder) impl_->recorder->quit(impl_->clock.ticks());
  return HostRequest::quit;
}

HostRequest SdlHost::wait(Machine& machine) {
  if (impl_->catching_up()) return impl_->advance(machine, gate);
  impl_->present(machine);
  impl_->sleep_until_tick(machine);
  return impl_->advance(machine, gate);
}

// The fatal message's key wait takes no game time, and headless runs skip it: its key is
// delivered at once and left out of the recording.
HostRequest SdlHost::wait_for_key(Machine& machine) {
  impl_->present(machine);
  SDL_Event event;
  while (true) {
    while (SDL_PollEvent(&event) != 0) impl_->handle(event);
    if (impl_->quit_requested) return HostRequest::quit;
    if (impl_->clock.deliver_untimed(machine)) return HostRequest::none;
    if (impl_->needs_present) impl_->present(machine);
    if (SDL_WaitEventTimeout(&event, key_wait_ms) != 0) impl_->handle(event);
  }
}

// The drawing's frames as DrawingPacer paces them. Fast-forward and a quit request let it
// finish at once. No tick passes: the tick pacer starts afresh after it rather than rushing.
void SdlHost::drawing_progress(Machine& machine, int done, int total) {
  Impl& w = *impl_;
  if (w.clock.fast() || w.quit_requested || w.catching_up()) return;
  const std::optional<Clock::time_point> moment = w.drawing.frame_moment(done, total, Clock::now());
  if (!moment) return;
  w.present(machine);
  w.sleep_until(machine, *moment);
}

void SdlHost::console_write(std::string_view text) {
  impl_->console << text;
  impl_->console.flush();
  impl_->text.write(text);
}

void SdlHost::attach_dumps(DumpWriter* dumps) {
  impl_->dumps = dumps;
  impl_->clock.attach_dumps(dumps);
}

void SdlHost::play(const EventSchedule& events) {
  for (const ScheduledEvent& event : events) impl_->clock.schedule(event);
  impl_->clock.set_gate(gate);
}

void SdlHost::log_inputs(InputHistory& history) {
  history.pass_on_to(impl_->recorder ? &*impl_->recorder : nullptr);
  impl_->clock.attach_log(&history);
}

void SdlHost::catch_up(const EventSchedule& events, uint64_t until) {
  impl_->catch_up_until = until;
  play(events);
}

std::optional<std::filesystem::path> SdlHost::take_load_request() {
  return std::exchange(impl_->load_request, std::nullopt);
}

bool SdlHost::take_rewind_request() {
  return std::exchange(impl_->rewind_request, false);
}

void SdlHost::start_again(std::string_view note) {
  Impl& w = *impl_;
  w.clock.restart(gate);
  w.text = TextConsole{};
  w.shown_changes.reset();
  w.snapshot_due.reset();
  w.catch_up_until = 0;
  w.rewind_request = false;
  w.clock.schedule_first({0, RewindPoint{}});
  if (w.recorder) {
    w.recorder.emplace(*w.options.record, w.options.title);
    w.recorder->note(0, note);
  }
}

void SdlHost::show_error(std::string_view message) {
  const std::string text(message);
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "velmo", text.c_str(), impl_->window);
}

uint64_t SdlHost::clock() const {
  return impl_->clock.ticks();
}

bool SdlHost::quit_requested() const {
  return impl_->quit_requested;
}

}  // namespace velmo::host::sdl
