// The video options' Corpses and Ragdolls lists in a battle
// (corpses_and_ragdolls_none.txt): "0" on both, chosen as the battle begins,
// and the battle fought to its end. The limits they set decide what becomes
// of the dead: a fallen man takes a ragdoll only while fewer than the ragdoll
// limit are in use, and a frozen body joins the corpse queue, whose oldest
// bodies fade out while it holds more than the corpse limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/settings/game_options.h"
#include "engine/app/recorded_input.h"
#include "mission/records/agent.h"
#include "mission/records/agent_pool.h"
#include "mission/records/mission.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

// What the battle did with its dead, watched frame by frame.
struct bodies_seen {
  int most_ragdolls = 0;          // agents holding a ragdoll in one frame
  std::size_t most_corpses = 0;   // the corpse queue's length
  int frozen = 0;                 // bodies frozen by the battle's end
  int fading = 0;                 // of them, told to fade (or gone)
  int levels[2] = {-1, -1};       // the Corpses and Ragdolls choices in play
  int limits[2] = {-1, -1};

  void watch() {
    const mission* m = current_mission;
    if (m == nullptr || g_window_manager.top_id() != window_id::mission_screen) return;
    int ragdolls = 0, frozen_now = 0, fading_now = 0;
    for_each_live_agent(m->agents, [&](const agent& a) {
      if (a.ragdoll != nullptr) ++ragdolls;
      if (a.index == m->player_agent || a.body_frozen == 0) return;
      ++frozen_now;
      if (a.presence == agent_presence_fading || a.presence == agent_presence_removed) ++fading_now;
    });
    most_ragdolls = std::max(most_ragdolls, ragdolls);
    most_corpses = std::max(most_corpses, m->corpses.size());
    frozen = frozen_now;
    fading = fading_now;
    levels[0] = g_game_options.corpses_level;
    levels[1] = g_game_options.ragdolls_level;
    limits[0] = g_game_options.corpse_limit;
    limits[1] = g_game_options.ragdoll_limit;
  }
};

class CorpsesAndRagdolls : public test::recorded_outcome {};

TEST_F(CorpsesAndRagdolls, NoneOfEitherLeavesNoRagdollAndFadesEveryBody) {
  // The same battle with the options left alone first (the defaults, 3 and
  // 3: at most 20 corpses and 5 ragdolls): the keys and clicks of the
  // options dropped, the pointer's moves kept for the debrief's Done.
  bodies_seen kept;
  const auto start_at_defaults = [] {
    g_game_options.set_corpses_level(3);
    g_game_options.set_ragdolls_level(3);
  };
  const auto no_options = [](std::vector<recorded_input_event>& events) {
    std::erase_if(events, [](const recorded_input_event& e) {
      return e.what != recorded_input_event::kind::move && e.frame >= first_menu_frame + 100 &&
             e.frame < first_menu_frame + 1000;
    });
  };
  ASSERT_TRUE(replay("corpses_and_ragdolls_none.txt", [&kept] { kept.watch(); }, start_at_defaults, no_options));
  EXPECT_EQ(g_window_manager.top_id(), window_id::game_menu) << "the debrief's Done";
  EXPECT_EQ(kept.levels[0], 3);
  EXPECT_EQ(kept.limits[0], 20);
  EXPECT_EQ(kept.limits[1], 5);
  ASSERT_GE(kept.frozen, 5) << "the five looters lie dead";
  EXPECT_GE(kept.most_ragdolls, 1);
  EXPECT_LE(kept.most_ragdolls, 5);
  EXPECT_EQ(kept.most_corpses, static_cast<std::size_t>(kept.frozen)) << "every body kept, fewer than 20";
  EXPECT_EQ(kept.fading, 0);

  bodies_seen none;
  ASSERT_TRUE(replay("corpses_and_ragdolls_none.txt", [&none] { none.watch(); }, start_at_defaults));
  // "0" is each list's sixth item: the choice 5 - 5 = 0, the limits 0.
  EXPECT_EQ(none.levels[0], 0);
  EXPECT_EQ(none.levels[1], 0);
  EXPECT_EQ(none.limits[0], 0);
  EXPECT_EQ(none.limits[1], 0);
  ASSERT_GE(none.frozen, 5);
  EXPECT_EQ(none.most_ragdolls, 0) << "no ragdoll is made under a limit of 0";
  EXPECT_EQ(none.most_corpses, 0u) << "a body joins the queue and leaves it at once";
  EXPECT_EQ(none.fading, none.frozen) << "every frozen body fades out";
}

}  // namespace
