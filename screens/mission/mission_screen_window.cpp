#include "screens/mission/mission_screen_window.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "engine/core/log.h"
#include "engine/core/text/text_format.h"
#include "engine/resource/mesh.h"
#include "engine/settings/game_options.h"
#include "engine/settings/ruv_config.h"
#include "mission/ai/team_orders.h"
#include "mission/control/wielding.h"
#include "mission/physics/physics_worker.h"
#include "mission/props/prop_entity.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "mission/records/mission_services.h"
#include "screens/mission/action_prompt.h"
#include "screens/mission/edit_mode_entities.h"
#include "screens/mission/item_pickup.h"
#include "screens/mission/mission_camera.h"
#include "screens/mission/scene_saving.h"
#include "screens/mission/view_effects.h"
#include "mission/setup/spawning.h"
#include "mission/text/group_names.h"
#include "module/base/module_paths.h"
#include "module/base/module_settings.h"
#include "module/loading/game.h"
#include "module/loading/language_export.h"
#include "module/records/game_menu.h"
#include "module/records/mission_template.h"
#include "module/records/world_records.h"
#include "module/text/translation_table.h"
#include "platform/fs.h"
#include "render/scene/scene_objects.h"
#include "render/view/scene_view.h"
#include "script/interpreter/executor.h"
#include "script/program/interpreter_state.h"
#include "script/host/script_host.h"
#include "script/state/script_state.h"
#include "script/hooks/triggers.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/presentation/presentation.h"
#include "widgets/widget/container.h"
#include "screens/options/key_names.h"
#include "widgets/widget/mesh_builders.h"
#include "widgets/windows/standard_windows.h"
#include "widgets/windows/window_manager.h"

