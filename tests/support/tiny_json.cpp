/*
 * Parses JSON text by recursive descent into a tree of Json values. parse_json builds a Reader,
 * whose value() looks at the next character past the blanks and picks a branch, calling itself for
 * nested members. The methods share one cursor, at_, which moves forward over what has been
 * accepted. A violation throws with the byte position, and parse_json turns that into an empty
 * result and a message.
 */
#include "support/tiny_json.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace velmo::test {

namespace {

class Reader {
 public:
  explicit Reader(std::string_view t) : text_(t) {}

  Json document() {
    Json v = value();
    blanks();
    // Without this check the text "1 2" would pass as 1.
    if (at_ != text_.size()) fail("text after the value");
    return v;
  }

 private:
  std::string_view text_;
  size_t at_ = 0;

  [[noreturn]] void fail(const std::string& why) const {
    throw std::runtime_error(why + " at byte " + std::to_string(at_));
  }
  void blanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t'))
      ++at_;
  }
  // Skips blanks first, so on return at_ is the position of the character handed back.
  char peek() {
    blanks();
    if (at_ >= text_.size()) fail("unexpected end");
    return text_[at_];
  }
  void expect(char c) {
    if (peek() != c) fail(std::string("expected '") + c + "'");
    ++at_;
  }
  bool word(std::string_view w) {
    if (text_.substr(at_, w.size()) != w) return false;
    at_ += w.size();
    return true;
  }

  Json value() {
    const char c = peek();
    Json v;
    if (c == '{') {
      v.type = Json::Type::object;
      ++at_;
      if (peek() == '}') return ++at_, v;
      for (;;) {
        if (peek() != '"') fail("expected a key");
        std::string key = string();
        expect(':');
        // Keys and values grow together, which keeps keys[i] paired with values[i]; a repeated key
        // is stored twice, and member() finds the first.
        v.keys.push_back(std::move(key));
        v.values.push_back(value());
        if (peek() == ',') {
          ++at_;
          // Going back to the key check refuses a trailing comma: in {"a":1,} the closing brace is
          // not a quote.
          continue;
        }
        expect('}');
        return v;
      }
    }
    if (c == '[') {
      v.type = Json::Type::array;
      ++at_;
      if (peek() == ']') return ++at_, v;
      for (;;) {
        v.items.push_back(value());
        if (peek() == ',') {
          ++at_;
          continue;
        }
        expect(']');
        return v;
      }
    }
    if (c == '"') {
      v.type = Json::Type::string;
      v.text = string();
      return v;
    }
    if (word("true") || word("false")) {
      v.type = Json::Type::boolean;
      return v;
    }
    if (word("null")) return v;
    return number();
  }

  std::string string() {
    ++at_;  // the opening quote
    std::string out;
    for (;;) {
      if (at_ >= text_.size()) fail("unterminated string");
      // Read as unsigned, or UTF-8 bytes from 0x80 up would be negative where char is signed and
      // be refused as control characters.
      const auto c = static_cast<unsigned char>(text_[at_++]);
      if (c == '"') return out;
      if (c < 0x20) fail("control character in a string");
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (at_ >= text_.size()) fail("unterminated escape");
      const char e = text_[at_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          if (at_ + 4 > text_.size()) fail("short \\u escape");
          const std::string digits(text_.substr(at_, 4));
          for (char d : digits) {
            // strtol would also take a sign or blanks, so the digits are checked first; "0041"
            // then gives 65, an A.
            if (std::isxdigit(static_cast<unsigned char>(d)) == 0) fail("bad \\u escape");
          }
          const long code = std::strtol(digits.c_str(), nullptr, 16);
          if (code > 0xFF) fail("this reader keeps only \\u0000 to \\u00FF");
          out += static_cast<char>(code);
          at_ += 4;
          break;
        }
        default:
          fail("bad escape");
      }
    }
  }

  Json number() {
    const size_t start = at_;
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    const auto digits = [&] {
      const size_t from = at_;
      while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_])) != 0) ++at_;
      return at_ - from;
    };
    const size_t whole = digits();
    if (whole == 0) fail("expected a value");
    // In -01 the count is 2 and the character after the sign is 0, so it is refused; 0 and 0.5
    // pass with a count of 1.
    if (whole > 1 && text_[start + (text_[start] == '-' ? 1 : 0)] == '0') fail("leading zero");
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      if (digits() == 0) fail("digits after '.'");
    }
    Json v;
    v.type = Json::Type::number;
    // strtod needs a terminating null, which a piece of a view does not have, hence the copy.
    v.number = std::strtod(std::string(text_.substr(start, at_ - start)).c_str(), nullptr);
    return v;
  }
};

}  // namespace

std::optional<Json> parse_json(std::string_view text, std::string* error) {
  try {
    return Reader(text).document();
  } catch (const std::runtime_error& e) {
    if (error != nullptr) *error = e.what();
    return std::nullopt;
  }
}

}  // namespace velmo::test
