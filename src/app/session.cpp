#include "app/session.h"

#include <iostream>

#include "engine/startup/startup.h"
#include "host/png_writer.h"

namespace velmo::app {

namespace {

std::ostream& or_default(std::ostream* s, std::ostream& fallback) {
  return s != nullptr ? *s : fallback;
}

engine::EngineOptions engine_options(const SessionOptions& o) {
  engine::EngineOptions e;
  e.max_steps = o.max_steps;
  e.diagnostics = o.diagnostics;
  return e;
}

}  // namespace

Session::Session(SessionOptions options)
    : options_(std::move(options)),
      host_(options_.events, options_.max_ticks, *this, or_default(options_.console, std::cout)),
      pc_(options_.pc, host_),
      engine_(pc_, engine_options(options_)) {
  engine_.options.at_end = [this] { at_end(); };
  host_.set_turns_per_tick(options_.turns_per_tick);
  pc_.dos.set_command_tail(options_.command_tail);
  if (options_.music_log) {
    music_log_ = std::make_unique<std::ofstream>(*options_.music_log);
    if (!*music_log_) {
      engine_.message("cannot write the music log " + printable(options_.music_log->string()));
      write_failed_ = true;
      music_log_.reset();
    } else {
      pc_.music.set_observer([this](const platform::MusicCall& c) { log_music_call(c); });
    }
  }
}

engine::ExitStatus Session::run() {
  engine::ExitStatus status = engine::ExitStatus::ok;
  try {
    engine::startup(engine_);
  } catch (const engine::ProgramExit& exit) {
    status = exit.status;
  }
  if (music_log_) music_log_->flush();
  // A dump that could not be written must not let the run pass as a success.
  if (write_failed_ && status == engine::ExitStatus::ok) status = engine::ExitStatus::file_error;
  return status;
}

std::vector<uint8_t> Session::segment() const {
  const uint8_t* d = engine_.ds.data();
  return {d, d + 0x10000};
}

std::vector<uint8_t> Session::end_state_block() const {
  if (end_segment_.empty()) return {};
  const auto begin = end_segment_.begin() + engine::layout::state_block;
  return {begin, begin + engine::layout::state_block_size};
}

std::vector<uint8_t> Session::planes() {
  using namespace engine::layout;
  std::vector<uint8_t> out;
  out.reserve(16u * plane_bytes);
  for (int k = 0; k < 4; ++k) {
    const auto& plane = pc_.vga.plane(k);
    out.insert(out.end(), plane.begin() + 3200, plane.begin() + 3200 + plane_bytes);
  }
  const uint16_t frame = engine_.ds.word(ems_frame);
  for (int i = 0; i < 12; ++i) {
    uint16_t segment = static_cast<uint16_t>(first_plane_segment + i * plane_paragraphs);
    if (i >= 10) {
      // Planes 2 and 3 of page 3 exist only once expanded memory is mapped.
      if (frame == 0) {
        out.insert(out.end(), plane_bytes, 0);
        continue;
      }
      segment = static_cast<uint16_t>(frame + (i - 10) * plane_paragraphs);
    }
    for (uint32_t b = 0; b < plane_bytes; ++b) {
      out.push_back(pc_.memory.read8(segment, static_cast<uint16_t>(b)));
    }
  }
  return out;
}

void Session::write_file(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    engine_.message("cannot write " + printable(file.string()));
    write_failed_ = true;
  }
}

void Session::dump_state(const std::filesystem::path& file) {
  const uint8_t* block = engine_.ds.data() + engine::layout::state_block;
  write_file(file, {block, block + engine::layout::state_block_size});
}

void Session::screenshot(const std::filesystem::path& file) {
  auto frame = std::make_unique<host::Frame>();
  pc_.render(*frame);
  try {
    host::write_png(file, *frame);
  } catch (const std::exception& e) {
    engine_.message(e.what());
    write_failed_ = true;
  }
}

void Session::at_end() {
  if (options_.keep_end_snapshot) {
    end_segment_ = segment();
    end_planes_ = planes();
  }
  if (options_.dump_state) dump_state(*options_.dump_state);
  if (options_.dump_segment) write_file(*options_.dump_segment, segment());
  if (options_.dump_planes) write_file(*options_.dump_planes, planes());
  if (options_.dump_screen) screenshot(*options_.dump_screen);
}

void Session::log_music_call(const platform::MusicCall& c) {
  std::ostream& out = *music_log_;
  out << "fn=" << int{c.function};
  if (c.function == 0 || c.function == 4) {
    const uint16_t seg = c.function == 0 ? c.es : c.ds;
    if (seg == engine::layout::music_bank_segment) {
      out << " seg=music";
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%04X", seg);
      out << " seg=" << hex;
    }
    out << " off=" << c.bx;
  } else if (c.function == 3 || c.function == 6) {
    out << " bx=" << c.bx;
  }
  out << '\n';
}

}  // namespace velmo::app
