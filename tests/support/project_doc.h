#pragma once
// The project's documents as the tests that hold them to the code read them.

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::test {

// docs/NAME, whole (empty when it cannot be read).
inline std::string project_doc(std::string_view name) {
  std::ifstream in(std::string(VELMO_TEST_DIR) + "/../docs/" + std::string(name));
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The contents of each fenced block of a document that opens with a bare ``` line.
inline std::vector<std::string> fenced_blocks(const std::string& text) {
  std::vector<std::string> out;
  for (size_t at = text.find("```\n"); at != std::string::npos;) {
    const size_t end = text.find("```", at + 4);
    out.push_back(text.substr(at + 4, end - at - 4));
    at = text.find("```\n", end + 3);
  }
  return out;
}

}  // namespace velmo::test
