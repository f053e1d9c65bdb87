#pragma once
// A recording of data/inputs/ replayed by the running game in this process,
// from a new game's first menu as a headless run plays it (the same window,
// the same fixed frame time), so that what the play did to the game can be
// looked at.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/recorded_input.h"
#include "engine/settings/ruv_config.h"
#include "shell/support/started_game.h"

namespace hm::test {

class recorded_outcome : public started_game {
 protected:
  // The frame a headless run's first menu comes up in, which recordings count
  // their frames from.
  static constexpr std::uint32_t first_menu_frame = frames_to_the_first_menu;

  // The data folder's recording, parsed; false when it does not parse.
  static bool read_recording(const std::string& file, std::vector<recorded_input_event>& events,
                             std::vector<recorded_setting>& settings) {
    std::ifstream in(std::string(HOOFMARCH_DATA_DIR) + "/inputs/" + file);
    std::stringstream text;
    text << in.rdbuf();
    recorded_input_error error;
    return parse_recorded_input(text.str(), events, settings, error);
  }

  // Plays the data folder's recording from a new game's first menu to its
  // end, calling before once the new game stands and watch after every
  // frame; false when it does not parse or is not played out.
  // edit, when given, changes the recording's events before they play (a
  // pause made longer).
  static bool replay(const std::string& file, const std::function<void()>& watch = {},
                     const std::function<void()>& before = {},
                     const std::function<void(std::vector<recorded_input_event>&)>& edit = {}) {
    new_game();
    if (before) before();
    if (g_window_manager.top_id() != window_id::game_menu) return false;
    std::vector<recorded_input_event> events;
    std::vector<recorded_setting> settings;
    if (!read_recording(file, events, settings)) return false;
    if (edit) edit(events);
    // The settings the play was recorded with hold for its run only, as the
    // game takes them from the file's "config" lines.
    struct restore_config {
      ruv_config kept = g_ruv_config;
      ~restore_config() { g_ruv_config = kept; }
    } restore;
    for (const recorded_setting& s : settings)
      if (!set_ruv_config_for_run(g_ruv_config, s.key, s.value)) return false;
    // The recording's frames count from a fresh run's first menu.
    for (recorded_input_event& e : events) e.frame += app->frame_counter - first_menu_frame;
    app->replayed_pointer_x = app->replayed_pointer_y = 0;
    app->fixed_frame_time = game_application::headless_frame_time;
    app->use_recorded_input(std::make_unique<recorded_input>(std::move(events)));
    for (int i = 0; i < 20000 && !app->recorded()->finished(); ++i) {
      frame();
      if (watch) watch();
    }
    const bool finished = app->recorded()->finished();
    for (int i = 0; i < 30; ++i) frame();
    app->use_recorded_input(nullptr);
    app->fixed_frame_time = 0.0f;
    return finished;
  }
};

}  // namespace hm::test
