/*
 * The party screen: the player's party members and prisoners in two scrolling lists, a second
 * panel with another party's two lists when the model reports two panels (otherwise a panel of
 * party skills), and an info panel for the chosen entry. build lays the widgets out from layout
 * variables, creates a party_window_model on the running game and fills everything through
 * refresh_all. Each frame, frame takes the clicks, hands them to the model (select, move, upgrade,
 * swap, reset, talk) and calls refresh_all, which rebuilds lists, texts and buttons from the
 * model. The lists and their entry buttons are both indexed list + 2 * side. finish and leave drop
 * the model and release the game's temporary party; finish then opens the stored return window or
 * runs the dispatcher.
 */
#include "screens/party/party_window.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "engine/app/input_state.h"
#include "engine/core/log.h"
#include "engine/core/saturate.h"
#include "engine/core/text/text_format.h"
#include "engine/resource/mesh.h"
#include "engine/settings/ruv_config.h"
#include "module/loading/game.h"
#include "module/media/tableau_material.h"
#include "module/records/world_records.h"
#include "module/text/translation_table.h"
#include "script/hooks/game_hooks.h"
#include "script/ops/encounter.h"
#include "script/host/script_host.h"
#include "script/state/script_state.h"
#include "script/hooks/shared_routines.h"
#include "widgets/layout/layout_variables.h"
#include "widgets/widget/ui_manager.h"
#include "screens/menus/front_menus.h"
#include "widgets/tableau/tableau_manager.h"
#include "widgets/widget/container.h"
#include "widgets/widget/mesh_builders.h"
#include "widgets/widget/widget_kinds.h"
#include "widgets/windows/window_manager.h"
#include "platform/input/key_codes.h"

