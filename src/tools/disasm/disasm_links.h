#pragma once
// What ties the places of a script together: the constants that may be offsets of its own
// items, found by the first pass, and the labels and notes the writer then puts in their place.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace velmo::tools::disasm {

// What a statement argument addresses when it is an offset into the script.
enum class Role : uint8_t {
  none,   // a number the statement takes as a number, or one the disassembler cannot place
  block,  // a block run as a procedure or a hot-key block (01h ... 00h)
  text,   // a statement stream run by TEXT_AT up to its 00h or 02h
  table,  // a table of hit rectangles
  name,   // a zero-terminated file name
  anim,   // an animation data block (anim_base)
  data,   // bytes the script loads over or reads as it likes
};

struct FoundConstant {
  size_t at = 0;         // the offset of its first byte
  size_t statement = 0;  // the offset of the statement that holds it
  size_t length = 0;
  uint16_t value = 0;
  bool label_form = false;  // in the four-byte form the assembler writes for a label
  bool canonical = false;   // in the form the assembler writes for the number
  Role role = Role::none;
};

struct Links {
  // Filled by the first pass.
  std::vector<FoundConstant> constants;
  std::set<size_t> line_starts;     // where a statement line starts: a label may stand there
  std::vector<size_t> reloads;      // statements that make the deferred reload due
  std::vector<std::string> places;  // the statement being read: the system places it names

  // Read by the writer.
  std::map<size_t, std::string> names;               // a constant's offset: the label it shows
  std::map<size_t, std::string> labels;              // an item's offset: its label
  std::map<size_t, std::vector<std::string>> notes;  // a statement's offset: comments before it
};

}  // namespace velmo::tools::disasm
