#include "host/player/drawing_pacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <utility>
#include <vector>

namespace velmo::host::player {
namespace {

using Clock = DrawingPacer::Clock;
using std::chrono::milliseconds;

// The steps of a drawing that are shown, and the moment each is held until, from its start.
std::vector<std::pair<int, milliseconds>> frames(DrawingPacer& pacer, int total,
                                                 Clock::time_point start) {
  std::vector<std::pair<int, milliseconds>> shown;
  for (int done = 1; done <= total; ++done) {
    if (const auto moment = pacer.frame_moment(done, total, start)) {
      shown.emplace_back(done, std::chrono::duration_cast<milliseconds>(*moment - start));
    }
  }
  return shown;
}

// 1,280 ms for a full drawing is 2 ms a step: a frame is due every ninth step (18 ms), the
// first one 18 ms in, and the last step is always shown.
TEST(DrawingPacer, ShowsAFrameARefreshsWorthOfStepsAndTheLast) {
  DrawingPacer pacer(1280);
  const Clock::time_point start{};
  const auto shown = frames(pacer, 40, start);
  const std::vector<std::pair<int, milliseconds>> want = {{9, milliseconds(18)},
                                                          {18, milliseconds(36)},
                                                          {27, milliseconds(54)},
                                                          {36, milliseconds(72)},
                                                          {40, milliseconds(80)}};
  EXPECT_EQ(shown, want);
}

// A step of 1 starts the next drawing from its own moment, however the last one ended.
TEST(DrawingPacer, EachDrawingStartsAfresh) {
  DrawingPacer pacer(1280);
  const Clock::time_point first{};
  frames(pacer, 5, first);
  const Clock::time_point second = first + std::chrono::seconds(3);
  EXPECT_EQ(pacer.frame_moment(1, 20, second), std::nullopt);
  EXPECT_EQ(pacer.frame_moment(9, 20, second), second + milliseconds(18));
}

TEST(DrawingPacer, NothingIsHeldWithoutATimeOrSteps) {
  DrawingPacer at_once(0);
  const Clock::time_point start{};
  EXPECT_TRUE(frames(at_once, 640, start).empty());
  DrawingPacer paced(1500);
  EXPECT_EQ(paced.frame_moment(1, 0, start), std::nullopt);
  EXPECT_EQ(paced.frame_moment(1, -3, start), std::nullopt);
}

}  // namespace
}  // namespace velmo::host::player
