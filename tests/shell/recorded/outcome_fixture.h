#pragma once
// The recorded plays of data/inputs/ replayed by the running game inside a
// test process, and what the outcome tests ask of the game they leave: a
// troop, menu or item kind by its id, the items a troop wears or carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "campaign/encounter/map_encounter.h"
#include "campaign/game/campaign_game.h"
#include "campaign/time/map_time.h"
#include "engine/app/recorded_input.h"
#include "engine/core/random.h"
#include "engine/core/timer.h"
#include "engine/settings/ruv_config.h"
#include "mission/agent/agent_queries.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "script/ops/encounter.h"
#include "module/loading/game.h"
#include "module/media/skin.h"
#include "module/records/game_menu.h"
#include "module/records/party_template.h"
#include "shell/game_application.h"
#include "shell/state/application_hosts.h"
#include "shell/support/recorded_outcome.h"
#include "campaign/party/party.h"
#include "campaign/visibility/map_visibility.h"
#include "screens/character/character_window.h"
#include "screens/conversation/conversation_window.h"
#include "screens/inventory/inventory_window.h"
#include "screens/inventory/item_details.h"
#include "screens/menus/briefing_windows.h"
#include "screens/menus/game_menu_window.h"
#include "screens/party/party_window.h"
#include "screens/notes/note_window.h"
#include "widgets/widget/container.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/window_manager.h"
#include "screens/world_map/map_tooltips.h"
#include "screens/world_map/world_map_window.h"
#include "module/text/translation_table.h"

namespace hm {

class RecordedOutcome : public test::recorded_outcome {
 protected:
  // Plays a recording of the first menu's battle, handing watch the
  // recording's frame, the player and his horse after every frame in which
  // he rides; before runs once the new game stands.
  static bool replay_riding(const std::string& file,
                            const std::function<void(std::int64_t, const agent&, const agent&)>& watch,
                            const std::function<void()>& before = {}) {
    std::uint32_t start = 0;
    return replay(
        file,
        [&] {
          if (g_window_manager.top_id() != window_id::mission_screen || !current_mission) return;
          const mission& m = *current_mission;
          const agent* player = m.get_live_agent(m.player_agent);
          const agent* horse = player != nullptr ? m.get_live_agent(player->mount) : nullptr;
          if (horse == nullptr) return;
          watch(static_cast<std::int64_t>(app->frame_counter) - start + first_menu_frame, *player, *horse);
        },
        [&] {
          if (before) before();
          start = app->frame_counter;
        });
  }
  static troop& troop_named(const char* id) {
    for (troop& t : g_game->troops)
      if (t.id.equals_cstr(id)) return t;
    ADD_FAILURE() << id;
    return g_game->troops[0];
  }
  static int troop_index(const char* id) {
    for (std::size_t t = 0; t < g_game->troops.size(); ++t)
      if (g_game->troops[t].id.equals_cstr(id)) return static_cast<int>(t);
    ADD_FAILURE() << id;
    return -1;
  }
  static int menu_named(const char* id) {
    for (std::size_t m = 0; m < g_game_menus.size(); ++m)
      if (g_game_menus[m].id == id) return static_cast<int>(m);
    ADD_FAILURE() << id;
    return -1;
  }
  static int kind_named(const char* id) {
    for (std::size_t k = 0; k < g_item_kinds.size(); ++k)
      if (g_item_kinds[k].id.equals_cstr(id)) return static_cast<int>(k);
    ADD_FAILURE() << id;
    return -1;
  }
  static int count_of(const troop& t, int kind, bool worn) {
    int n = 0;
    if (worn) {
      for (const item& it : t.equipment) n += it.kind == kind ? 1 : 0;
    } else {
      for (const item& it : t.inventory) n += it.kind == kind ? 1 : 0;
    }
    return n;
  }
};

}  // namespace hm
