// Battles of data/inputs/ replayed by the running game in this process, the
// agents looked at frame by frame: a player who gets off his horse and on
// again, a shield worn down by the blows it stops, a rider the AI drives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/resource/mesh.h"
#include "mission/agent/item_visibility.h"
#include "mission/ai/ai_behaviour.h"
#include "mission/control/wielding.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "screens/mission/action_prompt.h"
#include "screens/mission/mission_screen_window.h"
#include "shell/support/recorded_outcome.h"
#include "mission/support/slot_meshes.h"

using namespace hm;

namespace {

class RecordedBattle : public test::recorded_outcome {
 protected:
  // The mission while its screen is on top, else null.
  static mission* battle() {
    return g_window_manager.top_id() == window_id::mission_screen ? current_mission : nullptr;
  }
  static float distance(const vec3& a, const vec3& b) { return std::hypot(a.x - b.x, a.y - b.y); }
};

// The player looks down at the horse he sits on and gets off (action key):
// he stands, the horse has no rider. A step back brings its saddle under his
// eyes and the prompt offers to mount it, in reach; the action key puts him
// in the saddle of the same horse again, which then carries him on.
TEST_F(RecordedBattle, ThePlayerGetsOffHisHorseAndOnItAgain) {
  std::uint32_t start = 0;
  int horse = -1;
  int frames_on_foot = 0;
  bool offered = false;
  bool back_in_saddle = false;
  vec3 stood;
  float carried = 0.0f;
  bool rider_follows = true;
  ASSERT_TRUE(replay(
      "battle_remount.txt",
      [&] {
        mission* m = battle();
        if (m == nullptr) return;
        const agent* player = m->get_live_agent(m->player_agent);
        if (player == nullptr) return;
        const std::int64_t at = static_cast<std::int64_t>(app->frame_counter) - start + first_menu_frame;
        if (horse < 0) horse = player->mount;
        const agent* h = m->get_live_agent(horse);
        if (h == nullptr) return;
        if (at > 410 && at < 555) {
          if (player->mount < 0 && h->rider < 0) ++frames_on_foot;
          auto* screen = dynamic_cast<mission_screen_window*>(g_window_manager.top());
          if (at > 530 && screen != nullptr && screen->state.prompt == prompt_kind::mount &&
              screen->state.prompt_target == horse && screen->state.prompt_in_range != 0)
            offered = true;
        }
        if (at == 690) {
          back_in_saddle = player->mount == horse && h->rider == player->index;
          stood = h->position();
        }
        if (at > 700 && at < 1000) {
          carried = std::max(carried, distance(h->position(), stood));
          if (distance(player->position(), h->position()) > 1e-4f) rider_follows = false;
        }
      },
      [&] { start = app->frame_counter; }));
  ASSERT_GE(horse, 0) << "the player starts mounted";
  EXPECT_GT(frames_on_foot, 100);
  EXPECT_TRUE(offered);
  EXPECT_TRUE(back_in_saddle);
  EXPECT_GT(carried, 5.0f);
  EXPECT_TRUE(rider_follows);
}

// The blows the player's raised shield stops wear it down: each by whole
// points, never while the blow also hurts him, and the shield holds (it
// starts with 200 points and is not broken by the retinue in a minute and a
// half).
TEST_F(RecordedBattle, BlowsStoppedByTheShieldWearItDown) {
  std::vector<int> wear;
  int last = -1;
  bool hurt_with_it = false;
  float hit_points = 0.0f;
  ASSERT_TRUE(replay("battle_shield_block.txt", [&] {
    mission* m = battle();
    if (m == nullptr) return;
    const agent* player = m->get_live_agent(m->player_agent);
    if (player == nullptr || player->wielded_slots[1] < 0) return;
    const item& shield = player->equipment[static_cast<std::size_t>(player->wielded_slots[1])];
    const int points = static_cast<int>(shield.word & 0xFFFFu);
    if (last < 0) {
      EXPECT_EQ(points, 200);
    } else if (points < last) {
      wear.push_back(last - points);
      if (player->hit_points < hit_points) hurt_with_it = true;
    }
    last = points;
    hit_points = player->hit_points;
  }));
  ASSERT_FALSE(wear.empty()) << "no blow reached the shield";
  EXPECT_FALSE(hurt_with_it);
  EXPECT_GT(last, 0);
  EXPECT_LT(last, 200);
}

// The cheat's Ctrl+F5 hands the mounted player's man to the AI for three
// seconds: a rider the AI drives. A rider with a sword and enemies about is
// given the charge (mode 7), never the fight on foot (mode 4, zeroed for
// riders); its input goes on to his horse, and the horse, standing until
// then, carries him off.
TEST_F(RecordedBattle, AMountedManHandedToTheAIRidesOnItsInput) {
  bool handed = false;
  bool charged = false;
  bool fought_on_foot = false;
  bool horse_follows_input = true;
  vec3 stood;
  float ridden = 0.0f;
  ASSERT_TRUE(replay("battle_cheat_keys.txt", [&] {
    mission* m = battle();
    if (m == nullptr) return;
    const agent* man = m->get_live_agent(m->player_agent);
    const agent* horse = man != nullptr ? m->get_live_agent(man->mount) : nullptr;
    if (horse == nullptr) return;
    if (man->controller == agent_controller_player) {
      if (!handed) stood = horse->position();
      return;
    }
    handed = true;
    if (man->ai.mode == ai_mode_charge) charged = true;
    if (man->ai.mode == ai_mode_melee) fought_on_foot = true;
    if (horse->input.action_flags != man->input.action_flags) horse_follows_input = false;
    ridden = std::max(ridden, distance(horse->position(), stood));
  }));
  EXPECT_TRUE(handed);
  EXPECT_TRUE(charged);
  EXPECT_FALSE(fought_on_foot);
  EXPECT_TRUE(horse_follows_input);
  EXPECT_GT(ridden, 1.0f);
}

}  // namespace

