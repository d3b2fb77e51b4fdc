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

struct ScreenCase {
    const char* what;
    ScreenRect screen;
    ScreenRect available;
    ScreenRect expected;
};

TEST(PlacedWindow, KeepsTheUsualPlaceWhereItFitsAndShrinksInsideTheAreaElsewhere) {
    const std::vector<ScreenCase> cases = {
        {"1920x1080 with a panel", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, {360, 140, 1200, 800}},
        {"1920x1080 second screen",
         {1920, 0, 1920, 1080},
         {1920, 0, 1920, 1080},
         {2280, 140, 1200, 800}},
        {"1366x768 with a panel", {0, 0, 1366, 768}, {0, 0, 1366, 728}, {83, 0, 1200, 728}},
        {"1366x768 panel on top", {0, 0, 1366, 768}, {0, 32, 1366, 736}, {83, 32, 1200, 736}},
        {"1280x720", {0, 0, 1280, 720}, {0, 0, 1280, 680}, {40, 0, 1200, 680}},
        {"1024x600", {0, 0, 1024, 600}, {0, 27, 1024, 573}, {0, 27, 1024, 573}},
        {"exactly 1200x800", {0, 0, 1200, 800}, {0, 0, 1200, 800}, {0, 0, 1200, 800}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(placed_window(c.screen, c.available), c.expected) << c.what;
}

// With a window manager's frame: the frame too stays inside the available area.
TEST(PlacedWindow, KeepsTheFrameInsideTheAvailableArea) {
    struct FramedCase {
        const char* what;
        ScreenRect screen;
        ScreenRect available;
        FrameMargins frame;
        ScreenRect expected;
    };
    const std::vector<FramedCase> cases = {
        {"1920x1080", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, {1, 30, 1, 1}, {360, 140, 1200, 800}},
        {"1366x768, panel below",
         {0, 0, 1366, 768},
         {0, 0, 1366, 740},
         {1, 30, 1, 1},
         {82, 0, 1200, 709}},
        {"1024x600, panel above",
         {0, 0, 1024, 600},
         {0, 27, 1024, 573},
         {4, 24, 4, 4},
         {0, 27, 1016, 545}},
        {"fits, but centred it would reach under the panel",
         {0, 0, 1300, 900},
         {0, 0, 1300, 860},
         {0, 30, 0, 0},
         {50, 30, 1200, 800}},
    };
    for (const auto& c : cases) {
        const ScreenRect place = placed_window(c.screen, c.available, c.frame);
        EXPECT_EQ(place, c.expected) << c.what;
        EXPECT_GE(place.x, c.available.x) << c.what;
        EXPECT_GE(place.y, c.available.y) << c.what;
        EXPECT_LE(place.x + c.frame.left + place.width + c.frame.right,
                  c.available.x + c.available.width)
            << c.what;
        EXPECT_LE(place.y + c.frame.top + place.height + c.frame.bottom,
                  c.available.y + c.available.height)
            << c.what;
    }
}

// A tall dialog keeps its least height on a small screen and grows on a large one, so
// that more of its preview shows without its frame leaving the screen.
TEST(DialogHeight, GrowsWithTheScreenBetweenItsBounds) {
    const std::pair<int, int> cases[] = {
        {573, 640}, {728, 648}, {760, 680}, {1040, 820}, {1440, 820},
    };
    for (const auto& [available, height] : cases)
        EXPECT_EQ(dialog_height(available, 640, 820), height) << available;
}

}  // namespace
}  // namespace moricca::app