namespace hm {

namespace {

// What the view's effects read of this frame besides the camera.
view_effects_inputs view_effects_now(const screen_input& in, float frame_time) {
  return current_view_effects(frame_time, in.state && in.ctrl() && in.key_down(platform::key::equals));
}

constexpr std::uint32_t group_message_colour = 0xFFDDEE88u;
constexpr std::uint32_t refusal_colour = 0xFFFF3344u;
constexpr float order_list_seconds = 8.0f;
constexpr float prompt_period = 0.1f;
constexpr float enemies_too_near = 8.0f;
constexpr std::int32_t event_leave_request = -21;
constexpr std::int32_t event_inventory_request = -22;
constexpr std::int32_t event_leave_confirmed = -30;
constexpr std::int32_t event_trigger_parameter = -8;
// The notes window's page of quests.
constexpr std::int32_t notes_quest_page = 4;

bool is_group_everyone(const team& t) {
  return t.groups[0].selected && t.groups[1].selected && t.groups[2].selected;
}

void select_groups(mission& m, mission_screen_state& st, const screen_input& in, const agent& player,
                   mission_screen_host& host) {
  int pressed = -1;
  for (int c = control::group_everyone; c <= control::group_others; ++c)
    if (in.clicked(c)) {
      pressed = c;
      break;
    }
  if (pressed < 0) return;
  const bool modifier = in.ctrl() || in.shift();
  team& t = m.team_of(player.team);
  if (pressed == control::group_others) {
    for (team_group& g : t.groups) g.selected = g.selected ? 0 : 1;
    if (!t.groups[0].selected && !t.groups[1].selected && !t.groups[2].selected)
      for (team_group& g : t.groups) g.selected = 1;
  } else if (pressed == control::group_everyone) {
    for (team_group& g : t.groups) g.selected = 1;
  } else {
    if (!modifier)
      for (team_group& g : t.groups) g.selected = 0;
    t.groups[static_cast<std::size_t>(pressed - control::group_everyone - 1)].selected = 1;
  }
  if (is_group_everyone(t)) {
    host.add_message(host.text("ui_everyone_hear_me"), group_message_colour);
  } else {
    std::string names;
    make_order_classes_text(t, names);
    host.add_message(format_text(host.text("ui_str_hear_me"), {names}), group_message_colour);
  }
}

// The order a key gives, -1 for none.
int order_of_keys(mission& m, const screen_input& in) {
  static constexpr int fixed[][2] = {{21, 0}, {22, 1}, {23, 2}, {26, 5}, {27, 6}, {28, 7}, {29, 8}};
  for (const auto& f : fixed)
    if (in.clicked(f[0])) return f[1];
  const auto toggle = [&](int word, int first, int second) {
    std::int32_t& w = m.order_toggles[static_cast<std::size_t>(word)];
    const int code = w == 0 ? first : second;
    w = w == 0 ? 1 : 0;
    return code;
  };
  if (in.clicked(24)) return toggle(0, 4, 3);
  if (in.clicked(30)) return toggle(1, 9, 10);
  if (in.clicked(25)) return toggle(2, 12, 13);
  return -1;
}

bool enemy_within(const mission& m, const agent& player, float distance) {
  for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
    const agent& a = *m.get_agent(i);
    if (a.kind != agent_kind_human || !a.is_alive() || !m.teams_are_enemies(player.team, a.team)) continue;
    if ((a.position() - player.position()).length() <= distance) return true;
  }
  return false;
}

void ask_to_leave(mission& m, mission_screen_state& st, const agent* player, mission_screen_host& host) {
  const bool may_leave_at_once = (m.flags & 0x1u) != 0 || !m.template_has_flag_bit1() || m.battle_result > 0;
  if (may_leave_at_once || !player) {
    st.leave_answer = 0;
    return;
  }
  if (enemy_within(m, *player, enemies_too_near)) {
    host.add_message(host.text("ui_cant_retreat_there_are_enemies_nearby"), refusal_colour);
    return;
  }
  st.leave_answer = -1;
  if (auto* box = dynamic_cast<message_box_window*>(g_window_manager.window(window_id::message_box))) {
    box->title = ruv_string();
    box->text = ruv_string(host.text("ui_question_leave_area"));
    box->first_answer = ruv_string(host.text("ui_yes"));
    box->second_answer = ruv_string(host.text("ui_no"));
    box->answer_target = &st.leave_answer;
    box->mode = 1;
  }
  host.push_window(window_id::message_box);
}

// The action key on a prompt in range: door, talk, chest or go. Returns
// false when the mission is to end; new_mission is set when a menu item run
// from the scene named the scene of a mission of its own.
bool act_on_prompt(mission& m, mission_screen_state& st, mission_screen_host& host, bool& open_inventory,
                   std::int32_t& chest_troop, bool& new_mission) {
  switch (st.prompt) {
    case prompt_kind::door: {
      // The index was valid when the prompt was made; it is checked again.
      const std::int32_t target = host.passage_target(m, st.prompt_target);
      if (target < 0) return true;
      if (target == passage_leaves_scene || target >= host.scene_count()) return false;
      host.set_next_scene(target, 0);
      return true;
    }
    case prompt_kind::talk:
      if (m.get_live_agent(st.prompt_target)) m.conversation_request = st.prompt_target;
      return true;
    case prompt_kind::chest: {
      const scene_prop_instance* p = m.get_scene_prop_instance(st.prompt_target);
      if (!p || p->removed) return true;
      chest_troop = host.chest_troop(m, p->variation);
      open_inventory = true;
      return true;
    }
    case prompt_kind::go: {
      // The menu may have changed since the prompt was made.
      const scene_prop_instance* p = m.get_scene_prop_instance(st.prompt_target);
      if (!p || p->removed || p->kind != prop_kind_passage) return true;
      // A passage's first number is the entry it leads to, its second the
      // menu item it runs.
      if (p->variation_2 < 0 || p->variation_2 >= host.menu_item_count()) return true;
      host.set_next_entry(p->variation);
      new_mission = host.run_menu_item(m, p->variation_2);
      return true;
    }
    case prompt_kind::equip: {
      // The instance was checked when the prompt was made; it is checked
      // again, as another agent may have taken the item since.
      scene_prop_instance* p = m.get_scene_prop_instance(st.prompt_target);
      if (!p || p->removed || p->kind != prop_kind_spawned_item) return true;
      item lying;
      lying.kind = p->id;
      lying.word = static_cast<std::uint32_t>(p->variation);
      pickup_messages msg;
      msg.text = [&host](const char* key) { return host.text(key); };
      msg.add = [&host](const std::string& t, std::uint32_t colour) { host.add_message(t, colour); };
      msg.item_name = [&host](const item& it) { return host.item_name(it.kind, it.word); };
      if (pick_up_or_drop_item(m, m.player_agent, lying, msg)) {
        // A dropped item may have grown the instance vector.
        p = m.get_scene_prop_instance(st.prompt_target);
        if (p->entity) m.services().remove_scene_entity(m, *p->entity);
        p->entity = nullptr;
        p->removed = 1;
        update_player_body_visibility(m);
      }
      return true;
    }
    default:
      return true;
  }
}

// The log names what the action key would do once it can act on it, as the
// prompt shows it: a run without a window shows what a player saw.
void log_prompt_in_reach(mission& m, const agent& player, const action_prompt& p, mission_screen_host& host) {
  const std::vector<overlay_line> lines = action_prompt_lines(m, player, p, host);
  if (lines.empty()) return;
  std::string text = "Action prompt: " + lines.front().text;
  if (lines.size() > 1 && !lines.back().text.empty()) text += " - " + lines.back().text;
  log_line(text + "\n");
}

}  // namespace

