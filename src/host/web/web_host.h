#pragma once
// The browser's host: the screen in a <canvas>, the page's keyboard and mouse, and the
// headless clock paced to real time as in the window player. Every wait sleeps through
// emscripten_sleep, which hands the browser its main loop back until the next tick (the page
// is linked with ASYNCIFY), so the tab stays responsive and idle while a game waits.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/host.h"

namespace velmo::host::web {

struct WebOptions {
  std::string canvas = "#screen";  // the CSS selector of the canvas
  uint32_t tick_hz = 60;
  uint64_t turns_per_tick = default_turns_per_tick;
  // How long a full-screen circle reveal is shown taking (0: at once), as in the window.
  uint32_t reveal_ms = 1500;
};

class WebHost final : public Host {
 public:
  explicit WebHost(WebOptions options);
  ~WebHost() override;
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;
  WebHost(WebHost&&) = delete;
  WebHost& operator=(WebHost&&) = delete;

  HostRequest poll(Machine& machine) override;
  HostRequest wait(Machine& machine) override;
  HostRequest wait_for_key(Machine& machine) override;
  void console_write(std::string_view text) override;
  void drawing_progress(Machine& machine, int done, int total) override;

  // The page wants the run to end (it is about to start another game): taken at the next
  // tick.
  void request_quit();

  // Public only so that the page's event callbacks can reach it; it stays opaque.
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmo::host::web
