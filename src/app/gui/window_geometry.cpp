/*
 * Computes window positions and sizes from plain integers, without asking the screen itself.
 * placed_window builds on centred_window_position for the full-size case and centres within the
 * available area when the window has to shrink.
 */
#include "app/gui/window_geometry.hpp"

#include <algorithm>

namespace moricca::app {

// A 1200 x 800 window on a 1920 x 1080 screen goes to (360, 140).
WindowPosition centred_window_position(int screen_width, int screen_height, int width, int height) {
    // SW/2 - W/2 equals (SW - W)/2, and integer division truncates toward zero.
    return {(screen_width - width) / 2, (screen_height - height) / 2};
}

ScreenRect placed_window(const ScreenRect& screen, const ScreenRect& available,
                         const FrameMargins& frame) {
    const int frame_width = frame.left + frame.right;
    const int frame_height = frame.top + frame.bottom;
    if (available.width >= WINDOW_WIDTH + frame_width &&
        available.height >= WINDOW_HEIGHT + frame_height) {
        WindowPosition centred = centred_window_position(screen.width, screen.height);
        // The check above guarantees that room is not negative, which std::clamp needs for its
        // bounds to be in order.
        auto inside = [](int at, int from, int room) { return std::clamp(at, from, from + room); };
        return {
            inside(screen.x + centred.x, available.x, available.width - WINDOW_WIDTH - frame_width),
            inside(screen.y + centred.y, available.y,
                   available.height - WINDOW_HEIGHT - frame_height),
            WINDOW_WIDTH, WINDOW_HEIGHT};
    }
    // Each side shrinks on its own: an available 1400 x 700 without a frame gives 1200 x 700.
    const int width = std::min(WINDOW_WIDTH, available.width - frame_width);
    const int height = std::min(WINDOW_HEIGHT, available.height - frame_height);
    return {available.x + (available.width - width - frame_width) / 2,
            available.y + (available.height - height - frame_height) / 2, width, height};
}

// `least` must not exceed `most`. With 600 and 900, an available height of 800 gives 720.
int dialog_height(int available_height, int least, int most) {
    // A frame's title bar and a little air above and below.
    constexpr int FRAME_ROOM = 80;
    return std::clamp(available_height - FRAME_ROOM, least, most);
}

}  // namespace moricca::app
