// The display window: full screen covers the whole screen even where no
// window manager honours the request, and leaving it gives back the window's
// own place and size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/window/window.h"

namespace hm::platform {
namespace {

TEST(SdlWindow, FullScreenCoversTheScreenAndLeavingItRestoresThePlace) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (!init_video()) GTEST_SKIP() << "no video driver";
  auto win = make_sdl_window();
  ASSERT_TRUE(win->create({"full screen", 400, 300, false}));
  const rect screen = win->usable_desktop_area();
  const screen_mode desktop = win->desktop_mode();
  win->set_bounds({30, 40, 430, 340});
  const rect windowed = win->client_bounds();

  ASSERT_TRUE(win->set_fullscreen(true, nullptr));
  EXPECT_TRUE(win->is_fullscreen());
  const rect full = win->client_bounds();
  EXPECT_EQ(full.width(), desktop.width);
  EXPECT_EQ(full.height(), desktop.height);
  EXPECT_LE(full.left, screen.left);
  EXPECT_LE(full.top, screen.top);
  // Bounds asked for while in full screen are not the window's.
  win->set_bounds({0, 0, 200, 100});

  ASSERT_TRUE(win->set_fullscreen(false, nullptr));
  EXPECT_FALSE(win->is_fullscreen());
  EXPECT_EQ(win->client_bounds(), windowed);
  win->destroy();
}

}  // namespace
}  // namespace hm::platform