// In the first-person view the shield the player slings on his back (a carry
// place on the spine bone, 8) is kept only for the reflection pass (bit 13,
// 0x2000) while the sword in his hand stays shown in every pass (0xFFFF);
// back in the view from behind, the shield on his back shows again.
TEST_F(RecordedBattle, FirstPersonKeepsTheSlungShieldOutOfThePlayersEyes) {
  std::uint32_t start = 0;
  std::vector<std::uint32_t> slung_in_first_person, sword_in_first_person, slung_after;
  bool slung = false;
  ASSERT_TRUE(replay(
      "battle_first_person_slung_shield.txt",
      [&] {
        mission* m = battle();
        if (m == nullptr) return;
        const agent* player = m->get_live_agent(m->player_agent);
        if (player == nullptr) return;
        const std::int64_t at = static_cast<std::int64_t>(app->frame_counter) - start + first_menu_frame;
        const auto masks = [&](int slot, std::vector<std::uint32_t>& out) {
          for (const mesh* w : test::agent_slot_item_meshes(*player, slot)) out.push_back(w->visibility_mask);
        };
        if (at == 350) {
          slung = g_first_person_view != 0 && player->wielded_slots[1] == -1 && player->item_bones[1] == 8;
          masks(1, slung_in_first_person);
          masks(0, sword_in_first_person);
        }
        if (at == 460 && g_first_person_view == 0) masks(1, slung_after);
      },
      [&] { start = app->frame_counter; }));
  ASSERT_TRUE(slung) << "the shield is not on the player's back in the first-person view";
  ASSERT_FALSE(slung_in_first_person.empty());
  for (std::uint32_t mask : slung_in_first_person) EXPECT_EQ(mask, 0x2000u);
  ASSERT_FALSE(sword_in_first_person.empty());
  for (std::uint32_t mask : sword_in_first_person) EXPECT_EQ(mask, 0xFFFFu);
  ASSERT_FALSE(slung_after.empty()) << "the view from behind did not come back";
  for (std::uint32_t mask : slung_after) EXPECT_EQ(mask, 0xFFFFu);
}

// Told to follow (F2), the player's men take the player, their team's
// leader, as the place to make for (the follow mode, 9) and come after him
// as he rides off: when he has stopped they stand nearer to him than the
// places they started from.
TEST_F(RecordedBattle, MenToldToFollowComeAfterThePlayer) {
  std::uint32_t start = 0;
  std::vector<int> men;
  std::vector<vec3> started;
  std::vector<vec3> ended;
  vec3 stopped;
  bool leads = false;
  int following = 0;
  ASSERT_TRUE(replay(
      "battle_follow_order.txt",
      [&] {
        mission* m = battle();
        if (m == nullptr) return;
        const agent* player = m->get_live_agent(m->player_agent);
        if (player == nullptr) return;
        const std::int64_t at = static_cast<std::int64_t>(app->frame_counter) - start + first_menu_frame;
        if (at == 150) {
          leads = m->team_of(player->team).leader == player->index;
          for (int i = 0; i < m->agents.count(); ++i) {
            const agent* a = m->get_live_agent(i);
            if (a == nullptr || a == player || a->is_horse() || a->team != player->team) continue;
            men.push_back(i);
            started.push_back(a->position());
          }
        }
        if (at > 200 && at < 1450) {
          for (int i : men)
            if (const agent* a = m->get_live_agent(i); a != nullptr && a->ai.mode == ai_mode_follow_leader) ++following;
        }
        if (at == 1450) {
          stopped = player->position();
          for (int i : men) {
            const agent* a = m->get_live_agent(i);
            ended.push_back(a != nullptr ? a->position() : vec3(1e9f, 1e9f, 0.0f));
          }
        }
      },
      [&] { start = app->frame_counter; }));
  ASSERT_TRUE(leads) << "the player does not lead his team";
  ASSERT_FALSE(men.empty()) << "the player has no men";
  EXPECT_GT(following, 0) << "no man took the follow mode";
  ASSERT_EQ(ended.size(), men.size());
  for (std::size_t i = 0; i < men.size(); ++i) {
    EXPECT_LT(distance(ended[i], stopped), distance(started[i], stopped)) << "man " << men[i];
  }
}
