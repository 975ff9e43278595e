#pragma once
// A file that an observer of the engine writes as the run goes (the statement trace, the text
// log), as the session owns it: a line that cannot be written, or a failing close, names the
// file, detaches the observer and marks the run failed.

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "common/host_files.h"
#include "engine/engine.h"

namespace velmo::app {

template <typename Writer, typename Observer>
class ObserverFile {
 public:
  // `attached` is where the engine finds the observer (its own pointer, or one that a feed
  // passes reports on to), `what` the file's name in messages; `write_failed` is set when the
  // file is lost.
  ObserverFile(engine::Engine& e, Observer*& attached, std::string what, bool& write_failed)
      : engine_(e), attached_(attached), what_(std::move(what)), write_failed_(write_failed) {}
  // The writer calls back into this object.
  ObserverFile(const ObserverFile&) = delete;
  ObserverFile& operator=(const ObserverFile&) = delete;

  // Writes a new file at `path`, if one is asked for, with the observer attached.
  void open(const std::optional<std::filesystem::path>& path) {
    attached_ = nullptr;
    writer_.reset();
    file_.reset();
    path_ = path;
    if (!path_) return;
    file_ = std::make_unique<std::ofstream>(*path_);
    if (!*file_) return failed();
    writer_ = std::make_unique<Writer>(*file_, [this] { failed(); });
    attached_ = writer_.get();
  }

  // Writes what the writer still holds and closes the file.
  void close() {
    if (attached_ == nullptr) return;  // no file, or one lost and said so
    writer_->finish();
    if (attached_ == nullptr) return;
    attached_ = nullptr;
    file_->close();
    if (file_->fail()) failed();
  }

 private:
  void failed() {
    engine_.message("cannot write the " + what_ + ' ' + printable(path_->string()) + ": " +
                    error_text(errno));
    write_failed_ = true;
    // The writer stays (this may run inside it); the engine stops reporting to it.
    attached_ = nullptr;
  }

  engine::Engine& engine_;
  Observer*& attached_;
  std::string what_;
  bool& write_failed_;
  std::optional<std::filesystem::path> path_;
  std::unique_ptr<std::ofstream> file_;
  std::unique_ptr<Writer> writer_;
};

}  // namespace velmo::app
