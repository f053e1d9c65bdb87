#include "screens/world_map/world_map_window.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "campaign/movement/party_ai.h"
#include "campaign/game/campaign_game.h"
#include "campaign/map/map_lighting.h"
#include "campaign/time/map_time.h"
#include "engine/core/stream.h"
#include "engine/core/text/text_format.h"
#include "campaign/party/map_event.h"
#include "engine/settings/game_options.h"
#include "module/loading/game.h"
#include "script/state/script_state.h"
#include "engine/app/input_state.h"
#include "engine/audio/sound_manager.h"
#include "engine/core/log.h"
#include "engine/resource/mesh.h"
#include "engine/resource/mesh_operations.h"
#include "engine/resource/resource_manager.h"
#include "engine/settings/ruv_config.h"
#include "module/base/module_settings.h"
#include "module/loading/scene_services.h"
#include "module/records/map_icon.h"
#include "module/records/particle_system.h"
#include "module/records/party_template.h"
#include "module/text/translation_table.h"
#include "campaign/visibility/map_visibility.h"
#include "render/entity/entity.h"
#include "render/scene/scene_attachments.h"
#include "render/scene/light.h"
#include "render/scene/scene_lighting.h"
#include "render/scene/scene_world.h"
#include "render/shadow/render_pass_state.h"
#include "render/view/interface_view.h"
#include "render/view/scene_view.h"
#include "script/hooks/game_hooks.h"
#include "script/host/script_host.h"
#include "widgets/layout/layout_variables.h"
#include "widgets/tableau/tableau_manager.h"
#include "widgets/widget/ui_manager.h"
#include "screens/menus/front_menus.h"
#include "screens/options/settings_notice.h"
#include "widgets/windows/game_window.h"
#include "widgets/widget/container.h"
#include "widgets/widget/mesh_builders.h"
#include "widgets/widget/widget_kinds.h"
#include "widgets/windows/standard_windows.h"
#include "widgets/windows/window_manager.h"
#include "screens/world_map/map_labels.h"
#include "script/hooks/shared_routines.h"
#include "screens/world_map/map_picking.h"
#include "screens/world_map/map_tooltips.h"
#include "platform/input/key_codes.h"
#include "script/host/skill_ids.h"