std::string order_line_text(const std::string& order, const key_bindings& bindings, int order_control) {
  // The player reads which key gives the order: the first bound key of its
  // control, else the second; an order without a key shows as it is.
  const auto& keys = bindings.keys[static_cast<std::size_t>(order_control)];
  const std::int32_t key = keys[0] != key_bindings::no_key ? keys[0] : keys[1];
  if (key == key_bindings::no_key) return order;
  return std::string(get_key_name(key)) + " - " + order;
}

namespace {

void show_order_list(const mission_screen_state& st, const screen_input& in, mission_screen_host& host) {
  std::vector<overlay_line> lines{{host.text("ui_order_group"), 0.035f, 0xFFF0E0D0u}};
  const char* keys[5] = {"ui_order_hold_position", "ui_order_follow", "ui_order_charge", "ui_order_vidid",
                         "ui_order_dismount"};
  // Mounting and dismounting are the two states of one control.
  const int controls[5] = {control::order_first, control::order_first + 1, control::order_first + 2,
                           control::order_first + 3, control::order_first + 3};
  for (int code = 0; code < 5; ++code) {
    std::uint32_t colour = 0xFFD0D0D0u;
    if (code == st.order_code) colour = st.order_state == order_display::armed ? 0xFFFFFFFFu : 0xFF50FF60u;
    lines.push_back({order_line_text(host.text(keys[code]), *in.bindings, controls[code]), 0.03f, colour});
  }
  host.show_overlay(lines, 0.5f, 0.4f);
}

// The order goes to the player's own team. There is no left Shift + left
// Ctrl way to order team 1 instead: the frame reads the order keys only while
// no Ctrl is held, because Ctrl with the same function keys is the cheats'
// (slow motion, pause, the blows, AI control), and one press must not do both.
void issue_player_order(mission& m, mission_screen_state& st, const screen_input& in, const agent& player,
                        mission_screen_host& host) {
  host.issue_order(m, agent_team_index(player.team), st.order_code);
  if (st.order_state == order_display::armed) {
    // Shown for half a second: the list hides after eight seconds.
    st.order_timer.set_elapsed(order_list_seconds - 0.5f);
    st.order_state = order_display::shown;
    show_order_list(st, in, host);
  }
}

// Steps 2 and the ramp: the mission's time step of this frame.
float mission_step(mission& m, mission_screen_state& st, const screen_input& in, float frame_time, bool cheat) {
  if (!cheat) return frame_time;
  if (in.ctrl() && in.key_clicked(function_key(9))) st.slow_motion ^= 1;
  if (in.ctrl() && in.key_clicked(platform::key::f11)) st.paused ^= 1;
  float step = st.paused ? 0.0f : (st.slow_motion ? frame_time * 0.2f : frame_time);
  mission_time_speed& ts = m.time_speed;
  if (ts.duration > 0.0f) {
    const float t = ts.ramp_timer.elapsed() / ts.duration;
    if (t < 1.0f) {
      step *= (1.0f - t) * ts.current + t * ts.target;
    } else {
      ts.current = ts.target;
      step *= ts.current;
      ts.duration = 0.0f;
    }
  } else {
    step *= ts.current;
  }
  return step;
}

// The pointer the device shows: the window manager only sets it when the
// top window changes.
void show_pointer(bool shown) {
  if (g_window_manager.show_cursor) g_window_manager.show_cursor(shown);
}

// Presentations the module shows over the battle: started on request in the
// window's own slot, stepped each frame, and ended once their time is up.
void run_screen_presentation(mission_screen_state& st, mission_screen_host& host, game_window& self,
                             float frame_time) {
  if (const std::int32_t asked = host.take_requested_presentation(); asked >= 0) st.pending_presentation = asked;
  presentation& p = self.hosted;
  if (st.pending_presentation >= 0 && g_current_presentation == nullptr && self.root) {
    p.create_in_container(*self.root, st.pending_presentation);
    // One that takes the mouse needs a pointer to click with; one with flag
    // bit 0 leaves the mouse turning the view.
    if (g_current_presentation == &p && (p.flags & 0x1) == 0) show_pointer(true);
  }
  if (g_current_presentation != &p) return;
  p.run_frame(frame_time);
  // Its blocks may have ended it or left the screen.
  if (g_current_presentation != &p) return;
  const double elapsed = static_cast<double>(clock_ticks(p.clock) - p.start) * 0.00001;
  if (elapsed > static_cast<double>(p.duration)) {
    clear_presentation_state(p);
    if (p.root) p.root->delete_children();
    // The battle turns its view with the mouse again.
    show_pointer(false);
    st.pending_presentation = -1;
  }
}

}  // namespace

