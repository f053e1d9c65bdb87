#pragma once
// One frame of the open screens as the game draws it, for the application's
// render hook and for anything that must show what a player sees (the
// window check's pictures).
#include <cstdint>

namespace hm {

class render_view;
namespace platform::gpu {
class device;
}

// The back buffer of width x height cleared to the colour (what shows where
// no scene and no widget draws), the scene of every open window from the
// lowest up (a box opened over the battle leaves the battle behind it), the
// depth alone cleared again over the whole screen, the
// interface queued over them into `interface_view`, and the scene view's
// passes rendered. Returns how many meshes of the message log were queued.
int draw_screens(platform::gpu::device& device, render_view& interface_view, std::uint32_t width,
                 std::uint32_t height, std::uint32_t clear_colour);

}  // namespace hm
