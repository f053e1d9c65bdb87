#include "module/loading/new_game.h"

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"
#include "engine/core/stream.h"
#include "engine/core/timer.h"
#include "engine/settings/ruv_config.h"
#include "module/loading/game.h"
#include "module/base/module_paths.h"
#include "module/base/module_text.h"
#include "module/media/skin.h"
#include "module/records/item_kind.h"
#include "module/records/party_template.h"
#include "module/records/script_table.h"
#include "module/troops/troop_equipment.h"
#include "module/troops/troop_refresh.h"
#include "script/hooks/game_hooks.h"
#include "script/state/script_state.h"

namespace hm {
namespace {

void rearm_triggers(game& g) {
  for (trigger& t : g.triggers.triggers) {
    t.state = trigger_idle;
    t.check_timer.reset();
    t.delay_timer.reset();
    t.rearm_timer.reset();
  }
  // Each simple trigger last ran a random part of its interval ago, so that
  // triggers of one interval do not all run in the same frame.
  const std::int64_t now = clock_ticks(g.simple_triggers.clock_id);
  for (simple_trigger& t : g.simple_triggers.triggers) {
    const float fraction = random_unit_float();
    const float ticks = fraction * t.interval * static_cast<float>(ticks_per_unit);
    t.run_timer.clock_id = g.simple_triggers.clock_id;
    t.run_timer.start_ticks = now - (std::fabs(ticks) < 9.0e18f ? static_cast<std::int64_t>(ticks) : 0);
  }
}

// A troop marked for it takes a face drawn between its two face codes on its
// own skin, so the men of one troop do not all look alike.
void draw_troop_face(troop& t) {
  if ((t.flags & troop_flag::random_face) == 0) return;
  const int skin_index = static_cast<int>(t.flags & 0xF);
  if (skin_index >= g_skins.count()) return;
  t.face_code_1 = random_face(g_skins.skins[static_cast<std::size_t>(skin_index)], skin_index, t.face_code_1,
                              t.face_code_2, g_choice_seed);
}

// A player who asked for no tutorials starts as a leader of some standing:
// leadership 3 and prisoner management 2, within the skills' maxima.
void grant_starting_skills(troop& player) {
  player.set_skill_level(skill_leadership, std::min(3, g_skills[skill_leadership].max_level));
  player.set_skill_level(skill_prisoner_management, std::min(2, g_skills[skill_prisoner_management].max_level));
  player.max_hit_points = std::min(player.max_hit_points, static_cast<float>(player.get_max_hit_points()));
}

void prepare_player_troop(troop& player) {
  player.experience = random_next() % 50 + 107;
  player.gold = 0;
  player.max_hit_points = static_cast<float>(player.get_max_hit_points());
  player.skill_points = 4;
  player.attribute_points = 4;
  player.proficiency_points = 10;
}

}  // namespace

void load_parties(game& g) {
  g_script_state.reset();
  set_clock_ticks(clock_campaign, new_game_clock_ticks);
  rearm_triggers(g);
  g.start_time_stamp = clock_ticks(clock_campaign) - new_game_clock_ticks;
  g.random_seed = random_next();
  g.encounter_parties.fill(-1);
  g.encounter_counter = 0;

  {
    text_reader reader;
    open_text_file(reader, module_file_path("parties.txt"));
    read_module_header(reader);
    if (g.parties) g.parties->read_module_parties(reader, g.troop_count());
  }
  if (g.parties) g.parties->mark_player_party(g.player_party);

  // The templates' counters and the slots module code keeps on templates and
  // item kinds belong to a game (a save holds them): a new game starts them
  // afresh rather than taking over what the last game played left there.
  for (party_template& t : g_party_templates) {
    t.created_count = 0;
    t.removed_count = 0;
    t.beaten_by_player_count = 0;
    t.script_data.slots.clear();
  }
  for (item_kind& k : g_item_kinds) k.script_data.slots.clear();

  for (int i = 0; i < g.troop_count(); ++i) {
    troop& t = g.troops[static_cast<std::size_t>(i)];
    if (i > 0) t.distribute_points();
    auto_equip(t, i, false, false);
    draw_troop_face(t);
  }
  for (std::int32_t& seed : g.member_seeds) seed = random_next();
  g.start_text.clear();
  troop* player = g.find_troop(g.player_troop);
  if (player != nullptr && g_ruv_config.skip_tutorial != 0) grant_starting_skills(*player);
  if (player != nullptr) prepare_player_troop(*player);
  // The module's skill modifiers are asked once for every skill of the
  // player's troop, so a module that keeps its own account of them starts
  // the game with it filled.
  for (int s = 0; s < skill_count; ++s) {
    g_script_state.trigger_result = 0;
    call_game_script(game_hook_code::game_get_skill_modifier_for_troop, g.player_troop, s);
  }
  refresh_all_troops(g.troops, g.player_troop);
}

void set_up_new_game(game& g, game_party_pool* parties) {
  g_script_state.reset();
  load_module_world_data(g, g_script_table.interval_script_count);
  g.parties = parties;
  load_parties(g);
}

void run_game_start(game& g) {
  if (g.game_start_done) return;
  g.game_start_done = true;
  call_game_script(game_hook_code::game_start, 0, 0);
}

}  // namespace hm