namespace hm {

namespace key = platform::key;

namespace {

// A party's or a battle's entity on the map, with the body a click meets.
std::unique_ptr<strategic_entity> make_map_entity() {
  auto e = std::make_unique<strategic_entity>();
  e->body = std::make_unique<capsule>(make_map_entity_capsule());
  return e;
}

// The controls the map reads (indexes into the key bindings).
constexpr int control_move_forward = 0;
constexpr int control_move_backward = 1;
constexpr int control_move_left = 2;
constexpr int control_move_right = 3;
constexpr int control_character = 15;
constexpr int control_inventory = 16;
constexpr int control_party = 17;
constexpr int control_quests = 18;
constexpr int control_game_log = 19;
constexpr int control_quick_save = 36;

constexpr std::int32_t reports_menu = 4;
// The trigger event that carries a question box's answer.
constexpr std::int32_t question_answer_event = -8;
constexpr std::int32_t notes_quest_page = 4;
// A label stands this far over the top of its party's figure (this high
// over its feet when it has none), and its text is this tall at label
// scale 1.
constexpr float label_gap_over_figure = 0.1f;
constexpr float label_height_over_party = 1.2f;
constexpr float label_text_size = 0.03f;
constexpr float label_width = 0.3f;
// The destination marker goes once the player's party is this near it.
constexpr float marker_arrival_distance = 0.1f;
// The wait notice's right edge, and the room after its words.
constexpr float wait_notice_right = 0.99f;
// Labels lifted over one another keep this much room between them.
constexpr float label_gap = 0.002f;
// The height of a row of the party context menu.
constexpr float menu_row_height = 0.015f;

bool key_released(int code) { return g_input_state.keys[code] == 0 && g_input_state.previous_keys[code] != 0; }

ruv_string ui_text(const char* key) { return g_translation_table.get_string_by_id(key); }

float map_ground_height(void* context, float x, float y) {
  const world_map& map = *static_cast<const world_map*>(context);
  const int face = map.find_face_at(x, y);
  return face >= 0 ? map.height_at(face, x, y) : -1.0e9f;
}

// Opens a window that comes back to the map; the windows that have modes
// open in their first.
void open_from_map(int id, bool first_mode = true) {
  game_window* w = g_window_manager.window(id);
  if (!w) return;
  w->return_window = window_id::world_map;
  if (first_mode) w->mode = 0;
  g_window_manager.set_window(id);
}


std::string tr(const char* key) { return std::string(g_translation_table.get_string_by_id(key).view()); }

// The name the map shows for a party: its identifier when the module asks
// for ids, its own name when it was given one, else the translation of its
// identifier, else its name.
std::string shown_party_name(const party& p) {
  if (g_module_settings.show_party_ids_instead_of_names) return std::string(p.identifier.view());
  if (p.custom_name) return std::string(p.name.view());
  if (const ruv_string* t = g_translation_table.find_translation(p.identifier.view())) return std::string(t->view());
  return std::string(p.name.view());
}

std::uint32_t faction_colour(int faction) {
  if (!g_game || faction < 0 || faction >= g_game->faction_count()) return 0xFFFFFFFFu;
  return g_game->factions[static_cast<std::size_t>(faction)].colour;
}

}  // namespace

world_map_window::world_map_window() = default;
world_map_window::~world_map_window() {
  view_.lights.clear();
  view_.destroy();
}

void world_map_window::build() {
  g_ui_manager.clear();
  // A battle's or a town's sounds do not follow the player onto the map.
  if (host) host->forget_edit_selection();
  if (script_engine_host* e = current_script_host().engine) e->stop_all_sounds();
  camera_follow = true;
  campaign_game* c = host ? host->campaign() : nullptr;
  followed_party = c ? c->state.player_party : -1;
  if (c && c->state.find_party(follow_on_entry)) followed_party = follow_on_entry;
  follow_on_entry = -1;

  auto r = std::make_unique<window_container>();
  r->set_position({0.0f, 0.0f});
  r->set_size({1.0f, 0.75f});
  root = r.get();
  g_ui_manager.redraw = 1;

  // The map view goes in first so that the bar and the notices lie over it.
  auto v = std::make_unique<mesh_view_widget>();
  v->set_position({0.0f, 0.04f});
  v->set_size({1.0f, 0.71f});
  map_view = r->add(std::move(v));
  auto layer = std::make_unique<container>();
  layer->set_position({0.0f, 0.04f});
  layer->set_size({1.0f, 0.71f});
  layer->disable();
  label_layer = static_cast<container*>(r->add_child(std::move(layer)));
  labels.clear();

  auto b = std::make_unique<container>();
  b->set_position({0.0f, 0.0f});
  b->set_size({1.0f, 0.05f});
  if (auto m = g_ui_manager.resource_mesh_copy("map_bar")) b->set_mesh(slot_background, std::move(m));
  container& bar_ref = *b;
  constexpr float y = 0.006f;
  constexpr float h = 0.03f;
  terrain_button = g_ruv_config.enable_edit_mode ? make_short_button(bar_ref, ui_text("ui_terrain"), 0.002f, y, h)
                                                 : nullptr;
  camp_button = make_medium_button(bar_ref, ui_text("ui_camp"), 0.1f, y, h);
  reports_button = make_medium_button(bar_ref, ui_text("ui_reports"), 0.216f, y, h);
  quests_button = make_medium_button(bar_ref, ui_text("ui_quests"), 0.332f, y, h);
  inventory_button = make_medium_button(bar_ref, ui_text("ui_inventory"), 0.448f, y, h);
  character_button = make_medium_button(bar_ref, ui_text("ui_character"), 0.564f, y, h);
  party_button = make_medium_button(bar_ref, ui_text("ui_party"), 0.68f, y, h);
  // The bar stands on the screen's bottom edge: the time line is raised from
  // -0.006 so that the feet of its letters ("morning") keep off the edge,
  // and the date line above it from 0.015 with it, so the two stay apart.
  time_line = make_text_label(bar_ref, ruv_string(), 0.8f, -0.003f, 0.2f, 0.027f);
  date_line = make_text_label(bar_ref, ruv_string(), 0.8f, 0.017f, 0.2f, 0.027f);
  for (widget* line : {time_line, date_line}) {
    line->set_text_flags(0x11);
    line->set_colour(0xFFFFFFFFu);
  }
  bar = static_cast<container*>(r->add_child(std::move(b)));

  // White words over the map's snow and pale shore were lost: both notices
  // stand on the dark plate the places' names stand on, as large as their
  // words and a margin.
  paused_notice = make_label(*r, ui_text("ui_paused"), 0.445f, 0.06f, 0.09f, 0.04f);
  paused_notice->set_colour(0xFFFFFFFFu);
  paused_notice->set_text_size({0.03f, 0.03f});
  fit_label_box(*paused_notice, std::string(paused_notice->text.view()), 0.04f);
  paused_notice->set_mesh(slot_background, g_ui_manager.resource_mesh_copy(label_outline_mesh));
  paused_notice->set_position({0.5f - 0.5f * paused_notice->size.x, 0.06f});
  paused_notice->hide();
  // The words need more than the screen's last 0.27: squeezed into it they
  // were drawn at half their size and ran to the screen's edge. The notice
  // takes the width its words need at their size and ends short of the edge;
  // like the pause's, its plate stands clear over the map's bar.
  wait_notice = make_label(*r, ui_text("ui_click_left_button_to_cancel_wait"), 0.73f, 0.045f, 0.27f, 0.03f);
  wait_notice->set_colour(0xFFFFFFFFu);
  wait_notice->set_text_size({0.018f, 0.018f});
  fit_label_box(*wait_notice, std::string(wait_notice->text.view()), 0.03f);
  wait_notice->set_mesh(slot_background, g_ui_manager.resource_mesh_copy(label_outline_mesh));
  wait_notice->set_position({wait_notice_right - wait_notice->size.x, 0.06f});
  wait_notice->hide();
  g_ui_manager.push_root_widget(std::move(r));

  // The camera starts over the player's party; heading and distance stay.
  if (c) {
    if (const party* p = c->state.find_party(c->state.player_party))
      camera.target = vec3(p->position.x, p->position.y, p->position.z + 1.0f);
  }
  camera.pan[0] = camera.pan[1] = 0.0f;
  // No drift from the last time the map was shown (another game's chase): a
  // leftover follow speed would carry the camera off the party and leave it
  // there, and the map's clicks would land elsewhere than the picture shows.
  camera.follow_velocity = vec3();
  camera.heading_velocity = 0.0f;
  camera.zoom_velocity = 0.0f;
  fit_camera(g_ui_manager.screen_width, g_ui_manager.screen_height);
  icon_scale = map_icon_scale(camera.distance);
  camera.update(0.0f, camera_inputs());
  apply_camera();
  place_marker();
  ready_map_shadows(false);
  tooltip_kind = tooltip_id = -1;
  tooltip_placed_ = false;
  mouse_turn = false;
  sync_party_icons();
  sync_labels();
  update_clock_lines();
}

void world_map_window::leave() {
  if (context_menu_open) show_party_context_menu(-1);
  context_menu_open = false;
  top_level_window::leave();
  bar = nullptr;
  terrain_button = camp_button = reports_button = quests_button = inventory_button = character_button =
      party_button = nullptr;
  time_line = date_line = paused_notice = wait_notice = nullptr;
  map_view = nullptr;
  label_layer = nullptr;
  labels.clear();
  root = nullptr;
}

map_camera::inputs world_map_window::camera_inputs() const {
  map_camera::inputs in;
  campaign_game* c = host ? host->campaign() : nullptr;
  if (!c) return in;
  in.min_x = g_map_bounds.min_x;
  in.min_y = g_map_bounds.min_y;
  in.max_x = g_map_bounds.max_x;
  in.max_y = g_map_bounds.max_y;
  const world_map& map = c->map.map;
  if (!map.vertices.empty()) {
    in.ground_height = map_ground_height;
    in.ground_context = const_cast<world_map*>(&map);
  }
  in.follow = camera_follow;
  if (const party* p = c->state.find_party(followed_party)) {
    in.party_active = true;
    in.party_position = p->position;
  }
  in.free_zoom = g_ruv_config.cheat_mode && g_input_state.is_key_down(key::left_control) &&
                 g_input_state.is_key_down(key::left_shift);
  return in;
}

const char* time_of_day_key(float hour) {
  if (hour < 1.0f) return "ui_midnight";
  if (hour < 4.0f) return "ui_late_night";
  if (hour < 6.0f) return "ui_dawn";
  if (hour < 8.0f) return "ui_early_morning";
  if (hour < 11.0f) return "ui_morning";
  if (hour < 13.0f) return "ui_noon";
  if (hour < 16.0f) return "ui_afternoon";
  if (hour < 18.0f) return "ui_late_afternoon";
  if (hour < 20.0f) return "ui_dusk";
  if (hour < 23.0f) return "ui_evening";
  return "ui_midnight";
}

void world_map_window::update_clock_lines() {
  if (!g_game || !time_line || !date_line) return;
  const auto hours = static_cast<float>(campaign_hours(*g_game));
  const float h = std::fmod(std::max(hours, 0.0f), 24.0f);
  time_line->set_text(ui_text(time_of_day_key(h)));
  // The module's script words the date; without it the line stays empty.
  const auto n = static_cast<std::int32_t>(hours);
  g_script_state.result_string = ruv_string();
  call_game_script(game_hook_code::game_get_date_text, n / 24, n);
  date_line->set_text(g_script_state.result_string);
}

void world_map_window::read_camera_keys(float seconds) {
  // The movement controls pan along the heading and stop following the party.
  float ax = 0.0f;
  float ay = 0.0f;
  if (control_held(control_move_forward)) ay += 1.0f;
  if (control_held(control_move_backward)) ay -= 1.0f;
  if (control_held(control_move_right)) ax += 1.0f;
  if (control_held(control_move_left)) ax -= 1.0f;
  if (ax != 0.0f || ay != 0.0f) {
    const float step = (camera.distance + 10.0f) * seconds;
    // The ground's right and forward axes as the camera is turned.
    float right[2] = {1.0f, 0.0f};
    float forward[2] = {0.0f, 1.0f};
    rotate_2d_axes(right, forward, camera.heading);
    camera.pan[0] += step * (ax * right[0] + ay * forward[0]);
    camera.pan[1] += step * (ax * right[1] + ay * forward[1]);
    camera_follow = false;
    campaign_game* g = host ? host->campaign() : nullptr;
    followed_party = g ? g->state.player_party : -1;
  }
  // The keypad tilts (the pitch follows the distance again at the update)
  // and turns.
  if (g_input_state.is_key_down(key::keypad_5)) camera.pitch += 1.1f * seconds;
  if (g_input_state.is_key_down(key::keypad_2)) camera.pitch -= 1.1f * seconds;
  if (g_input_state.is_key_down(key::keypad_1)) camera.heading_velocity += 1.1f * seconds;
  if (g_input_state.is_key_down(key::keypad_3)) camera.heading_velocity -= 1.1f * seconds;
  // Dragging with the right button turns the camera; a right click that did
  // not drag may open a party's menu.
  if (key_released(key::mouse_right)) mouse_turn = false;
  if (g_input_state.mouse_dx != 0.0f) mouse_turn = true;
  if (g_input_state.is_key_clicked(key::mouse_right)) dragged_since_right_press = false;
  if (g_input_state.is_key_down(key::mouse_right) && g_input_state.mouse_dx != 0.0f) dragged_since_right_press = true;
  // The mouse pushed past the screen's edges turns (sideways) and zooms
  // (up and down).
  const float mx = std::clamp(g_ui_manager.edge_push.x * 0.1f, -1.0f, 1.0f);
  const float my = std::clamp(g_ui_manager.edge_push.y * 0.1f, -2.0f, 2.0f);
  camera.heading_velocity += mx * seconds;
  if (g_input_state.is_key_down(key::mouse_right))
    camera.heading_velocity +=
        std::exp(4.0f * g_game_options.mouse_sensitivity) * 0.03f * g_input_state.mouse_dx * seconds;
  const bool wheel_up = g_input_state.is_key_clicked(key::wheel_up);
  const bool wheel_down = g_input_state.is_key_clicked(key::wheel_down);
  if (my != 0.0f || wheel_up || wheel_down) {
    camera.zoom_velocity -= my * camera.distance * seconds;
    // A wheel step up comes closer by a fifth of the distance.
    if (wheel_up) camera.zoom_velocity -= 0.2f * camera.distance;
    if (wheel_down) camera.zoom_velocity += 0.2f * camera.distance;
  }
}

bool world_map_window::serve_first_buttons(bool resting) {
  auto take = [](widget* w) { return w && w->take_event(ui_event::clicked); };
  if (take(terrain_button)) {
    open_from_map(window_id::terrain_generator);
    return true;
  }
  if (!resting && (take(quests_button) || control_clicked(control_quests))) {
    if (g_module_settings.show_quest_notes != 0) {
      if (script_campaign_host* campaign = current_script_host().campaign) {
        campaign->game_words().notes_kind = notes_quest_page;
        campaign->game_words().notes_id = 0;
      }
      open_from_map(window_id::note, false);
    } else {
      open_from_map(window_id::quests);
    }
    return true;
  }
  return false;
}

bool world_map_window::serve_other_buttons(bool resting) {
  auto take = [](widget* w) { return w && w->take_event(ui_event::clicked); };
  campaign_game* c = host ? host->campaign() : nullptr;
  if (!resting) {
    if (take(inventory_button) || control_clicked(control_inventory)) {
      open_from_map(window_id::inventory);
      return true;
    }
    if (take(party_button) || control_clicked(control_party)) {
      open_from_map(window_id::party);
      return true;
    }
    if (take(character_button) || control_clicked(control_character)) {
      if (game_window* w = g_window_manager.window(window_id::character))
        w->parameters[0] = c ? c->state.player_troop : 0;
      open_from_map(window_id::character);
      return true;
    }
    if (control_clicked(control_game_log)) {
      open_from_map(window_id::game_log);
      return true;
    }
    if (take(camp_button)) {
      // A battle of the player's party against itself: the next frame's
      // encounter turns it into the module's camp menu. A party already in a
      // battle has its encounter served before the bar, so it never gets
      // here with one.
      if (c) {
        if (const party* p = c->state.find_party(c->state.player_party); p && p->map_event < 0)
          c->state.create_battle_event(p->position.x, p->position.y, p->id, p->id);
      }
      return true;
    }
  }
  if (take(reports_button)) {
    // The reports are a module menu with a fixed number.
    if (script_campaign_host* campaign = current_script_host().campaign)
      campaign->game_words().current_menu = reports_menu;
    open_from_map(window_id::game_menu, false);
    return true;
  }
  return false;
}

void world_map_window::serve_question_answer() {
  script_campaign_host* campaign = current_script_host().campaign;
  if (!campaign || !g_game) return;
  game_script_words& words = campaign->game_words();
  if (words.answer < 0) return;
  // The answer is the triggers' first parameter; it is taken before they
  // run, so a question they ask again waits for its own answer.
  g_script_state.trigger_param_1 = words.answer;
  words.answer = -1;
  run_simple_triggers(g_game->simple_triggers, question_answer_event);
}

bool world_map_window::serve_screen_change() {
  script_campaign_host* campaign = current_script_host().campaign;
  if (!campaign) return false;
  game_script_words& words = campaign->game_words();
  switch (words.screen_change_code) {
    case screen_change_conversation:
      // A talk with the troop the script named: it waits its turn behind
      // Escape, the first buttons and a notice, as a conversation left for
      // the map does.
      words.screen_change_code = 0;
      if (campaign_game* c = host ? host->campaign() : nullptr) {
        c->time.conversation_pending = 1;
        c->time.conversation_kind = 0;
        c->time.conversation_troop = words.exit_troop;
      }
      return false;
    case screen_change_menu:
      // The menu module code jumped to is already the current menu.
      words.screen_change_code = 0;
      open_from_map(window_id::game_menu, false);
      return true;
    case screen_change_presentation:
      words.screen_change_code = 0;
      if (auto* shown = dynamic_cast<timed_window*>(g_window_manager.window(window_id::presentation)))
        shown->presentation_number = words.requested_presentation;
      open_from_map(window_id::presentation, false);
      return true;
    case screen_change_notes:
      // The page and the entry were set with the code.
      words.screen_change_code = 0;
      open_from_map(window_id::note, false);
      return true;
    default:
      return false;
  }
}

bool world_map_window::serve_pending_notice() {
  campaign_game* c = host ? host->campaign() : nullptr;
  if (!c || c->time.notice_pending == 0) return false;
  c->time.notice_pending = 0;
  push_notice(c->time.notice_title, c->time.notice_body);
  return true;
}

bool world_map_window::serve_pending_conversation() {
  campaign_game* c = host ? host->campaign() : nullptr;
  if (!c || c->time.conversation_pending == 0) return false;
  c->time.conversation_pending = 0;
  // The talk's scene is set up before its window opens, which leads back to
  // the map.
  host->set_up_conversation(c->time.conversation_troop, -1, -1, c->time.conversation_kind);
  open_from_map(window_id::conversation, false);
  return true;
}

world_map_window::map_hover world_map_window::entity_under_mouse(vec3* ground, int* face) const {
  campaign_game* c = host ? host->campaign() : nullptr;
  if (!c || !map_view) return {};
  vec3 a;
  vec3 b;
  map_view->get_mouse_ray(a, b);
  vec3 point;
  int picked_face = -1;
  const bool hit = pick_map_ground(c->scene, a, b, point, picked_face);
  if (ground) *ground = hit ? point : vec3();
  if (face) *face = hit ? picked_face : -1;
  std::vector<map_pick_candidate> candidates;
  party_pool& pool = c->state.parties;
  for (std::int32_t id = pool.first_active_party(); id < pool.next_id(); id = pool.next_active_party(id)) {
    const party* p = pool.find_active(id);
    const auto shown = icons_.find(id);
    // A party not yet on the map has no body to meet.
    if (!p || shown == icons_.end() || !shown->second.map_entity || !shown->second.map_entity->body) continue;
    const strategic_entity& e = *shown->second.map_entity;
    map_pick_candidate k;
    k.id = id;
    k.origin = e.frame.origin;
    k.body = static_cast<const capsule&>(*e.body);
    k.is_player = id == c->state.player_party;
    // A party out of sight is not there to point at.
    k.excluded = (p->flags & party_flag_no_troop_count) != 0 || !(e.visibility > 0.0f);
    candidates.push_back(k);
  }
  for (int slot = 0; slot < c->state.events.slot_count(); ++slot) {
    const map_event* e = c->state.events.get(slot);
    if (!e || e->state == 0 || !(e->visibility > 0.01f)) continue;
    // The player's own battle (a camp among them) is no place to go.
    if (e->type == map_event_battle &&
        (e->side_parties[0] == c->state.player_party || e->side_parties[1] == c->state.player_party))
      continue;
    map_pick_candidate k;
    k.id = slot;
    const auto shown = battle_icons_.find(slot);
    if (shown != battle_icons_.end() && shown->second.map_entity && shown->second.map_entity->body) {
      k.origin = shown->second.map_entity->frame.origin;
      k.body = static_cast<const capsule&>(*shown->second.map_entity->body);
    } else {
      // An event the map draws no figure for (a ship) stands where it lies.
      hm::frame at = hm::frame::identity();
      at.origin = vec3(e->position[0], e->position[1], e->height);
      k.origin = at.origin;
      k.body = place_map_entity_capsule(at);
    }
    k.is_party = false;
    candidates.push_back(k);
  }
  // The entities are looked for along the stretch of the ray from the
  // lowest ground up to the top of the highest of them (a figure on the
  // highest hill stands above the ground's heights), and their distances
  // told from its start.
  float top = c->scene.ground_high;
  for (const map_pick_candidate& k : candidates)
    top = std::max({top, k.body.p1.z + k.body.radius, k.body.p2.z + k.body.radius});
  if (!cut_ray_to_map_heights(c->scene, top, a, b)) return {};
  const vec3 to = (hit ? point : b) - a;
  const float limit = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z) + 1.0f;
  const int taken = pick_map_entity(candidates, a, b, limit);
  map_hover out;
  if (taken < 0) return out;
  const map_pick_candidate& k = candidates[static_cast<std::size_t>(taken)];
  (k.is_party ? out.party : out.event) = k.id;
  return out;
}

