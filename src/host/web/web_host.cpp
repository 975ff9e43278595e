#include "host/web/web_host.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/display_picture.h"
#include "host/game_clock.h"
#include "host/player/drawing_pacer.h"
#include "host/player/frame_pacer.h"
#include "host/player/player_controls.h"
#include "host/player/snapshot_keys.h"
#include "host/sdl/quick_saves.h"
#include "host/text_console.h"
#include "host/web/dom_input.h"
#include "host/web/timer_sleep.h"
#include "host/web/touch_gestures.h"
#include "host/web/web_sound.h"

// The picture into a canvas of its own, 640 x 480, as RGBA bytes straight out of the module's
// memory (its 2D context is kept on the module, so each frame costs one putImageData); the
// page shows it on the canvas as large as the page's room allows (Module.velmoShow), else
// the canvas takes it as it is.
// NOLINTBEGIN
EM_JS(void, velmo_web_draw, (const char* selector, const uint8_t* rgba, int w, int h), {
  if (!Module.velmoContext) {
    const canvas = document.querySelector(UTF8ToString(selector));
    if (!canvas) return;
    const picture = document.createElement('canvas');
    picture.width = w;
    picture.height = h;
    Module.velmoCanvas = canvas;
    Module.velmoContext = picture.getContext('2d', {alpha : false});
  }
  const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4);
  Module.velmoContext.putImageData(new ImageData(pixels, w, h), 0, 0);
  if (Module.velmoShow) {
    Module.velmoShow();
  } else {
    const canvas = Module.velmoCanvas;
    canvas.width = w;
    canvas.height = h;
    canvas.getContext('2d', {alpha : false}).drawImage(Module.velmoContext.canvas, 0, 0);
  }
  Module.velmoFrames = (Module.velmoFrames || 0) + 1;
});
// Keys typed into the page's own fields (the words for a game folder) are not the game's.
EM_JS(int, velmo_web_typing, (), {
  const e = document.activeElement;
  return e && (e.tagName == 'INPUT' || e.tagName == 'TEXTAREA') && e.type != 'file' ? 1 : 0;
});
// What the player's own features show, for the page and its test: Module.velmoPlayer.
EM_JS(void, velmo_web_player, (int overlay, int skipping, int auto_advancing, int menu), {
  Module.velmoPlayer = {overlay : overlay, skipping : skipping, auto : auto_advancing, menu : menu};
});
// The ticks of the running game, read when asked (bench/page_text_rate.mjs): the host keeps
// the count in its own memory, so a tick costs no call into the page.
EM_JS(void, velmo_web_ticks_at, (const uint32_t* ticks), {
  Module.velmoTicks = function() {
    return HEAPU32[ticks >> 2];
  };
});
// NOLINTEND

namespace velmo::host::web {

namespace {

using Clock = GameClock::RealClock;

// How long the fatal message's key wait sleeps between looks.
constexpr int key_wait_ms = 50;
// Without the busy-loop floor, how many turns pass between two visits to the browser.
constexpr uint64_t yield_turns = 1 << 20;
// Unpaced, how many ticks pass between two visits to the browser.
constexpr uint64_t yield_ticks = 500;

// The keys the player's own features know, by their place on the keyboard, as in the window.
player::PlayerKey player_key(std::string_view code) {
  struct Named {
    std::string_view code;
    player::PlayerKey key;
  };
  static constexpr std::array<Named, 9> keys{{
      {"KeyL", player::PlayerKey::log},
      {"PageUp", player::PlayerKey::page_up},
      {"PageDown", player::PlayerKey::page_down},
      {"ArrowUp", player::PlayerKey::up},
      {"ArrowDown", player::PlayerKey::down},
      {"Escape", player::PlayerKey::escape},
      {"KeyS", player::PlayerKey::skip},
      {"KeyA", player::PlayerKey::auto_advance},
      {"F1", player::PlayerKey::help},
  }};
  for (const Named& k : keys) {
    if (k.code == code) return k.key;
  }
  return player::PlayerKey::other;
}

// Keys the browser keeps: reload, full screen, its tools, and what the system key does. F5
// reloads only where the page has no snapshots for it to take.
bool browsers_key(const EmscriptenKeyboardEvent& e, bool snapshots) {
  const std::string_view code = e.code;
  if (e.metaKey != 0 || code == "F11" || code == "F12") return true;
  if (code == "F5" && (!snapshots || e.ctrlKey != 0 || e.shiftKey != 0)) return true;
  return e.ctrlKey != 0 && (code == "KeyR" || code == "KeyW" || code == "KeyT" || code == "KeyN" ||
                            code == "KeyL" || code == "Tab");
}

}  // namespace

struct WebHost::Impl {
  explicit Impl(WebOptions o)
      : options(std::move(o)),
        clock(ClockOptions{.turns_per_tick = options.turns_per_tick,
                           .look_turns = yield_turns,
                           .max_ticks = options.max_ticks,
                           .tick_hz = options.tick_hz}),
        controls(player::ControlsOptions{.tick_hz = options.tick_hz.value_or(60),
                                         .auto_base_ms = player::ControlsOptions{}.auto_base_ms,
                                         .auto_ms_per_char = options.auto_ms_per_char},
                 clock) {
    clock.attach_ticks(&sound);
  }

