#include "campaign/encounter/map_encounter.h"

#include <algorithm>
#include <cmath>

#include "campaign/movement/party_ai.h"
#include "campaign/game/campaign_game.h"
#include "campaign/movement/party_travel.h"
#include "module/loading/game.h"
#include "script/hooks/game_hooks.h"
#include "script/ops/battle_advantage.h"
#include "script/host/script_host.h"
#include "script/hooks/triggers.h"

namespace hm {

namespace {

// The simple triggers the module registers for the player's encounters.
constexpr std::int32_t encounter_trigger_code = -6;
constexpr float grace_period_hours = 0.25f;
// Request bits of the meta mission this set-up raises.
constexpr std::uint32_t request_encounter_conversation = 0x1;

// The relation of a party's faction towards the player's faction (0).
float relation_to_player_faction(const campaign_state& st, std::int32_t id) {
  const party* p = st.find_party(id);
  return p ? st.world.faction_relation(p->faction, 0) : 0.0f;
}

}  // namespace

std::int32_t encounter_player_side(const meta_mission_words& m) { return 1 - m.encounter.side; }

void set_up_map_encounter(meta_mission_words& m, const campaign_state& st, int event_slot) {
  init_meta_mission(m);
  m.encounter_event = event_slot;
  m.takes_part = 1;
  m.encounter.flags = map_encounter_flag::started;
  m.mission_kind = encounter_mission_meeting;
  std::int32_t player_side = 0;
  const map_event* e = st.events.get(event_slot);
  const std::int32_t side_1 = e ? e->side_parties[0] : -1;
  const std::int32_t side_2 = e ? e->side_parties[1] : -1;
  if (side_1 == st.player_party) {
    m.encounter.first_party = side_2;
    m.encounter.second_party = -1;
    m.encounter_kind = encounter_kind_player_side_1;
  } else if (side_2 == st.player_party) {
    m.encounter.first_party = side_1;
    m.encounter.second_party = -1;
    m.encounter_kind = encounter_kind_player_side_2;
  } else if (e && e->type == map_event_battle) {
    m.encounter.first_party = side_2;
    m.encounter.second_party = side_1;
    m.encounter.flags = map_encounter_flag::came_upon_battle;
    m.takes_part = 0;
    m.encounter_kind = encounter_kind_battle_of_others;
    m.mission_kind = encounter_mission_joined;
  }
  m.encounter.side = 1 - player_side;
  if (const party* player = st.find_party(st.player_party)) {
    // What a result will compare its upgrade message against.
    std::int32_t ready = 0;
    for (int i = 0; i < player->stack_count; ++i) {
      const troop_stack& s = player->stacks[static_cast<std::size_t>(i)];
      if (s.is_prisoners()) break;
      if (!st.is_hero(s.troop)) ready += s.ready_to_upgrade;
    }
    m.upgradable_before = ready;
  }
}

void finish_map_encounter_set_up(meta_mission_words& m, campaign_state& st, std::int32_t menu) {
  m.encounter_menu = menu;
  const map_event* e = st.events.get(m.encounter_event);
  const std::int32_t side_1 = e ? e->side_parties[0] : -1;
  const std::int32_t side_2 = e ? e->side_parties[1] : -1;
  std::int32_t player_side = encounter_player_side(m);
  // The side is chosen by the factions whatever menu the module's encounter
  // script chose: a module menu that leads into the fight without choosing a
  // side itself would otherwise put the player against whichever party
  // started the battle, and the side beaten would never count as the
  // player's. Module code may still choose the other side afterwards.
  if (m.encounter_kind == encounter_kind_battle_of_others) {
    m.encounter.first_party = side_2;
    m.encounter.second_party = side_1;
    // The player joins against the one side hostile to the player's faction;
    // with both or neither hostile the player stays out.
    const bool side_2_hostile = relation_to_player_faction(st, side_2) < 0.0f;
    const bool side_1_hostile = relation_to_player_faction(st, side_1) < 0.0f;
    if (side_2_hostile != side_1_hostile) {
      player_side = side_2_hostile ? 0 : 1;
      m.encounter.flags &= ~map_encounter_flag::stays_out;
      m.takes_part = 1;
    } else {
      m.encounter.flags |= map_encounter_flag::stays_out;
      player_side = 0;
      m.takes_part = 0;
    }
    m.encounter.side = 1 - player_side;
  }
  if (m.takes_part != 0) {
    const std::int32_t enemy = player_side == 0 ? m.encounter.first_party : m.encounter.second_party;
    const std::int32_t ally = player_side == 0 ? m.encounter.second_party : m.encounter.first_party;
    // The strength is counted by the script engine's campaign neighbour.
    if (enemy >= 0 && current_script_host().campaign) {
      const encounter_strength strength = update_size_class(enemy, st.player_party, enemy, ally);
      m.encounter.size_class = strength.size_class;
      m.encounter.advantage = strength.advantage;
    }
    if (m.encounter_menu <= 0) m.request_mask |= request_encounter_conversation;
  }
  if (const party* player = st.find_party(st.player_party); player && is_in_grace_period(*player))
    m.encounter.flags |= map_encounter_flag::grace_period;
  if (side_2 == st.player_party && side_2 >= 0)
    m.encounter.flags |= map_encounter_flag::player_is_side_2;
  else if (side_1 == st.player_party && side_1 >= 0)
    m.encounter.flags |= map_encounter_flag::player_is_side_1;
  prepare_encounter_parties(m, st);
}

namespace {

// A side with its attached parties left with no troops at all, counted as a
// battle's end counts the parties it removes.
bool side_has_nobody(const campaign_state& st, std::int32_t side) {
  party_troop_totals totals;
  st.count_party_troops_with_attached(side, totals);
  return totals.members == 0 && totals.prisoners == 0;
}

}  // namespace

void settle_joined_battle(campaign_state& st, const meta_mission_words& m) {
  party* player = st.find_party(st.player_party);
  if (player == nullptr || m.encounter_event < 0 || player->map_event != m.encounter_event) return;
  const map_event* e = st.events.get(m.encounter_event);
  if (e != nullptr && e->state != 0) {
    const std::int32_t side_1 = e->side_parties[0];
    const std::int32_t side_2 = e->side_parties[1];
    if (side_1 == st.player_party || side_2 == st.player_party) return;
    // Ended while the player's party still stands in it, so that the side
    // the encounter set against the player is credited.
    if (e->type == map_event_battle && (side_has_nobody(st, side_1) || side_has_nobody(st, side_2)))
      st.end_battle(m.encounter_event);
  }
  player->map_event = -1;
  // Still set on the party it rode at, the player's party would meet that
  // party as soon as the map runs again.
  player->current_behaviour = behaviour::hold;
  clear_movement(*player);
}

bool is_in_grace_period(const party& p) {
  return (p.flags & party_flag_half_transparent) != 0 || p.spawn_timer.elapsed() < grace_period_hours;
}

void reset_hero_stacks(campaign_state& st, std::int32_t party_id) {
  party* p = party_id >= 0 ? st.find_party(party_id) : nullptr;
  if (!p) return;
  for (int i = 0; i < p->stack_count; ++i) {
    troop_stack& s = p->stacks[static_cast<std::size_t>(i)];
    if (!st.is_hero(s.troop)) continue;
    s.count = 1;
    s.wounded = 0;
  }
}

void fill_member_seed_table(member_seed_table& table, const campaign_state& st, std::int32_t party_id) {
  const party* p = party_id >= 0 ? st.find_party(party_id) : nullptr;
  if (!p) return;
  for (int i = 0; i < 32 && i < p->stack_count; ++i) {
    const troop_stack& s = p->stacks[static_cast<std::size_t>(i)];
    for (int j = 0; j < 32 && j < s.count; ++j) table[i][j] = s.troop * 447 + 17883 + party_id * 31671 + j;
  }
}

void prepare_encounter_parties(meta_mission_words& m, campaign_state& st) {
  const std::int32_t first = m.encounter.first_party;
  const std::int32_t second = m.encounter.second_party;
  reset_hero_stacks(st, st.player_party);
  reset_hero_stacks(st, first);
  reset_hero_stacks(st, second);
  // The player's own seeds are drawn for a new game, saved and move with the
  // stacks: they are never computed over. The party against the player gets
  // computed seeds in the second table.
  const std::int32_t against = encounter_player_side(m) == 0 ? first : second;
  if (against >= 0 && against != st.player_party) fill_member_seed_table(st.encounter_seeds, st, against);
  // A hero met on the map stands at least at half his full health and 3.
  if (const party* met = first >= 0 ? st.find_party(first) : nullptr; met && met->stack_count > 0) {
    const int hero = met->stacks[0].troop;
    if (st.is_valid_troop(hero) && st.is_hero(hero)) {
      const int skill =
          std::min(st.world.troop_skill_level(hero, skill_ironflesh) & 15, st.world.skill_maximum_level(skill_ironflesh));
      const float least = std::floor((static_cast<float>(st.world.troop_strength(hero)) + 2.0f * skill + 35.0f) * 0.5f + 3.0f);
      if (st.world.troop_health(hero) < least) st.world.set_troop_health(hero, least);
    }
  }
  m.reinforcements = 0;
  m.second_side_joined = 0;
  m.result_flags = 0;
  m.encounter_finished = 0;
  m.finish_posted = 0;
  m.apply_pending = 0;
  clear_loot_troop_inventory(st);
}

void clear_loot_troop_inventory(campaign_state& st) {
  // What an earlier encounter left to take is gone: every slot's kind
  // becomes -1, its word kept.
  if (!st.is_valid_troop(st.loot_troop)) return;
  for (int slot = 0; slot < st.world.troop_inventory_size(st.loot_troop); ++slot) {
    campaign_item it = st.world.troop_inventory_item(st.loot_troop, slot);
    it.kind = -1;
    st.world.set_troop_inventory_item(st.loot_troop, slot, it);
  }
}

std::int32_t begin_player_encounter(campaign_game& c, meta_mission_words& m) {
  campaign_state& st = c.state;
  const party* player = st.find_party(st.player_party);
  if (!player || player->map_event < 0) return 0;
  const map_event* e = st.events.get(player->map_event);
  if (!e || e->state == 0 || e->type != map_event_battle) return 0;
  const int slot = player->map_event;
  game_script_words& w = c.campaign_host.game_words();
  const std::int32_t side_1 = e->side_parties[0];
  const std::int32_t side_2 = e->side_parties[1];
  if (side_1 == st.player_party) {
    w.encountered_party = side_2;
    w.second_encounter_party = no_second_encounter_party;
  } else if (side_2 == st.player_party) {
    w.encountered_party = side_1;
    w.second_encounter_party = no_second_encounter_party;
  } else {
    w.encountered_party = side_2;
    w.second_encounter_party = side_1;
  }
  set_up_map_encounter(m, st, slot);
  w.current_menu = 0;
  run_simple_triggers(c.world_game.simple_triggers, encounter_trigger_code);
  call_game_script(game_hook_code::game_event_party_encounter, w.encountered_party, w.second_encounter_party);
  // The script may have asked for its menu by the exit that opens one: the
  // menu window opens through the dispatcher, not through that exit.
  w.screen_change_code = 0;
  const std::int32_t menu = w.current_menu > 0 ? w.current_menu : -1;
  finish_map_encounter_set_up(m, st, menu);
  return menu;
}

}  // namespace hm
