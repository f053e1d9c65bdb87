/*
 * Runs the battles that parties other than the player's fight on the world map. update_map_events
 * visits every event slot, and update_map_event skips empty slots, non-battles and any battle with
 * the player's party as a side. For the rest it updates the battle sound, then fight_battle_rounds
 * simulates a round each time the event's timer passes its interval. In simulate_battle_round the
 * module's triggers, or else its simulate-battle script, decide the round through the shared
 * script state. The round is logged, empty stacks are removed, and a nonzero result ends the
 * battle.
 */
#include "campaign/events/map_battles.h"

#include <string>

#include "campaign/party/campaign_state.h"
#include "engine/audio/sound_manager.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/settings/game_options.h"
#include "module/loading/game.h"
#include "script/hooks/game_hooks.h"
#include "script/state/script_state.h"
#include "script/hooks/triggers.h"

namespace hm {

void simulate_battle_round(game& g, campaign_state& st, int slot) {
  const map_event* e = st.events.get(slot);
  if (e == nullptr || e->state == 0) return;
  const std::int32_t side_1 = e->side_parties[0];
  const std::int32_t side_2 = e->side_parties[1];
  // Triggers get side 2 as the first parameter and side 1 as the second, the same order the game
  // scripts below receive.
  g_script_state.trigger_param_1 = side_2;
  g_script_state.trigger_param_2 = side_1;
  // Cleared first, so a nonzero value can only come from this round's triggers or script; nonzero
  // ends the battle.
  g_script_state.trigger_result = 0;
  run_simple_triggers(g.simple_triggers, battle_round_trigger_code);
  // The script runs only when no trigger already set a result.
  if (g_script_state.trigger_result == 0)
    call_game_script(game_hook_code::game_event_simulate_battle, side_2, side_1);
  const std::int64_t result = g_script_state.trigger_result;
  // Each round goes to the log with the men each side has left (the wounded
  // among them), and the battle's end with the side it left with nobody.
  std::string names[2];
  std::string line;
  for (int k = 0; k < 2; ++k) {
    const std::int32_t id = k == 0 ? side_1 : side_2;
    const party* p = st.find_party(id);
    // Names are kept here because end_battle may remove the parties before the closing log lines
    // need them.
    names[k] = p ? std::string(p->name.view()) : std::string("?");
    party_troop_totals totals;
    st.count_party_troops_with_attached(id, totals);
    line += std::string(k == 0 ? " " : ", ") + names[k] + " " + std::to_string(totals.members) + " (" +
            std::to_string(totals.wounded) + " wounded)";
  }
  log_line("Battle on the map, round:" + line + ".\n");
  // Every party attached to either side loses its emptied stacks, whether or not the battle ended.
  for (std::int32_t side : {side_1, side_2}) {
    std::int32_t ids[attached_party_limit];
    int count = 0;
    st.collect_attached_party_ids(side, ids, count);
    for (int i = 0; i < count; ++i) {
      party* p = st.find_party(ids[i]);
      if (p == nullptr) continue;
      st.remove_empty_party_stacks(ids[i]);
      p->mark_changed();
    }
  }
  if (result == 0) return;
  st.end_battle(slot);
  log_line("Battle on the map over:" + line + ".\n");
  call_game_script(game_hook_code::game_event_battle_end, side_2, side_1);
  // A side that find_party no longer finds after end_battle was removed by it.
  for (int k = 0; k < 2; ++k)
    if (!st.find_party(k == 0 ? side_1 : side_2)) log_line(names[k] + " is gone from the map.\n");
}

void update_battle_sound(map_event& e) {
  // A battle well in sight is heard again every 10.5 s of real time; one that
  // fell out of sight soon after it started is cut short.
  if (e.visibility > 0.5f && g_game_options.sound_volume > 0.0f && e.sound_timer.elapsed() > battle_sound_interval) {
    const sound_random_scope kept;
    e.sound_channel =
        g_sound_manager.play_sound_in_slot(sound_slot::battle, 0,
                                          vec3(e.position[0], e.position[1], e.height + battle_icon_raise));
    e.sound_timer.reset();
  } else if (e.visibility < 0.05f && e.sound_channel >= 0 && e.sound_timer.elapsed() < 10.0f) {
    g_sound_manager.stop_channel(e.sound_channel);
    e.sound_channel = -1;
  }
}

void update_map_event(game& g, campaign_state& st, int slot) {
  map_event* e = st.events.get(slot);
  if (e == nullptr || e->state == 0) return;
  // The player's battle is driven by the encounter's menus.
  if (e->side_parties[0] == st.player_party || e->side_parties[1] == st.player_party) return;
  if (e->type != map_event_battle) return;
  update_battle_sound(*e);
  fight_battle_rounds(g, st, slot);
}

void fight_battle_rounds(game& g, campaign_state& st, int slot) {
  map_event* e = st.events.get(slot);
  if (e == nullptr || e->state == 0 || e->type != map_event_battle) return;
  if (e->simulation_timer.elapsed() > e->simulation_interval) {
    // The next round waits 1 s plus a random fraction, so battles do not all step at once.
    e->simulation_interval = 1.0f + random_unit_float();
    e->simulation_timer.reset();
    simulate_battle_round(g, st, slot);
  }
}

void update_map_events(game& g, campaign_state& st) {
  for (int slot = 0; slot < st.events.slot_count(); ++slot) update_map_event(g, st, slot);
}

}  // namespace hm