bool world_map_window::order_player_to_event(std::int32_t slot) {
  campaign_game* c = host ? host->campaign() : nullptr;
  if (!c || !c->map.travel) return false;
  const map_event* e = c->state.events.get(slot);
  party* p = c->state.find_party(c->state.player_party);
  if (!e || e->state == 0 || !p) return false;
  if (e->type == map_event_battle) return order_player_to_party(e->side_parties[0]);
  // A ship: the party goes aboard where it lies at the shore.
  p->current_behaviour = behaviour::board_ship;
  p->current_target = slot;
  apply_behaviour(*c->map.travel, *p);
  return true;
}

std::int32_t world_map_window::track_under_mouse(const vec3& ground, bool ground_hit) const {
  campaign_game* c = host ? host->campaign() : nullptr;
  if (!c || !map_view || c->map.tracks.empty()) return -1;
  vec3 a;
  vec3 b;
  map_view->get_mouse_ray(a, b);
  const vec3 to = (ground_hit ? ground : b) - a;
  const float limit = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z) + 1.0f;
  const bool reveal_all = c->time.reveal_all != 0;
  std::vector<vec3> positions;
  std::vector<bool> shown;
  positions.reserve(c->map.tracks.size());
  shown.reserve(c->map.tracks.size());
  for (const map_track& t : c->map.tracks) {
    positions.push_back(t.position);
    shown.push_back(reveal_all || (t.word & track_spotted) != 0);
  }
  return pick_map_track(positions, shown, a, b, limit);
}

