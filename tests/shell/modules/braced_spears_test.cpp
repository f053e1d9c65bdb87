// A module of the tests' own (tests/modules/braced_spears/) played by the
// running game: the sample with three of the looters' band riding (the
// sample's horsemen) and the player on foot with a spear among the farmers,
// who carry spears too. battle_braced_spear.txt takes the first menu's battle
// and thrusts again and again while the riders come on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "mission/combat/combat_hooks.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "mission/support/sample_battle.h"
#include "module/records/item_kind.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class BracedSpearsModule : public test::recorded_outcome {
 protected:
  static void SetUpTestSuite() { start_game("braced_spears"); }
};

// A horse as it stood in the frame before a blow.
struct horse_before {
  float speed = 0.0f;
  vec3 position;
  vec3 forward;
  std::uint32_t priority = 0;
  float hit_points = 0.0f;
};

// A spear's thrust on a moving horse from a man ahead of it.
struct brace {
  int horse = -1;
  float before = 0.0f;
  float after = 0.0f;
  float damage = 0.0f;
  float points_lost = 0.0f;
  bool reared = false;
  bool contact_sound = false;
};

// A polearm's piercing blow above 8 on a horse moving faster than 0.1 from a
// man in front of it (its forward axis against the offset to him above 0.5)
// while its lower body plays nothing above priority 73 braces it: with the
// chance (5 / (charge + 2)) / max(speed, 5) x 5 (the saddle horse's charge
// 12: 0.357 up to 5 m/s) it rears (action 412 on its lower body, with the
// contact sound of kind 4); otherwise its speed falls to min(12 x 0.01 + 0.7,
// 0.95) = 0.82 of what it was. The blow's damage comes off its hit points
// either way.
TEST_F(BracedSpearsModule, ASpearThrustFromAheadRearsOrSlowsTheHorse) {
  const int spear = test::index_of_item_kind("itm_spear");
  ASSERT_GE(spear, 0);
  std::vector<brace> braces;
  std::map<int, horse_before> horses;
  std::map<int, blow> last_blows;
  std::vector<int> rears;
  std::vector<int> sounds;
  combat_hooks& hooks = g_combat_hooks();
  const auto kept_action = hooks.set_channel_action;
  const auto kept_sound = hooks.play_contact_sound;
  const bool played = replay(
      "battle_braced_spear.txt",
      [&] {
        if (g_window_manager.top_id() != window_id::mission_screen || current_mission == nullptr) return;
        const mission& m = *current_mission;
        for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
          const agent* h = m.get_agent(i);
          if (!h->is_horse()) continue;
          const blow& b = h->pending_blow;
          const auto last = last_blows.find(i);
          const bool fresh = last != last_blows.end() &&
                             (last->second.attacker != b.attacker || last->second.damage != b.damage ||
                              last->second.raw_damage != b.raw_damage || last->second.hit_position.x != b.hit_position.x);
          last_blows[i] = b;
          const auto was = horses.find(i);
          const agent* by = b.attacker >= 0 ? m.get_agent(b.attacker) : nullptr;
          if (fresh && was != horses.end() && by != nullptr && b.item_kind == spear && b.damage_type == 1 &&
              b.damage > 8.0f && was->second.speed > 0.1f && was->second.priority <= 73 &&
              dot_product(was->second.forward, by->position() - was->second.position) > 0.5f) {
            brace r;
            r.horse = i;
            r.before = was->second.speed;
            r.after = h->forward_speed;
            r.damage = b.damage;
            r.points_lost = was->second.hit_points - h->hit_points;
            r.reared = std::find(rears.begin(), rears.end(), i) != rears.end();
            r.contact_sound = std::find(sounds.begin(), sounds.end(), i) != sounds.end();
            braces.push_back(r);
          }
          horses[i] = {h->forward_speed, h->position(), h->forward(), h->channels[0].priority(), h->hit_points};
        }
        rears.clear();
        sounds.clear();
      },
      [&] {
        hooks.set_channel_action = [&](agent& a, int channel, int action, std::uint32_t flags, float speed) {
          if (a.is_horse() && channel == 0 && action == 412 && flags == 0x100004Au) rears.push_back(a.index);
          kept_action(a, channel, action, flags, speed);
        };
        hooks.play_contact_sound = [&](mission& m, agent& a, int kind) {
          if (a.is_horse() && kind == 4) sounds.push_back(a.index);
          kept_sound(m, a, kind);
        };
      });
  hooks.set_channel_action = kept_action;
  hooks.play_contact_sound = kept_sound;
  ASSERT_TRUE(played);
  ASSERT_FALSE(braces.empty()) << "no spear met a moving horse from ahead";
  for (const brace& r : braces) {
    SCOPED_TRACE(r.horse);
    EXPECT_NEAR(r.points_lost, r.damage, 1e-3f);
    EXPECT_EQ(r.reared, r.contact_sound);
    if (r.reared) continue;
    // The speed the brace leaves, moved on by one frame of the horse's own
    // pace.
    EXPECT_NEAR(r.after, 0.82f * r.before, 0.05f) << r.before;
  }
}

}  // namespace
