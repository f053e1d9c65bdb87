#pragma once
// The sample module's field battle set up from its new game, for the tests
// that draw it: the player among a few swordsmen, against ten looters.
#include <cstddef>

#include "../support/sample_parties.h"
#include "campaign/party/campaign_state.h"
#include "campaign/party/party.h"
#include "engine/core/timer.h"
#include "mission/control/weapon_choice.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "mission/records/mission_services.h"
#include "mission/setup/module_mission_setup.h"
#include "module/loading/game.h"
#include "module/records/item_kind.h"
#include "module/records/mission_template.h"

namespace hm::test {

inline int index_of_template(const char* id) {
  for (std::size_t i = 0; i < g_mission_templates.size(); ++i)
    if (g_mission_templates[i].id.equals_cstr(id)) return static_cast<int>(i);
  return -1;
}

inline int index_of_scene(const game& g, const char* id) {
  for (int i = 0; i < g.scene_count(); ++i)
    if (g.scenes[static_cast<std::size_t>(i)]->id.equals_cstr(id)) return i;
  return -1;
}

inline int index_of_troop(const game& g, const char* id) {
  for (int i = 0; i < g.troop_count(); ++i)
    if (g.troops[static_cast<std::size_t>(i)].id.equals_cstr(id)) return i;
  return -1;
}

inline int index_of_item_kind(const char* id) {
  for (std::size_t i = 0; i < g_item_kinds.size(); ++i)
    if (g_item_kinds[i].id.equals_cstr(id)) return static_cast<int>(i);
  return -1;
}

// Services that step the scene's entities, so skeletons take their poses,
// but draw no shadows.
class posing_services : public mission_services {
 public:
  void refresh_shadow_passes(mission&) override {}
};

// A hunting bow in a man's slot 2 and a quiver of arrows in slot 3, the bow
// taken in hand; false when the sample lacks either.
inline bool arm_with_hunting_bow(mission& m, agent& a) {
  const int bow = index_of_item_kind("itm_hunting_bow");
  const int arrows = index_of_item_kind("itm_arrows");
  if (bow < 0 || arrows < 0) return false;
  a.equipment[2] = item{};
  a.equipment[2].kind = bow;
  a.equipment[3] = item{};
  a.equipment[3].kind = arrows;
  wield_weapon_class(m, a, weapon_class_ranged);
  return a.wielded_slots[0] == 2;
}

// A mission on posing services, cleared when it goes.
struct posed_mission {
  mission m;
  posing_services services;
  mission_start start;
  posed_mission() { m.set_services(&services); }
  ~posed_mission() { m.clear(); }
  posed_mission(const posed_mission&) = delete;
  posed_mission& operator=(const posed_mission&) = delete;
};

// False when the sample lacks the template, the scene or the player's party,
// or the mission does not start. The battle is fought at the hour of the day
// given (midnight unless told: a night sky), against as many looters as asked.
inline bool start_sample_field_battle(mission& m, mission_start& start, game& g, campaign_state& cs,
                                      float hour = 0.0f, int looters = 10) {
  const int battle = index_of_template("field_battle");
  const int field = index_of_scene(g, "scn_field_battle");
  party* player_party = cs.find_party(cs.player_party);
  if (battle < 0 || field < 0 || !player_party) return false;
  player_party->stack_count = 1;
  player_party->stacks[0].count = 1;
  cs.add_troops_to_party(cs.player_party, index_of_troop(g, "trp_swordsman"), 6, false);
  m.side_value = 1;
  m.side_lists[0].count = 1;
  m.side_lists[0].parties[0] = add_party_of(cs, index_of_troop(g, "trp_swordsman"), 4);
  m.side_lists[1].count = 1;
  m.side_lists[1].parties[0] = add_party_of(cs, index_of_troop(g, "trp_looter"), looters);
  reset_clocks();
  set_clock_ticks(clock_campaign, static_cast<std::int64_t>(hour * static_cast<float>(ticks_per_unit)));
  return start_mission(m, g, cs, battle, field, start);
}

// The field battle as the game readies it: the two sides hostile before the
// set-up (a mission's teams start neutral to each other).
inline bool start_sample_field_battle_at_war(mission& m, mission_start& start, game& g, campaign_state& cs,
                                             int looters = 10) {
  m.set_team_relation(0, 1, team_relation_enemy);
  return start_sample_field_battle(m, start, g, cs, 0.0f, looters);
}

}  // namespace hm::test
