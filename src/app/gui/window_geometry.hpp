#pragma once
// Where the main window goes on the screen.

namespace moricca::app {

inline constexpr int WINDOW_WIDTH = 1200;
inline constexpr int WINDOW_HEIGHT = 800;

struct WindowPosition {
    int x;
    int y;
    bool operator==(const WindowPosition&) const = default;
};

/// Top-left corner that centres a window of the given size on a screen of the given
/// size, truncated toward zero; negative when the screen is smaller than the window.
WindowPosition centred_window_position(int screen_width, int screen_height,
                                       int width = WINDOW_WIDTH, int height = WINDOW_HEIGHT);

}  // namespace moricca::app
