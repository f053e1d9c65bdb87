/*
 * Adapts the engine's screen hosts (the menus, the party screen, the world map and the mission
 * screen) to the running application held in app_. Most methods forward to app_.hosts(),
 * app_.campaign() or app_.edit_mode(), and when that part is absent they do nothing or return -1,
 * 0, false or null. Shared state runs through g_meta_mission, g_window_switch_state and the
 * dispatcher's words: the hosts set request bits and words, and the dispatcher reads them. On the
 * mission screen, apply_mission_results sets ended_ and battle_, and the next dispatch_requests
 * turns them into a debrief or an immediate dispatch.
 */
#include "shell/screen_hosts.h"

#include <array>
#include <string>

#include "campaign/movement/party_ai.h"
#include "campaign/encounter/map_encounter.h"
#include "campaign/game/campaign_game.h"
#include "engine/app/input_state.h"
#include "campaign/save/save_slots.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/settings/ruv_config.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "screens/mission/mission_results.h"
#include "module/base/module_paths.h"
#include "module/base/module_settings.h"
#include "module/loading/game.h"
#include "module/troops/troop_refresh.h"
#include "script/dialog/conversation.h"
#include "script/ops/encounter.h"
#include "script/hooks/shared_routines.h"
#include "shell/state/application_hosts.h"
#include "shell/state/game_services.h"
#include "shell/windows/conversation_scene.h"
#include "shell/state/state_dispatcher.h"
#include "widgets/windows/window_manager.h"
#include "platform/input/key_codes.h"