  void present(Machine& machine);
  void wheel(const EmscriptenWheelEvent& e);
  void publish() const {
    velmo_web_player(static_cast<int>(controls.overlay()), controls.skipping() ? 1 : 0,
                     controls.auto_advancing() ? 1 : 0, controls.in_menu() ? 1 : 0);
  }
  bool rushing() const { return clock.fast() || controls.skipping(); }
  void key(int type, const EmscriptenKeyboardEvent& e);
  void mouse(int type, const EmscriptenMouseEvent& e);
  void button(MouseButton b, bool down);
  void touch(int type, const EmscriptenTouchEvent& e);
  void pointer(const std::vector<PointerAction>& actions);
  void take_long_press();
  void sleep_until(Machine& machine, Clock::time_point moment, bool follow_fast);
  void sleep_to_tick(Machine& machine);
  HostRequest advance(Machine& machine, PollGate& gate);
  bool snapshots() const { return !options.snapshot_dir.empty(); }
  void quick_save();
  void quick_load();

  WebOptions options;
  std::unique_ptr<Frame> frame = std::make_unique<Frame>();
  std::vector<uint8_t> rgba = std::vector<uint8_t>(size_t{Frame::width} * Frame::height * 4);
  std::unique_ptr<Frame> overlaid = std::make_unique<Frame>();  // frame and the player's overlay
  std::optional<uint64_t> shown_changes;
  std::optional<uint64_t> shown_overlay;
  TextConsole text;  // shown while a text mode is set