bool world_map_window::order_player_to_point(float x, float y, int face) {
  campaign_game* c = host ? host->campaign() : nullptr;
  if (!c || !c->map.travel) return false;
  party* p = c->state.find_party(c->state.player_party);
  if (!p) return false;
  // Ground the party cannot walk to (across water) leaves its orders.
  if (!c->map.map.faces_are_linked(face, p->map_face)) return false;
  p->current_behaviour = behaviour::go_to_point;
  p->current_position_target[0] = x;
  p->current_position_target[1] = y;
  apply_behaviour(*c->map.travel, *p);
  return true;
}

bool world_map_window::order_player_to_party(std::int32_t party_id) {
  campaign_game* c = host ? host->campaign() : nullptr;
  if (!c || !c->map.travel || party_id == c->state.player_party) return false;
  party* p = c->state.find_party(c->state.player_party);
  if (!p || !c->state.find_party(party_id)) return false;
  p->current_behaviour = behaviour::attack;
  p->current_target = party_id;
  apply_behaviour(*c->map.travel, *p);
  return true;
}

void world_map_window::show_party_context_menu(std::int32_t party_id) {
  // An unchanged menu is redrawn once a second.
  if (party_id >= 0 && party_id == shown_menu_party_ && highlighted_item == shown_menu_item_ && menu_timer < 1.0f)
    return;
  menu_timer = 0.0f;
  shown_menu_item_ = highlighted_item;
  // The tooltip that shares the overlay is drawn anew once the menu is gone.
  tooltip_kind = tooltip_id = -1;
  tooltip_placed_ = false;
  g_ui_manager.reset_overlay_texts(nullptr, true);
  campaign_game* c = host ? host->campaign() : nullptr;
  const party* p = c && party_id >= 0 ? c->state.find_party(party_id) : nullptr;
  script_campaign_host* campaign = current_script_host().campaign;
  if (!p || !campaign) {
    shown_menu_party_ = -1;
    return;
  }
  const game_script_words& words = campaign->game_words();
  const party* player = c->state.find_party(c->state.player_party);
  // The header is coloured as the party's label is: its faction's own colour
  // where the module shows those, else by how it stands towards the player.
  const float relation = player ? get_party_relation(c->state, *p, *player) : 0.0f;
  const std::uint32_t header_colour = g_module_settings.show_faction_color != 0
                                          ? faction_colour(p->faction)
                                          : relation_to_label_colour(relation, true);
  // The menu's rows are a line of text each.
  g_ui_manager.add_overlay_text_line(ruv_string(shown_party_name(*p)), menu_row_height, header_colour, false);
  const int n = std::clamp(words.context_menu_count, 0, game_script_words::context_menu_size);
  for (int i = 0; i < n; ++i)
    g_ui_manager.add_overlay_text_line(words.context_menu[static_cast<std::size_t>(i)].text, menu_row_height,
                                       i == highlighted_item ? 0xFFFF0000u : 0xFFFFFFFFu, false);
  if (party_id != shown_menu_party_ && map_view) {
    // A new menu opens over the party.
    float sx = 0.5f;
    float sy = 0.5f;
    camera.view.world_to_screen(p->position, sx, sy);
    menu_anchor_ = {map_view->absolute_position.x + sx * map_view->size.x,
                    map_view->absolute_position.y + (1.0f - sy) * map_view->size.y};
  }
  g_ui_manager.set_overlay_position(menu_anchor_);
  // The mouse is tested against the lines as drawn: the text's own bounds
  // where the overlay stands (kept on the screen), so a click beside a
  // short menu's text is a click on the map, not on a row.
  const mesh* lines = g_ui_manager.overlay_mesh.get();
  if (lines && !lines->get_points().empty()) {
    const vec3 lo = lines->bbox.min;
    const vec3 hi = lines->bbox.max;
    menu_corner = {g_ui_manager.overlay_position.x + lo.x, g_ui_manager.overlay_position.y + lo.y};
    menu_size = {hi.x - lo.x, hi.y - lo.y};
  } else {
    // No font to lay the text out with: the rows' own heights below the
    // overlay's place, as wide as the overlay's lines may run.
    menu_size = {0.4f, static_cast<float>(n + 1) * menu_row_height};
    menu_corner = {g_ui_manager.overlay_position.x, g_ui_manager.overlay_position.y - menu_size.y};
  }
  shown_menu_party_ = party_id;
}

bool world_map_window::open_party_context_menu(std::int32_t party_id) {
  script_campaign_host* campaign = current_script_host().campaign;
  if (!campaign) return false;
  game_script_words& words = campaign->game_words();
  words.context_menu_count = 0;
  highlighted_item = -1;
  context_party = party_id;
  call_game_script(game_hook_code::game_context_menu_get_buttons, party_id, 0);
  if (words.context_menu_count <= 0) return false;
  context_menu_open = true;
  shown_menu_party_ = -1;
  show_party_context_menu(party_id);
  return true;
}

void world_map_window::serve_context_menu(const ui_vec2& mouse, bool released) {
  script_campaign_host* campaign = current_script_host().campaign;
  if (!campaign) {
    context_menu_open = false;
    return;
  }
  const game_script_words& words = campaign->game_words();
  const int n = std::clamp(words.context_menu_count, 0, game_script_words::context_menu_size);
  const float rx = mouse.x - menu_corner.x;
  const float ry = mouse.y - menu_corner.y;
  const float w = menu_size.x;
  const float h = menu_size.y;
  highlighted_item = context_menu_item_at(n, rx, ry, w, h);
  const bool inside = rx >= -0.01f && rx <= w + 0.01f && ry >= -0.01f && ry <= h + 0.01f;
  const bool far_out = rx < -0.2f || rx > w + 0.2f || ry < -0.2f || ry > h + 0.2f;
  if (far_out || (released && !inside) || (released && inside)) {
    const std::int32_t item = released && inside ? highlighted_item : -1;
    context_menu_open = false;
    show_party_context_menu(-1);
    // Only a row of the menu acts: the header and the margins do nothing.
    if (item >= 0 && item < n) {
      const std::int32_t code = words.context_menu[static_cast<std::size_t>(item)].value;
      campaign_game* c = host ? host->campaign() : nullptr;
      if (code == -7) {
        if (c && context_party != c->state.player_party) {
          camera_follow = true;
          followed_party = c->state.player_party;
          order_player_to_party(context_party);
        }
      } else {
        call_game_script(game_hook_code::game_event_context_menu_button_clicked, context_party, code);
      }
    }
    return;
  }
  show_party_context_menu(context_party);
}

void world_map_window::map_input_frame() {
  campaign_game* c = host ? host->campaign() : nullptr;
  if (!c || !map_view) return;
  if (context_menu_open) {
    const bool released = map_view->take_event(ui_event::release);
    serve_context_menu(g_ui_manager.mouse_position, released);
    // A release served by the menu is no click on the map.
    if (released || g_window_manager.top() != this) return;
  }
  vec3 ground;
  int face = -1;
  const map_hover under = entity_under_mouse(&ground, &face);
  const std::int32_t hovered = under.party;
  const std::int32_t event = under.event;
  const bool right_release = map_view->take_event(ui_event::right_release);
  if (hovered >= 0 && !context_menu_open && right_release && !mouse_turn && !dragged_since_right_press)
    open_party_context_menu(hovered);
  // The menu and the tooltips share the overlay: an open menu keeps it.
  if (!context_menu_open) {
    const party* p = c->state.find_party(hovered);
    const std::int32_t track = hovered < 0 && event < 0 ? track_under_mouse(ground, face >= 0) : -1;
    if (p && !(p->flags & party_flag_no_troop_count))
      make_map_tooltip(1, hovered);
    else if (event >= 0)
      make_map_tooltip(2, event);
    else if (track >= 0)
      make_map_tooltip(3, track);
    else
      make_map_tooltip(0, face >= 0 ? c->map.map.faces[static_cast<std::size_t>(face)].terrain : -1);
  }
  if (!context_menu_open && map_view->take_event(ui_event::release)) {
    camera_follow = true;
    followed_party = c->state.player_party;
    if (hovered >= 0) {
      order_player_to_party(hovered);
    } else if (event >= 0) {
      order_player_to_event(event);
    } else if (face >= 0) {
      party* player = c->state.find_party(c->state.player_party);
      if (player && g_ruv_config.cheat_mode && g_input_state.is_key_down(key::left_control)) {
        // The cheat: the party stands there at once.
        player->position = vec3(ground.x, ground.y, 0.0f);
        player->map_face = face;
      }
      order_player_to_point(ground.x, ground.y, face);
    }
  }
  keep_up_pursuit();
}