namespace hm {

namespace key = platform::key;

// --- the menus ----------------------------------------------------------------------------------

std::int32_t* application_menu_host::menu_result_word() {
  // The pointer points into the dispatcher's words and exists only while a game is loaded and
  // hosts exist; otherwise callers get null and must check it before writing.
  return g_game && app_.hosts() ? &app_.hosts()->words.menu_result : nullptr;
}

void application_menu_host::apply_encounter_results() {
  if (!app_.hosts()) return;
  if (g_meta_mission.apply_pending) {
    // The flag is cleared before the results are applied, so one pending set is applied once.
    g_meta_mission.apply_pending = 0;
    app_.hosts()->apply_encounter_results(g_meta_mission);
    return;
  }
  // A menu the dispatcher did not open has no result to apply, but a battle
  // its options began (a meeting and a mission from the first menu) is over
  // once it leaves for the map.
  app_.hosts()->end_script_begun_battle(g_meta_mission);
}

void application_menu_host::prepare_launch(std::int32_t mode, std::int32_t argument) {
  app_.prepare_launch(mode, argument);
}

void application_menu_host::request_quit() { app_.request_exit(); }

void application_menu_host::module_loaded() { app_.module_load_finished(); }

void application_menu_host::set_up_mission(std::int32_t serial) {
  if (app_.hosts()) app_.hosts()->set_up_mission(serial);
}

bool application_menu_host::saving_blocked() const {
  const campaign_game* c = app_.campaign();
  return c && c->scalars.quick_save_blocked != 0;
}

std::int32_t application_menu_host::save_slot_word() const {
  // Gives 0 without a loaded game or hosts.
  return g_game && app_.hosts() ? app_.hosts()->words.no_autosave : 0;
}

void application_menu_host::set_save_mode(std::int32_t mode) {
  if (app_.hosts()) app_.hosts()->words.no_autosave = mode;
  // The game's own copy is the one the difficulty rating reads, so it takes
  // the answer now, not at the next save.
  if (campaign_game* c = app_.campaign()) c->scalars.save_mode = mode;
}

std::int32_t application_menu_host::latest_save_slot() const {
  return hm::latest_save_slot(module_name().view());
}

int application_menu_host::save_game(std::int32_t slot, const ruv_string* name) {
  // Gives -1 when there are no hosts to save through.
  return app_.hosts() ? app_.hosts()->save_game_to(slot, name) : -1;
}

void application_menu_host::end_game() { app_.leave_game(); }

ruv_string application_menu_host::player_name() const {
  if (!g_game) return {};
  // Empty when no game is loaded or the player's troop cannot be found.
  const troop* t = g_game->find_troop(g_game->player_troop);
  return t ? t->name : ruv_string();
}

void application_menu_host::update_difficulty() {
  campaign_game* c = app_.campaign();
  if (!c) return;
  // The real-time ticks are scaled by 0.00001 in double before narrowing to float, so 1,500,000
  // ticks become 15.0.
  update_difficulty_average(c->campaign_host.game_words(),
                            static_cast<float>(static_cast<double>(clock_ticks(clock_real_time)) * 0.00001));
}

// --- the party screen ---------------------------------------------------------------------------

campaign_state* application_party_host::campaign() {
  campaign_game* c = app_.campaign();
  // The party screen sees only the campaign's state, or null without a campaign.
  return c ? &c->state : nullptr;
}

void application_party_host::set_up_troop_conversation(std::int32_t troop, std::int32_t party, std::int32_t kind) {
  // A troop conversation is set up with -1 for the seed.
  if (app_.hosts()) app_.hosts()->set_up_conversation(troop, -1, party, kind);
}

// --- the world map ---------------------------------------------------------------------------

campaign_game* application_world_map_host::campaign() { return app_.campaign(); }

bool application_world_map_host::start_player_encounter() {
  campaign_game* c = app_.campaign();
  if (!c || !c->map.has_map()) return false;
  // The encounter opens the module's menu (or the meeting screen) through
  // the dispatcher.
  const std::int32_t menu = begin_player_encounter(*c, g_meta_mission);
  // A menu of 0 means there is nothing to open, and nothing below is set.
  if (menu == 0) return false;
  // The encounter is marked, conversation mode is left and the menu becomes the launch mode before
  // the window manager is asked to dispatch; that request happens only if the callback is
  // installed.
  if (app_.hosts()) app_.hosts()->words.encounter_active = 1;
  g_window_switch_state.in_conversation = 0;
  g_window_switch_state.launch_mode = menu;
  if (g_window_manager.dispatch_meta_mission_requests) g_window_manager.dispatch_meta_mission_requests();
  return true;
}

void application_world_map_host::set_up_conversation(std::int32_t troop, std::int32_t seed, std::int32_t party,
                                                      std::int32_t kind) {
  if (app_.hosts()) app_.hosts()->set_up_conversation(troop, seed, party, kind);
}

void application_world_map_host::advance(float dt) {
  campaign_game* c = app_.campaign();
  if (!c || !c->map.has_map()) return;
  // The time mode follows the party's behaviour only while not resting; during a rest it is left
  // as it is.
  if (c->state.rest_time <= 0.0f) {
    party* p = c->state.find_party(c->state.player_party);
    const std::int32_t b = p ? p->current_behaviour : behaviour::hold;
    // Attacking, following a party, going to a point and boarding a ship count as travel; any
    // other behaviour, or no party found, stops time.
    const bool moving = b == behaviour::attack || b == behaviour::go_to_party || b == behaviour::go_to_point ||
                        b == behaviour::board_ship;
    c->time.time_mode = moving ? time_mode_travelling : time_mode_stopped;
    // Holding Space halts the party: it holds, the travel system (if any) takes the new behaviour,
    // and time waits instead of stopping.
    if (p && g_input_state.is_key_down(key::space)) {
      p->current_behaviour = behaviour::hold;
      if (c->map.travel) apply_behaviour(*c->map.travel, *p);
      c->time.time_mode = time_mode_waiting;
    }
  }
  // Either Control key counts here, but the cheat below needs the left one.
  const bool ctrl = g_input_state.is_key_down(key::left_control) || g_input_state.is_key_down(key::right_control);
  c->advance_map_time(dt, ctrl);
  // The cheat that shows the whole map: Ctrl+T.
  if (c->time.time_frozen == 0 && g_ruv_config.cheat_mode != 0 && g_input_state.is_key_down(key::left_control) &&
      g_input_state.is_key_clicked(key::t))
  {
    // Toggles between 0 and 1, and any non-zero value counts as on.
    c->time.reveal_all = c->time.reveal_all != 0 ? 0 : 1;
    // The tracks show (or hide) at once, even with time standing.
    c->rebuild_tracks();
  }
}

void application_world_map_host::quick_save() {
  if (app_.hosts()) app_.hosts()->quick_save();
}

// --- the mission screen -------------------------------------------------------------------------

std::string mission_casualty_line(const mission& m) {
  // For each team, the agents still up, knocked out, dead and gone from the field.
  struct tally {
    int standing = 0;
    int wounded = 0;
    int killed = 0;
    int fled = 0;
  };
  std::array<tally, team_count> teams{};
  // Teams with no counted agent are left out of the line.
  std::array<bool, team_count> fielded{};
  for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
    const agent* a = m.get_agent(i);
    // Only human agents with a state other than none are counted.
    if (!a || a->kind != agent_kind_human || a->state == agent_state_none) continue;
    const auto t = static_cast<std::size_t>(agent_team_index(a->team));
    fielded[t] = true;
    if (a->state == agent_state_dead)
      ++teams[t].killed;
    else if (a->state == agent_state_unconscious)
      ++teams[t].wounded;
    else if (a->state == agent_state_left)
      ++teams[t].fled;
    else
      ++teams[t].standing;
  }
  std::string line;
  for (std::size_t t = 0; t < teams.size(); ++t) {
    if (!fielded[t]) continue;
    if (!line.empty()) line += "; ";
    // For example: "team 0: 5 standing, 1 wounded, 2 killed, 0 fled; team 1: 0 standing, 3
    // wounded, 9 killed, 2 fled".
    line += "team " + std::to_string(t) + ": " + std::to_string(teams[t].standing) + " standing, " +
            std::to_string(teams[t].wounded) + " wounded, " + std::to_string(teams[t].killed) + " killed, " +
            std::to_string(teams[t].fled) + " fled";
  }
  return line;
}

