// The window of runs without a display: full screen takes the size of the
// mode the device asks for, a second mode while in full screen takes its own
// size as a display does, and leaving gives back the window's place.
#include <gtest/gtest.h>

#include "platform/window/window.h"

namespace hm::platform {
namespace {

TEST(NullWindow, EachFullScreenModeSetsTheScreensSizeAndLeavingRestoresThePlace) {
  null_window win;
  ASSERT_TRUE(win.create({"modes", 640, 480, false}));
  win.set_bounds({30, 40, 670, 520});
  const rect windowed = win.client_bounds();

  const screen_mode first{1024, 768, 60, 32};
  ASSERT_TRUE(win.set_fullscreen(true, &first));
  EXPECT_EQ(win.client_bounds(), (rect{0, 0, 1024, 768}));
  const screen_mode second{800, 600, 60, 32};
  ASSERT_TRUE(win.set_fullscreen(true, &second));
  EXPECT_EQ(win.client_bounds(), (rect{0, 0, 800, 600}));
  // Asked again without a mode, it stays as it is.
  ASSERT_TRUE(win.set_fullscreen(true, nullptr));
  EXPECT_EQ(win.client_bounds(), (rect{0, 0, 800, 600}));

  ASSERT_TRUE(win.set_fullscreen(false, nullptr));
  EXPECT_FALSE(win.is_fullscreen());
  EXPECT_EQ(win.client_bounds(), windowed);
  // Leaving twice changes nothing.
  ASSERT_TRUE(win.set_fullscreen(false, nullptr));
  EXPECT_EQ(win.client_bounds(), windowed);
}

}  // namespace
}  // namespace hm::platform
