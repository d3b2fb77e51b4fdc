#include "app/gui/window_geometry.hpp"

namespace moricca::app {

WindowPosition centred_window_position(int screen_width, int screen_height, int width, int height) {
    // SW/2 - W/2 equals (SW - W)/2, and integer division truncates toward zero.
    return {(screen_width - width) / 2, (screen_height - height) / 2};
}

ScreenRect placed_window(const ScreenRect& screen, const ScreenRect& available) {
    if (available.width >= WINDOW_WIDTH && available.height >= WINDOW_HEIGHT) {
        WindowPosition centred = centred_window_position(screen.width, screen.height);
        return {screen.x + centred.x, screen.y + centred.y, WINDOW_WIDTH, WINDOW_HEIGHT};
    }
    const int width = available.width < WINDOW_WIDTH ? available.width : WINDOW_WIDTH;
    const int height = available.height < WINDOW_HEIGHT ? available.height : WINDOW_HEIGHT;
    return {available.x + (available.width - width) / 2,
            available.y + (available.height - height) / 2, width, height};
}

}  // namespace moricca::app