bool presentation_blocks_input(const game_window& w) {
  return g_current_presentation == &w.hosted && (w.hosted.flags & 0x1) == 0;
}

// --- the default host -----------------------------------------------------------------------------

mission_screen_host::~mission_screen_host() = default;

std::int64_t mission_screen_host::check_template_triggers(mission& m, std::int32_t event_code) {
  g_script_state.trigger_result = 0;
  if (mission_template* t = current_mission_template(m)) check_triggers(t->triggers, event_code);
  return g_script_state.trigger_result;
}

void mission_screen_host::add_message(const std::string& text, std::uint32_t colour) {
  if (script_ui_host* ui = current_script_host().ui) ui->add_message_line(text, colour);
}

void mission_screen_host::show_overlay(const std::vector<overlay_line>& lines, float x, float y) {
  g_ui_manager.reset_overlay_texts(nullptr, true);
  g_ui_manager.set_overlay_position({x, y});
  for (const overlay_line& l : lines) g_ui_manager.add_overlay_text_line(ruv_string(l.text), l.size, l.colour, true);
}

void mission_screen_host::place_overlay(float x, float bottom) { g_ui_manager.set_overlay_box_middle_bottom(x, bottom); }

std::string mission_screen_host::text(const char* key) {
  return std::string(g_translation_table.get_string_by_id(key).c_str());
}

void mission_screen_host::issue_order(mission& m, int team, int order_code) {
  // The selected groups hear the order as a script's order reaches them;
  // its line goes through this host's message log.
  order_routines orders;
  orders.choose_weapon = rechoose_order_weapon;
  orders.post_message = [this](const std::string& text, std::uint32_t colour) { add_message(text, colour); };
  show_order_message(m, team, -1, order_code, orders);
}
bool mission_screen_host::set_window(int id) { return g_window_manager.set_window(id); }
bool mission_screen_host::push_window(int id) { return g_window_manager.push_window(id); }
void mission_screen_host::dispatch_requests() {
  if (g_window_manager.dispatch_meta_mission_requests) g_window_manager.dispatch_meta_mission_requests();
}

std::int32_t mission_screen_host::passage_target(mission& m, int passage) {
  if (!g_game || m.scene_index < 0 || m.scene_index >= g_game->scene_count()) return -1;
  const scene& s = *g_game->scenes[static_cast<std::size_t>(m.scene_index)];
  if (passage < 0 || passage >= s.passage_count || passage >= max_scene_passages) return -1;
  return s.passages[static_cast<std::size_t>(passage)];
}

int mission_screen_host::scene_count() { return g_game ? g_game->scene_count() : 0; }
float mission_screen_host::screen_aspect() { return 0.75f; }

std::string mission_screen_host::item_name(int kind, std::uint32_t) {
  item it;
  it.kind = kind;
  const item_kind* k = it.get_kind();
  return k ? std::string(k->name.c_str()) : std::string();
}

std::string mission_screen_host::troop_name(int troop_index) {
  const troop* t = g_game ? g_game->find_troop(troop_index) : nullptr;
  return t ? std::string(t->name.c_str()) : std::string();
}

std::string mission_screen_host::scene_name(int scene_index) {
  if (!g_game || scene_index < 0 || scene_index >= g_game->scene_count()) return std::string();
  return std::string(g_game->scenes[static_cast<std::size_t>(scene_index)]->name.c_str());
}

int mission_screen_host::riding_skill(int troop_index) {
  const script_host& h = current_script_host();
  return troop_index >= 0 && h.module ? h.module->troop_effective_skill_level(troop_index, skill_riding) : 0;
}

