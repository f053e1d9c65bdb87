#pragma once
// The game application in an offscreen SDL window with the OpenGL device, at
// the given display size: what a test needs to see the frame a real device
// draws (its depth, its read-backs). Null where this machine makes no OpenGL
// window; the caller owns the application and steps it from there.
#include <cstdint>
#include <cstdlib>

#include "engine/settings/ruv_config.h"
#include "platform/gpu/gl_system.h"
#include "platform/window/window.h"
#include "shell/game_application.h"

namespace hm::test {

inline game_application* start_offscreen_gl_game(std::int32_t width, std::int32_t height) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (!platform::init_video()) return nullptr;
  g_ruv_config.display_width = width;
  g_ruv_config.display_height = height;
  auto* app = new game_application();
  app->skip_main_menu = true;
  app->sound_output = false;
  app->set_window(platform::make_sdl_window());
  if (app->attach_graphics(platform::gpu::make_gl_system()) < 0 || app->create_window() < 0 ||
      app->initialise() < 0 || !app->device) {
    delete app;
    return nullptr;
  }
  return app;
}

}  // namespace hm::test
