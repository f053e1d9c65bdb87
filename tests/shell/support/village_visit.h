#pragma once
// The village reached as a player reaches it: the town's and the village's
// menus taken, the mission set up by the dispatcher, the keys played from
// recorded input so the screen's own host answers them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/recorded_input.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "module/loading/game.h"
#include "screens/mission/mission_screen_window.h"
#include "shell/game_application.h"
#include "shell/support/recorded_outcome.h"
#include "support/recorded_events.h"

namespace hm::test {

class village_visit : public recorded_outcome {
 protected:
  // The recorded events play from now on, until the next call.
  static void install(const std::string& events) {
    std::vector<recorded_input_event> parsed;
    recorded_input_error error;
    ASSERT_TRUE(test::parse_recorded_events(events, parsed, error)) << error.message;
    app->use_recorded_input(std::make_unique<recorded_input>(std::move(parsed)));
  }
  // Through the town's and the village's menus into the scene the village's
  // option names; null when its mission does not come up.
  static mission* enter_from_the_village(const std::string& option) {
    take_option("Ride to the town");
    take_option("Go over to the village");
    take_option(option);
    return frames_until(window_id::mission_screen, 60) ? current_mission : nullptr;
  }
  static std::string key(std::uint32_t at, int code, const char* how) {
    return std::to_string(at) + " key " + std::to_string(code) + " " + how + "\n";
  }
  // W held until the one the player faces is within reach, at most three
  // seconds, then let go; two frames more for the prompt to settle.
  static void walk_until_in_reach(const mission_screen_window& screen) {
    std::uint32_t now = app->frame_counter;
    install(key(now + 1, 17, "down"));
    for (int i = 0; i < 150 && screen.state.prompt_in_range == 0; ++i) frame();
    now = app->frame_counter;
    install(key(now + 1, 17, "up"));
    frame();
    frame();
  }
  // The action key pressed and let go, three frames for what it opens, then
  // the recorded input taken away.
  static void press_action_key() {
    const std::uint32_t now = app->frame_counter;
    install(key(now + 1, 33, "down") + key(now + 2, 33, "up"));
    frame();
    frame();
    frame();
    app->use_recorded_input(nullptr);
  }
  static const agent* agent_of_troop(const mission& m, const char* troop_id) {
    for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
      const agent* a = m.get_live_agent(i);
      if (a && !a->is_horse() && a->troop >= 0 &&
          g_game->troops[static_cast<std::size_t>(a->troop)].id.equals_cstr(troop_id))
        return a;
    }
    return nullptr;
  }
};

}  // namespace hm::test