namespace {
const scene* current_scene_record(const mission& m) {
  if (!g_game || m.scene_index < 0 || m.scene_index >= g_game->scene_count()) return nullptr;
  return g_game->scenes[static_cast<std::size_t>(m.scene_index)].get();
}
}  // namespace

int mission_screen_host::chest_count(mission& m) {
  const scene* s = current_scene_record(m);
  return s ? std::clamp(s->chest_troop_count, 0, max_scene_chest_troops) : 0;
}

std::int32_t mission_screen_host::chest_troop(mission& m, int chest) {
  const scene* s = current_scene_record(m);
  if (!s || chest < 0 || chest >= chest_count(m)) return -1;
  const std::int32_t t = s->chest_troops[static_cast<std::size_t>(chest)];
  return g_game && t >= g_game->troop_count() ? g_game->troop_count() - 1 : t;
}

namespace {
// The game's current menu, null without a running game or outside the table.
game_menu* current_game_menu() {
  script_campaign_host* campaign = current_script_host().campaign;
  if (!campaign) return nullptr;
  const std::int32_t n = campaign->game_words().current_menu;
  return n >= 0 && n < static_cast<std::int32_t>(g_game_menus.size()) ? &g_game_menus[static_cast<std::size_t>(n)]
                                                                       : nullptr;
}
// The context word of a menu item run from the scene.
constexpr std::int32_t scene_menu_item_context = 16;
}  // namespace

int mission_screen_host::menu_item_count() {
  const game_menu* menu = current_game_menu();
  return menu ? menu->item_count() : -1;
}

std::string mission_screen_host::menu_item_title(int item) {
  const game_menu* menu = current_game_menu();
  if (!menu || item < 0 || item >= menu->item_count()) return std::string();
  const game_menu_item& it = menu->items[static_cast<std::size_t>(item)];
  return std::string(translate_door_name(menu_item_key(menu->id, it.id), it.door_text).c_str());
}

namespace {
game_script_words* current_game_words() {
  script_campaign_host* campaign = current_script_host().campaign;
  return campaign ? &campaign->game_words() : nullptr;
}
}  // namespace

std::int32_t mission_screen_host::next_scene() {
  const game_script_words* w = current_game_words();
  return w ? w->next_scene : -1;
}

std::int32_t mission_screen_host::next_entry() {
  const game_script_words* w = current_game_words();
  return w ? w->next_entry_point : 0;
}

void mission_screen_host::set_next_scene(std::int32_t scene, std::int32_t entry) {
  if (game_script_words* w = current_game_words()) {
    w->next_scene = scene;
    w->next_entry_point = entry;
  }
}

void mission_screen_host::set_next_entry(std::int32_t entry) {
  if (game_script_words* w = current_game_words()) w->next_entry_point = entry;
}

bool mission_screen_host::run_menu_item(mission&, int item) {
  game_menu* menu = current_game_menu();
  script_campaign_host* campaign = current_script_host().campaign;
  if (!menu || !campaign || item < 0 || item >= menu->item_count()) return false;
  game_script_words& words = campaign->game_words();
  const std::uint32_t errors = g_interpreter.errors_reported;
  run_statement_block(menu->items[static_cast<std::size_t>(item)].consequence, scene_menu_item_context);
  // The item leads on when it named the scene to go to, which the next
  // mission's set-up takes (with its entry and template) as a door's target
  // is taken; one that went wrong leads nowhere, as in the menu.
  const bool leads_on = words.next_scene >= 0 && g_interpreter.errors_reported == errors;
  // Nor does the scene it named before going wrong wait for the screen.
  if (!leads_on) words.next_scene = -1;
  // The screen it asked for (the menu's mission among them) is not left
  // pending: a talk started later in this mission would close at once on
  // it, taking it for its own exit code.
  words.screen_change_code = 0;
  return leads_on;
}

std::uint64_t mission_screen_host::current_menu_flags() {
  const game_menu* menu = current_game_menu();
  return menu ? menu->flags : 0;
}

scene_edit_mode::~scene_edit_mode() = default;

void mission_screen_host::save_scene(mission& m) {
  const scene* s = current_scene_record(m);
  if (!s) return;
  const std::string path = module_file_path(get_scene_objects_path(s->id.c_str()));
  std::string problem;
  if (!save_edited_scene(m, path, s->id.c_str(), &problem)) tell_scene_not_saved(path, problem);
}