// Whether the mission set the player's side against an enemy: the debrief
// is a battle's result, and a walk through a village or a visit to the
// tavern, among neutral folk, has none to tell.
bool mission_was_a_battle(const mission& m) {
  const agent* player = m.get_agent(m.player_agent);
  // Without a player agent, team 0 is taken as the player's side.
  const auto ours = static_cast<std::size_t>(agent_team_index(player ? player->team : 0));
  for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
    const agent* a = m.get_agent(i);
    if (!a || a->kind != agent_kind_human || a->state == agent_state_none) continue;
    const auto theirs = static_cast<std::size_t>(agent_team_index(a->team));
    // Hostility from either side is enough: a team that counts the player's side as an enemy makes
    // it a battle, even if the player's team does not count it as one.
    if (m.teams[ours].relations[theirs] < 0 || m.teams[theirs].relations[ours] < 0) return true;
  }
  return false;
}

void application_screen_host::apply_mission_results(mission& m) {
  log_line("Mission over: " + mission_casualty_line(m) + "\n");
  campaign_game* c = app_.campaign();
  mission_results_context context;
  // Without a campaign, the results are applied with no game state.
  context.game = c ? &c->state : nullptr;
  context.mode = g_meta_mission.mission_kind;
  context.party_ids[0] = g_meta_mission.encounter.first_party;
  context.party_ids[1] = g_meta_mission.encounter.second_party;
  // The modulo keeps each new seed in 0..32767.
  context.new_seed = [] { return static_cast<std::int32_t>(random_next() % 32768); };
  // Every troop leaves the mission with its items whole again: the arrows,
  // bolts, thrown weapons and shields the battle used up, and everything of
  // the other troops, as they were before the fight.
  context.refresh_all_troops = [] {
    if (g_game != nullptr) refresh_all_troops(g_game->troops, g_game->player_troop);
  };
  hm::apply_mission_results(m, context);
  // A knock-out fight module code asked for was this one; the next mission
  // kills again unless it is asked for anew.
  g_meta_mission.flags = 0;
  // ended_ and battle_ wait for the next dispatch_requests.
  ended_ = true;
  battle_ = mission_was_a_battle(m);
}

void application_screen_host::dispatch_requests() {
  if (ended_) {
    // ended_ is cleared first, so the debrief is requested once for each ended mission.
    ended_ = false;
    // A battle ends in its debrief, whose done goes on as the dispatcher
    // would have; any other mission goes on at once.
    if (battle_) g_meta_mission.request_mask |= meta_request::debrief;
    mission_screen_host::dispatch_requests();
    return;
  }
  const bool menu_result = app_.hosts() && app_.hosts()->words.menu_result != 0;
  // A lone game_menu bit is not enough: when the mask holds only that bit and the menu result is
  // 0, nothing is dispatched this frame.
  if ((g_meta_mission.request_mask & ~meta_request::game_menu) == 0 && !menu_result) return;
  mission_screen_host::dispatch_requests();
}

void application_screen_host::request_mission_setup(int scene, int entry) {
  // Clearing ended_ keeps a new mission's first dispatch from taking the ended path left over from
  // the last mission.
  ended_ = false;
  if (!app_.hosts()) return;
  // The set-up takes the game's pending values, the template among them
  // (what module code named with the scene, else the first).
  dispatcher_game_words& w = app_.hosts()->words;
  w.jump_scene = scene;
  w.jump_entry = entry;
  // The bit is set only when hosts exist, after the scene and entry words are written.
  g_meta_mission.request_mask |= meta_request::menu_mission;
}