  WebSound sound;
  GameClock clock;
  player::PlayerControls controls;
  player::FramePacer frames;
  std::set<std::string> held;   // keys down that reached the game: only their release is sent
  std::set<std::string> taken;  // keys down the player's features took: their release too
  std::set<MouseButton> taken_buttons;  // pressed on an overlay: their release too
  bool quit_requested = false;
  uint64_t unpaced_waits = 0;
  player::DrawingPacer drawing{options.reveal_ms};
  TouchGestures gestures;
  DumpWriter* dumps = nullptr;
  // Snapshots: F5 writes one as the next tick begins (said once it is written), F9 ends the run
  // to start again from the newest, read into the machine.
  sdl::QuickSaves quick_saves{options.snapshot_dir};
  // Backspace: a rewind point as each second begins, a step back per press or repeat.
  player::SnapshotKeys snaps;
  uint32_t ticks_seen = 0;  // the clock's ticks, for the page (velmo_web_ticks_at)
};

namespace {

double now_ms() {
  return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

}  // namespace

// Draws only when the shown picture (display_picture.h) or the player's overlay moved: a still
// screen costs nothing. The overlay goes over a copy: the game's picture stays as it is. While
// the clock runs fast, once a display refresh at most.
void WebHost::Impl::present(Machine& machine) {
  const uint64_t changes = display_changes(machine, text);
  const uint64_t overlay = controls.changes();
  if (shown_changes == changes && shown_overlay == overlay) return;
  if (!frames.due(Clock::now(), rushing())) return;
  if (shown_changes != changes) render_display(machine, text, *frame);
  const Frame* picture = frame.get();
  if (controls.overlay() != player::Overlay::none || controls.skipping() ||
      controls.auto_advancing()) {
    *overlaid = *frame;
    controls.draw(machine, *overlaid);
    picture = overlaid.get();
  }
  if (shown_overlay != overlay) publish();
  uint8_t* out = rgba.data();
  for (const uint32_t p : picture->pixels) {
    out[0] = static_cast<uint8_t>(p >> 16);
    out[1] = static_cast<uint8_t>(p >> 8);
    out[2] = static_cast<uint8_t>(p);
    out[3] = 0xFF;
    out += 4;
  }
  velmo_web_draw(options.canvas.c_str(), rgba.data(), Frame::width, Frame::height);
  frames.shown(Clock::now());
  shown_changes = changes;
  shown_overlay = overlay;
}

void WebHost::Impl::key(int type, const EmscriptenKeyboardEvent& e) {
  const std::string code = e.code;
  const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
  // So is Backspace: each press and each repeat while it is held goes back a step (those that
  // came while the page caught up count once it has).
  if (code == "Backspace" && snapshots()) {
    if (down) snaps.rewind_request = true;
    return;
  }
  // The snapshot keys are the page's alone, as in the window.
  if ((code == "F5" || code == "F9") && snapshots()) {
    if (!down || e.repeat != 0 || e.ctrlKey != 0 || e.altKey != 0) return;
    if (code == "F5") {
      quick_save();
    } else {
      quick_load();
    }
    return;
  }
  // Tab belongs to the player, as in the window: held, it runs the clock fast.
  if (code == "Tab" && e.ctrlKey == 0) {
    clock.set_fast(down);
    return;
  }
  // The player's own keys, without Ctrl or Alt, and every key while an overlay is open.
  if (down && e.ctrlKey == 0 && e.altKey == 0 && held.count(code) == 0) {
    const bool again = e.repeat != 0 && taken.count(code) != 0;
    if (again) {
      controls.key_repeated(player_key(code));
      return;
    }
    if (controls.key_down(player_key(code))) {
      taken.insert(code);
      publish();
      return;
    }
  }
  if (!down && taken.erase(code) != 0) return;
  if (down) {
    held.insert(code);
  } else if (held.erase(code) == 0) {
    return;  // its press went to the browser
  }
  // A held key repeats its make code, as the PC keyboard's typematic does.
  std::vector<uint8_t> bytes = set1_bytes_of(code, down);
  if (!bytes.empty()) clock.arrived(KeyBytes{std::move(bytes)});
}

// The canvas point through the page's scaling to a screen pixel.
void WebHost::Impl::mouse(int type, const EmscriptenMouseEvent& e) {
  double css_w = 0;
  double css_h = 0;
  emscripten_get_element_css_size(options.canvas.c_str(), &css_w, &css_h);
  const ScreenPoint p =
      to_screen(static_cast<double>(e.targetX), static_cast<double>(e.targetY), css_w, css_h);
  clock.arrived(MouseMove{p.x, p.y});
  if (type == EMSCRIPTEN_EVENT_MOUSEMOVE || (e.button != 0 && e.button != 2)) return;
  button(e.button == 0 ? MouseButton::left : MouseButton::right,
         type == EMSCRIPTEN_EVENT_MOUSEDOWN);
}

// Clicks on an overlay are the player's, the mouse's and the fingers' alike; a right click
// closes it.
void WebHost::Impl::button(MouseButton b, bool down) {
  if (down && controls.overlay() != player::Overlay::none) {
    if (b == MouseButton::right) controls.right_click();
    taken_buttons.insert(b);
    return;
  }
  if (!down && taken_buttons.erase(b) != 0) return;
  clock.arrived(ButtonChange{b, down});
}

// The wheel opens, scrolls and closes the text log.
void WebHost::Impl::wheel(const EmscriptenWheelEvent& e) {
  if (e.deltaY != 0) controls.wheel(e.deltaY < 0);
}

// The fingers on the canvas as the mouse (touch_gestures.h). The touches of an end or a cancel
// that changed have left the screen; the others are still on it.
void WebHost::Impl::touch(int type, const EmscriptenTouchEvent& e) {
  std::vector<Touch> changed;
  int lifted = 0;
  for (int i = 0; i < e.numTouches; ++i) {
    const EmscriptenTouchPoint& t = e.touches[i];
    if (t.isChanged == 0) continue;
    changed.push_back(
        {t.identifier, static_cast<double>(t.targetX), static_cast<double>(t.targetY)});
    ++lifted;
  }
  switch (type) {
    case EMSCRIPTEN_EVENT_TOUCHSTART:
      pointer(gestures.started(changed, e.numTouches, now_ms()));
      break;
    case EMSCRIPTEN_EVENT_TOUCHMOVE:
      pointer(gestures.moved(changed));
      break;
    case EMSCRIPTEN_EVENT_TOUCHEND:
      pointer(gestures.ended(e.numTouches - lifted));
      break;
    default:
      gestures.cancelled();
      break;
  }
}

// A click comes as the button down and up at once: the clock keeps it down for one tick.
void WebHost::Impl::pointer(const std::vector<PointerAction>& actions) {
  double css_w = 0;
  double css_h = 0;
  emscripten_get_element_css_size(options.canvas.c_str(), &css_w, &css_h);
  for (const PointerAction& a : actions) {
    const ScreenPoint p = to_screen(a.x, a.y, css_w, css_h);
    clock.arrived(MouseMove{p.x, p.y});
    if (a.kind == PointerAction::Kind::move) continue;
    const MouseButton b =
        a.kind == PointerAction::Kind::left_click ? MouseButton::left : MouseButton::right;
    button(b, true);
    button(b, false);
  }
}

// A finger held still comes to its right click while the game waits.
void WebHost::Impl::take_long_press() {
  pointer(gestures.due(now_ms()));
}

// Gives the browser its loop back until `moment` (the next tick's, which Tab may move while
// asleep, when `follow_fast`); a quit request cuts it short.
void WebHost::Impl::sleep_until(Machine& machine, Clock::time_point moment, bool follow_fast) {
  while (!quit_requested) {
    present(machine);
    take_long_press();
    if (follow_fast) moment = clock.next_moment();
    const auto left = timer_sleep(Clock::now(), moment, follow_fast && clock.fast());
    if (!left) return;
    emscripten_sleep(static_cast<unsigned>(left->count()));
  }
}

// As the next tick begins, before its input, as the window takes it.
void WebHost::Impl::quick_save() {
  if (dumps == nullptr || snaps.pending()) return;
  snaps.ask(clock, quick_saves.next_file());
}

// The page shows what goes to the error stream on its status line.
void WebHost::Impl::quick_load() {
  if (snaps.load_request) return;
  snaps.load_request = quick_saves.newest();
  if (!snaps.load_request) {
    std::cerr << "velmo: no snapshot to load yet (F5 takes one)\n";
    return;
  }
  const std::string problem =
      options.snapshot_problem ? options.snapshot_problem(*snaps.load_request) : std::string();
  if (!problem.empty()) {
    std::cerr << "velmo: " << problem << "; the game goes on\n";
    snaps.load_request.reset();
    return;
  }
  std::cerr << "velmo: loading the snapshot " << snaps.load_request->filename().string() << '\n';
}

// Until the next tick's moment; unpaced, a visit to the browser now and then so that the tab
// goes on answering.
void WebHost::Impl::sleep_to_tick(Machine& machine) {
  if (options.tick_hz && !controls.skipping()) {
    sleep_until(machine, clock.next_moment(), true);
  } else if (++unpaced_waits % yield_ticks == 0) {
    present(machine);
    emscripten_sleep(0);
  }
}

// One tick, then what arrived during the last one (GameClock), as in the window player and a
// headless run.
HostRequest WebHost::Impl::advance(Machine& machine, PollGate& gate) {
  const HostRequest r = clock.tick(machine, gate);
  ticks_seen = static_cast<uint32_t>(clock.ticks());
  controls.ticked();
  clock.set_gate(gate);
  for (const std::filesystem::path& written :
       snaps.ticked(clock, options.tick_hz.value_or(60), snapshots()))
    std::cerr << "velmo: snapshot written to " << written.filename().string() << " (F9 loads it)\n";
  // The run ends for the load or the step back: the page starts it again from there.
  const bool again = snaps.load_request || snaps.rewind_request;
  return quit_requested || again ? HostRequest::quit : r;
}

namespace {

EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* e, void* impl) {
  auto* w = static_cast<WebHost::Impl*>(impl);
  if (browsers_key(*e, w->snapshots()) || velmo_web_typing() != 0) return EM_FALSE;
  w->key(type, *e);
  return EM_TRUE;  // the page does not scroll on Space or the arrows
}

EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* e, void* impl) {
  static_cast<WebHost::Impl*>(impl)->mouse(type, *e);
  return EM_TRUE;
}

// Taken, the touches make no mouse events of the browser's, nor scroll or zoom the page.
EM_BOOL on_touch(int type, const EmscriptenTouchEvent* e, void* impl) {
  static_cast<WebHost::Impl*>(impl)->touch(type, *e);
  return EM_TRUE;
}

EM_BOOL on_wheel(int /*type*/, const EmscriptenWheelEvent* e, void* impl) {
  static_cast<WebHost::Impl*>(impl)->wheel(*e);
  return EM_TRUE;  // the page does not scroll under the canvas
}

}  // namespace