void mission_screen_host::tell_scene_not_saved(const std::string& path, const std::string& problem) {
  // On screen the file is named from the data folder (a whole path runs past
  // the box); the log names it whole.
  std::string shown = platform::display_path(path);
  std::error_code ec;
  const std::filesystem::path whole(path);
  if (whole.is_absolute()) {
    const std::filesystem::path inside = std::filesystem::relative(whole, std::filesystem::current_path(ec), ec);
    if (!ec && !inside.empty() && *inside.begin() != "..") shown = inside.generic_string();
  }
  const std::string sentence = format_text(text("ui_scene_not_saved"), {shown, problem});
  log_line("The scene was not saved to " + platform::display_path(path) + ": " + problem + "\n");
  log_line(sentence + "\n");
  if (auto* box = dynamic_cast<message_box_window*>(g_window_manager.window(window_id::message_box))) {
    box->mode = 0;
    box->title = ruv_string();
    box->text = ruv_string(sentence);
    box->first_answer = ruv_string();
    box->second_answer = ruv_string();
    box->answer_target = nullptr;
    box->result_text = nullptr;
    box->has_text_field = false;
  }
  push_window(window_id::message_box);
}

// --- the frame ------------------------------------------------------------------------------------

void mission_screen_frame(mission& m, mission_screen_state& st, mission_hud_widgets& hud, mission_screen_host& host,
                          const screen_input& in, player_input_settings settings, float frame_time,
                          game_window& self) {
  std::optional<physics_frame_scope> lock;
  if (physics_worlds_worker.physics_thread_enabled) lock.emplace(physics_worlds_worker);
  const bool cheat = g_ruv_config.cheat_mode != 0;
  settings.cheat_mode = cheat;
  settings.application_frame_time = frame_time;

  const float step = mission_step(m, st, in, frame_time, cheat);
  // The arrows move the point count under which small meshes are drawn in
  // batches, to weigh batching against drawing each mesh alone.
  if (in.key_clicked(platform::key::down)) g_mesh_batch_point_limit -= 5;
  if (in.key_clicked(platform::key::up)) g_mesh_batch_point_limit += 5;

  update_player_input(m, st, in, settings, step);
  m.frame(step, true);
  agent* player = m.get_live_agent(m.player_agent);
  if (player) {
    update_status_bars(m, st, hud);
    update_aim_indicators(m, st, in, hud, frame_time);
  }
  // The edit mode's camera flies on the application's time, paused or not.
  update_mission_camera(m, st, in, st.game.edit_mode ? frame_time : step, host.screen_aspect(), hud.view ? &hud.view->view_camera : nullptr);
  update_lens_flare(m, st.cam.camera, max_field_of_view / std::max(st.cam.field_of_view, 1.0f),
                    view_effects_now(in, frame_time));
  g_ui_manager.flush_pending_messages();

  edit_mode_view edit_view{st, in, hud.view, frame_time, &host};
  if (g_ruv_config.enable_edit_mode && in.ctrl() && in.key_clicked(platform::key::e)) {
    if (st.game.edit_mode) {
      st.game.edit_mode = 0;
      host.leave_edit_mode(m, edit_view);
      return;
    }
    st.game.edit_camera.position =
        player ? player->position() + vec3(0.0f, 0.0f, 1.5f) : st.cam.camera.origin;
    g_first_person_view = 0;
    st.game.edit_mode = 1;
    create_edit_mode_entities(m);
    host.enter_edit_mode(m, edit_view);
  }
  if (st.game.edit_mode) {
    host.edit_mode_frame(m, edit_view);
    return;
  }

  bool keep_running = !(m.end_requested && m.end_timer.elapsed() >= 0.0f &&
                        g_window_manager.top_id() != window_id::message_box);
  if (st.game.scene_save_answer != -1) {
    if (st.game.scene_save_answer == 0) host.save_scene(m);
    else keep_running = false;
    st.game.scene_save_answer = -1;
  }
  // A battle that ends by itself does not take an unsaved edit of its scene
  // with it unasked.
  if (!keep_running && m.end_requested && host.ask_about_unsaved_scene_edits(m, edit_view)) keep_running = true;

  bool open_inventory = false;
  std::int32_t chest_troop = -1;
  bool new_mission = false;
  if (player) {
    if (!in.ctrl()) {
      const int code = order_of_keys(m, in);
      if (code >= 0) {
        st.order_code = code;
        issue_player_order(m, st, in, *player, host);
      }
    }
    if (in.clicked(control::view_orders)) {
      st.order_timer.reset();
      st.order_state = order_display::shown;
      show_order_list(st, in, host);
    }
    select_groups(m, st, in, *player, host);
    if (st.order_timer.elapsed() > order_list_seconds && st.order_state != order_display::armed) {
      st.order_state = order_display::armed;
      host.show_overlay({}, 0.5f, 0.5f);
    }
    // The order list shares the overlay: the prompt waits until it hides.
    if (st.prompt_timer.elapsed() > prompt_period && st.order_state != order_display::shown) {
      action_prompt_context c;
      c.menu_item_count = host.menu_item_count();
      c.riding_skill = host.riding_skill(player->troop);
      c.talk_allowed = st.game.talk_allowed;
      c.talk_blocked = st.game.talk_blocked;
      const action_prompt p = update_action_prompt(m, *player, host, c);
      if (p.in_range != 0 && (st.prompt_in_range == 0 || p.kind != st.prompt || p.target != st.prompt_target))
        log_prompt_in_reach(m, *player, p, host);
      st.prompt = p.kind;
      st.prompt_target = p.target;
      st.prompt_in_range = p.in_range;
      st.prompt_timer.reset();
    }
    // The prompt stands over what it names, and follows it as the view
    // turns between the prompt's refreshes.
    if (st.prompt != prompt_kind::none && st.order_state != order_display::shown && hud.view) {
      const prompt_place at = action_prompt_place(m, st.prompt, st.prompt_target, hud.view->view_camera);
      host.place_overlay(at.middle_x, at.bottom_y);
    }

    if (in.clicked(control::action) && st.prompt_in_range)
      keep_running = act_on_prompt(m, st, host, open_inventory, chest_troop, new_mission) && keep_running;
    if (in.clicked(control::inventory_window) && host.check_template_triggers(m, event_inventory_request) != 0)
      open_inventory = true;
  }

  if (st.leave_answer == 0) {
    host.check_template_triggers(m, event_leave_confirmed);
    keep_running = false;
    st.leave_answer = -1;
  }
  if (in.clicked(control::leave) && !in.alt() && host.check_template_triggers(m, event_leave_request) != 0)
    keep_running = false;
  // Alt + L in a game that may edit its scenes throws what tumbles back to
  // where it was placed, to watch it fall again, when L comes up. L's press
  // under that Alt opens no game log (L's own window): the log would take the
  // screen away before the key came up.
  const bool developer_alt = g_ruv_config.enable_edit_mode && in.key_down(platform::key::left_alt);
  if (developer_alt && in.key_released(platform::key::l)) reset_dynamic_prop_frames(m);
  const bool throw_back_pressed = developer_alt && in.key_clicked(platform::key::l);
  // The answer to a question module code asked goes to the template's
  // triggers; it is taken before they run, so a question they ask again
  // waits for its own answer.
  if (const std::int32_t answer = host.take_question_answer(); answer >= 0) {
    g_script_state.trigger_param_1 = answer;
    host.check_template_triggers(m, event_trigger_parameter);
  }
  if (st.prompt == prompt_kind::leave && in.clicked(control::action)) ask_to_leave(m, st, player, host);
  run_screen_presentation(st, host, self, frame_time);

  // Ending and switching.
  const bool blocked = host.quick_save_blocked();
  const bool battle = m.template_has_flag_bit1();
  // The troop a window shows is handed to it; the other windows keep theirs.
  const auto open = [&](int id, std::int32_t mode, std::optional<std::int32_t> troop = std::nullopt) {
    if (game_window* w = g_window_manager.window(id)) {
      w->return_window = window_id::mission_screen;
      w->mode = mode;
      if (troop) w->parameters[0] = *troop;
    }
    host.set_window(id);
  };
  if (!keep_running) {
    host.apply_mission_results(m);
    if (self.return_window != return_to_game_menu) {
      host.set_window(host.rest_pending() ? window_id::world_map : self.return_window);
    } else {
      // A menu that asks for it is run again when the mission hands back.
      if ((host.current_menu_flags() & 0x10u) != 0) host.request_menu_refresh();
      host.dispatch_requests();
    }
  } else if (new_mission) {
    // The menu item's mission takes this one's place, as a door's scene
    // does: this one's outcome is applied here, once, and no debrief comes
    // between.
    host.apply_mission_results(m);
    host.request_menu_mission();
    host.dispatch_requests();
  } else if (open_inventory && player && !blocked) {
    st.came_back_from_inventory = 1;
    // A chest's own goods show on the other side: the troop that keeps them.
    if (chest_troop >= 0) open(window_id::inventory, 3, chest_troop);
    else open(window_id::inventory, 0);
  } else if (in.clicked(control::character_window) && player && !blocked) {
    st.came_back_from_character = 1;
    // The troop's own maximum, which the character window may raise; the
    // agent's may be lower (a wounded hero comes in with what he has left).
    st.stored_max_hit_points = player_troop_max_hit_points(m);
    open(window_id::character, 0);
  } else if (in.clicked(control::party_window) && !blocked && !battle) {
    open(window_id::party, 5);
  } else if (in.clicked(control::quests_window) && !blocked) {
    // A module that keeps its quests as notes shows them on the notes
    // window's quest page.
    if (g_module_settings.show_quest_notes == 0) {
      open(window_id::quests, 0);
    } else {
      host.select_note_page(notes_quest_page, 0);
      open(window_id::note, 0);
    }
  } else if (in.clicked(control::game_log_window) && !blocked && !throw_back_pressed) {
    open(window_id::game_log, 0);
  } else if (in.key_clicked(platform::key::escape)) {
    open(battle ? window_id::options : window_id::in_game_menu, 0);
  } else if (in.clicked(control::quick_save)) {
    // Refused in a battle and while module code blocks saving: the player
    // is told why nothing was saved.
    if (!battle && !blocked) host.quick_save();
    else host.add_message(host.text("ui_cant_quick_save"), 0xFFFFFFFFu);
  } else if (m.conversation_request >= 0) {
    st.came_back_from_inventory = 1;
    const int who = m.conversation_request;
    m.conversation_request = -1;
    if (game_window* w = g_window_manager.window(window_id::conversation)) w->return_window = window_id::mission_screen;
    host.start_conversation(m, who);
    host.set_window(window_id::conversation);
  } else if (const std::int32_t next = host.next_scene(); next >= 0) {
    host.apply_mission_results(m);
    host.request_mission_setup(next, host.next_entry());
    host.dispatch_requests();
  } else {
    host.dispatch_requests();
  }
}

