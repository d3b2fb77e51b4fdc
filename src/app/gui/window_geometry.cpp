#include "app/gui/window_geometry.hpp"

namespace moricca::app {

WindowPosition centred_window_position(int screen_width, int screen_height, int width, int height) {
    // SW/2 - W/2 equals (SW - W)/2, and integer division truncates toward zero.
    return {(screen_width - width) / 2, (screen_height - height) / 2};
}

}  // namespace moricca::app
