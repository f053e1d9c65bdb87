// The game's device objects over the recording graphics layer: which shadow
// maps the device is asked it can read as depth, and the pointer's picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/core/timer.h"
#include "engine/resource/resource_manager.h"
#include "engine/settings/ruv_config.h"
#include "platform/gpu/image_file.h"
#include "platform/gpu/null_device.h"
#include "platform/clock.h"
#include "platform/window/window.h"
#include "render/view/scene_view.h"
#include "shell/game_application.h"
#include "shell/support/shell_test_support.h"

using namespace hm;
namespace gpu = hm::platform::gpu;

namespace {

namespace fs = std::filesystem;

struct probe_case {
  const char* what;
  bool shader_path;
  std::vector<gpu::format> readable_depth;  // depth formats a texture can be made in
  bool hardware_shadows;
};

gpu::null_system_config readable_depth_config(const std::vector<gpu::format>& readable) {
  gpu::null_system_config config = gpu::default_null_config();
  config.adapters[0].devices[0].depth_texture_formats = readable;
  return config;
}

// The probe asks the adapter's hardware device about a depth texture in
// D24S8, only on the shader path; a flag an earlier device left goes first.
TEST(DeviceObjects, TheShadowMapProbeAsksTheDeviceForADepthTextureItCanRead) {
  const probe_case cases[] = {
      {"D24S8 readable", true, {gpu::format::d24s8, gpu::format::df24}, true},
      {"only DF24 readable", true, {gpu::format::df24}, false},
      {"no readable depth", true, {}, false},
      {"other depth formats only", true, {gpu::format::d16, gpu::format::d24x8}, false},
      {"without the shader path", false, {gpu::format::d24s8, gpu::format::df24}, false},
  };
  for (const probe_case& c : cases) {
    SCOPED_TRACE(c.what);
    const gpu::null_system system(readable_depth_config(c.readable_depth));
    scene_view view;
    view.cache.hardware_shadows = !c.hardware_shadows;
    view.probe_shadow_map_formats(system, gpu::format::x8r8g8b8, c.shader_path);
    EXPECT_EQ(view.cache.hardware_shadows, c.hardware_shadows);
  }
}

// The game made on a device that can read D24S8 depth textures, with the
// shader path (shader model 2.0): the probe runs as its device objects are
// made. Then data with a texture "cursor" gives the pointer its picture,
// the hot spot one pixel in from the top left, when the device's objects are
// made again; data without one leaves the system's pointer alone.
TEST(DeviceObjects, TheGameProbesItsDeviceAndThePointerTakesTheCursorTexture) {
  test::temp_home home;
  // The pointer's picture and a resource file that names it, laid before
  // the game starts (the game indexes its data folders as it starts); the
  // file is not one the module loads. The picture is 3 wide and 2 high, each
  // pixel its own colour.
  gpu::image picture;
  picture.fmt = gpu::format::a8r8g8b8;
  picture.width = 3;
  picture.height = 2;
  const std::vector<std::uint32_t> argb = {0xFF102030u, 0x80405060u, 0x00708090u,
                                           0xFFA0B0C0u, 0xFFD0E0F0u, 0x7F010203u};
  std::vector<std::uint8_t> level;
  for (std::uint32_t p : argb)
    for (int k = 0; k < 4; ++k) level.push_back(static_cast<std::uint8_t>(p >> (8 * k)));
  picture.levels.push_back(level);
  fs::create_directories(home.data() / "Textures");
  const std::vector<std::uint8_t> dds = gpu::write_dds(picture);
  std::ofstream(home.data() / "Textures" / "cursor.dds", std::ios::binary)
      .write(reinterpret_cast<const char*>(dds.data()), static_cast<std::streamsize>(dds.size()));
  // Flag 2: never made smaller by the texture detail.
  std::ofstream(home.data() / "Modules" / "Sample" / "Resource" / "pointer.trf") << "texture 1\n  cursor.dds 2\nend\n";
  test::manual_clock clock;
  platform::set_clock_source(&clock);
  app_timer(app_timer_reset);
  {
    game_application app;
    app.skip_main_menu = true;
    app.set_window(std::make_unique<platform::null_window>());
    auto system = std::make_unique<gpu::null_system>(readable_depth_config({gpu::format::d24s8}));
    const std::shared_ptr<gpu::null_gpu_control> control = system->control();
    g_scene_view.cache.hardware_shadows = false;
    ASSERT_EQ(app.attach_graphics(std::move(system)), 0);
    ASSERT_EQ(app.create_window(), 0);
    ASSERT_EQ(app.initialise(), 0);
    EXPECT_TRUE(g_scene_view.cache.hardware_shadows);
    for (int i = 0; i < 20; ++i) {
      clock.now += 20'000;
      ASSERT_EQ(app.render_3d_environment(), 0);
    }
    ASSERT_TRUE(app.module_loaded);
    // The sample has no such texture.
    EXPECT_EQ(control->cursor_pictures_set, 0);

    // Text resource files are read in edit mode.
    const std::int32_t edit_mode = g_ruv_config.enable_edit_mode;
    g_ruv_config.enable_edit_mode = 1;
    g_resource_manager.load_resource_file(ruv_string("pointer"), 1);
    g_ruv_config.enable_edit_mode = edit_mode;
    g_resource_manager.reload_file_textures();

    // The device's objects made again, as after a lost device.
    app.invalidate_device_objects();
    app.restore_device_objects();
    EXPECT_EQ(control->cursor_pictures_set, 1);
    EXPECT_EQ(control->cursor_hot_x, 1u);
    EXPECT_EQ(control->cursor_hot_y, 1u);
    EXPECT_EQ(control->cursor_width, 3u);
    EXPECT_EQ(control->cursor_height, 2u);
    EXPECT_EQ(control->cursor_pixels, argb);
  }
  g_scene_view.cache.hardware_shadows = false;
  platform::set_clock_source(nullptr);
}

}  // namespace
