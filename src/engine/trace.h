#pragma once
// What the interpreter tells a statement trace as it runs (velmo run --trace). The engine only
// reports; what a trace makes of it is its owner's business. Engine::trace is null unless a
// trace is attached, and each report is behind one test of it, so a run without a trace pays a
// compare per statement and nothing more.

#include <cstdint>

#include "format/statement_table.h"

namespace velmo::engine {

struct Engine;

class TraceObserver {
 public:
  virtual ~TraceObserver() = default;
  // A statement is about to run; its code bytes start at `at` in the engine data segment.
  virtual void statement(const Engine& e, uint16_t at, const format::StatementInfo& s) = 0;
  // read_args has filled the argument list (layout::arg_count, arg_kind, arg_value).
  virtual void arguments(const Engine& e) = 0;
  // The script named at sb::script_name has just been read into the script buffer.
  virtual void script_loaded(const Engine& e) = 0;
};

}  // namespace velmo::engine
