#pragma once
// The one lifecycle of every part of the machine (each device, the PC, the engine): the state
// kept at start, the restart back to it, and the state written out as bytes and read back from
// them, so that a reset machine can be compared with a fresh one and a snapshot can store it. A
// class lists its parts once (PartList, FieldList); the sizes of the listed members are checked
// against the class's own size (Layout), so that a member left out of the lists fails the build.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace velmo::platform {

// A part's state as bytes: each field little-endian, one after another.
class StateWriter {
 public:
  template <std::integral T>
  void put(T value) {
    const auto bits = static_cast<uint64_t>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
      bytes_.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  }
  void put_bytes(std::span<const uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  // A length, then the bytes: for what has no fixed size.
  void put_sized(std::span<const uint8_t> bytes) {
    put(static_cast<uint32_t>(bytes.size()));
    put_bytes(bytes);
  }
  void put_text(std::string_view text) {
    put_sized({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  }

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

// State bytes that do not hold what a part's reader expects: too short, too long, or a value
// the part cannot take. The bytes come from a file, so this is an error, never a crash.
struct StateDamaged : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The mirror of StateWriter: every read checks that the bytes are there.
class StateReader {
 public:
  explicit StateReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  template <std::integral T>
  T get() {
    const std::span<const uint8_t> b = take(sizeof(T));
    uint64_t bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) bits |= uint64_t{b[i]} << (8 * i);
    if constexpr (std::is_same_v<T, bool>) {
      if (bits > 1) throw StateDamaged("a flag is neither 0 nor 1");
      return bits != 0;
    } else {
      return static_cast<T>(bits);
    }
  }
  template <std::integral T>
  void get(T& value) {
    value = get<T>();
  }
  void get_bytes(std::span<uint8_t> out) {
    const std::span<const uint8_t> b = take(out.size());
    std::copy(b.begin(), b.end(), out.begin());
  }
  std::vector<uint8_t> get_sized() {
    const std::span<const uint8_t> b = take(get<uint32_t>());
    return {b.begin(), b.end()};
  }
  std::string get_text() {
    const std::vector<uint8_t> b = get_sized();
    return {b.begin(), b.end()};
  }
  // A count of items of at least `item_bytes` each: never more than the bytes left could hold.
  uint32_t get_count(std::size_t item_bytes) {
    const auto n = get<uint32_t>();
    if (item_bytes != 0 && n > left() / item_bytes) throw StateDamaged("a count runs past the end");
    return n;
  }
  std::size_t left() const { return bytes_.size() - at_; }
  // A part's state is read whole: bytes left over mean that it was not this part's.
  void finish() const {
    if (left() != 0) throw StateDamaged("bytes are left over at its end");
  }

 private:
  std::span<const uint8_t> take(std::size_t n) {
    if (n > left()) throw StateDamaged("the state ends early");
    const std::span<const uint8_t> b = bytes_.subspan(at_, n);
    at_ += n;
    return b;
  }

  std::span<const uint8_t> bytes_;
  std::size_t at_ = 0;
};

template <class T>
concept Lifecycle = requires(T& part, const T& standing, StateWriter& out, StateReader& in) {
  part.keep_start_state();
  part.restart();
  standing.write_state(out);
  part.read_state(in);
};

// One part's state under its name, as a list gives them.
struct NamedState {
  std::string part;
  std::vector<uint8_t> bytes;
};

// The state named `name` read into `part`, whole.
template <class T>
void read_named_bytes(T& part, std::string_view name, const std::vector<NamedState>& states) {
  const auto found = std::find_if(states.begin(), states.end(),
                                  [&](const NamedState& s) { return s.part == name; });
  if (found == states.end()) throw StateDamaged("no state for the part " + std::string(name));
  StateReader in(found->bytes);
  try {
    part.read_state(in);
    in.finish();
  } catch (const StateDamaged& e) {
    throw StateDamaged("the part " + std::string(name) + ": " + e.what());
  }
}

// A name as a template argument.
template <std::size_t N>
struct PartName {
  // Not explicit: a list names its parts with plain string literals.
  constexpr PartName(const char (&text)[N]) { std::copy_n(text, N, chars); }
  constexpr std::string_view view() const { return {chars, N - 1}; }
  char chars[N] = {};
};

// The member Member of a class, a Lifecycle, known as Name.
template <auto Member, PartName Name>
struct Part {
  static constexpr auto member = Member;
  static constexpr std::string_view name = Name.view();
};

template <class M>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
  using Type = T;
};
template <auto Member>
using MemberType = typename MemberOf<std::remove_cv_t<decltype(Member)>>::Type;

// Where members land in a class: each at the next offset its alignment allows, the class
// rounded up to its largest alignment, as every compiler lays out members of one access.
struct Layout {
  std::size_t size = 0;
  std::size_t align = 1;

  // A base without data members of its own (an interface): its vtable pointer only.
  template <class Base>
  static constexpr Layout base() {
    return {sizeof(Base), alignof(Base)};
  }
  template <class... Ts>
  constexpr Layout then() const {
    Layout l = *this;
    ((l.size = (l.size + alignof(Ts) - 1) / alignof(Ts) * alignof(Ts) + sizeof(Ts),
      l.align = std::max(l.align, alignof(Ts))),
     ...);
    return l;
  }
  constexpr std::size_t class_size() const { return (size + align - 1) / align * align; }
};

// The parts of a class, in the order it declares them: kept, restarted and written in that
// order.
template <class... Parts>
struct PartList {
  template <class Owner>
  static void keep_start_state(Owner& owner) {
    ((owner.*Parts::member).keep_start_state(), ...);
  }
  template <class Owner>
  static void restart(Owner& owner) {
    ((owner.*Parts::member).restart(), ...);
  }
  template <class Owner>
  static void write_state(const Owner& owner, StateWriter& out) {
    ((owner.*Parts::member).write_state(out), ...);
  }
  template <class Owner>
  static void read_state(Owner& owner, StateReader& in) {
    ((owner.*Parts::member).read_state(in), ...);
  }
  template <class Owner>
  static void name_states(const Owner& owner, std::vector<NamedState>& out) {
    (name_state<Parts>(owner, out), ...);
  }
  // Each part from the state under its name, which must be there and be read whole.
  template <class Owner>
  static void read_named(Owner& owner, const std::vector<NamedState>& states) {
    (read_named_state<Parts>(owner, states), ...);
  }
  static constexpr Layout after(Layout l) { return l.then<MemberType<Parts::member>...>(); }

 private:
  template <class P, class Owner>
  static void name_state(const Owner& owner, std::vector<NamedState>& out) {
    static_assert(Lifecycle<MemberType<P::member>>, "a part keeps, restarts and writes its state");
    StateWriter w;
    (owner.*P::member).write_state(w);
    out.push_back({std::string(P::name), w.take()});
  }
  template <class P, class Owner>
  static void read_named_state(Owner& owner, const std::vector<NamedState>& states) {
    read_named_bytes(owner.*P::member, P::name, states);
  }
};

// Plain fields of a class that a run changes: their values at start are kept in a Values,
// itself a member of the class.
template <auto... Fields>
struct FieldList {
  using Values = std::tuple<MemberType<Fields>...>;

  template <class Owner>
  static Values read(const Owner& owner) {
    return {owner.*Fields...};
  }
  template <class Owner>
  static void restore(Owner& owner, const Values& values) {
    restore_each(owner, values, std::index_sequence_for<MemberType<Fields>...>{});
  }
  template <class Owner>
  static void write_state(const Owner& owner, StateWriter& out) {
    (out.put(owner.*Fields), ...);
  }
  template <class Owner>
  static void read_state(Owner& owner, StateReader& in) {
    (in.get(owner.*Fields), ...);
  }
  static constexpr Layout after(Layout l) { return l.then<MemberType<Fields>...>(); }

 private:
  template <class Owner, std::size_t... I>
  static void restore_each(Owner& owner, const Values& values, std::index_sequence<I...>) {
    ((owner.*Fields = std::get<I>(values)), ...);
  }
};

}  // namespace velmo::platform
