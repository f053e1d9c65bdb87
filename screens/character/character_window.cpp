/*
 * Runs the character sheet screen. build() makes the skill, proficiency and attribute rows, the
 * name box, the figure and the buttons from layout variables, and frame() reads their events once
 * per frame. Each raise goes through the rule functions declared with character_sheet.h, and after
 * a raise the refresh methods rewrite the texts and show or hide the "+" buttons from the troop's
 * current values. The snapshot taken at the end of build() is what reset_changes() puts back. On a
 * new game the player's troop passes from the saving-policy question to making, where Done is
 * enabled only once creation is complete, and then moves on to the face generator.
 */
#include "screens/character/character_window.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/app/input_state.h"
#include "engine/core/saturate.h"
#include "engine/core/text/text_format.h"
#include "engine/resource/mesh.h"
#include "render/scene/scene_world.h"
#include "render/scene/strategic_entity.h"
#include "engine/settings/ruv_config.h"
#include "module/base/module_settings.h"
#include "module/loading/game.h"
#include "module/media/tableau_material.h"
#include "module/records/world_records.h"
#include "module/text/translation_table.h"
#include "script/hooks/game_hooks.h"
#include "script/host/script_host.h"
#include "screens/character/character_file.h"
#include "screens/face/face_gen_window.h"
#include "widgets/layout/layout_variables.h"
#include "widgets/widget/ui_manager.h"
#include "screens/menus/front_menus.h"
#include "screens/menus/menu_window_host.h"
#include "widgets/tableau/tableau_manager.h"
#include "widgets/widget/container.h"
#include "widgets/widget/mesh_builders.h"
#include "widgets/widget/widget_kinds.h"
#include "widgets/windows/standard_windows.h"
#include "widgets/windows/window_manager.h"
#include "platform/input/key_codes.h"