void world_map_window::keep_up_pursuit() {
  campaign_game* c = host ? host->campaign() : nullptr;
  if (!c || !c->map.travel) return;
  party* player = c->state.find_party(c->state.player_party);
  if (!player || player->current_behaviour != behaviour::attack || player->current_target < 0) return;
  const party* target = c->state.find_party(player->current_target);
  if (!target) return;
  if (target->visibility >= 0.01f && target->attached_to < 0 && (target->flags & party_flags_invisible_to_ai) == 0) {
    apply_behaviour(*c->map.travel, *player);
    return;
  }
  // Out of sight: the party rides on to where the target was last, and the
  // player is told.
  player->current_behaviour = behaviour::go_to_point;
  player->current_position_target[0] = target->position.x;
  player->current_position_target[1] = target->position.y;
  apply_behaviour(*c->map.travel, *player);
  g_ui_manager.pending_messages.push(ruv_string(tr("ui_target_lost")), 0xFFFFFFFFu);
}

void world_map_window::make_map_tooltip(int kind, std::int32_t id) {
  if (kind == tooltip_kind && id == tooltip_id && tooltip_timer < 1.0f) return;
  tooltip_timer = 0.0f;
  tooltip_kind = kind;
  tooltip_id = id;
  g_ui_manager.reset_overlay_texts(nullptr, true);
  tooltip_placed_ = false;
  campaign_game* c = host ? host->campaign() : nullptr;
  if (!c) return;
  if (kind == 3) {
    if (id < 0 || static_cast<std::size_t>(id) >= c->map.tracks.size()) return;
    const map_track& track = c->map.tracks[static_cast<std::size_t>(id)];
    const party* player = c->state.find_party(c->state.player_party);
    const int skill = player ? player->get_skill_level(c->state, skill_tracking) : 0;
    // The track's word holds the template of the party that left it (255
    // none) and the value drawn when it was laid.
    track_template_clue clue;
    const int templ = static_cast<int>((track.word >> 8) & 0xFFu);
    if (templ != 0xFF && templ < static_cast<int>(g_party_templates.size())) {
      const party_template& t = g_party_templates[static_cast<std::size_t>(templ)];
      clue.template_index = templ;
      clue.name = std::string(translate_record_name(t.id, t.name).view());
    }
    clue.value = static_cast<int>((track.word >> 16) & 0xFu);
    for (const map_tooltip_line& line :
         track_tooltip_lines(static_cast<int>(track.age), static_cast<int>(track.word & 0xFFu),
                             (track.word & track_battle_remains) != 0, skill, tr, clue))
      g_ui_manager.add_overlay_text_line(ruv_string(line.text), line.size, line.colour, false);
    place_tooltip(track.position);
    return;
  }
  if (kind == 4) {
    // A party looked up by its id: the overlay stands at it, empty, for
    // whoever fills it.
    if (const party* p = c->state.find_party(id)) place_tooltip(p->position);
    return;
  }
  if (kind != 1) return;
  map_tooltip_texts texts;
  texts.translate = tr;
  texts.party_name = shown_party_name;
  texts.faction_name = [](int index) {
    if (!g_game || index < 0 || index >= g_game->faction_count()) return std::string();
    const auto& f = g_game->factions[static_cast<std::size_t>(index)];
    return std::string(translate_record_name(f.id, f.name).view());
  };
  texts.faction_colour = faction_colour;
  texts.show_faction_colour = g_module_settings.show_faction_color != 0;
  const map_tooltip t = party_map_tooltip(c->state, id, texts);
  // The box behind the lines is coloured as each line is added, so its
  // colour is set first.
  g_ui_manager.overlay_colour = t.background;
  for (const map_tooltip_line& line : t.lines)
    g_ui_manager.add_overlay_text_line(ruv_string(line.text), line.size, line.colour, false);
  if (t.placed) place_tooltip(t.anchor);
}

void world_map_window::place_tooltip(const vec3& at) {
  if (!map_view) return;
  tooltip_anchor_ = at;
  tooltip_placed_ = true;
  float sx = 0.5f;
  float sy = 0.5f;
  camera.view.world_to_screen(at, sx, sy);
  g_ui_manager.set_overlay_position({map_view->absolute_position.x + sx * map_view->size.x,
                                     map_view->absolute_position.y + (1.0f - sy) * map_view->size.y});
}

void world_map_window::frame(float seconds) {
  campaign_game* c = host ? host->campaign() : nullptr;
  update_clock_lines();
  const bool resting = c && c->state.rest_time > 0.0f;
  if (c && c->scalars.quick_save_blocked == 0 && control_clicked(control_quick_save)) host->quick_save();
  // What scripts and the upkeep left for the map is served one request a
  // frame, in a fixed order: a script's screen, Escape, the terrain and quests
  // buttons, a notice, a conversation, the player's encounter, then the rest
  // of the bar. The
  // encounter comes before the camp button so that a battle the player was
  // drawn into is never replaced by a camp made in the same frame.
  serve_question_answer();
  if (serve_screen_change()) return;
  if (g_input_state.is_key_clicked(key::escape)) {
    open_from_map(window_id::in_game_menu, false);
    return;
  }
  if (serve_first_buttons(resting)) return;
  if (serve_pending_notice()) return;
  if (serve_pending_conversation()) return;
  if (host && host->start_player_encounter()) return;
  if (serve_other_buttons(resting)) return;
  show_if(paused_notice, c && c->time.time_step == 0.0f);
  g_ui_manager.flush_pending_messages();
  if (wait_notice) {
    if (c && c->state.rest_time > 0.0f && c->state.rest_flag != 0) {
      wait_notice->show();
      // A left click cancels the wait.
      if (key_released(key::mouse_left)) c->state.rest_time = 0.0f;
    } else {
      wait_notice->hide();
    }
  }
  if (!c || c->state.rest_time <= 0.0f || c->state.rest_flag != 0) read_camera_keys(seconds);
  // The screen the map was last drawn on gives the view its shape.
  fit_camera(g_ui_manager.screen_width, g_ui_manager.screen_height);
  if (camera.update(seconds, camera_inputs())) icon_scale = map_icon_scale(camera.distance);
  apply_camera();
  place_sound_listener();
  if (!c || c->state.rest_time <= 0.0f) {
    map_input_frame();
    if (g_window_manager.top() != this) return;
    tooltip_timer += seconds;
    menu_timer += seconds;
  }
  if (host) host->advance(seconds);
  // The campaign's time may have opened another window (an encounter, a menu).
  if (g_window_manager.top() != this) return;
  place_compass();
  place_marker();
  if (c && g_ruv_config.enable_edit_mode &&
      (g_input_state.is_key_down(key::left_control) || g_input_state.is_key_down(key::right_control)) &&
      g_input_state.is_key_clicked(key::t))
    show_position = !show_position;
  if (c && show_position) {
    if (const party* p = c->state.find_party(c->state.player_party)) {
      log_line(";-------------------;\n");
      log_line(format_text("Position: %.2f, %.2f ;\n",
                           {static_cast<double>(p->position.x), static_cast<double>(p->position.y)}));
      log_line(";-------------------;\n");
    }
  }
  sync_party_icons();
  advance_party_particles(seconds);
  sync_labels();
}

bool world_map_window::fit_camera(std::uint32_t width, std::uint32_t height) {
  if (!map_view) return false;
  const view_rectangle pixels = interface_area_pixels(map_view->absolute_position.x, map_view->absolute_position.y,
                                                      map_view->size.x, map_view->size.y, width, height);
  if (pixels.width == 0 || pixels.height == 0) return false;
  const float top = camera.view.view_top;
  set_map_view_window(camera.view, width, height);
  return camera.view.view_top != top;
}

