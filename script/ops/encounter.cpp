#include "script/ops/encounter.h"

#include "engine/core/log.h"
#include "script/ops/battle_advantage.h"
#include "script/host/script_host.h"

namespace hm {

meta_mission_words g_meta_mission;
std::int32_t g_script_scene_index = -1;

void encounter_record::set_side(std::int32_t s) {
  const std::int32_t enemy = s == 1 ? first_party : second_party;
  // A side with no party on it is not taken: the encounter keeps the side it
  // has, or the party met would stand with the player and the battle would
  // have nobody to fight.
  if (enemy < 0) return;
  if (state != encounter_state_joined_battle) side = s;
  const std::int32_t ally = s == 1 ? second_party : first_party;
  flags &= ~encounter_flag::side_open;
  changed = 1;
  if (state == encounter_state_joined_battle && 1 - s == 1) flags |= encounter_flag::side_chosen_for_battle;
  const encounter_strength strength =
      update_size_class(enemy, current_script_host().campaign->player_party(), enemy, ally);
  size_class = strength.size_class;
  advantage = strength.advantage;
}

void reset_meta_mission(meta_mission_words& m) {
  m = meta_mission_words{};
  m.encounter = encounter_record{};
  m.encounter.first_party = m.encounter.second_party = -1;
  m.encounter_event = m.other_party = -1;
  m.conversation_party = m.conversation_troop = -1;
  m.jump_template = m.jump_value_1 = m.jump_value_2 = -1;
  m.next_menu = -1;
  m.request_mask = 0x400;
}

void init_meta_mission(meta_mission_words& m) {
  reset_meta_mission(m);
  log_line("init_meta_mission complete.\n");
}

}  // namespace hm
