#pragma once
// The sample's first battle reached as a player reaches it on a started
// game: the first menu's battle option, taken as a click on it, then the
// test plays; what the message log said, line by line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mission/combat/blows.h"
#include "mission/records/agent.h"
#include "mission/records/combat_random.h"
#include "mission/records/mission.h"
#include "shell/game_application.h"
#include "shell/state/application_hosts.h"
#include "shell/support/started_game.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/window_manager.h"

namespace hm::test {

class battle_road : public started_game {
 protected:
  // The sample's first battle, asked for as its menu asks for it.
  void start_battle() {
    ASSERT_NO_FATAL_FAILURE(take_the_first_menus_battle());
    ASSERT_TRUE(app->state_hosts->mission_running());
    ASSERT_EQ(g_window_manager.top_id(), window_id::mission_screen);
    ASSERT_NE(current_mission, nullptr);
    ASSERT_NE(current_mission->get_live_agent(current_mission->player_agent), nullptr);
  }
  std::vector<std::string> message_lines() const {
    std::vector<std::string> out;
    for (const ruv_string& l : g_ui_manager.messages.log_history) out.emplace_back(l.c_str());
    return out;
  }
  // A killing blow on an agent of the running battle (by `attacker`, -1
  // none); the draw is above any chance of a knock-out.
  static void strike_down(mission& m, agent& a, int attacker) {
    blow b;
    b.attacker = attacker;
    b.raw_damage = b.damage = 500.0f;
    b.bone = 8;
    b.flags = blow_silent;
    scripted_combat_random random({draw_for_unit(0.99f)});
    queue_armored_blow(a, b);
    receive_blow(m, a, random);
  }
  static bool has_line(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

}  // namespace hm::test
