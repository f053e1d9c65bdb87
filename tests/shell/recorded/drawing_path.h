#pragma once
// A recording of data/inputs/ replayed by the running game started as the
// built game starts it on one of its two drawing paths: with shaders, or with
// the launcher's "Fixed function" (no vertex or pixel shaders); a recording
// layer beneath the device looks at every draw.
#include <memory>

#include "engine/settings/ruv_config.h"
#include "platform/gpu/null_device.h"
#include "render/support/recording_device.h"
#include "shell/support/recorded_outcome.h"

namespace hm::test {

class drawing_path_play : public recorded_outcome {
 protected:
  static void start_on_drawing_path(bool shaders) {
    kept_config = new ruv_config(g_ruv_config);
    // The launcher's setting, taken before the device is made.
    g_ruv_config.use_vertex_shaders = g_ruv_config.use_pixel_shaders = shaders ? 1 : 0;
    log = std::make_shared<device_log>();
    start_game(nullptr, {}, std::make_unique<recording_system>(log));
  }
  static void TearDownTestSuite() {
    recorded_outcome::TearDownTestSuite();
    log.reset();
    g_ruv_config = *kept_config;
    delete kept_config;
    kept_config = nullptr;
  }

  static inline ruv_config* kept_config = nullptr;
  static inline std::shared_ptr<device_log> log;
};

}  // namespace hm::test