void application_screen_host::request_menu_mission() {
  // Same reset as above, but no scene or entry words are written.
  ended_ = false;
  g_meta_mission.request_mask |= meta_request::menu_mission;
}

void application_screen_host::add_message(const std::string& text, std::uint32_t colour) {
  // The message reaches the base host's display and is also logged.
  mission_screen_host::add_message(text, colour);
  log_line("Message: " + text + "\n");
}

void application_screen_host::quick_save() {
  if (app_.hosts()) app_.hosts()->quick_save();
}

void application_screen_host::start_conversation(mission& m, int agent_index) {
  const agent* a = m.get_live_agent(agent_index);
  // An index with no live agent does nothing.
  if (!a) return;
  // The troop is recorded with the hosts before the conversation starts, and the conversation
  // starts even without hosts.
  if (app_.hosts()) app_.hosts()->set_conversation_troop(a->troop);
  log_line("Conversation with " + troop_name(a->troop) + " started in the mission.\n");
  g_conversation.start(a->troop, agent_index, -1, 0, false);
}

float application_screen_host::screen_aspect() {
  const platform::gpu::surface_desc& bb = app_.back_buffer();
  if (bb.width == 0 || bb.height == 0) return mission_screen_host::screen_aspect();
  // Height over width: a 1920 by 1080 back buffer gives 0.5625; a zero side falls back to the base
  // host's value.
  return static_cast<float>(bb.height) / static_cast<float>(bb.width);
}

void application_screen_host::enter_edit_mode(mission& m, edit_mode_view& view) {
  // These edit-mode calls do nothing without an edit mode, and the unsaved-edits question then
  // answers false.
  if (app_.edit_mode()) app_.edit_mode()->enter(m, view);
}

void application_screen_host::edit_mode_frame(mission& m, edit_mode_view& view) {
  if (app_.edit_mode()) app_.edit_mode()->frame(m, view);
}

void application_screen_host::leave_edit_mode(mission& m, edit_mode_view& view) {
  if (app_.edit_mode()) app_.edit_mode()->leave(m, view);
}

bool application_screen_host::ask_about_unsaved_scene_edits(mission& m, edit_mode_view& view) {
  return app_.edit_mode() && app_.edit_mode()->ask_about_unsaved_edits(m, view);
}

void application_screen_host::forget_edit_selection() {
  if (app_.edit_mode()) app_.edit_mode()->forget_selection();
}

void application_world_map_host::forget_edit_selection() {
  if (app_.edit_mode()) app_.edit_mode()->forget_selection();
}

bool application_screen_host::quick_save_blocked() {
  const campaign_game* c = app_.campaign();
  return c && c->scalars.quick_save_blocked != 0;
}

void application_screen_host::select_note_page(std::int32_t kind, std::int32_t id) {
  campaign_game* c = app_.campaign();
  if (!c) return;
  // The notes page is chosen by writing its kind and id into the game's script words.
  c->campaign_host.game_words().notes_kind = kind;
  c->campaign_host.game_words().notes_id = id;
}

std::int32_t application_screen_host::take_question_answer() {
  campaign_game* c = app_.campaign();
  if (!c) return -1;
  game_script_words& w = c->campaign_host.game_words();
  // The answer can be taken once: the word is reset to -1, so a second call returns -1, as a call
  // without a campaign does.
  const std::int32_t answer = w.answer;
  w.answer = -1;
  return answer;
}

std::int32_t application_screen_host::take_requested_presentation() {
  campaign_game* c = app_.campaign();
  if (!c) return -1;
  game_script_words& w = c->campaign_host.game_words();
  // Any other screen-change code is left for its own handler; a presentation request is cleared as
  // it is taken.
  if (w.screen_change_code != screen_change_presentation) return -1;
  w.screen_change_code = 0;
  return w.requested_presentation;
}

bool application_screen_host::rest_pending() {
  const campaign_game* c = app_.campaign();
  // Both a rest time above 0 and the rest flag are needed.
  return c && c->state.rest_time > 0.0f && c->state.rest_flag != 0;
}

void application_screen_host::request_menu_refresh() { g_meta_mission.request_mask |= meta_request::game_menu; }

void application_screen_host::save_scene(mission& m) {
  // While an edit mode exists, its save replaces the base host's scene save.
  if (app_.edit_mode()) app_.edit_mode()->save(m);
  else mission_screen_host::save_scene(m);
}

}  // namespace hm