// --- the window -----------------------------------------------------------------------------------

mission_screen_window::mission_screen_window(std::function<mission*()> current)
    : current_(std::move(current)) {
  name = ruv_string("mission_screen_window");
}

mission_screen_window::~mission_screen_window() = default;

void mission_screen_window::set_host(mission_screen_host* h) { host_ = h; }

void mission_screen_window::build() {
  mission* m = current_ ? current_() : nullptr;
  if (!m) return;
  if (host_) host_->forget_edit_selection();
  build_mission_hud(*m, state, hud);
  root = hud.root;
  const float aspect = host_ ? host_->screen_aspect() : 0.75f;
  update_mission_camera(*m, state, input, 0.001f, aspect, hud.view ? &hud.view->view_camera : nullptr);
  update_player_body_visibility(*m);
}

void mission_screen_window::reset_hook() {
  state.prompt = prompt_kind::none;
  state.prompt_in_range = 0;
  state.order_state = order_display::hidden;
  state.leave_answer = -1;
}

void mission_screen_window::frame(float seconds) {
  mission* m = current_ ? current_() : nullptr;
  // The screen plays a mission through the host the program handed it.
  if (!m || !host_) return;
  settings.mouse_sensitivity = g_game_options.mouse_sensitivity;
  settings.invert_mouse_y = g_game_options.invert_mouse_y != 0;
  settings.control_attack_direction = g_game_options.control_attack_direction;
  settings.control_block_direction = g_game_options.control_block_direction;
  settings.presentation_blocks = presentation_blocks_input(*this);
  mission_screen_frame(*m, state, hud, *host_, input, settings, seconds, *this);
}

void mission_screen_window::queue_scene(std::uint32_t width, std::uint32_t height) {
  mission* m = current_ ? current_() : nullptr;
  if (!m || !hud.view) return;
  const widget& area = *hud.view;
  const view_rectangle pixels = interface_area_pixels(area.absolute_position.x, area.absolute_position.y,
                                                      area.size.x, area.size.y, width, height);
  camera eye = hud.view->view_camera;
  fit_view_window(eye, pixels);
  drawing.queue(*m, eye, pixels);
}

bool install_mission_screen(window_manager& manager, std::function<mission*()> current) {
  return manager.install(window_id::mission_screen, std::make_unique<mission_screen_window>(std::move(current)));
}

}  // namespace hm