namespace hm {

namespace key = platform::key;

namespace {

// Skills whose flags carry this bit get no row on the sheet, and visible_skills leaves them out.
constexpr std::uint32_t hidden_skill_flag = 0x100;
// Experience that one Ctrl+X gives in cheat mode, added through the campaign host's experience
// rule.
constexpr int cheat_experience = 1000;
// Added to every proficiency by one Ctrl+W in cheat mode.
constexpr float cheat_proficiency = 50.0f;
// Becomes the name box's max_length.
constexpr int max_name_length = 28;
// The character sheet's tableau.
constexpr int character_sheet_tableau_code = 0;
// The figure's own scene: a camera of 15 degrees from the bottom of the
// view to its top, the action the agents stand in, and the height the view
// is centred on and half the height it frames (a man as the tableaus draw
// him, a tenth larger, stands about 2 high).
constexpr float figure_field_of_view = 0.2618f;
// Passed as the animation of the figure request, with time 0, so the figure stands in one fixed
// pose.
constexpr std::int32_t figure_stand_action = 4;
constexpr float figure_middle = 1.0f;
constexpr float figure_half_height = 1.15f;
// The line that says why Done is greyed: a red dark enough to read on the
// sheet's grey (a lower skill level's 0x990000 stands at about 2:1 there).
constexpr std::uint32_t creation_reason_colour = 0xFF500000u;

// Indexed by proficiency number, so the order must follow the troop's proficiency indices;
// refresh_description picks an entry by the selected index.
constexpr std::array<const char*, troop_proficiency_count> proficiency_explanations = {
    "ui_explanation_one_handed_weapon", "ui_explanation_two_handed_weapon", "ui_explanation_polearm",
    "ui_explanation_archery",           "ui_explanation_crossbow",          "ui_explanation_throwing",
    "ui_explanation_firearms"};
// Indexed 0 strength .. 3 charisma, the same range governing_attribute returns; used for the
// attribute labels and the base-attribute line.
constexpr std::array<const char*, troop_attribute_count> attribute_short_keys = {"ui_str", "ui_agi", "ui_int",
                                                                                 "ui_cha"};
// Used only in the message that the governing attribute is too low for the next skill level.
constexpr std::array<const char*, troop_attribute_count> attribute_long_keys = {"ui_strength", "ui_agility",
                                                                                "ui_intelligence", "ui_charisma"};
constexpr std::array<const char*, troop_attribute_count> attribute_explanations = {
    "ui_explanation_strength", "ui_explanation_agility", "ui_explanation_intelligence", "ui_explanation_charisma"};

// Finds a UI text by its key in the translation table.
ruv_string tr(const char* key) { return g_translation_table.get_string_by_id(key); }

// Empty when get_proficiency_name reports that it found no name.
std::string proficiency_name(int proficiency) {
  ruv_string name;
  return get_proficiency_name(proficiency, name) ? std::string(name.view()) : std::string();
}

// Translates the key, then fills the text's placeholders from the values, in order.
ruv_string ui_text(const char* key, std::initializer_list<format_value> values) {
  return ruv_string(format_text(tr(key).view(), values));
}

float var(const char* name) { return get_layout_variable_float(name); }

// Null, hidden or disabled widgets count as not clicked, and take_event is only called once those
// checks pass.
bool clicked(widget* w) { return w && !w->is_hidden() && !w->is_disabled() && w->take_event(ui_event::clicked); }
bool entered(widget* w) { return w && w->take_event(ui_event::enter); }
// Both widgets' events are taken, whichever was entered, so that neither
// keeps an old one for a later frame.
bool entered_either(widget* a, widget* b) {
  const bool first = entered(a);
  const bool second = entered(b);
  return first || second;
}

// The position and size given here are starting values; read_widget_layout then applies the named
// layout entry over them.
widget* layout_label(container& parent, const char* name, const ruv_string& text) {
  widget* l = make_label(parent, text, 0.0f, 0.0f, 0.3f, 0.03f);
  l->set_text_size({0.022f, 0.022f});
  l->set_text_flags(ui_text_flag::align_left);
  read_widget_layout(*l, name);
  return l;
}

// A "+" button with the three looks of button<digit>.
widget* make_increment_button(container& parent, float x, float y, float h, float text_size) {
  // Each look is set only when its resource mesh can be copied, so a missing mesh leaves that slot
  // empty.
  auto b = std::make_unique<text_button>();
  b->set_position({x, y});
  b->set_size({h, h});
  if (auto m = g_ui_manager.resource_mesh_copy("button1_up")) b->set_mesh(slot_up, std::move(m));
  if (auto m = g_ui_manager.resource_mesh_copy("button1_down")) b->set_mesh(slot_down, std::move(m));
  if (auto m = g_ui_manager.resource_mesh_copy("button1_hl")) b->set_mesh(slot_hover, std::move(m));
  b->set_text_size({text_size, text_size});
  b->set_text(ruv_string("+"));
  // The parent takes ownership; the pointer returned here is the one the member arrays keep.
  return parent.add_child(std::move(b));
}

bool ctrl_down() { return g_input_state.is_key_down(key::left_control) || g_input_state.is_key_down(key::right_control); }

// Prefers the translation of the skill's id and falls back to its stored name.
std::string skill_shown_name(int s) {
  const skill& k = g_skills[static_cast<std::size_t>(s)];
  if (const ruv_string* t = g_translation_table.find_translation(k.id.view())) return std::string(t->view());
  return std::string(k.name.view());
}

}  // namespace

// The troop is looked up again on every call from troop_id. It is null without a game or when
// find_troop gives null, so each caller checks it.
troop* character_window::shown_troop() const { return g_game ? g_game->find_troop(troop_id) : nullptr; }

bool character_window::is_player_troop() const { return g_game && troop_id == g_game->player_troop; }

// Uses the module's effective level, which may differ from the stored one, when a module host is
// present. It is 0 without a troop. This level sets the proficiency limit for the buttons and the
// raises.
int character_window::weapon_master_level() const {
  script_module_host* m = current_script_host().module;
  const troop* t = shown_troop();
  if (!t) return 0;
  return m ? m->troop_effective_skill_level(troop_id, weapon_master_skill) : t->get_skill_level(weapon_master_skill);
}

bool character_window::proficiency_shown(int i) const {
  // The module's display settings: a zero entry hides that proficiency's label and "+" and blocks
  // its raises. The list below must follow the proficiency indices.
  const weapon_proficiency_display& d = g_display_wp;
  const std::int32_t shown[troop_proficiency_count] = {d.one_handed, d.two_handed, d.polearms, d.archery,
                                                       d.crossbows,  d.throwing,   d.firearms};
  return i >= 0 && i < troop_proficiency_count && shown[i] != 0;
}

// --- build ------------------------------------------------------------------------------------

void character_window::build() {
  // keep_troop is 0 when the sheet is opened afresh, so the sheet goes back to the player's troop.
  // frame() sets it to 1 before each rebuild it starts itself (next or previous, face, cheats), so
  // those rebuilds keep the troop that is shown.
  if (keep_troop == 0 && g_game) troop_id = g_game->player_troop;
  // A new game's first sheet makes the player's character; another troop's
  // sheet (a partner's, opened from his talk) only shows him, and leaves the
  // making for the player's own sheet: his points are not the player's, and
  // the making would dress and face him instead.
  if (state_word == 0 && is_player_troop()) {
    // state_word is set to 1 so that later builds do not ask again. frame() moves on to making
    // once the question is answered.
    creation = creation_state::saving_policy;
    state_word = 1;
  }
  // The screen is made again from nothing. The buttons that are made only in some cases are
  // cleared, so frame's clicked() sees null for any not made this time.
  g_ui_manager.clear();
  statistics_button = next_button = previous_button = nullptr;
  auto r = std::make_unique<window_container>();
  r->set_position({0.0f, 0.0f});
  r->set_size({1.0f, 0.75f});
  if (auto m = g_ui_manager.resource_mesh_copy("character_window")) r->set_mesh(slot_background, std::move(m));
  // root is a raw pointer; the UI manager owns the window once it is pushed.
  root = r.get();
  g_ui_manager.push_root_widget(std::move(r));
  g_ui_manager.redraw = 1;

  reset_button = make_layout_button(*root, tr("ui_reset_changes"), medium_button_look, "char_b_reset", "char_b_reset_h");
  done_button = make_layout_button(*root, tr("ui_done"), short_button_look, "char_b_done", "char_b_done_h");

  visible_skills.clear();
  for (int s = 0; s < skill_count; ++s)
    if (!(g_skills[static_cast<std::size_t>(s)].flags & hidden_skill_flag)) visible_skills.push_back(s);
  editable = true;
  // With no selection, refresh_description writes nothing until a row is entered.
  selected = -1;
  selected_kind = character_selection::attribute;

  // The skill rows.
  const float step = var("char_b_skills_y_a");
  // The number of rows the skill box is laid out for.
  const int rows = static_cast<int>(var("char_num_skills"));
  const int count = static_cast<int>(visible_skills.size());
  // When every visible skill fits in those rows, each row and its level and "+" move right by
  // char_b_skills_x_a; otherwise they keep their width.
  const float widen = count <= rows ? var("char_b_skills_x_a") : 0.0f;
  auto list = std::make_unique<container>();
  read_widget_layout(*list, "char_bo_skills");
  // Half a step of margin below the last row; for example, 20 skills at a step of 0.03 give (20 +
  // 0.5) × 0.03 = 0.615.
  const float list_height = (static_cast<float>(count) + 0.5f) * step;
  list->set_size({var("char_b_skills_w") + widen + 0.08f, list_height});
  skill_labels.clear();
  skill_levels.clear();
  skill_buttons.clear();
  container& rows_box = *list;
  for (int i = 0; i < count; ++i) {
    const int s = visible_skills[static_cast<std::size_t>(i)];
    auto label = std::make_unique<text_button>();
    read_widget_layout(*label, "char_b_skills_base");
    // Rows go down from the base row one step each. With fewer skills than rows the first row
    // starts lower; for example, 24 rows and 20 skills put the first row 4 steps below the base.
    const float y = label->local_position.y - static_cast<float>(i + std::max(0, rows - count)) * step;
    label->set_position({label->local_position.x, y});
    label->set_size({var("char_b_skills_w") + widen, step});
    // Left-aligned, at the height a label's text stands in its row, so that
    // the name reads on one line with the level beside it and its "+".
    label->set_text_flags(ui_text_flag::align_left | ui_text_flag::auto_position);
    label->set_text_size({0.7f * step, 0.7f * step});
    label->set_text(ruv_string(skill_shown_name(s)));
    widget* l = rows_box.add_child(std::move(label));
    widget* level = make_text_label(rows_box, ruv_string(), var("char_b_skill_levels_x") + widen, y,
                                    var("char_b_skill_levels_w"), step);
    // The level starts in the label's colour; refresh_skill_rows then colours it by its effective
    // level.
    level->set_colour(l->colour);
    widget* plus = make_increment_button(rows_box, var("char_b_skill_increment_x") + widen,
                                         y + var("char_b_skill_increment_y_a"), var("char_b_skill_increment_h_a"),
                                         var("char_b_skill_increment_t_s"));
    skill_labels.push_back(l);
    skill_levels.push_back(level);
    skill_buttons.push_back(plus);
  }
  auto scroll = std::make_unique<scrollable_container>();
  read_widget_layout(*scroll, "char_s_skills");
  // The content area is sized to the whole list before the list is moved into it.
  scroll->content->set_size(list->size);
  widget* rows_list = scroll->content->add_child(std::move(list));
  // The outer box's layout gives the height of the view (none: the whole
  // list); its width follows the rows.
  read_widget_layout(*scroll, "char_sc_skills_outer");
  const float view = var("char_sc_skills_outer_size_y");
  // For example, a view of 0.4 and a list of 0.615 show 0.4 and scroll. A view of 0 or less shows
  // the whole list.
  scroll->set_view_size({var("char_b_skills_w") + widen + 0.1f, view > 0.0f ? std::min(view, list_height) : list_height});
  // The view's size is given to the list it holds; the list keeps the height
  // of all its rows, so that a list longer than the view scrolls.
  rows_list->set_size({rows_list->size.x, list_height});
  scroll->update_layout();
  scroll->update_scrollbars();
  // frame() uses skill_panel for wheel scrolling, and place_message_log() uses it for the log's
  // top.
  skill_panel = static_cast<scrollable_container*>(root->add_child(std::move(scroll)));

  layout_label(*root, "char_t_weapon_proficiencies_title", tr("ui_weapon_proficiencies"));
  layout_label(*root, "char_t_attributes_title", tr("ui_attributes"));
  layout_label(*root, "char_t_skills_title", tr("ui_skills"));

  // Each label and each "+" steps down by its own layout variable.
  for (int i = 0; i < troop_proficiency_count; ++i) {
    widget* l = layout_label(*root, "char_b_weapon_proficiencies_base", ruv_string());
    const float y = l->local_position.y - static_cast<float>(i) * var("char_b_weapon_proficiencies_y_a");
    l->set_position({l->local_position.x, y});
    proficiency_labels[static_cast<std::size_t>(i)] = l;
    widget* b = make_increment_button(*root, var("char_b_weapon_proficiency_increment_x"),
                                      var("char_b_weapon_proficiency_increment_y") -
                                          static_cast<float>(i) * var("char_b_weapon_proficiency_increment_y_a"),
                                      var("char_b_weapon_proficiency_increment_h"),
                                      var("char_b_weapon_proficiency_increment_t_s"));
    proficiency_buttons[static_cast<std::size_t>(i)] = b;
    // Hidden rows are still made, so proficiency_labels and proficiency_buttons hold a widget for
    // every index.
    if (!proficiency_shown(i)) {
      l->hide();
      b->hide();
    }
  }

  auto attributes = std::make_unique<container>();
  read_widget_layout(*attributes, "char_bo_attribs");
  attributes_box = static_cast<container*>(root->add_child(std::move(attributes)));
  auto general = std::make_unique<container>();
  read_widget_layout(*general, "char_bo_general_info");
  general_box = static_cast<container*>(root->add_child(std::move(general)));

  // The name box.
  auto name = std::make_unique<text_box>();
  read_widget_layout(*name, "char_tb_character_name");
  for (int k = 0; k < 2; ++k) {
    // k 0 gives the up look and k 1 the down look; each is scaled to two thirds in x and y.
    if (auto m = g_ui_manager.resource_mesh_copy(k == 0 ? "party_button" : "party_button_down")) {
      m->scale(2.0f / 3.0f, 2.0f / 3.0f, 1.0f);
      name->set_mesh_slot(k == 0 ? slot_up : slot_down, std::move(m));
    }
  }
  name->max_length = max_name_length;
  name_placeholder = false;
  if (const troop* t = shown_troop()) {
    const ruv_string shown = character_display_name(*t);
    // Only troop 0 with an empty name gets the placeholder. clear_on_focus empties it when the box
    // gains focus. name_placeholder stops refresh_general_info from overwriting it, and makes
    // frame() and the creation checks treat it as no name.
    if (troop_id == 0 && shown.empty()) {
      name->set_colour(get_layout_variable_hex("char_tb_character_name_t_c"));
      name->set_text(tr("ui_enter_name_here"));
      name->clear_on_focus = 1;
      name_placeholder = true;
    } else {
      name->set_text(shown);
    }
  }
  name_box = root->add_child(std::move(name));

  for (int a = 0; a < troop_attribute_count; ++a) {
    widget* l = layout_label(*root, "char_b_attribs_base", ruv_string());
    // Each attribute "+" takes its height from its label's already moved position.
    l->set_position({l->local_position.x, l->local_position.y - static_cast<float>(a) * var("char_b_attribs_y_a")});
    attribute_labels[static_cast<std::size_t>(a)] = l;
    attribute_buttons[static_cast<std::size_t>(a)] = make_increment_button(
        *root, var("char_b_attrib_increment_x"), l->local_position.y + var("char_b_attrib_increment_y_a"),
        var("char_b_attrib_increment_h"), var("char_b_attrib_increment_t_s"));
  }

  statistics_button = make_layout_button(*root, tr("ui_statistics"), medium_button_look, "char_b_stats", "char_b_stats_h");
  // The face opens the face generator only in edit mode or for the player's troop, and never
  // during creation.
  face_clickable = g_ruv_config.enable_edit_mode != 0 || is_player_troop();
  if (creation != creation_state::none) {
    face_clickable = false;
    statistics_button->hide();
  }
  // Next and Previous exist only in edit mode outside creation. Otherwise they stay null and
  // clicked() reports false.
  if (g_ruv_config.enable_edit_mode != 0 && creation == creation_state::none) {
    next_button = make_layout_button(*root, tr("ui_next"), short_button_look, "char_b_next", "char_b_next_h");
    previous_button = make_layout_button(*root, tr("ui_prev"), short_button_look, "char_b_prev", "char_b_prev_h");
  }

  auto description = std::make_unique<container>();
  read_widget_layout(*description, "char_bo_skill_desc");
  description_box = static_cast<container*>(root->add_child(std::move(description)));
  explanation = layout_label(*root, "char_t_explanation", ruv_string());
  explanation->hide();
  // done_reason is made only while making; refresh_done_reason does nothing while it is null.
  done_reason = nullptr;
  if (creation == creation_state::making) {
    // Above Done, where the statistics button stands outside the creation;
    // a module without the layout still gets the line there.
    done_reason = make_label(*root, ruv_string(), 0.5f, 0.08f, 0.48f, 0.03f);
    done_reason->set_text_size({0.02f, 0.02f});
    done_reason->set_text_flags(ui_text_flag::align_left);
    done_reason->set_colour(creation_reason_colour);
    read_widget_layout(*done_reason, "char_t_done_reason");
    if (const troop* t = shown_troop()) refresh_done_reason(*t, false);
  }

  // Needs the proficiency rows, statistics button, description box and skill panel, all made
  // above.
  place_message_log();

  // With no selection, refresh_description here only clears; the other refreshes fill the texts
  // and button visibility.
  build_figure();
  refresh_description();
  refresh_general_info();
  refresh_proficiencies();
  refresh_skill_rows();
  // Taken after the build, so Reset goes back to the values the sheet opened with; changed stays
  // false until a raise succeeds.
  if (const troop* t = shown_troop()) snapshot = take_character_snapshot(*t);
  changed = false;

  // The answer is read in frame(), which switches to making and rebuilds the sheet.
  if (creation == creation_state::saving_policy) {
    if (auto* box = dynamic_cast<choice_window*>(g_window_manager.window(window_id::choice))) {
      box->text = tr("ui_question_saving_policy");
      box->choices = {tr("ui_saving_policy_realistic"), tr("ui_saving_policy_nonrealistic")};
      box->selected = -1;
      g_window_manager.push_window(window_id::choice);
    }
  } else if (creation == creation_state::making) {
    if (auto* box = dynamic_cast<message_box_window*>(g_window_manager.window(window_id::message_box))) {
      box->mode = 0;
      box->title = tr("ui_tutorial");
      box->text = tr("ui_tutorial_character_generation");
      box->answer_target = nullptr;
      box->result_text = nullptr;
      box->has_text_field = false;
      g_window_manager.push_window(window_id::message_box);
    }
  }
}

void character_window::build_figure() {
  // A negative code, or any creation state, draws the figure in the sheet's own scene instead of
  // the tableau.
  const int code = g_tableau_materials.codes[character_sheet_tableau_code];
  auto p = std::make_unique<text_button>();
  read_widget_layout(*p, "char_i_character");
  if (code >= 0 && creation == creation_state::none) {
    auto shadow = std::make_unique<widget>();
    read_widget_layout(*shadow, "char_i_character_shadow");
    if (auto m = g_ui_manager.resource_mesh_copy("character_window_shadow")) shadow->set_mesh_slot(slot_background, std::move(m));
    root->add_child(std::move(shadow));
    // The tableau's quad has the tableau's own corner and size; the picture
    // stands in its layout box, not over the sheet beside it.
    if (auto m = g_tableau_manager.make_quad_mesh(code, troop_id)) {
      // Fits the tableau quad into the picture's layout size.
      fit_mesh_to_box(*m, p->size);
      p->set_mesh_slot(slot_up, std::move(m));
    }
    picture = root->add_child(std::move(p));
    // Returns so that no figure scene is built next to the tableau.
    return;
  }
  build_figure_scene();
}

void character_window::build_figure_scene() {
  // figure stays null until the builder has made one, so draw_scene queues nothing before that.
  figure = nullptr;
  auto view = std::make_unique<mesh_view_widget>();
  read_widget_layout(*view, "char_i_character");
  // The sheet's ground covers the whole screen: the figure is drawn after it,
  // in the interface's order, and under a box laid over the sheet.
  view->draw_scene = [this](const mesh_view_widget& area) {
    return figure != nullptr && figure_scene.queue(area, g_ui_manager.screen_width, g_ui_manager.screen_height, true);
  };
  picture = root->add_child(std::move(view));

  // The vertical field of view used here is the same one the camera distance below is worked from.
  figure_scene.create(-80.0f, 80.0f, 1, figure_field_of_view, 1.0f, 0.01f, 20.0f);
  figure_scene.vertical_half_angle = figure_field_of_view * 0.5f;
  // The scene's colour lights the figure; its ground is the same colour.
  figure_scene.scene->ambient_colour = color{0.23f, 0.25f, 0.27f, 1.0f};
  figure_scene.clear_colour = 0xFF3B4045u;
  figure_scene.add_light(vec3(0.25f, 0.27f, 0.3f), vec3(4.0f, -4.0f, 6.0f), 20.0f, vec3(0.5f, -1.0f, -0.6f));
  figure_scene.add_light(vec3(0.9f, 0.88f, 0.82f), vec3(-3.0f, 6.0f, 4.0f), 20.0f, vec3(-0.4f, -1.0f, -0.5f));
  // The figure the tableaus draw (dressed, posed), made by the game's own
  // builder; without one the scene stays empty.
  if (!g_tableau_manager.figure_builder || !shown_troop()) return;
  entity* e = figure_scene.scene->create_entity(strategic_entity_type);
  tableau_figure_request request;
  request.troop = troop_id;
  request.animation = figure_stand_action;
  request.time = 0;
  g_tableau_manager.figure_builder(request, *e);
  figure = e;
  figure->refresh_world_bounds();
  // One update with no elapsed time readies the figure before the first frame; frame() then
  // advances the scene by each frame's seconds.
  figure_scene.scene->update_entities(0.0f);

  // Seen from in front, level with its middle, far enough back for the
  // whole of it to stand inside the field of view.
  camera& eye = figure_scene.eye;
  // Side, forward and up axes of the eye.
  eye.frame.rot.s = vec3(-1.0f, 0.0f, 0.0f);
  eye.frame.rot.f = vec3(0.0f, 0.0f, 1.0f);
  eye.frame.rot.u = vec3(0.0f, 1.0f, 0.0f);
  // Half the field is 0.1309 rad, whose tangent is about 0.1317, so the eye stands about 1.15 /
  // 0.1317 ≈ 8.73 back, at height 1.
  eye.frame.origin = vec3(0.0f, figure_half_height / std::tan(figure_field_of_view * 0.5f), figure_middle);
  eye.update_frustum_planes();
  // The view widget gets its own copy of the camera.
  if (auto* v = dynamic_cast<mesh_view_widget*>(picture)) v->view_camera = eye;
}

// --- refresh ----------------------------------------------------------------------------------

void character_window::refresh_skill_rows() {
  // Each level shows the effective value: green when above the stored level, black when equal, red
  // when below. For example, stored 3 and effective 4 shows 4 in green.
  const troop* t = shown_troop();
  if (!t) return;
  script_module_host* m = current_script_host().module;
  for (std::size_t i = 0; i < visible_skills.size(); ++i) {
    const int s = visible_skills[i];
    const int base = t->get_skill_level(s);
    const int effective = m ? m->troop_effective_skill_level(troop_id, s) : base;
    widget* level = skill_levels[i];
    level->set_text(ruv_string(std::to_string(effective)));
    level->set_colour(effective > base ? 0xFF009900u : (effective == base ? 0xFF000000u : 0xFF990000u));
    show_if(skill_buttons[i], skill_can_be_raised(*t, s, is_player_troop()));
  }
}

// The weapon-master level is read once and used for every proficiency's button.
void character_window::refresh_proficiencies() {
  const troop* t = shown_troop();
  if (!t) return;
  const int master = weapon_master_level();
  for (int i = 0; i < troop_proficiency_count; ++i) {
    const auto k = static_cast<std::size_t>(i);
    proficiency_labels[k]->set_text(ruv_string(proficiency_name(i) + ":  " +
                                               std::to_string(t->get_proficiency(i))));
    show_if(proficiency_buttons[k], proficiency_can_be_raised(*t, i, master, proficiency_shown(i)));
  }
}

void character_window::refresh_general_info() {
  const troop* t = shown_troop();
  if (!t) return;
  // The lines are made again on each call, so the old ones are deleted first.
  general_box->delete_children();
  attributes_box->delete_children();
  if (!name_placeholder && name_box) name_box->set_text(character_display_name(*t));
  auto line = [](container& box, const ruv_string& text, const char* x, const char* y) {
    widget* l = add_text_line(box, text, var(x), var(y));
    l->set_text_flags(ui_text_flag::align_left);
    l->set_text_size({0.022f, 0.022f});
  };
  line(*general_box, ui_text("ui_level", {t->level}), "char_t_level_x", "char_t_level_y");
  line(*general_box, ui_text("ui_xp", {t->experience}), "char_t_xp_x", "char_t_xp_y");
  line(*general_box, ui_text("ui_next_level_at", {next_level_experience(t->level)}), "char_t_next_level_at_x",
       "char_t_next_level_at_y");
  // Heroes get a line with two values, the stored max_hit_points cut to 32 bits and
  // get_max_hit_points; other troops get only the second.
  const std::int64_t max_health = t->get_max_hit_points();
  if (t->is_hero())
    line(*general_box, ui_text("ui_health_player", {truncate_to_int32(t->max_hit_points), max_health}), "char_t_health_x",
         "char_t_health_y");
  else
    line(*general_box, ui_text("ui_health", {max_health}), "char_t_health_x", "char_t_health_y");
  line(*attributes_box, ui_text("ui_attribute_points", {t->attribute_points}), "char_t_attrib_points_x",
       "char_t_attrib_points_y");
  line(*attributes_box, ui_text("ui_skill_points", {t->skill_points}), "char_t_skill_points_x", "char_t_skill_points_y");
  line(*attributes_box, ui_text("ui_weapon_points", {t->proficiency_points}), "char_t_weapon_points_x",
       "char_t_weapon_points_y");
  for (int a = 0; a < troop_attribute_count; ++a) {
    const auto k = static_cast<std::size_t>(a);
    attribute_labels[k]->set_text(
        ruv_string(std::string(tr(attribute_short_keys[k]).view()) + ": " + std::to_string(t->attributes[k])));
    // No point goes to an attribute that can rise no further.
    show_if(attribute_buttons[k], attribute_can_be_raised(*t, a));
  }
}

void character_window::refresh_description() {
  // Clears everything first; only the skill case may show the explanation again, and only for the
  // player's troop.
  description_box->delete_children();
  explanation->hide();
  const troop* t = shown_troop();
  if (selected < 0 || !t) return;
  auto text_line = [this](const ruv_string& text, float x, float y) {
    widget* l = add_text_line(*description_box, text, x, y);
    l->set_text_flags(ui_text_flag::align_left | ui_text_flag::keep_width);
    l->set_text_size({0.02f, 0.02f});
  };
  switch (selected_kind) {
    case character_selection::skill: {
      const int s = selected;
      if (s < 0 || s >= skill_count) return;
      const skill& k = g_skills[static_cast<std::size_t>(s)];
      // Fills the description's placeholder. Only leadership and prisoner management have a module
      // bonus; other skills get 0.
      const std::int32_t bonus = s == skill_leadership               ? g_module_settings.skill_leadership_bonus
                                 : s == skill_prisoner_management ? g_module_settings.skill_prisoner_management_bonus
                                                                  : 0;
      // The module's language may say what a level does in its own words.
      const ruv_string description = translate_skill_description(k.id, k.description);
      const std::string described = format_text(description.view(), {bonus});
      text_line(ruv_string(skill_shown_name(s) + ": " + described), 0.0f, var("char_bo_skill_desc_t_y"));
      script_module_host* m = current_script_host().module;
      const int effective = m ? m->troop_effective_skill_level(troop_id, s) : t->get_skill_level(s);
      text_line(ui_text("ui_current_level_value", {effective}), var("char_t_current_level_x"),
                var("char_t_current_level_y"));
      const int a = governing_attribute(s);
      text_line(ui_text("ui_base_attribute_value", {tr(attribute_short_keys[static_cast<std::size_t>(a)]).view()}),
                var("char_t_base_attrib_x"), var("char_t_base_attrib_y"));
      if (!is_player_troop()) return;
      const int level = t->get_skill_level(s);
      // Checked in order: first the learning limit, then an attribute too low while a point is
      // left, then no points. For example, at level 2 the next level needs 3 × 3 = 9, so an
      // attribute of 8 gives the attribute message.
      if (level >= k.saved_max_level) {
        explanation->set_text(tr("ui_at_learning_limit"));
        explanation->show();
      } else if (t->skill_points >= 1 && (level + 1) * 3 > t->attributes[static_cast<std::size_t>(a)]) {
        explanation->set_text(ui_text("ui_not_enough_attributetype_to_learn_this_skill",
                                      {tr(attribute_long_keys[static_cast<std::size_t>(a)]).view()}));
        explanation->show();
      } else if (t->skill_points < 1) {
        explanation->set_text(tr("ui_not_enough_skill_points_to_learn"));
        explanation->show();
      }
      return;
    }
    case character_selection::proficiency:
      if (selected >= troop_proficiency_count) return;
      text_line(ruv_string(proficiency_name(selected) + ": " +
                           std::string(tr(proficiency_explanations[static_cast<std::size_t>(selected)]).view())),
                0.0f, var("char_bo_skill_desc_t_y"));
      return;
    case character_selection::attribute:
      if (selected >= troop_attribute_count) return;
      text_line(tr(attribute_explanations[static_cast<std::size_t>(selected)]), 0.0f, var("char_bo_skill_desc_t_y"));
      return;
    // The picture kind shows the hint for editing the face.
    default:
      text_line(tr("ui_edit_face"), 0.0f, var("char_bo_skill_desc_t_y"));
      return;
  }
}

void character_window::refresh_done_reason(const troop& t, bool complete) {
  if (!done_reason) return;
  // A name counts as given only when it is not the placeholder and the troop's name is not empty,
  // the same test frame() uses for completion.
  const creation_blocker why = character_creation_blocker(t, !name_placeholder && !t.name.empty());
  if (complete || !why.key) {
    done_reason->hide();
    return;
  }
  // Fills the text's placeholders with the count and the number of weapon points that may be left
  // (6).
  const ruv_string text = ui_text(why.key, {why.count, creation_weapon_points_left});
  // Called every frame while making, so the text is set only when it changes.
  if (done_reason->text.view() != text.view()) done_reason->set_text(text);
  done_reason->show();
}

void character_window::reset_changes() {
  // Puts the snapshot back, then refreshes every part of the sheet that a raise may have changed.
  if (troop* t = shown_troop()) restore_character_snapshot(*t, snapshot);
  changed = false;
  refresh_description();
  refresh_skill_rows();
  refresh_general_info();
  refresh_proficiencies();
}

// --- frame ------------------------------------------------------------------------------------

void character_window::frame(float seconds) {
  if (figure_scene.scene) figure_scene.scene->update_entities(seconds);
  // Delivers queued messages to the log each frame.
  g_ui_manager.flush_pending_messages();
  // Reset shows only after a raise has succeeded since the last build or reset.
  show_if(reset_button, changed);
  troop* t = shown_troop();
  // Without a troop, only Done works and returns to the calling window.
  if (!t) {
    if (clicked(done_button)) g_window_manager.set_window(return_window);
    return;
  }
  const auto select = [this](int index, int kind) {
    selected = index;
    selected_kind = kind;
    refresh_description();
  };
  // editable is set true in build(); attributes are read outside this block.
  if (editable) {
    // The wheel moves the vertical scrollbar (index 1) of the skill list.
    if (g_ui_manager.wheel != 0 && skill_panel && skill_panel->scroll_bars[1])
      scroll_by_wheel(*skill_panel->scroll_bars[1], static_cast<float>(g_ui_manager.wheel));
    for (std::size_t i = 0; i < visible_skills.size(); ++i) {
      const int s = visible_skills[i];
      if (entered_either(skill_labels[i], skill_buttons[i])) select(s, character_selection::skill);
      // All parts are refreshed, because a skill raise changes the skill points and may change the
      // weapon-master level that bounds proficiencies.
      if (clicked(skill_buttons[i]) && raise_character_skill(*t, s, is_player_troop())) {
        changed = true;
        refresh_description();
        refresh_skill_rows();
        refresh_general_info();
        refresh_proficiencies();
      }
    }
    for (int i = 0; i < troop_proficiency_count; ++i) {
      const auto k = static_cast<std::size_t>(i);
      if (entered_either(proficiency_labels[k], proficiency_buttons[k])) select(i, character_selection::proficiency);
      // A proficiency raise changes only weapon points and proficiencies, so only those parts are
      // refreshed.
      if (clicked(proficiency_buttons[k]) &&
          raise_character_proficiency(*t, i, weapon_master_level(), proficiency_shown(i))) {
        changed = true;
        refresh_proficiencies();
        refresh_general_info();
      }
    }
  }
  for (int a = 0; a < troop_attribute_count; ++a) {
    const auto k = static_cast<std::size_t>(a);
    if (entered_either(attribute_labels[k], attribute_buttons[k])) select(a, character_selection::attribute);
    // An attribute raise can change skill buttons through the third-of-attribute rule, weapon
    // points through agility and health through strength, so every part is refreshed.
    if (clicked(attribute_buttons[k]) && raise_character_attribute(*t, a)) {
      changed = true;
      refresh_general_info();
      refresh_description();
      refresh_skill_rows();
      refresh_proficiencies();
    }
  }
  // Entering the picture selects the face hint; leaving it clears the selection.
  if (face_clickable && picture) {
    if (entered(picture)) {
      select(0, character_selection::picture);
    } else if (picture->take_event(ui_event::leave)) {
      select(-1, character_selection::picture);
    }
  }
  // Only troop 0's name is editable. Text that is empty, or still the placeholder, is not taken. A
  // new name makes the game script reset the party name.
  if (troop_id == 0 && name_box && name_box->take_event(ui_event::clicked)) {
    ruv_string typed = name_box->text;
    if (!typed.empty() && !(name_placeholder && typed.view() == tr("ui_enter_name_here").view())) {
      t->name = typed;
      name_placeholder = false;
      call_game_script(game_hook_code::game_reset_player_party_name, 0, 0);
    }
  }

  switch (creation) {
    case creation_state::saving_policy: {
      auto* box = dynamic_cast<choice_window*>(g_window_manager.window(window_id::choice));
      // The answer is taken only while the sheet is the top window. The save mode is set and the
      // sheet is rebuilt in the making state.
      if (box && box->selected != -1 && g_window_manager.top() == this) {
        current_menu_host().set_save_mode(box->selected);
        box->selected = -1;
        creation = creation_state::making;
        g_window_manager.set_window(window_id::character);
      }
      return;
    }
    case creation_state::making: {
      const bool complete = character_creation_complete(*t, !name_placeholder && !t->name.empty());
      if (complete)
        done_button->enable();
      else
        done_button->disable();
      refresh_done_reason(*t, complete);
      // Done can only be clicked once it is enabled above. The troop is equipped, then the face
      // generator opens with return_window handed on.
      if (clicked(done_button)) {
        creation = creation_state::none;
        if (g_game) auto_equip(*g_game, troop_id, false, false);
        // The face comes next; the face generator leads the new game on.
        open_face_generator(troop_id, return_window);
        return;
      }
      // Returns afterwards, so next, previous, face, statistics, Escape and cheats do nothing
      // during creation.
      if (clicked(reset_button)) reset_changes();
      return;
    }
    default:
      break;
  }

  const int troop_count = g_game ? g_game->troop_count() : 0;
  const int step = clicked(next_button) ? 1 : (clicked(previous_button) ? -1 : 0);
  if (step != 0 && troop_count > 0) {
    // Wraps around the troop list. For example, with 10 troops, id 0 stepping back gives (0 − 1 +
    // 10) % 10 = 9, and id 9 stepping forward gives 0.
    troop_id = (troop_id + step + troop_count) % troop_count;
    keep_troop = 1;
    g_window_manager.set_window(window_id::character);
    return;
  }
  if (face_clickable && clicked(picture)) {
    keep_troop = 1;
    open_face_generator(troop_id, window_id::character);
    return;
  }
  if (clicked(statistics_button)) {
    // The export screen gets the troop's id and returns to this sheet.
    if (game_window* w = g_window_manager.window(window_id::character_export)) {
      w->parameters[0] = troop_id;
      w->return_window = window_id::character;
    }
    g_window_manager.set_window(window_id::character_export);
    return;
  }
  if (clicked(reset_button)) reset_changes();
  // Escape counts once it is released: down on the previous frame and up now.
  const bool escape_released = !g_input_state.is_key_down(key::escape) && g_input_state.previous_keys[key::escape] != 0;
  if (clicked(done_button) || escape_released) {
    // Resets keep_troop, so the next opening shows the player's troop.
    keep_troop = 0;
    g_window_manager.set_window(return_window);
    return;
  }
  if (g_ruv_config.cheat_mode != 0 && ctrl_down()) {
    if (g_input_state.is_key_clicked(key::x)) {
      // Through the game's own experience rule, so the levels it reaches
      // come with their points and messages.
      if (script_campaign_host* campaign = current_script_host().campaign)
        campaign->add_troop_experience(troop_id, cheat_experience);
      keep_troop = 1;
      g_window_manager.set_window(window_id::character);
    } else if (g_input_state.is_key_clicked(key::w)) {
      // Rebuilding the sheet afterwards shows the new values.
      for (int i = 0; i < troop_proficiency_count; ++i) t->add_proficiency_points(i, cheat_proficiency);
      keep_troop = 1;
      g_window_manager.set_window(window_id::character);
    }
  }
}

// The sheet fills the log's own corner with its proficiency lines and their
// "+" buttons, so the log moves into the gap right of them, above the
// statistics button, under the skill list and left of the skill description:
// its newest line stands clear of the button, a line wider than the gap
// wraps, and the older lines that would reach the skill list are left out.
// The buttons stay where they are.
void character_window::place_message_log() {
  // The left bound is the right edge of the first proficiency label or of its "+", whichever lies
  // further right.
  const widget* proficiency = proficiency_labels[0];
  if (!proficiency || !statistics_button) return;
  float left = proficiency->local_position.x + proficiency->size.x;
  if (const widget* plus = proficiency_buttons[0]) left = std::max(left, plus->local_position.x + plus->size.x);
  // The statistics button stands below the baseline: the skill description
  // beside the rows bounds them.
  const float right = description_box ? description_box->local_position.x : statistics_button->local_position.x;
  // The log's width is the gap between the two bounds less a margin on each side.
  g_ui_manager.message_log_x = left + message_log_margin;
  g_ui_manager.set_message_log_width(right - g_ui_manager.message_log_x - message_log_margin);
  // The log's offset moves its baseline to stand this high, clear of the statistics button.
  const float baseline =
      statistics_button->local_position.y + statistics_button->size.y + message_log_margin + message_log_overhang;
  g_ui_manager.message_log_offset = message_log_baseline - baseline;
  // Older lines that would rise past the bottom of the skill list are left out.
  if (skill_panel) g_ui_manager.message_log_top = skill_panel->local_position.y - message_log_margin;
}

void character_window::leave() {
  // figure is cleared before the scene is released, so the draw callback cannot reach a released
  // entity.
  editor_window::leave();
  figure = nullptr;
  figure_scene.release();
  root = nullptr;
  // The widget pointers are cleared because the next build makes new widgets.
  skill_labels.clear();
  skill_levels.clear();
  skill_buttons.clear();
  name_box = picture = explanation = done_reason = nullptr;
}

}  // namespace hm
