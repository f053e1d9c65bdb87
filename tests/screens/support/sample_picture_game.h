#pragma once
// An offscreen OpenGL device with the engine's resources and the sample
// module's new game on it, for picture tests of the game's screens. A suite
// opens one in its set-up, adds the scene and windows its screen needs, and
// closes it in its tear-down.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "../../module/support/module_test_support.h"
#include "../../render/support/gl_test_device.h"
#include "campaign/game/campaign_game.h"
#include "engine/core/random.h"
#include "engine/device/device_resources.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"
#include "module/loading/game.h"
#include "module/loading/module_loading.h"
#include "module/loading/module_script_host.h"
#include "module/loading/module_start.h"
#include "module/loading/new_game.h"
#include "render/entity/render_view.h"
#include "render/shadow/render_pass_state.h"
#include "render/view/scene_view.h"
#include "engine/text/font_details.h"
#include "screens/window_table/window_table.h"
#include "widgets/windows/window_manager.h"
#include "widgets/widget/ui_manager.h"

namespace hm::test {

// The documents, settings and data folders of the player, in a fresh folder
// of the suite's own for as long as it lives: a picture of the load window
// must not show the saves of whoever runs the tests, and nothing a screen
// saves may land among them.
class scoped_player_folders {
 public:
  scoped_player_folders() {
    char pattern[] = "/tmp/hoofmarch_pictures_XXXXXX";
    if (!mkdtemp(pattern)) return;
    root_ = pattern;
    for (const char* name : {"XDG_DOCUMENTS_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      const char* old = std::getenv(name);
      kept_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      const std::filesystem::path folder = root_ / name;
      std::filesystem::create_directories(folder);
      setenv(name, folder.c_str(), 1);
    }
  }
  ~scoped_player_folders() {
    for (const auto& [name, old] : kept_) {
      if (old)
        setenv(name.c_str(), old->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
  scoped_player_folders(const scoped_player_folders&) = delete;
  scoped_player_folders& operator=(const scoped_player_folders&) = delete;

 private:
  std::filesystem::path root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

struct sample_picture_game {
  scoped_player_folders player_folders;
  std::unique_ptr<platform::window> window;
  std::unique_ptr<platform::gpu::gpu_system> system;
  std::unique_ptr<platform::gpu::device> device;
  // False without an OpenGL 3.3 context: the suite's tests skip.
  bool gl = false;
  scoped_working_folder in_data{HOOFMARCH_DATA_DIR};
  scoped_generated_folder generated{HOOFMARCH_BINARY_DIR "/data"};
  std::unique_ptr<campaign_game> campaign;
};

// Opens the device and starts the sample's new game, its game_start run, with
// the random numbers seeded at 5.
inline void open_sample_picture_game(sample_picture_game& s, const char* title, std::uint32_t width,
                                     std::uint32_t height) {
  if (open_offscreen_gl(title, width, height, s.window, s.system, s.device) != offscreen_gl::ready) return;
  s.gl = true;
  random_seed(5);
  install_mesh_hooks(g_resource_manager);
  install_module_script_host();
  load_core_resource_files();
  // The device's resources come first: loading the module makes the device
  // objects of its textures.
  init_device_resources(g_device_resources, *s.device);
  restore_device_resources(g_device_resources);
  load_whole_module("Sample");
  g_game = std::make_unique<game>();
  s.campaign = std::make_unique<campaign_game>(*g_game);
  s.campaign->install_script_host();
  set_up_new_game(*g_game, s.campaign.get());
  s.campaign->run_game_start();
}

// The sample's game with what its screens draw on: the world map's scene
// built (with `map`), the game's scene view on the device, the game's own
// font as the application reads it, and the game's windows made.
struct sample_window_game : sample_picture_game {
  font_details font;
};

inline void open_sample_window_game(sample_window_game& s, const char* title, std::uint32_t width,
                                    std::uint32_t height, bool map) {
  open_sample_picture_game(s, title, width, height);
  if (!s.gl) return;
  if (map) {
    s.campaign->load_map_data();
    s.campaign->init_map();
    s.campaign->build_map_scene();
  }
  attach_game_scene_view(*s.device, 15);
  read_font_details(s.font, "Data\\font_data.xml");
  g_ui_manager.default_font = &s.font;
  create_game_windows(g_window_manager);
}

// Lets go of the interface's meshes, the render targets and the device's
// resources; the suite has taken down its own windows first.
inline void close_sample_picture_game(sample_picture_game& s) {
  if (!s.gl) return;
  g_ui_manager.clear();
  g_ui_manager.release_meshes();
  g_render_pass_state.release_targets();
  set_view_renderer(nullptr);
  g_scene_view.set_device(nullptr);
  delete_device_resources(g_device_resources);
}

// Takes the windows down, then the game.
inline void close_sample_window_game(sample_window_game& s) {
  if (s.gl) {
    g_window_manager.destroy_game_windows();
    g_ui_manager.default_font = nullptr;
  }
  close_sample_picture_game(s);
}

}  // namespace hm::test
