// The lists of parts are checked against the class's size: the layout model must give exactly
// sizeof for the members listed, and another size when one that holds state is left out.
#include "platform/part.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace velmo::platform {
namespace {

struct Interface {
  virtual ~Interface() = default;
};

struct Device : Interface {
  uint8_t flag = 0;
  uint64_t count = 0;
  uint16_t port = 0;
  std::deque<uint8_t> queue;
  bool busy = false;
  // Members whose omission no padding can hide, on 64-bit and 32-bit (web) builds alike.
  std::shared_ptr<int> kept;
  uint64_t ticks = 0;
};

TEST(PartLayout, GivesTheClassSizeOnlyWhenEveryMemberIsListed) {
  constexpr Layout start = Layout::base<Interface>();
  EXPECT_EQ((start
                 .then<uint8_t, uint64_t, uint16_t, std::deque<uint8_t>, bool, std::shared_ptr<int>,
                       uint64_t>()
                 .class_size()),
            sizeof(Device));
  const std::size_t left_out[] = {
      start.then<uint8_t, uint16_t, std::deque<uint8_t>, bool, std::shared_ptr<int>, uint64_t>()
          .class_size(),
      start.then<uint8_t, uint64_t, uint16_t, bool, std::shared_ptr<int>, uint64_t>().class_size(),
      start.then<uint8_t, uint64_t, uint16_t, std::deque<uint8_t>, bool, uint64_t>().class_size(),
      start.then<uint8_t, uint64_t, uint16_t, std::deque<uint8_t>, bool, std::shared_ptr<int>>()
          .class_size(),
  };
  for (std::size_t size : left_out) EXPECT_NE(size, sizeof(Device));
}

struct Counters {
  int depth = 0;
  uint64_t work = 0;
  bool ended = false;
};

TEST(PartFields, RestoreWhatWasReadAndWriteEachFieldLittleEndian) {
  using Fields = FieldList<&Counters::depth, &Counters::work, &Counters::ended>;
  Counters c{3, 0x0102030405060708, true};
  const Fields::Values kept = Fields::read(c);
  c = {-1, 9, false};
  Fields::restore(c, kept);
  EXPECT_EQ(c.depth, 3);
  EXPECT_EQ(c.work, 0x0102030405060708u);
  EXPECT_TRUE(c.ended);

  StateWriter out;
  Fields::write_state(c, out);
  EXPECT_EQ(out.bytes(), (std::vector<uint8_t>{3, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1, 1}));
}

TEST(PartFields, ReadBackWhatWasWrittenAndNothingElse) {
  using Fields = FieldList<&Counters::depth, &Counters::work, &Counters::ended>;
  const Counters written{-3, 0x0102030405060708, true};
  StateWriter out;
  Fields::write_state(written, out);
  Counters c;
  StateReader in(out.bytes());
  Fields::read_state(c, in);
  in.finish();
  EXPECT_EQ(c.depth, -3);
  EXPECT_EQ(c.work, 0x0102030405060708u);
  EXPECT_TRUE(c.ended);

  std::vector<uint8_t> longer = out.bytes();
  longer.push_back(0);
  StateReader more(longer);
  Fields::read_state(c, more);
  EXPECT_THROW(more.finish(), StateDamaged);
  const std::vector<uint8_t> shorter(out.bytes().begin(), out.bytes().end() - 1);
  StateReader fewer(shorter);
  EXPECT_THROW(Fields::read_state(c, fewer), StateDamaged);
}

}  // namespace
}  // namespace velmo::platform