void world_map_window::apply_camera() {
  if (map_view) map_view->view_camera = camera.view;
  campaign_game* c = host ? host->campaign() : nullptr;
  if (!c || !c->scene.scene) return;
  scene_world& scene = *c->scene.scene;
  // The haze takes the map's own background colour, the sky of the hour, so
  // that far land fades into it.
  scene.set_fog_density(map_fog_density(c->scalars.cloud_amount, c->scalars.haze_amount, camera.distance),
                        map_sky_colour(c->scene.lighting));
  scene.camera_position = camera.view.frame.origin;
  scene.camera_direction = -camera.view.frame.rot.u;
}

void world_map_window::ready_map_shadows(bool frame_start) {
  campaign_game* c = host ? host->campaign() : nullptr;
  if (!c || !c->scene.scene || !g_render_pass_state.pixel_shaders()) return;
  // On entering, passes already on the map's scene stand until the frame.
  if (!frame_start && g_render_pass_state.scene == c->scene.scene.get()) return;
  scene_world& scene = *c->scene.scene;
  g_render_pass_state.begin_shadow_bounds(scene);
  g_render_pass_state.extend_shadow_bounds_over_entities(scene);
  g_render_pass_state.finish_shadow_bounds();
  render_passes(g_render_pass_state);
}

void world_map_window::place_sound_listener() {
  // The map's sounds (a battle in sight) are heard from the camera, facing
  // where it looks.
  const hm::frame& eye = camera.view.frame;
  hm::frame listener = hm::frame::identity();
  listener.origin = eye.origin;
  listener.rot.s = eye.rot.s;
  listener.rot.f = -eye.rot.u;
  listener.rot.u = eye.rot.f;
  g_sound_manager.set_listener(listener);
}

void world_map_window::place_compass() {
  campaign_game* c = host ? host->campaign() : nullptr;
  if (!c || !c->scene.compass_entity) return;
  // In the lower left of the view, just beyond the near plane, turned with
  // the world so that it shows the world's directions.
  const hm::camera& eye = camera.view;
  const float h = eye.view_right / 0.1f;
  const float v = eye.view_top / 0.095f;
  const vec3 local(0.0175f - 0.1975f * h, 0.015f - 0.18f * v, -0.4f);
  hm::frame f = hm::frame::identity();
  f.origin = eye.frame.origin + eye.frame.rot.s * local.x + eye.frame.rot.f * local.y + eye.frame.rot.u * local.z;
  c->scene.compass_entity->set_frame(f);
}

void world_map_window::place_marker() {
  campaign_game* c = host ? host->campaign() : nullptr;
  if (!c || !c->scene.marker_entity) return;
  entity& marker = *c->scene.marker_entity;
  // The marker points down at the ground the player sent his party to (or
  // where the party it chased was last seen), until the party is there; it
  // stands for nothing else, so it is not drawn otherwise.
  const party* p = c->state.find_party(c->state.player_party);
  const float x = p ? p->current_position_target[0] : 0.0f;
  const float y = p ? p->current_position_target[1] : 0.0f;
  const bool riding = p && p->current_behaviour == behaviour::go_to_point && !(p->flags & party_flag_hidden) &&
                      std::hypot(p->position.x - x, p->position.y - y) > marker_arrival_distance;
  marker.visible = riding ? 1 : 0;
  if (!riding) return;
  const world_map& map = c->map.map;
  const int face = map.find_face_at(x, y);
  hm::frame f = hm::frame::identity();
  f.origin = vec3(x, y, map.valid_face(face) ? map.height_at(face, x, y) : p->position.z);
  marker.set_frame(f);
}

void world_map_window::write_state(binary_stream& s) {
  for (float v : {camera.target.x, camera.target.y, camera.target.z, camera.follow_velocity.x,
                  camera.follow_velocity.y, camera.follow_velocity.z, camera.heading, camera.pitch, camera.distance})
    s.write_float(v);
}

void world_map_window::read_state(binary_stream& s) {
  float v[9] = {};
  for (float& x : v) s.read_float(x);
  camera.target = vec3(v[0], v[1], v[2]);
  camera.follow_velocity = vec3(v[3], v[4], v[5]);
  camera.heading = v[6];
  camera.pitch = v[7];
  camera.distance = std::clamp(std::isfinite(v[8]) ? v[8] : map_camera::min_distance, map_camera::min_distance,
                               map_camera::free_max_distance);
}

