#include "app/gui/window_geometry.hpp"

#include <gtest/gtest.h>

namespace moricca::app {
namespace {

struct PlacementCase {
    int screen_width;
    int screen_height;
    WindowPosition expected;
};

class WindowPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(WindowPlacement, CentresTruncatingTowardZero) {
    const auto& c = GetParam();
    EXPECT_EQ(centred_window_position(c.screen_width, c.screen_height), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    ScreenSizes, WindowPlacement,
    ::testing::Values(PlacementCase{1920, 1080, {360, 140}}, PlacementCase{1366, 768, {83, -16}},
                      // 82.5 and -88.5: toward zero, not down
                      PlacementCase{1365, 768, {82, -16}}, PlacementCase{1023, 768, {-88, -16}},
                      PlacementCase{1200, 800, {0, 0}}, PlacementCase{1201, 799, {0, 0}}));

}  // namespace
}  // namespace moricca::app