WebHost::WebHost(WebOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  const char* canvas = impl_->options.canvas.c_str();
  emscripten_set_keydown_callback(window, impl_.get(), EM_TRUE, on_key);
  emscripten_set_keyup_callback(window, impl_.get(), EM_TRUE, on_key);
  emscripten_set_mousemove_callback(canvas, impl_.get(), EM_TRUE, on_mouse);
  emscripten_set_mousedown_callback(canvas, impl_.get(), EM_TRUE, on_mouse);
  emscripten_set_mouseup_callback(canvas, impl_.get(), EM_TRUE, on_mouse);
  emscripten_set_touchstart_callback(canvas, impl_.get(), EM_TRUE, on_touch);
  emscripten_set_touchmove_callback(canvas, impl_.get(), EM_TRUE, on_touch);
  emscripten_set_touchend_callback(canvas, impl_.get(), EM_TRUE, on_touch);
  emscripten_set_touchcancel_callback(canvas, impl_.get(), EM_TRUE, on_touch);
  emscripten_set_wheel_callback(canvas, impl_.get(), EM_TRUE, on_wheel);
  velmo_web_ticks_at(&impl_->ticks_seen);
  // The start is the first rewind point.
  if (impl_->snapshots()) impl_->clock.schedule({0, RewindPoint{}});
  impl_->clock.set_gate(gate);
}