void world_map_window::sync_labels() {
  campaign_game* c = host ? host->campaign() : nullptr;
  if (!label_layer || !map_view) return;
  for (auto& [key, w] : labels) w->hide();
  if (!c) return;
  // The labels placed this frame, by rank: the places' names first, then the
  // player's party, the other parties and the battles.
  std::vector<std::pair<int, widget*>> placed;
  // Places a label (made the first time) over a world point in the view. A
  // label is as large as its text and a margin; an outlined label (a fixed
  // place's name) stands on its outline background.
  // `figure`, when given, is what the label stands over: its lower edge
  // stands a little over the figure's highest point on the screen (a roof's
  // far edge stands higher there than the point over its middle, a horse's
  // head higher than its back), not over a box round the figure.
  auto place = [&](std::int32_t key, const vec3& at, const std::string& text, std::uint32_t colour, float scale,
                   bool outlined, int rank, const party_icon* figure) {
    if (text.empty()) return;
    float sx = 0.0f;
    float sy = 0.0f;
    if (!camera.view.world_to_screen(at, sx, sy) || sx < 0.0f || sx > 1.0f || sy < 0.0f || sy > 1.0f) return;
    if (float top = 0.0f; figure && figure_screen_top(*figure, top)) sy = top;
    widget*& w = labels[key];
    if (!w) {
      w = make_label(*label_layer, ruv_string(), 0.0f, 0.0f, label_width, label_text_size);
      w->set_text_flags(ui_text_flag::centre);
    }
    const float h = label_text_size * scale;
    const bool resized = w->text_size.x != h;
    w->set_text_size({h, h});
    const bool retext = std::string_view(w->text.view()) != text;
    if (retext) w->set_text(ruv_string(text));
    const mesh* ground = w->get_mesh(slot_background);
    const bool has_outline = ground && ground->name.view() == label_outline_mesh;
    if (retext || resized || !ground || has_outline != outlined) {
      fit_label_box(*w, text, h);
      // A count or a battle's word stands on a faint dark band: white
      // letters straight on the light land were hard to read.
      std::unique_ptr<mesh> plate = g_ui_manager.resource_mesh_copy(label_outline_mesh);
      if (plate && !outlined) {
        plate->set_vertex_color(label_band_colour);
        plate->name = ruv_string(label_band_name);
      }
      w->set_mesh(slot_background, std::move(plate));
    }
    w->set_colour(colour);
    w->set_position({sx * map_view->size.x - w->size.x * 0.5f, (1.0f - sy) * map_view->size.y + label_gap});
    w->show();
    placed.emplace_back(rank, w);
  };
  // Labels tell how a party's faction stands towards the player's faction,
  // faction 0, whichever faction the player's party flies.
  constexpr int player_faction = 0;
  party_pool& pool = c->state.parties;
  for (std::int32_t id = pool.first_active_party(); id < pool.next_id(); id = pool.next_active_party(id)) {
    party* p = pool.find_active(id);
    if (!p || party_shown_alpha(c->state, *p) <= 0.0f) continue;
    party_troop_totals totals;
    c->state.count_party_troops_with_attached(id, totals);
    party_label_look look;
    look.flags = p->flags;
    look.is_player = id == c->state.player_party;
    look.relation = c->world.faction_relation(p->faction, player_faction);
    look.colour_mode = p->label_colour_mode;
    look.show_faction_colour = g_module_settings.show_faction_color != 0;
    look.faction_colour = faction_colour(p->faction);
    const float k = (p->flags & party_flag_fixed_place) ? 1.0f : icon_scale;
    const bool named_place = (p->flags & (party_flag_fixed_place | party_flag_no_troop_count)) == party_flag_fixed_place;
    const auto shown = icons_.find(id);
    const party_icon* figure = shown != icons_.end() ? &shown->second : nullptr;
    const float over = figure ? label_height_over(*figure) : label_height_over_party * k;
    place(id, p->position + vec3(0.0f, 0.0f, over),
          party_label_text(p->flags, shown_party_name(*p), totals.members, totals.prisoners), party_label_colour(look),
          (p->flags & party_flag_no_troop_count) ? 1.0f : get_label_scale(p->flags), named_place,
          named_place ? 0 : look.is_player ? 1 : 2, figure);
    p->label_dirty = 0;
  }
  for (const auto& [slot, shown] : battle_icons_) {
    const map_event* e = c->state.events.get(slot);
    if (!e || shown.alpha <= 0.0f) continue;
    const party* second = c->state.find_party(e->side_parties[1]);
    const bool siege = second && (second->flags & party_flag_fixed_place);
    // A battle's word is written outlined, as a place's name is.
    place(-slot - 1, shown.placement.origin + vec3(0.0f, 0.0f, label_height_over(shown)),
          tr(siege ? "ui_siege" : "ui_battle"), 0xFFFFFFFFu, 1.0f, true, 3, &shown);
  }
  // No label covers another: a party standing in a town would write its
  // count under the town's name. Each label, in rank order, is lifted over
  // every label laid before it that it would run into.
  std::stable_sort(placed.begin(), placed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<ui_vec2, ui_vec2>> laid;
  for (auto& [rank, w] : placed) {
    ui_vec2 lo = w->local_position;
    const ui_vec2 size = w->size;
    for (std::size_t pass = 0; pass <= laid.size(); ++pass) {
      bool lifted = false;
      for (const auto& [taken_lo, taken_hi] : laid) {
        if (lo.x >= taken_hi.x || lo.x + size.x <= taken_lo.x || lo.y >= taken_hi.y || lo.y + size.y <= taken_lo.y)
          continue;
        lo.y = taken_hi.y + label_gap;
        lifted = true;
      }
      if (!lifted) break;
    }
    // Kept whole in the view: a place near its top edge writes its name
    // under it rather than off the screen.
    lo.x = std::clamp(lo.x, 0.0f, std::max(0.0f, map_view->size.x - size.x));
    lo.y = std::clamp(lo.y, 0.0f, std::max(0.0f, map_view->size.y - size.y));
    w->set_position(lo);
    laid.emplace_back(lo, ui_vec2{lo.x + size.x, lo.y + size.y});
  }
}

bool world_map_window::figure_screen_top(const party_icon& shown, float& top) const {
  const float gap = label_gap_over_figure * shown.placement.rot.u.length();
  bool seen = false;
  for (const mesh* m : {shown.figure.get(), shown.second_figure.get()}) {
    if (!m) continue;
    for (const mesh_point& p : m->get_points()) {
      float x = 0.0f;
      float y = 0.0f;
      const vec3 raised = shown.placement.transform_point_to_global(p.position) + vec3(0.0f, 0.0f, gap);
      if (!camera.view.world_to_screen(raised, x, y)) continue;
      top = seen ? std::min(top, y) : y;
      seen = true;
    }
  }
  return seen;
}

float world_map_window::label_height_over(const party_icon& shown) {
  // The figures' highest point as they are drawn (their placement scales
  // them with the icon scale).
  float top = 0.0f;
  bool any = false;
  for (const mesh* m : {shown.figure.get(), shown.second_figure.get()}) {
    if (!m) continue;
    for (const mesh_point& p : m->get_points()) {
      top = any ? std::max(top, p.position.z) : p.position.z;
      any = true;
    }
  }
  const float k = shown.placement.rot.u.length();
  return any ? (top + label_gap_over_figure) * k : label_height_over_party * k;
}

void world_map_window::fit_label_box(widget& w, const std::string& text, float text_height) {
  // The text measured as drawn on a wide label, then the label made as large
  // as the text and a margin round it, the text moved up into the margin.
  w.set_size({1.0f, text_height});
  w.set_text_position({0.0f, 0.0f});
  w.set_text(ruv_string(text));
  float left = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
  float top = 0.0f;
  if (const mesh* drawn = w.get_mesh(slot_text); drawn && !drawn->get_points().empty()) {
    left = right = drawn->get_points().front().position.x;
    bottom = top = drawn->get_points().front().position.y;
    for (const mesh_point& p : drawn->get_points()) {
      left = std::min(left, p.position.x);
      right = std::max(right, p.position.x);
      bottom = std::min(bottom, p.position.y);
      top = std::max(top, p.position.y);
    }
  }
  const float margin = label_outline_margin * text_height;
  w.set_text_position({0.0f, margin - bottom});
  w.set_size({right - left + 2.0f * margin, top - bottom + 2.0f * margin});
  w.set_text(ruv_string(text));
}

void world_map_window::sync_party_icons() {
  campaign_game* c = host ? host->campaign() : nullptr;
  if (!c) {
    icons_.clear();
    battle_icons_.clear();
    return;
  }
  party_pool& pool = c->state.parties;
  for (auto it = icons_.begin(); it != icons_.end();)
    it = pool.find_active(it->first) ? std::next(it) : icons_.erase(it);
  for (std::int32_t id = pool.first_active_party(); id < pool.next_id(); id = pool.next_active_party(id)) {
    const party* p = pool.find_active(id);
    if (!p) continue;
    const auto icon = static_cast<std::int32_t>(p->flags & party_flag_icon_mask);
    party_icon& shown = icons_[id];
    shown.alpha = party_shown_alpha(c->state, *p);
    if (!shown.map_entity) shown.map_entity = make_map_entity();
    if (shown.icon != icon || shown.second_icon != p->second_icon || !shown.figure) {
      shown.icon = icon;
      shown.second_icon = p->second_icon;
      build_party_figures(shown, *p, id);
    }
    // A party fading in or out of sight casts its shadow as faintly as it is
    // drawn; the player's own keeps its icon's half strength.
    if (id != c->state.player_party) shown.map_entity->fade = 0.5f * shown.alpha;
    // Fixed places keep their size; moving parties grow with the distance so
    // that they stay readable far out.
    // The figure faces the party's heading.
    const float k = (p->flags & party_flag_fixed_place) ? 1.0f : icon_scale;
    hm::frame f = hm::frame::identity();
    f.rotate_z(p->heading);
    f.rot.s = f.rot.s * k;
    f.rot.f = f.rot.f * k;
    f.rot.u = f.rot.u * k;
    f.origin = p->position;
    shown.placement = f;
    // The party's entity shows it while the player sees it at all (its
    // visibility from the distance at which the player's party spots it).
    shown.map_entity->set_frame(f);
    shown.map_entity->body->transform_to_frame(f);
    shown.map_entity->set_visibility(shown.alpha > 0.0f ? 1.0f : 0.0f);
    animate_party_figures(shown, *p, c->time.time_step == 0.0f);
    if (shown.particle_kinds != p->particle_systems) {
      shown.particle_kinds = p->particle_systems;
      shown.particles.clear();
      const module_particle_systems table(g_particle_systems);
      for (const std::int32_t kind : shown.particle_kinds) {
        if (auto made = create_particle_system_instance(table, kind, vec3(), clock_real_time))
          shown.particles.push_back(std::move(made));
      }
    }
  }
  // Battles between parties stand as crossed swords at their place.
  for (auto it = battle_icons_.begin(); it != battle_icons_.end();) {
    const map_event* e = c->state.events.get(it->first);
    it = e && e->state == 1 && e->type == map_event_battle ? std::next(it) : battle_icons_.erase(it);
  }
  for (int slot = 0; slot < c->state.events.slot_count(); ++slot) {
    const map_event* e = c->state.events.get(slot);
    // The player's own battles (a camp among them) are shown by the
    // encounter's screens, not on the map.
    if (!e || e->state != 1 || e->type != map_event_battle || e->side_parties[0] == c->state.player_party ||
        e->side_parties[1] == c->state.player_party)
      continue;
    party_icon& shown = battle_icons_[slot];
    // A battle fades in and out of sight as parties do.
    shown.alpha = e->visibility > 0.01f ? std::min(e->visibility, 1.0f) : 0.0f;
    if (!shown.figure)
      if (mesh* source = g_resource_manager.find_mesh("battle_icon")) shown.figure = source->create_copy();
    hm::frame f = hm::frame::identity();
    // A quarter turn about the up axis.
    f.rot.s = vec3(0.0f, 1.0f, 0.0f);
    f.rot.f = vec3(-1.0f, 0.0f, 0.0f);
    f.origin = vec3(e->position[0], e->position[1], e->height + battle_icon_raise);
    shown.placement = f;
    if (!shown.map_entity) shown.map_entity = make_map_entity();
    shown.map_entity->set_frame(f);
    shown.map_entity->body->transform_to_frame(f);
    shown.map_entity->set_visibility(shown.alpha > 0.0f ? 1.0f : 0.0f);
  }
}

namespace {

// The triggers a map icon runs on a figure made from it.
constexpr std::int32_t map_icon_event = -70;

// The render order words of a party's figures and of a fixed place's.
constexpr std::int32_t party_render_order = 0xffff;
constexpr std::int32_t fixed_place_render_order = 0x1ffff;

// Non-const: running an icon's triggers marks their run times.
map_icon* find_map_icon(std::int32_t icon) {
  return icon >= 0 && static_cast<std::size_t>(icon) < g_map_icons.size() ? &g_map_icons[static_cast<std::size_t>(icon)]
                                                                           : nullptr;
}

}  // namespace

// A copy of the icon's mesh with the icon's triggers run on it (trigger
// parameter 1 the party), so that tableaus they put on the map icon land on
// this copy.
std::unique_ptr<mesh> world_map_window::dressed_icon_mesh(map_icon& record, std::int32_t party_id,
                                                          const hm::frame* turn, float scale) {
  mesh* source = g_resource_manager.find_mesh(record.mesh_name);
  if (!source) {
    bool& told = told_icon_meshes_[std::string(record.id.view())];
    if (!told)
      log_line("WARNING: map icon " + std::string(record.id.view()) + " has no mesh " +
               std::string(record.mesh_name.view()) + ": its parties are drawn without a figure\n");
    told = true;
    return nullptr;
  }
  std::unique_ptr<mesh> made = source->create_copy();
  if (turn) made->apply_frame(*turn);
  made->scale_uniform(scale);
  if (!record.triggers.triggers.empty()) {
    g_script_state.trigger_param_1 = party_id;
    const tableau_trigger_object outer = g_tableau_trigger_object;
    g_tableau_trigger_object = {map_icon_event, {made.get()}};
    run_simple_triggers(record.triggers, map_icon_event);
    g_tableau_trigger_object = outer;
  }
  return made;
}

void world_map_window::animate_party_figures(party_icon& shown, const party& p, bool map_still) {
  if (shown.alpha <= 0.0f) return;
  // A party on the move shows a step of its walk (key times 100 to 140)
  // drawn anew each frame; one standing shows its walk's first step. The
  // draws come from the map's own stream, so that what is drawn never moves
  // the campaign's sequence. While no time passes on the map a party still
  // on its way holds the step it shows: it stands mid-stride, not walking on
  // the spot.
  if (!p.moving)
    shown.walk_step = 1.0f;
  else if (!map_still || shown.walk_step < 100.0f)
    shown.walk_step = walk_step_time();
  if (shown.figure) shown.figure->set_vertex_anim_time(shown.walk_step);
  // The idle figure (a place's banner) moves only where the camera is near
  // enough to see it; elsewhere it holds still.
  if (shown.second_figure && !shown.second_figure->get_vertex_anim_keys().empty()) {
    const vec3 d = camera.view.frame.origin - p.position;
    if (d.x * d.x + d.y * d.y + d.z * d.z < idle_animation_distance_squared)
      shown.second_figure->set_vertex_anim_time(walk_step_time());
  }
}

float world_map_window::walk_step_time() { return 100.0f + 40.0f * figure_draws.unit_float(); }

void world_map_window::build_party_figures(party_icon& shown, const party& p, std::int32_t party_id) {
  shown.figure.reset();
  shown.second_figure.reset();
  map_icon* record = find_map_icon(shown.icon);
  if (record) shown.figure = dressed_icon_mesh(*record, party_id, nullptr, record->scale);
  // A figure casts the detailed character shadow, three times as wide as
  // its icon is large and at half strength, unless its icon forbids it.
  if (shown.map_entity) {
    strategic_entity& e = *shown.map_entity;
    if (record && !(record->flags & map_icon_flag_no_shadow)) {
      e.set_render_flags(2);
      e.shadow_radius = 3.0f * record->scale;
      e.fade = 0.5f;
    } else {
      e.set_render_flags(0);
    }
  }
  // A fixed place's figures carry a render order word of their own, apart
  // from a moving party's.
  const std::int32_t order = (p.flags & party_flag_fixed_place) ? fixed_place_render_order : party_render_order;
  if (shown.figure) shown.figure->render_order = order;
  if (shown.second_icon <= 0) return;
  map_icon* second = find_map_icon(shown.second_icon);
  if (!second) return;
  if (p.flags & party_flag_fixed_place) {
    // A place's banner stands across its figure, turned against the place's
    // heading, and half again as large.
    hm::frame turn = hm::frame::identity();
    turn.rotate_z(std::numbers::pi_v<float> * 0.5f);
    turn.rotate_z(-p.heading);
    shown.second_figure = dressed_icon_mesh(*second, party_id, &turn, 1.5f * second->scale);
  } else {
    shown.second_figure = dressed_icon_mesh(*second, party_id, nullptr, second->scale);
  }
  if (shown.second_figure) shown.second_figure->render_order = order;
}

void world_map_window::advance_party_particles(float seconds) {
  for (auto& [id, shown] : icons_) {
    // Smoke rises from where the party stands, whatever the icon's size.
    hm::frame at = hm::frame::identity();
    at.origin = shown.placement.origin;
    for (auto& emitter : shown.particles) emitter->update(seconds, at);
  }
}

void world_map_window::render_faded(party_icon& shown) {
  // An entity out of sight is not drawn.
  if (shown.map_entity && !(shown.map_entity->visibility > 0.0f)) return;
  if (!shown.figure || shown.alpha <= 0.0f) return;
  // What is fading in or out of sight is drawn see-through.
  const auto a = static_cast<std::uint32_t>(std::lround(std::min(shown.alpha, 1.0f) * 255.0f));
  shown.figure->color = (a << 24) | 0x00FFFFFFu;
  shown.figure->force_blend = a < 255u ? 1 : 0;
  shown.figure->render(view_, shown.placement);
  if (shown.second_figure) {
    shown.second_figure->color = shown.figure->color;
    shown.second_figure->force_blend = shown.figure->force_blend;
    shown.second_figure->render(view_, shown.placement);
  }
  for (auto& emitter : shown.particles) emitter->build_quads(view_);
}

void world_map_window::queue_scene(std::uint32_t width, std::uint32_t height) {
  campaign_game* c = host ? host->campaign() : nullptr;
  if (!c || !map_view || !c->scene.scene || map_view->is_hidden()) return;
  // The shadow map is drawn anew every frame, so that it follows the sun
  // over the hours and what stands on the map. It is drawn here, as the
  // frame is drawn, after device objects asked for between frames are made
  // anew, not in the frame's move, where its own fill would take that
  // request and leave the rest of the device's objects stale.
  ready_map_shadows(true);
  scene_world& scene = *c->scene.scene;
  const view_rectangle pixels = interface_area_pixels(map_view->absolute_position.x, map_view->absolute_position.y,
                                                      map_view->size.x, map_view->size.y, width, height);
  if (pixels.width == 0 || pixels.height == 0) return;
  view_.clear_meshes();
  view_.viewport = pixels;
  view_.flags = view_flag_clear_colour | view_flag_clear_depth;
  view_.fog = &scene.environment;
  // The sky of the hour, which is also the open sea's colour (the map draws
  // no water of its own: it keeps no mirror to draw it with), so that the
  // sea darkens with the land at night.
  view_.clear_colour = map_sky_colour(c->scene.lighting);
  view_.lights_enabled = 1;
  // A screen of another shape than the frame expected (the first frame, a
  // resized window): the camera takes the shape drawn, and what the frame
  // placed from it follows before the interface is drawn.
  if (fit_camera(width, height)) {
    apply_camera();
    place_compass();
    sync_labels();
    if (tooltip_placed_ && !context_menu_open) place_tooltip(tooltip_anchor_);
  }
  view_.camera = camera.view;
  put_scene_lights_in_view(scene, view_, lights_, false);
  // Without pixel shaders the map scene holds its sun and its ambient in the
  // display's colours. The renderer takes a view's light as light and gives
  // the device its display colours (display_light_colours): the view is given
  // them as light, so that the device lights the ground's unlit colours with
  // the sun and the ambient the programs light them with.
  const bool display_lit = !g_scene_view.pixel_shaders && !view_.lights.empty();
  scene.submit_to_view(view_, false);
  if (display_lit) {
    const auto light = [](const color& shown) {
      const auto channel = [](float v) { return std::pow(std::max(v, 0.0f), 2.2f); };
      return color{channel(shown.r), channel(shown.g), channel(shown.b), 1.0f};
    };
    view_.scene_colour = light(view_.scene_colour);
    view_.lights.front()->diffuse = light(view_.lights.front()->diffuse);
  }
  for (auto& [id, shown] : icons_) render_faded(shown);
  for (auto& [slot, shown] : battle_icons_) render_faded(shown);
}

}  // namespace hm
