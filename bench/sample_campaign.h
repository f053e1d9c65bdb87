#pragma once
// The sample module's campaign as a headless run plays it: the game
// application over the null window and graphics device, in a scratch copy of
// the data folder (the run's log and settings stay there), a new game taken
// to the world map (or left in its first game menu). Frames move the game by
// the headless run's fixed step. One a process: the engine's resources are
// loaded once.
#include <unistd.h>

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "campaign/game/campaign_game.h"
#include "engine/app/recorded_input.h"
#include "platform/fs.h"
#include "platform/gpu/null_device.h"
#include "platform/window/window.h"
#include "shell/game_application.h"
#include "widgets/windows/game_window.h"
#include "widgets/windows/standard_windows.h"
#include "widgets/windows/window_manager.h"
#include "platform/input/key_codes.h"

namespace hm::bench {

namespace key = platform::key;

class sample_campaign {
 public:
  explicit sample_campaign(bool to_map = true) {
    namespace fs = std::filesystem;
    folder_ = fs::temp_directory_path() / ("hoofmarch_campaign_bench_" + std::to_string(::getpid()));
    const fs::path source = HOOFMARCH_DATA_DIR;
    fs::create_directories(folder_ / "data" / "Modules");
    fs::copy(source / "Data", folder_ / "data" / "Data", fs::copy_options::recursive);
    fs::copy(source / "Modules" / "Sample", folder_ / "data" / "Modules" / "Sample", fs::copy_options::recursive);
    // The engine's own texts (the reports' titles and lines).
    fs::copy(source / "languages", folder_ / "data" / "languages", fs::copy_options::recursive);
    setenv("XDG_DATA_HOME", (folder_ / "xdg").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (folder_ / "documents").c_str(), 1);
    fs::current_path(folder_ / "data");
    platform::set_generated_data_folder(fs::path(HOOFMARCH_BINARY_DIR) / "data");
    app_ = std::make_unique<game_application>();
    app_->skip_main_menu = true;
    app_->fixed_frame_time = game_application::headless_frame_time;
    app_->set_window(std::make_unique<platform::null_window>());
    // A week of frames sends millions of render states: the null device
    // keeps none of them, as a run without a display does not.
    auto graphics = std::make_unique<platform::gpu::null_system>();
    graphics->control()->record_state_changes = false;
    if (app_->attach_graphics(std::move(graphics)) != 0 || app_->create_window() != 0 ||
        app_->initialise() != 0)
      std::abort();
    // To the new game's first menu, then the world map as the first screens
    // leave it.
    for (int i = 0; i < 40 && g_window_manager.top_id() != window_id::game_menu; ++i) frame();
    if (!to_map) {
      if (g_window_manager.top_id() != window_id::game_menu) std::abort();
      return;
    }
    g_window_manager.set_window(window_id::world_map);
    frame();
    if (!campaign() || g_window_manager.top_id() != window_id::world_map) std::abort();
  }
  ~sample_campaign() {
    app_.reset();
    platform::set_generated_data_folder({});
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  void frame() { app_->render_3d_environment(); }
  // The game left for a new one, up to its first menu, as the main menu's
  // new game starts it; false when the menu did not open.
  bool new_game() {
    app_->leave_game();
    app_->start_new_game();
    for (int i = 0; i < 40 && g_window_manager.top_id() != window_id::game_menu; ++i) frame();
    return campaign() != nullptr && g_window_manager.top_id() == window_id::game_menu;
  }
  // Whether the headless pilot plays the road from here on, as in a run
  // without input.
  void use_pilot(bool on) { app_->piloted = on; }
  campaign_game* campaign() { return app_->campaign(); }

  // The party rests on the map for the hours, frame after frame, as the
  // sample's camp makes it rest ("Rest here"): out of sight, so that no
  // party meets it and opens an encounter nobody answers; the frames it
  // took. The map's time stands while a report is open over it (the
  // evening's word that men deserted), so each report is read and closed as
  // a player closes it, with Enter. A rest that stops going on for any
  // other reason ends the run with the window that holds it: waiting for it
  // would never end.
  int rest(float hours) {
    campaign_game& c = *campaign();
    c.campaign_host.set_rest(hours, 0, 0);
    c.campaign_host.set_rest_flag(1);
    c.campaign_host.set_party_ai_mode(c.state.player_party, 8);
    int frames = 0;
    int still = 0;
    float left = hours;
    while (c.state.rest_time > 0.0f) {
      if (close_notice()) ++notices_closed;
      frame();
      ++frames;
      if (c.state.rest_time < left) {
        left = c.state.rest_time;
        still = 0;
      } else if (++still > stalled_frames) {
        std::fprintf(stderr, "The rest stood still for %d frames under window %d, %.2f hours before its end.\n",
                     still, g_window_manager.top_id(), static_cast<double>(c.state.rest_time));
        std::abort();
      }
    }
    c.state.rest_time = 0.0f;
    return frames;
  }
  // Frames a rest may stand still for (a report read, a menu opened and
  // left) before the run is taken to be stuck.
  static constexpr int stalled_frames = 600;
  // Reports closed during rests.
  int notices_closed = 0;

  // Looter bands spawned around the player's party until the pool holds n
  // active parties.
  void grow_to(int n) {
    campaign_game& c = *campaign();
    const party* player = c.state.find_party(c.state.player_party);
    const float x = player ? player->position.x : 0.0f;
    const float y = player ? player->position.y : 0.0f;
    constexpr int looters_template = 2;
    for (int have = active_parties(); have < n; ++have)
      if (c.state.spawn_party_near(x, y, looters_template, 35.0f) < 0) std::abort();
  }

  // Presses Enter over the notice on top (a box with one button), as a
  // player closes a report, through an input stream of the bench's own
  // (made at the first press); false when no notice waits for a press.
  bool close_notice() {
    if (g_window_manager.top_id() != window_id::message_box) return false;
    auto* box = dynamic_cast<message_box_window*>(g_window_manager.top());
    if (!box || !box->buttons[0] || box->buttons[1]) return false;
    // The key goes down in the next frame and up in the one after; the box
    // sees it in the first of them.
    if (app_->frame_counter < key_up_frame_) return false;
    if (!app_->recorded()) app_->use_recorded_input(std::make_unique<recorded_input>(std::vector<recorded_input_event>{}));
    const std::uint32_t next = app_->frame_counter + 1;
    app_->recorded()->add({next, recorded_input_event::kind::key, key::enter, 0, 0, true});
    app_->recorded()->add({next + 1, recorded_input_event::kind::key, key::enter, 0, 0, false});
    key_up_frame_ = next + 1;
    return true;
  }

  int active_parties() {
    const party_pool& pool = campaign()->state.parties;
    int n = 0;
    for (std::int32_t id = pool.first_active_party(); id < pool.next_id(); id = pool.next_active_party(id)) ++n;
    return n;
  }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<game_application> app_;
  std::uint32_t key_up_frame_ = 0;
};

}  // namespace hm::bench
