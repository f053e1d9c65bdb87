#pragma once
// The files of the tests' module tests/modules/sky_effects/ that are made
// rather than kept: its two pictures, written byte by byte so that what the
// device holds can be worked out by hand, and its binary resource file,
// converted from the module's text one after the core files whose shaders
// its materials name, and named in module.ini after the sample's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/recorded_input.h"
#include "engine/core/math.h"
#include "mission/records/mission.h"
#include "shell/game_application.h"

#include "engine/resource/resource_file.h"
#include "engine/resource/resource_manager.h"
#include "platform/gpu/image_file.h"
#include "shell/support/shell_test_support.h"
#include "support/recorded_events.h"

namespace hm::test {

// A 2 x 2 picture, 24 bits a pixel, uncompressed (type 2), its rows from
// the bottom as the header's zero descriptor says: the bottom row red then
// green, the top row blue then white, each pixel stored blue, green, red.
inline std::vector<std::uint8_t> sky_picture() {
  std::vector<std::uint8_t> f = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0};
  for (std::uint8_t b : {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF})
    f.push_back(b);
  return f;
}

// An 8 x 4 picture of two DXT1 blocks. The first: colours 0xF800 (pure red)
// above 0x001F (pure blue), so four colours; its top row takes the indices 0,
// 1, 2, 3 (the byte 0b11100100), the other rows index 0. The second: the same
// two colours the other way round (the first not above the second), so three
// colours and transparent black, with the same indices.
inline std::vector<std::uint8_t> flare_blocks() {
  return {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x00, 0x00, 0x00,
          0x1F, 0x00, 0x00, 0xF8, 0xE4, 0x00, 0x00, 0x00};
}

// Lays the module's files over the sample's in the home's data folder.
inline void lay_sky_effects_module(const temp_home& h) {
  namespace fs = std::filesystem;
  h.lay_module_files("sky_effects");
  const fs::path module = h.data() / "Modules" / "Sample";
  fs::create_directories(module / "Textures");
  const std::vector<std::uint8_t> tga = sky_picture();
  std::ofstream(module / "Textures" / "sky_clouds.tga", std::ios::binary)
      .write(reinterpret_cast<const char*>(tga.data()), static_cast<std::streamsize>(tga.size()));
  platform::gpu::image dxt;
  dxt.fmt = platform::gpu::format::dxt1;
  dxt.width = 8;
  dxt.height = 4;
  dxt.levels.push_back(flare_blocks());
  const std::vector<std::uint8_t> dds = platform::gpu::write_dds(dxt);
  std::ofstream(module / "Textures" / "flare_glow.dds", std::ios::binary)
      .write(reinterpret_cast<const char*>(dds.data()), static_cast<std::streamsize>(dds.size()));
  // The meshes as the game reads a module's resources: a binary file in
  // its Resource folder, named in module.ini after the sample's, made
  // after the core files whose shaders its materials name.
  const fs::path source = fs::path(HOOFMARCH_SOURCE_DIR) / "data";
  const fs::path scratch = h.data().parent_path() / "converted";
  fs::create_directories(scratch);
  resource_manager converter;
  for (const fs::path& before : {source / "CommonRes" / "core_shaders.trf", source / "CommonRes" / "core_textures.trf",
                                 source / "CommonRes" / "core_materials.trf"}) {
    ASSERT_EQ(convert_resource_file(converter, before.string(), (scratch / before.filename()).string()), 0);
  }
  ASSERT_EQ(convert_resource_file(converter, (module / "sky_effects.trf").string(),
                                  (module / "Resource" / "sky_effects.brf").string()),
            0);
  std::ofstream ini(module / "module.ini", std::ios::app);
  ini << "\nload_mod_resource = sky_effects\n";
}

// The sun of the module's skies seen from the field: at latitude l and hour
// h the light runs along (cos l sin b, -cos l cos b, -sin l) with
// b = -(h - 12) x 15 degrees; towards the sun is the reverse.
inline vec3 towards_the_sun(float latitude, int hour) {
  const float l = latitude * 3.14159265f / 180.0f;
  const float b = -(static_cast<float>(hour) - 12.0f) * 15.0f * 3.14159265f / 180.0f;
  return vec3(-std::cos(l) * std::sin(b), std::cos(l) * std::cos(b), std::sin(l));
}

// The cosine between a direction and the mission camera's view (it looks
// down its negated third axis).
inline float looking_along(const mission& m, const vec3& d) {
  const vec3& u = m.view_effects.camera_frame.rot.u;
  return -(d.x * u.x + d.y * u.y + d.z * u.z);
}

// The player turns with the mouse, (dx, dy) counts a frame, until the view
// looks along `d` with a cosine of at least `enough`, or 398 frames have run.
template <class Frame>
void turn_towards(game_application& app, const mission& m, const vec3& d, float enough, int dx, int dy,
                  Frame frame) {
  std::string turning;
  for (std::uint32_t f = app.frame_counter + 1; f < app.frame_counter + 400; ++f)
    turning += std::to_string(f) + " move " + std::to_string(dx) + " " + std::to_string(dy) + "\n";
  std::vector<recorded_input_event> events;
  recorded_input_error error;
  ASSERT_TRUE(test::parse_recorded_events(turning, events, error)) << error.message;
  app.use_recorded_input(std::make_unique<recorded_input>(std::move(events)));
  for (int i = 0; i < 398 && looking_along(m, d) < enough; ++i) frame();
  app.use_recorded_input(nullptr);
}

}  // namespace hm::test
