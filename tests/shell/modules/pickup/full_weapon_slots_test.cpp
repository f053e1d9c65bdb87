// The sample with the player of tests/modules/full_weapon_slots/: he carries
// a sword, the round shield, a spear and a crossbow (item kinds 1, 5, 2 and
// 9), so all four weapon slots are full (the crossbow in slot 0, then the
// sword, the shield and the spear); the village walk's template gains a
// trigger that, a second in, lays bolts (kind 10) a step and a half ahead of
// him. village_full_hands.txt walks the lane, takes the bolts with the action
// key, steps back and takes the crossbow he dropped for them.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

constexpr int sword = 12, spear = 2, round_shield = 5, crossbow = 9, bolts = 10;

class FullWeaponSlots : public test::recorded_outcome {
 protected:
  static void SetUpTestSuite() { start_game("full_weapon_slots"); }
};

// What the player holds and what lies on the lane, each time it changes.
struct hands {
  std::vector<int> slots;
  std::array<std::int32_t, 2> wielded{};
  std::uint32_t first_word = 0;
  std::vector<int> on_the_ground;  // dropped-item instances not taken, by kind
  vec3 last_dropped;               // where the newest of them lies
  std::int32_t last_dropped_word = 0;
  vec3 player_at;                  // where he stood the frame before
};

// The colour the message log shows a line in, 0 when it shows no such line.
std::uint32_t logged_colour(const std::string& text) {
  const message_log& log = g_ui_manager.messages;
  for (std::size_t s = 0; s < log.log_line_text.size(); ++s)
    if (std::string(log.log_line_text[s].view()) == text) return log.log_line_color[s];
  return 0;
}

// On the lane nothing is wielded (both wielded slots -1), and no slot is
// empty, spent or a broken shield. The bolts are neither weapon nor shield:
// they go into the slot after the wielded weapon's, which with none is slot
// 0; the crossbow there is a weapon, so it is left on the ground where he
// stands (his frame raised by 0.1), and the wielded slots stay. The crossbow
// taken back is a weapon, but no weapon slot is wielded: it goes the same
// way, into slot 0, and that slot becomes the wielded weapon's; the bolts it
// replaces still hold their shots, so they are left on the ground in turn.
// Each time the message log names, in white, what he drops and what he takes.
TEST_F(FullWeaponSlots, WithEverySlotFullAndNothingWieldedTheFirstSlotTakesWhatHePicksUp) {
  std::vector<hands> seen;
  vec3 before;
  std::uint32_t dropping_bolts_colour = 0, dropping_crossbow_colour = 0;
  const std::size_t log_before = test::read_text(home->log_file()).size();
  ASSERT_TRUE(replay("village_full_hands.txt", [&] {
    if (g_window_manager.top_id() != window_id::mission_screen || current_mission == nullptr) return;
    const mission& m = *current_mission;
    const agent* player = m.get_live_agent(m.player_agent);
    if (player == nullptr) return;
    hands h;
    for (int s = 0; s < 4; ++s) h.slots.push_back(player->equipment[static_cast<std::size_t>(s)].kind);
    h.wielded = player->wielded_slots;
    h.first_word = player->equipment[0].word;
    for (const scene_prop_instance& p : m.scene_prop_instances) {
      if (p.kind != prop_kind_spawned_item || p.removed != 0) continue;
      h.on_the_ground.push_back(p.id);
      h.last_dropped = p.current_frame.origin;
      h.last_dropped_word = p.variation;
    }
    h.player_at = before;
    before = player->body_frame.origin;
    if (seen.empty() || seen.back().slots != h.slots || seen.back().on_the_ground != h.on_the_ground ||
        seen.back().wielded != h.wielded)
      seen.push_back(h);
    if (!dropping_crossbow_colour) dropping_crossbow_colour = logged_colour("Dropping Crossbow, picking up Bolts.");
    if (!dropping_bolts_colour) dropping_bolts_colour = logged_colour("Dropping Bolts, picking up Crossbow.");
  }));

  const std::vector<int> carried{crossbow, sword, round_shield, spear};
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].slots, carried);
  EXPECT_EQ(seen[0].wielded, (std::array<std::int32_t, 2>{-1, -1}));
  EXPECT_TRUE(seen[0].on_the_ground.empty());
  EXPECT_EQ(seen[1].slots, carried);
  EXPECT_EQ(seen[1].on_the_ground, std::vector<int>{bolts});

  const hands& bolts_taken = seen[2];
  EXPECT_EQ(bolts_taken.slots, (std::vector<int>{bolts, sword, round_shield, spear}));
  EXPECT_EQ(bolts_taken.first_word, 0u) << "the bolts as they lay: every shot left";
  EXPECT_EQ(bolts_taken.wielded, (std::array<std::int32_t, 2>{-1, -1}));
  EXPECT_EQ(bolts_taken.on_the_ground, std::vector<int>{crossbow});
  EXPECT_NEAR(bolts_taken.last_dropped.x, bolts_taken.player_at.x, 0.01f);
  EXPECT_NEAR(bolts_taken.last_dropped.y, bolts_taken.player_at.y, 0.01f);
  EXPECT_NEAR(bolts_taken.last_dropped.z, bolts_taken.player_at.z + 0.1f, 0.01f);

  const hands& crossbow_taken = seen[3];
  EXPECT_EQ(crossbow_taken.slots, carried);
  EXPECT_EQ(crossbow_taken.wielded, (std::array<std::int32_t, 2>{0, -1}));
  EXPECT_EQ(crossbow_taken.on_the_ground, std::vector<int>{bolts});
  EXPECT_EQ(crossbow_taken.last_dropped_word, 0) << "the bolts keep their shots on the ground";
  EXPECT_NEAR(crossbow_taken.last_dropped.x, crossbow_taken.player_at.x, 0.01f);
  EXPECT_NEAR(crossbow_taken.last_dropped.y, crossbow_taken.player_at.y, 0.01f);
  EXPECT_NEAR(crossbow_taken.last_dropped.z, crossbow_taken.player_at.z + 0.1f, 0.01f);

  const std::string log = test::read_text(home->log_file()).substr(log_before);
  const std::size_t first = log.find("Action prompt: Bolts - Equip\nMessage: Dropping Crossbow, picking up Bolts.\n");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_NE(log.find("Action prompt: Crossbow - Equip\nMessage: Dropping Bolts, picking up Crossbow.\n", first),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("Unable to take"), std::string::npos) << log;
  EXPECT_EQ(dropping_crossbow_colour, 0xFFFFFFFFu);
  EXPECT_EQ(dropping_bolts_colour, 0xFFFFFFFFu);
}

}  // namespace
