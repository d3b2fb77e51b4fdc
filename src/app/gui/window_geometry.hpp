#pragma once
// Where the main window goes on the screen, and how tall a dialog opens.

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

/// A rectangle on the desktop.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenRect&) const = default;
};

/// The room a window manager's frame takes around the window on each side.
struct FrameMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const FrameMargins&) const = default;
};

/// Where the main window goes on a screen of geometry `screen` whose `available` area
/// leaves out panels and docks: x and y are the top-left corner of the frame, width
/// and height the size inside it. When the available area holds 1200 x 800 with the
/// frame, the window has that size, centred on the whole screen as
/// centred_window_position says (moved only as far as needed to keep the frame in
/// the area); otherwise it is shrunk so that the frame fills at most the available
/// area, and centred in it, so that no part of it (its menu bar and scroll bars above
/// all) is out of reach.
ScreenRect placed_window(const ScreenRect& screen, const ScreenRect& available,
                         const FrameMargins& frame = {});

/// The height a tall dialog opens with on a screen whose available area is
/// `available_height` high: as much of it as leaves room for a frame and a panel,
/// but at least `least` and at most `most`.
int dialog_height(int available_height, int least, int most);

}  // namespace moricca::app