WebHost::~WebHost() {
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  const char* canvas = impl_->options.canvas.c_str();
  emscripten_set_keydown_callback(window, nullptr, EM_TRUE, nullptr);
  emscripten_set_keyup_callback(window, nullptr, EM_TRUE, nullptr);
  emscripten_set_mousemove_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_mousedown_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_mouseup_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchstart_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchmove_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchend_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchcancel_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_wheel_callback(canvas, nullptr, EM_TRUE, nullptr);
}

HostRequest WebHost::poll(Machine& machine) {
  // The busy-loop floor, as in the window: a script that polls in a loop still sees time pass.
  const GameClock::PollDue due = impl_->clock.take_poll(gate);
  if (due == GameClock::PollDue::tick) return wait(machine);
  if (due == GameClock::PollDue::nothing) return impl_->clock.poll(machine, gate);
  // A loop that never waits still lets the page draw and take its events now and then.
  impl_->present(machine);
  emscripten_sleep(0);
  return impl_->quit_requested ? HostRequest::quit : HostRequest::none;
}

HostRequest WebHost::wait(Machine& machine) {
  impl_->sleep_to_tick(machine);
  return impl_->advance(machine, gate);
}

// The fatal message's key wait takes no game time, as in the window.
HostRequest WebHost::wait_for_key(Machine& machine) {
  while (!impl_->quit_requested) {
    if (impl_->clock.deliver_untimed(machine)) return HostRequest::none;
    impl_->present(machine);
    emscripten_sleep(key_wait_ms);
  }
  return HostRequest::quit;
}

// Paced as the window paces it (DrawingPacer).
void WebHost::drawing_progress(Machine& machine, int done, int total) {
  Impl& w = *impl_;
  if (!w.options.tick_hz || w.rushing() || w.quit_requested) return;
  const std::optional<Clock::time_point> moment = w.drawing.frame_moment(done, total, Clock::now());
  if (moment) w.sleep_until(machine, *moment, false);
}

void WebHost::console_write(std::string_view text) {
  std::cout << text;
  std::cout.flush();
  impl_->text.write(text);
}

void WebHost::attach_dumps(DumpWriter* dumps) {
  impl_->dumps = dumps;
  impl_->snaps.attach(dumps);
  impl_->clock.attach_dumps(&impl_->snaps);
}

void WebHost::play(const EventSchedule& events) {
  for (const ScheduledEvent& event : events) impl_->clock.schedule(event);
  impl_->clock.set_gate(gate);
}

player::GameEvents& WebHost::game_events() {
  return impl_->controls;
}

void WebHost::request_quit() {
  impl_->quit_requested = true;
}

void WebHost::log_inputs(InputHistory& history) {
  impl_->clock.attach_log(&history);
}

std::optional<std::filesystem::path> WebHost::take_load_request() {
  return std::exchange(impl_->snaps.load_request, std::nullopt);
}

bool WebHost::take_rewind_request() {
  return std::exchange(impl_->snaps.rewind_request, false);
}

uint64_t WebHost::clock() const {
  return impl_->clock.ticks();
}

void WebHost::start_again() {
  Impl& w = *impl_;
  w.clock.restart(gate);
  w.text = TextConsole{};
  w.shown_changes.reset();
  w.snaps.start_again(w.clock);
}

void WebHost::resume_clock(uint64_t tick, uint64_t turns) {
  impl_->clock.resume_at(tick, turns, gate);
}

bool WebHost::quit_requested() const {
  return impl_->quit_requested;
}

void WebHost::music(const sound::SynthMessage& message) {
  impl_->sound.post(message);
}

}  // namespace velmo::host::web