namespace hm {

namespace key = platform::key;

namespace {

// Experience given to the selected stack by the cheat key (Ctrl+X with cheat mode on) in frame.
constexpr int cheat_experience = 210;
// A return_window of this value makes finish run the meta-mission dispatcher instead of opening a
// window.
constexpr std::int32_t return_to_dispatcher = 100;
// Conversation kind passed to set_up_troop_conversation when talking to a party member; the next
// one is for a prisoner.
constexpr int conversation_with_member = 13;
constexpr int conversation_with_prisoner = 14;
// Bit in a skill's flags that makes it a party skill, listed in the skills panel under the hero
// who holds it best.
constexpr std::uint32_t party_skill_flag = 0x10;
// The chosen entry's name: a deep blue, which stands out from the black
// names and still reads on the sheet's grey (a lighter blue was under 2:1).
constexpr std::uint32_t selected_colour = 0xFF001A66u;
// The party window's tableau: the troop's picture.
constexpr int party_window_tableau_code = 2;
// Height of one text line, and the fallback when a layout variable for a line or entry height is
// not positive.
constexpr float line_height = 0.03f;
// Room kept between a text and the button beside it.
constexpr float button_gap = 0.01f;

// Looks a key up in the translation table.
ruv_string tr(const char* key) { return g_translation_table.get_string_by_id(key); }

// Translates the key and fills its placeholders with the values in order.
ruv_string ui_text(const char* key, std::initializer_list<format_value> values) {
  return ruv_string(format_text(tr(key).view(), values));
}

bool ctrl_down() { return g_input_state.is_key_down(key::left_control) || g_input_state.is_key_down(key::right_control); }

// A null or hidden widget never counts; for a hidden one the event is not taken, as take_event is
// not reached.
bool clicked(widget* w) { return w && !w->is_hidden() && w->take_event(ui_event::clicked); }

// A left-aligned label 0.3 wide and one line high, placed by the named layout entry; the offset is
// then subtracted, so a side panel passes its own position to turn a position given in its
// parent's frame into one within the panel.
widget* layout_text(container& parent, const char* name, ui_vec2 offset = {}) {
  widget* t = make_label(parent, ruv_string(), 0.0f, 0.0f, 0.3f, line_height);
  t->set_text_size({0.022f, 0.022f});
  t->set_text_flags(ui_text_flag::align_left);
  read_widget_layout(*t, name);
  t->set_position({t->local_position.x - offset.x, t->local_position.y - offset.y});
  return t;
}

// A text of the info panel ends short of the first button to its right on
// its row: a longer text ("Joining cost: 25, weekly wage: 3") is drawn
// smaller to fit, not under the button. The buttons count whether shown or
// not, as the selection shows and hides them without a new layout.
void end_before_buttons(widget& text, std::initializer_list<const widget*> buttons) {
  // Two widgets share a row when their vertical spans overlap: text at y 0.10 with height 0.03
  // (top 0.13) and a button at y 0.12 with height 0.04 (top 0.16) overlap, as 0.12 < 0.13 and 0.16
  // > 0.10.
  const float top = text.local_position.y + text.size.y;
  float right = text.local_position.x + text.size.x;
  for (const widget* b : buttons) {
    if (!b || b == &text) continue;
    const float b_top = b->local_position.y + b->size.y;
    const bool same_row = b->local_position.y < top && b_top > text.local_position.y;
    // Only a button starting right of the text's left edge limits it; text at x 0.05 width 0.30
    // with a button at x 0.30 ends at 0.29, a width of 0.24.
    if (same_row && b->local_position.x > text.local_position.x)
      right = std::min(right, b->local_position.x - button_gap);
  }
  // A button closer than the gap to the text's left edge leaves a width of zero, not a negative
  // one.
  text.set_size({std::max(right - text.local_position.x, 0.0f), text.size.y});
}

// The troop's translated name found by its id, else its stored name; empty when there is no game
// or no such troop.
std::string troop_shown_name(int t) {
  if (!g_game) return {};
  const troop* r = g_game->find_troop(t);
  if (!r) return {};
  if (const ruv_string* shown = g_translation_table.find_translation(r->id.view())) return std::string(shown->view());
  return std::string(r->name.view());
}

}  // namespace

// --- the texts --------------------------------------------------------------------------------

const char* party_morale_key(float m) {
  // Steps of a tenth, except that average spans 0.4 to 0.6; morale 0.65 gives "ui_above_average",
  // 0.9 and above "ui_excellent".
  if (m < 0.1f) return "ui_terrible";
  if (m < 0.2f) return "ui_very_low";
  if (m < 0.3f) return "ui_low";
  if (m < 0.4f) return "ui_below_average";
  if (m < 0.6f) return "ui_average";
  if (m < 0.7f) return "ui_above_average";
  if (m < 0.8f) return "ui_high";
  if (m < 0.9f) return "ui_very_high";
  return "ui_excellent";
}

// ceil(x - 0.5) rounds to the nearest whole percent: hunger 0.125 gives ceil(12.0) = 12, hunger
// 0.126 gives 13.
std::int32_t party_starving_percent(float hunger) {
  // Halves go down.
  return truncate_to_int32(std::ceil(static_cast<double>(hunger) * 100.0 - 0.5));
}

// A game script gets the first word: trigger_result is cleared before the call, so a script that
// answers without setting it yields 0.
std::int32_t player_total_wage(const campaign_state& game, party_trade_rules& rules) {
  g_script_state.trigger_result = 0;
  if (call_game_script(game_hook_code::game_get_total_wage, 0, 0))
    return static_cast<std::int32_t>(g_script_state.trigger_result);
  const party* p = game.find_party(game.player_party);
  if (!p) return 0;
  std::int64_t total = 0;
  // Stack 0 is left out, and the sum stops at the first prisoner stack, so member stacks are taken
  // to come before prisoners. A hero's wage counts once, a regular stack's wage times its count:
  // 10 men at 4 each add 40. The 64-bit sum is saturated to 32 bits.
  for (int i = 1; i < p->stack_count; ++i) {
    const troop_stack& s = p->stacks[static_cast<std::size_t>(i)];
    if (s.is_prisoners()) break;
    const std::int64_t wage = rules.wage(s.troop);
    total += game.is_hero(s.troop) ? wage : wage * s.count;
  }
  return saturate_count(total);
}

ruv_string party_entry_text(const campaign_state& game, const troop_stack& s) {
  const std::string name = troop_shown_name(s.troop);
  if (game.is_hero(s.troop)) {
    const float max_hp = game.hero_max_health(s.troop);
    const double health = game.world.troop_health(s.troop);
    // Health and its maximum come from a saved game and a strength without a
    // bound: the share stops at the range's ends.
    const auto percent = truncate_to_int32(max_hp > 0.0f ? health * 100.0 / static_cast<double>(max_hp) + 0.0001 : 0.0);
    ruv_string t = ui_text(game.is_hero_wounded(s.troop) ? "ui_button_party_member_hero_percentage_wounded"
                                                         : "ui_button_party_member_hero_percentage",
                           {name, percent});
    const troop* r = g_game ? g_game->find_troop(s.troop) : nullptr;
    // A hero with points to spend is marked as a regular stack ready to
    // upgrade is.
    if (r && (r->attribute_points > 0 || r->skill_points > 0)) t.append(ruv_string(" +"));
    return t;
  }
  // A regular member stack with wounded shows healthy of total: 12 men with 3 wounded show 9 of
  // 12. Prisoner stacks always show only their count.
  ruv_string t = s.wounded >= 1 && !s.is_prisoners()
                     ? ui_text("ui_button_party_member_healthy_total",
                               {name, std::int64_t{s.count} - s.wounded, s.count})
                     : ui_text("ui_button_party_member_total", {name, s.count});
  if (s.ready_to_upgrade > 0) t.append(ruv_string(" +"));
  return t;
}

// --- build ------------------------------------------------------------------------------------

void party_window::build() {
  // The old widgets go with clear, so every pointer into them is nulled before the new ones are
  // made.
  g_ui_manager.clear();
  skills_panel = nullptr;
  picture = nullptr;
  selected_name = nullptr;
  lists.fill(nullptr);
  for (auto& e : entry_buttons) e.clear();
  // Heights and tops of list 0 and list 1, read once here; build_side_panel and fill_list place
  // each list area from them.
  list_height_ = {get_layout_variable_float("party_bo_member1_h"), get_layout_variable_float("party_bo_member2_h")};
  list_top_ = {get_layout_variable_float("party_bo_member1_y"), get_layout_variable_float("party_bo_member2_y")};

  auto r = std::make_unique<window_container>();
  r->set_position({0.0f, 0.0f});
  r->set_size({1.0f, 0.75f});
  if (auto m = g_ui_manager.resource_mesh_copy("party_window_b")) r->set_mesh(slot_background, std::move(m));
  root = r.get();
  // The new root is pushed with a redraw requested, so the screen is drawn from the new widgets.
  g_ui_manager.redraw = 1;
  g_ui_manager.push_root_widget(std::move(r));

  done_button = make_layout_button(*root, tr("ui_done"), short_button_look, "party_b_done", "party_b_done_h");
  reset_button = make_layout_button(*root, tr("ui_reset"), short_button_look, "party_b_reset", "party_b_reset_h");
  auto info = std::make_unique<container>();
  read_widget_layout(*info, "party_bo_info");
  info_panel = static_cast<container*>(root->add_child(std::move(info)));
  // The panel's texts are laid out in its own frame, as its buttons are, so
  // that a module moving the panel moves them together.
  selected_name = layout_text(*info_panel, "party_t_selected_troop_name");
  troop_cost = layout_text(*info_panel, "party_t_troop_cost");
  talk_button = make_layout_button(*info_panel, tr("ui_talk"), short_button_look, "party_b_talk", "party_b_talk_h");
  move_button = make_layout_button(*info_panel, tr("ui_release_one"), medium_button_look, "party_b_release", "party_b_release_h");
  move_up_button = make_layout_button(*info_panel, tr("ui_move_up"), short_button_look, "party_b_move_up", "party_b_move_up_h");
  move_down_button =
      make_layout_button(*info_panel, tr("ui_move_down"), short_button_look, "party_b_move_down", "party_b_move_down_h");
  upgrade_line = layout_text(*info_panel, "party_t_upgrade");
  upgrade_buttons[0] =
      make_layout_button(*info_panel, tr("ui_upgrade_one"), long_button_look, "party_b_upgrade1", "party_b_upgrade1_h");
  upgrade_buttons[1] =
      make_layout_button(*info_panel, tr("ui_upgrade_one"), long_button_look, "party_b_upgrade2", "party_b_upgrade2_h");
  // The three info texts are fitted after all six buttons exist, as end_before_buttons needs their
  // places.
  for (widget* text : {selected_name, troop_cost, upgrade_line})
    end_before_buttons(*text, {talk_button, move_button, move_up_button, move_down_button, upgrade_buttons[0],
                               upgrade_buttons[1]});
  notification = make_label(*info_panel, ruv_string(), get_layout_variable_float("party_info_warn_x"),
                            get_layout_variable_float("party_info_warn_y"), 0.5f, line_height);
  notification->set_text_size({0.02f, 0.02f});
  notification->set_colour(0xFF990000u);
  notification->set_text_flags(ui_text_flag::align_left);

  campaign_state* game = host ? host->campaign() : nullptr;
  // frame handles a null model by answering only Done and Escape, so a screen built with no game
  // can still be left.
  if (!game || !g_game) {
    // Without a running game there is nothing to show; Done still leaves.
    model.reset();
    return;
  }
  // The trade rules must know the player party before the model is built on them.
  rules_.player_party = game->player_party;
  model = std::make_unique<party_window_model>(*game, rules_);
  model->partner_troop = partner_troop;
  script_campaign_host* words_host = current_script_host().campaign;
  // The encountered party, or -1 when no campaign script host is installed.
  const std::int32_t encountered = words_host ? words_host->game_words().encountered_party : -1;
  // Hiring draws its men from the party module code named with operation
  // 1320 (kept in saved games with the other game words).
  const std::int32_t mercenary_source =
      words_host ? words_host->game_words().game_party_word : game->mercenary_source_party;
  // A failed open is logged and the screen is built anyway.
  if (!model->open(mode, encountered, mercenary_source)) ruv_error("mercenary_source_party not set");

  // Side 0 is always the player's panel; a one-panel model gets the skills panel in the second
  // place instead of a second list panel.
  build_side_panel(0);
  if (model->panel_count() == 1)
    build_skills_panel();
  else
    build_side_panel(1);
  refresh_all();
}

container* party_window::build_side_panel(int side) {
  auto p = std::make_unique<container>();
  read_widget_layout(*p, side == 0 ? "party_bo_party1" : "party_bo_party2");
  container* panel = static_cast<container*>(root->add_child(std::move(p)));
  const ui_vec2 at = panel->local_position;
  campaign_state& game = *host->campaign();
  // A player with no effective prisoner management gets a hint line in his panel.
  if (side == 0 && game.world.troop_effective_skill_level(game.player_troop, skill_prisoner_management) == 0) {
    widget* t = layout_text(*panel, "party_t_prisoner_management", at);
    t->set_text(tr("ui_need_to_learn_prisoner_management"));
  }
  // Each list's area is stored at list + 2 * side, the index fill_list and scroll read it by.
  for (int list = 0; list < 2; ++list) {
    const auto l = static_cast<std::size_t>(list);
    auto area = std::make_unique<scrollable_container>();
    read_widget_layout(*area->content, "party_bo_members_base");
    read_widget_layout(*area, list == 0 ? "party_sc_members1" : "party_sc_members2");
    if (area->scroll_bars[1]) read_widget_layout(*area->scroll_bars[1], list == 0 ? "party_s_members1" : "party_s_members2");
    // Its whole place until the list is filled, which fits the area to it.
    area->set_position({area->local_position.x, list_top_[l]});
    area->set_view_size({area->size.x, list_height_[l]});
    area->update_layout();
    lists[static_cast<std::size_t>(list + 2 * side)] = static_cast<scrollable_container*>(panel->add_child(std::move(area)));
  }
  if (side == 0) {
    gold_text = layout_text(*panel, "party_t_gold", at);
    weekly_cost_text = layout_text(*panel, "party_t_weekly_cost", at);
    companions_text = layout_text(*panel, "party_t_max_companions", at);
    prisoners_text = layout_text(*panel, "party_t_max_prisoners", at);
    morale_text = layout_text(*panel, "party_t_morale", at);
  } else {
    widget* companions = layout_text(*panel, "party_t_choose_companions", at);
    widget* prisoners = layout_text(*panel, "party_t_choose_prisoners", at);
    // The second panel's headings depend on the mode: the partner's display name in the exchange
    // modes, rescued and captured in the after-battle mode, the layout's own texts otherwise.
    const int m = model->mode();
    if (m == party_mode::exchange || m == party_mode::exchange_leader || m == party_mode::exchange_no_take) {
      if (script_campaign_host* c = current_script_host().campaign)
        companions->set_text(c->party_display_name(model->partner_party()));
    } else if (m == party_mode::after_battle) {
      companions->set_text(tr("ui_rescued_prisoners"));
      prisoners->set_text(tr("ui_captured_enemies"));
    }
  }
  return panel;
}

void party_window::build_skills_panel() {
  campaign_state& game = *host->campaign();
  const party* p = game.find_party(game.player_party);
  auto lines = std::make_unique<container>();
  // Each line is t_y high. A hero's name stands at t_x and his skills under
  // it at t_x_deep, each line t_y_a_short below the one before; the next
  // hero's name stands t_y_a below his last line. A step the layout leaves
  // out is a line's height, so that lines never stand on one another.
  const auto positive_or = [](const char* name, float fallback) {
    const float v = get_layout_variable_float(name);
    return v > 0.0f ? v : fallback;
  };
  const float line = positive_or("party_bo_skills_t_y", line_height);
  const float step = positive_or("party_bo_skills_t_y_a_short", line);
  const float hero_step = positive_or("party_bo_skills_t_y_a", step);
  const float name_x = get_layout_variable_float("party_bo_skills_t_x");
  const float deep = get_layout_variable_float("party_bo_skills_t_x_deep");
  struct skills_line {
    float x = 0.0f;
    float top = 0.0f;  // below the top of the lines
    ruv_string text;
  };
  std::vector<skills_line> texts;
  // The first text stands at 0, each later one the given gap below the last.
  const auto next_top = [&](float gap) { return texts.empty() ? 0.0f : texts.back().top + gap; };
  if (p) {
    // Index of the first prisoner stack, or the stack count when there is none; only stacks before
    // it are members.
    const int members = [&] {
      for (int i = 0; i < p->stack_count; ++i)
        if (p->stacks[static_cast<std::size_t>(i)].is_prisoners()) return i;
      return p->stack_count;
    }();
    // Each party skill goes to the first hero holding the party's best level.
    std::array<int, skill_count> best_stack{};
    best_stack.fill(-1);
    std::array<int, skill_count> best_level{};
    for (int s = 0; s < skill_count; ++s) {
      if (!(g_skills[static_cast<std::size_t>(s)].flags & party_skill_flag)) continue;
      for (int i = 0; i < members; ++i) {
        const int t = p->stacks[static_cast<std::size_t>(i)].troop;
        if (!game.is_hero(t)) continue;
        const int level = game.is_hero_wounded(t) ? 0 : game.world.troop_effective_skill_level(t, s);
        if (best_stack[static_cast<std::size_t>(s)] < 0 || level > best_level[static_cast<std::size_t>(s)]) {
          best_stack[static_cast<std::size_t>(s)] = i;
          best_level[static_cast<std::size_t>(s)] = level;
        }
      }
    }
    for (int i = 0; i < members; ++i) {
      const int t = p->stacks[static_cast<std::size_t>(i)].troop;
      if (!game.is_hero(t)) continue;
      ruv_string name(troop_shown_name(t));
      name.capitalize_first();
      texts.push_back({name_x, next_top(hero_step), ruv_string(std::string(name.view()) + ":")});
      for (int s = 0; s < skill_count; ++s) {
        if (best_stack[static_cast<std::size_t>(s)] != i) continue;
        const int level = best_level[static_cast<std::size_t>(s)];
        // The party's level above the listed hero's shows as a bonus: party level 5 with a hero at
        // 3 gives "(3)(+2)".
        const int bonus = p->get_skill_level(game, s) - level;
        // The skill's name in the module's language, as the character sheet
        // shows it.
        const skill& k = g_skills[static_cast<std::size_t>(s)];
        std::string text(translate_record_name(k.id, k.name).view());
        text += " (" + std::to_string(level) + ")";
        if (bonus != 0) text += "(+" + std::to_string(bonus) + ")";
        texts.push_back({deep, next_top(step), ruv_string(text)});
      }
    }
  }
  const float height = next_top(0.0f) + line;
  lines->set_size({0.4f, height});
  for (const skills_line& t : texts) {
    widget* l = make_label(*lines, t.text, t.x, height - line - t.top, 0.4f, line);
    l->set_text_size({0.02f, 0.02f});
    l->set_text_flags(ui_text_flag::align_left);
  }
  read_widget_layout(*lines, "party_bo_skills");
  auto area = std::make_unique<scrollable_container>();
  read_widget_layout(*area, "party_sc_skills");
  if (area->scroll_bars[1]) read_widget_layout(*area->scroll_bars[1], "party_s_skills");
  area->content->set_size({0.4f, height});
  area->content->add_child(std::move(lines));
  // The lines' height, at most the area's laid out one; like the lists, a
  // short panel keeps the top of its place, under its heading.
  const float place = area->size.y > 0.0f ? area->size.y : height;
  const float shown = std::min(height, place);
  area->set_position({area->local_position.x, area->local_position.y + place - shown});
  area->set_view_size({0.42f, shown});
  area->update_layout();
  skills_panel = static_cast<scrollable_container*>(root->add_child(std::move(area)));
  widget* heading = layout_text(*root, "party_t_party_skills");
  heading->set_text(tr("ui_party_skills"));
}

// --- lists and texts ----------------------------------------------------------------------------

void party_window::fill_list(int side, int list) {
  // The list's old buttons go first; an area not built leaves the list empty.
  scrollable_container* area = lists[static_cast<std::size_t>(list + 2 * side)];
  auto& buttons_of_list = entry_buttons[static_cast<std::size_t>(list + 2 * side)];
  buttons_of_list.clear();
  if (!area) return;
  area->content->delete_children();
  const std::vector<int>& e = model->entries(side, list);
  const party* p = host->campaign()->find_party(side == 0 ? model->player_party() : model->partner_party());
  const float h = get_layout_variable_float("party_b_member_h") > 0.0f ? get_layout_variable_float("party_b_member_h")
                                                                        : line_height;
  const auto l = static_cast<std::size_t>(list);
  const float visible = list_height_[l];
  float total = static_cast<float>(e.size()) * h;
  // A short list gets a fifth of an entry more room, up to the visible height: 5 entries of 0.03
  // in a place of 0.3 give 0.156, and the area moves up by 0.144.
  if (total < visible) total = std::min(total + 0.2f * h, visible);
  // The area is no higher than its list and keeps the top of its place, so
  // a short list hangs from the top with its first entry there, and a long
  // one fills the place and scrolls. Sized while it is empty, so that the
  // area's layout does not move an entry.
  const float shown = std::min(visible, total);
  area->set_position({area->local_position.x, list_top_[l] + visible - shown});
  area->set_view_size({area->view_size.x, shown});
  const button_look look{"party_member_button", "party_member_button_pressed",
                         get_layout_variable_float("party_b_members_width_ratio"),
                         get_layout_variable_float("party_b_members_button_h"), 0.085f};
  const std::uint32_t colour = get_layout_variable_hex("party_b_member_t_c");
  const std::uint32_t wounded_colour = get_layout_variable_hex("party_b_member_t_c_wounded");
  for (std::size_t i = 0; i < e.size() && p; ++i) {
    const troop_stack& s = p->stacks[static_cast<std::size_t>(e[i])];
    // Entry i stands at total - (i + 1) * h, so entry 0 is at the top of the content.
    widget* b = make_button(*area->content, party_entry_text(*host->campaign(), s),
                            get_layout_variable_float("party_b_members_x"), total - static_cast<float>(i + 1) * h,
                            get_layout_variable_float("party_b_members_h"), look);
    b->set_text_flags(ui_text_flag::align_left);
    const bool wounded_hero = host->campaign()->is_hero(s.troop) && host->campaign()->is_hero_wounded(s.troop);
    b->set_colour(wounded_hero ? wounded_colour : colour);
    // An entry is a toggle that stays on: a press chooses it, and the chosen
    // one shows its pressed look until another is chosen.
    if (auto* entry = dynamic_cast<button_widget*>(b))
      entry->button_flags |= button_widget::flag_toggle | button_widget::flag_toggle_stays_on;
    // The model's chosen entry is drawn pressed and in the selection colour, overriding the
    // wounded or normal colour set above.
    if (model->selected_side() == side && model->selected_list() == list &&
        model->selected_entry() == static_cast<int>(i)) {
      b->set_value(1);
      b->set_colour(selected_colour);
    }
    buttons_of_list.push_back(b);
  }
  // The content takes the full list height, so a list taller than the area scrolls.
  area->content->set_size({area->view_size.x, total});
  area->update_scrollbars();
}

void party_window::fill_side_texts() {
  campaign_state& game = *host->campaign();
  const party* p = game.find_party(game.player_party);
  if (!p) return;
  if (gold_text) gold_text->set_text(ui_text("ui_money_value", {get_money_text(rules_.gold(game.player_troop)).view()}));
  const std::int32_t wage = player_total_wage(game, rules_);
  // A wage below 1 leaves the weekly cost line empty.
  if (weekly_cost_text)
    weekly_cost_text->set_text(wage < 1 ? ruv_string() : ui_text("ui_weekly_cost_value", {get_money_text(wage).view()}));
  if (companions_text)
    companions_text->set_text(ui_text("ui_company", {p->count_members(), p->get_companion_limit(game)}));
  if (prisoners_text)
    prisoners_text->set_text(ui_text("ui_prisoners_equal_value", {p->count_prisoners(), p->get_prisoner_limit(game)}));
}

void party_window::update_morale_text() {
  const campaign_state& game = *host->campaign();
  const party* p = game.find_party(game.player_party);
  if (!p || !morale_text) return;
  std::string line(ui_text("ui_morale", {tr(party_morale_key(p->morale)).view()}).view());
  // Hunger from 0.1 adds the starving share: 0.25 shows 25.
  if (p->hunger >= 0.1f)
    line += " (" + std::string(ui_text("ui_starving", {party_starving_percent(p->hunger)}).view()) + ")";
  morale_text->set_text(ruv_string(line));
}

void party_window::show_troop_picture(int troop, int list) {
  if (!picture) {
    auto w = std::make_unique<widget>();
    read_widget_layout(*w, "party_i_character");
    picture = root->add_child(std::move(w));
  }
  // The tableau code for the party window's picture; a negative one leaves the picture widget as
  // it is.
  const int code = g_tableau_materials.codes[party_window_tableau_code];
  if (code < 0) return;
  // The tableau key combines troop and list: troop 7 in list 1 gives 15.
  if (auto m = g_tableau_manager.make_quad_mesh(code, static_cast<std::int64_t>(troop) * 2 + list)) {
    fit_mesh_to_box(*m, picture->size);
    picture->set_mesh_slot(slot_background, std::move(m));
  }
}

void party_window::refresh_buttons() {
  // The model computes the buttons' state; this method only applies it to the widgets.
  buttons = model->refresh();
  const party_window_buttons& b = buttons;
  notification->set_text(tr(b.notification));
  // An empty notification key blanks the text instead of showing a translation of the empty key.
  if (!*b.notification) notification->set_text(ruv_string());
  enable_if(talk_button, b.talk_enabled);
  move_button->set_text(tr(b.move_label));
  // Evened after the move button's label is set, as that label changes with the selection.
  even_button_labels({talk_button, move_button, move_up_button, move_down_button});
  show_if(move_button, b.move_shown && model->selected_stack() >= 0);
  enable_if(move_button, b.move_enabled);
  enable_if(move_up_button, b.move_up_enabled);
  enable_if(move_down_button, b.move_down_enabled);
  const int s = model->selected_stack();
  const party* p = s >= 0 ? host->campaign()->find_party(model->selected_party()) : nullptr;
  // The selected stack's troop, -1 when nothing is selected or its party is not found.
  const int t = p ? p->stacks[static_cast<std::size_t>(s)].troop : -1;
  selected_name->set_text(t >= 0 ? ruv_string(troop_shown_name(t)) : ruv_string());
  // With nothing selected (a stack moved away, or reset) the last troop's
  // picture goes with its name.
  if (t >= 0)
    show_troop_picture(t, model->selected_list());
  else if (picture)
    picture->set_mesh_slot(slot_background, nullptr);
  show_if(troop_cost, *b.cost_key != 0);
  // The joining cost text takes two values, the cost and the weekly wage; any other cost key takes
  // one.
  if (std::string_view(b.cost_key) == "ui_joining_cost_weekly_wage")
    troop_cost->set_text(ui_text(b.cost_key, {b.cost_values[0], b.cost_values[1]}));
  else if (*b.cost_key)
    troop_cost->set_text(ui_text(b.cost_key, {b.cost_values[0]}));
  show_if(upgrade_line, b.upgrade_line_shown);
  upgrade_line->set_text(ui_text("ui_number_ready_to_upgrade", {b.ready}));
  for (std::size_t k = 0; k < 2; ++k) {
    const auto& u = b.upgrades[k];
    widget* w = upgrade_buttons[k];
    show_if(w, u.shown);
    enable_if(w, u.enabled);
    if (!u.shown) continue;
    const std::string name = troop_shown_name(u.troop);
    // With men ready but no room for the upgraded troop, the button names the lack of room in the
    // passive colour.
    if (b.ready != 0 && !u.has_room) {
      w->set_text(ui_text("ui_notification_no_slot_for_upgrade", {name}));
      w->set_colour(get_layout_variable_hex("party_b_upgrade_t_c_passive"));
    } else {
      w->set_text(ui_text("ui_upgrade_to_value", {name}));
      w->set_colour(get_layout_variable_hex("party_b_member_t_c"));
    }
  }
}

void party_window::refresh_all() {
  // The model is filled first, so the lists, texts and buttons all read its current entries.
  if (!model) return;
  model->fill();
  for (int side = 0; side < model->panel_count(); ++side)
    for (int list = 0; list < 2; ++list) fill_list(side, list);
  fill_side_texts();
  update_morale_text();
  refresh_buttons();
}

// --- frame ------------------------------------------------------------------------------------

void party_window::scroll(float wheel) {
  // The skills panel takes the wheel on the left half; otherwise side 1 when two panels show and
  // the mouse is on the left half, and list 1 when the mouse is above 0.33.
  const float x = g_ui_manager.mouse_position.x;
  scrollable_container* area = nullptr;
  if (skills_panel && x < 0.5f) {
    area = skills_panel;
  } else {
    const int side = model && model->panel_count() == 2 && x < 0.5f ? 1 : 0;
    const int list = g_ui_manager.mouse_position.y < 0.33f ? 1 : 0;
    area = lists[static_cast<std::size_t>(list + 2 * side)];
  }
  scrollbar* bar = area ? area->scroll_bars[1] : nullptr;
  if (!bar || bar->length() <= 0.0f) return;
  const float range = bar->float_max - bar->float_min;
  // The handle's current fraction of its range is turned back into a track position, and the wheel
  // moves it a small step scaled by handle size over track length; the bar's clicked event is then
  // raised.
  const float fraction = range != 0.0f ? (bar->float_value - bar->float_min) / range : 0.0f;
  bar->set_value_from_point(fraction * (bar->length() - bar->handle_size) +
                            (wheel / bar->length()) * bar->handle_size * 0.0005f);
  bar->raise_event(ui_event::clicked);
}

void party_window::finish() {
  // Only in the after-battle mode, and only when no menu follows, are the captives left over
  // scattered on the map.
  if (model && mode == party_mode::after_battle && g_meta_mission.next_menu < 1) {
    // The captives nobody took go their own ways on the map.
    host->campaign()->scatter_party_members();
  }
  model.reset();
  // Before the dispatcher runs: an autosave there must not keep it.
  if (campaign_state* game = host ? host->campaign() : nullptr) game->release_temporary_party();
  if (return_window == return_to_dispatcher) {
    if (g_window_manager.dispatch_meta_mission_requests) g_window_manager.dispatch_meta_mission_requests();
  } else {
    g_window_manager.set_window(return_window);
  }
}

void party_window::frame(float /*seconds*/) {
  if (g_ui_manager.wheel != 0) scroll(static_cast<float>(g_ui_manager.wheel));
  // Escape counts on release: up now and down in the previous frame.
  const bool escape_released = !g_input_state.is_key_down(key::escape) && g_input_state.previous_keys[key::escape] != 0;
  if (!model) {
    if (clicked(done_button) || escape_released) finish();
    return;
  }
  // Cheat: with cheat mode on and a stack selected, Ctrl+X gives it experience.
  if (model->selected_stack() >= 0 && g_ruv_config.cheat_mode != 0 && ctrl_down() &&
      g_input_state.is_key_clicked(key::x)) {
    if (party* p = host->campaign()->find_party(model->selected_party()))
      p->add_xp_to_stack(*host->campaign(), model->selected_stack(), cheat_experience);
    refresh_all();
  }
  for (int side = 0; side < model->panel_count(); ++side) {
    for (int list = 0; list < 2; ++list) {
      const auto& b = entry_buttons[static_cast<std::size_t>(list + 2 * side)];
      for (std::size_t i = 0; i < b.size(); ++i)
        if (clicked(b[i])) {
          model->select(side, list, static_cast<int>(i));
          refresh_all();
        }
    }
  }
  if (clicked(move_button)) {
    model->move_selected(ctrl_down());
    refresh_all();
  }
  // Both upgrade buttons are read before acting, so both clicks are taken; the second wins when
  // both came.
  const bool second = clicked(upgrade_buttons[1]);
  const bool first = clicked(upgrade_buttons[0]);
  if (first || second) {
    model->upgrade_selected(second ? 1 : 0);
    refresh_all();
  }
  if (clicked(move_up_button)) {
    model->swap_selected(-1);
    refresh_all();
  }
  if (clicked(move_down_button)) {
    model->swap_selected(1);
    refresh_all();
  }
  // Leaving returns at once, so no later button of this frame is handled.
  if (clicked(done_button) || escape_released) {
    finish();
    return;
  }
  if (clicked(reset_button)) {
    model->reset();
    refresh_all();
    return;
  }
  int troop = -1;
  bool prisoner = false;
  // The conversation window is told to come back to this screen, and the model is dropped before
  // the switch.
  if (clicked(talk_button) && model->talk_partner(troop, prisoner)) {
    host->set_up_troop_conversation(troop, model->player_party(),
                                    prisoner ? conversation_with_prisoner : conversation_with_member);
    if (game_window* c = g_window_manager.window(window_id::conversation)) c->return_window = window_id::party;
    model.reset();
    g_window_manager.set_window(window_id::conversation);
  }
}

void party_window::leave() {
  // The widgets go with the base leave, so the pointers into them are nulled and the lists'
  // buttons forgotten.
  top_level_window::leave();
  model.reset();
  if (campaign_state* game = host ? host->campaign() : nullptr) game->release_temporary_party();
  root = nullptr;
  info_panel = nullptr;
  lists.fill(nullptr);
  for (auto& e : entry_buttons) e.clear();
}

}  // namespace hm
