// A recorded play that does not go the way it was recorded (a click that
// finds another party, a fight that lasts longer) stops where its events run
// out: on a zoomed map, in the middle of a battle. The next test's new game
// must not inherit that: it starts as a fresh run starts, so that its own
// recording plays the same story alone or after any other.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/app/recorded_input.h"
#include "screens/menus/game_menu_window.h"
#include "screens/world_map/world_map_window.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class FreshGameAfterPlay : public test::recorded_outcome {
 protected:
  // The camera of the first map shown in a play.
  struct first_map_camera {
    bool seen = false;
    float distance = 0.0f, pitch = 0.0f, heading = 0.0f;
    void look() {
      if (seen) return;
      const auto* map = dynamic_cast<const world_map_window*>(g_window_manager.top());
      if (!map) return;
      seen = true;
      distance = map->camera.distance;
      pitch = map->camera.pitch;
      heading = map->camera.heading;
    }
  };

  // The recording's events before the frame, then the extra lines (in the
  // recording's own words), which the play stops after.
  static std::function<void(std::vector<recorded_input_event>&)> cut_at(std::uint32_t frame,
                                                                         const std::string& extra) {
    return [frame, extra](std::vector<recorded_input_event>& events) {
      std::erase_if(events, [frame](const recorded_input_event& e) { return e.frame >= frame; });
      std::vector<recorded_input_event> more;
      std::vector<recorded_setting> settings;
      recorded_input_error error;
      ASSERT_TRUE(parse_recorded_input(extra, more, settings, error)) << extra;
      events.insert(events.end(), more.begin(), more.end());
    };
  }

  // The town met on the map (Westmarch, panned to and clicked): its menu
  // (12) opens, and the play ends with the party on the map beside it.
  static void the_town_is_met_as_recorded(const first_map_camera& fresh) {
    first_map_camera shown;
    bool town_menu = false;
    ASSERT_TRUE(replay("town_met_on_the_map.txt", [&] {
      shown.look();
      const auto* menu = dynamic_cast<const game_menu_window*>(g_window_manager.top());
      town_menu = town_menu || (menu && menu->shown_menu_number() == 12);
    }));
    ASSERT_TRUE(shown.seen);
    EXPECT_FLOAT_EQ(shown.distance, fresh.distance);
    EXPECT_FLOAT_EQ(shown.pitch, fresh.pitch);
    EXPECT_FLOAT_EQ(shown.heading, fresh.heading);
    EXPECT_TRUE(town_menu);
    ASSERT_EQ(g_window_manager.top_id(), window_id::world_map);
    const campaign_state& st = app->campaign()->state;
    const party& player = *st.find_party(st.player_party);
    EXPECT_LT(std::hypot(player.position.x + 25.0f, player.position.y - 4.0f), 0.3f)
        << player.position.x << ", " << player.position.y;
  }
};

// A play left on the map after the wheel zoomed it in and A turned it: the
// window keeps its camera from one showing to the next within a game, but the
// next new game's map is a fresh run's, and the town's click meets the town.
TEST_F(FreshGameAfterPlay, AMapLeftZoomedAndTurnedIsNotTheNextGamesMap) {
  first_map_camera fresh;
  // The road to the map as the town's recording plays it; on the map, the
  // wheel and then A.
  ASSERT_TRUE(replay("town_met_on_the_map.txt", [&] { fresh.look(); }, {},
                     cut_at(250, "300 wheel -3\n340 key 30 down\n420 key 30 up\n")));
  ASSERT_TRUE(fresh.seen);
  const auto* map = dynamic_cast<const world_map_window*>(g_window_manager.top());
  ASSERT_NE(map, nullptr);
  ASSERT_NE(map->camera.distance, fresh.distance) << "the wheel did not zoom the map";
  the_town_is_met_as_recorded(fresh);
}

// A play left in the middle of the looter band's battle: the battle is no
// part of the next new game, which meets the town as a fresh run does.
TEST_F(FreshGameAfterPlay, ABattleLeftUnfinishedIsNotTheNextGames) {
  first_map_camera fresh;
  ASSERT_TRUE(replay("campaign_road.txt", [&] { fresh.look(); }, {}, cut_at(4200, "4300 move 0 0\n")));
  ASSERT_EQ(g_window_manager.top_id(), window_id::mission_screen);
  the_town_is_met_as_recorded(fresh);
}

}  // namespace
