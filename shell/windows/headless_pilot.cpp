#include "shell/windows/headless_pilot.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "campaign/movement/party_ai.h"
#include "campaign/game/campaign_game.h"
#include "engine/app/recorded_input.h"
#include "engine/core/log.h"
#include "module/records/game_menu.h"
#include "script/program/operation.h"
#include "module/troops/troop.h"
#include "screens/character/character_sheet.h"
#include "screens/character/character_window.h"
#include "screens/face/face_gen_window.h"
#include "screens/menus/briefing_windows.h"
#include "screens/menus/front_menus.h"
#include "screens/menus/game_menu_window.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/widget/widget.h"
#include "screens/menus/save_load_window.h"
#include "widgets/windows/standard_windows.h"
#include "widgets/windows/window_manager.h"
#include "screens/world_map/world_map_window.h"

namespace hm {

namespace {

// Below this relation a faction's party is the player's enemy.
constexpr float hostile_relation = -0.01f;

bool has_operation(const statement_block& block, std::uint32_t code) {
  for (const operation& op : block.operations)
    if (op.opcode_bits() == code && (op.opcode_word & negate_bit) == 0) return true;
  return false;
}

// The first shown option whose consequence passes the test; -1 for none.
template <typename Test>
int first_option(const game_window& menu_window, Test test) {
  const auto* w = dynamic_cast<const game_menu_window*>(&menu_window);
  if (!w) return -1;
  const game_menu* menu = w->shown_menu();
  if (!menu) return -1;
  for (int i = 0; i < w->option_count; ++i) {
    const std::int32_t item = w->option_items[static_cast<std::size_t>(i)];
    if (item >= 0 && item < menu->item_count() && test(menu->items[static_cast<std::size_t>(item)].consequence))
      return i;
  }
  return -1;
}

}  // namespace

int mission_option(const game_window& menu_window) {
  return first_option(menu_window, [](const statement_block& b) { return has_operation(b, opcode::exit_to_mission); });
}

int map_option(const game_window& menu_window) {
  return first_option(menu_window, [](const statement_block& b) {
    return has_operation(b, opcode::exit_to_map) && !has_operation(b, opcode::exit_to_mission);
  });
}

int menu_jump_option(const game_window& menu_window) {
  return first_option(menu_window, [](const statement_block& b) {
    return has_operation(b, opcode::jump_to_menu) && !has_operation(b, opcode::exit_to_mission);
  });
}

int peaceful_option(const game_window& menu_window) {
  return first_option(menu_window, [](const statement_block& b) { return !has_operation(b, opcode::exit_to_mission); });
}

std::int32_t nearest_party(const campaign_game& campaign, bool hostile) {
  const campaign_state& st = campaign.state;
  const party* player = st.find_party(st.player_party);
  if (!player) return -1;
  std::int32_t best = -1;
  float best_distance = 0.0f;
  const party_pool& pool = st.parties;
  for (std::int32_t id = pool.first_active_party(); id < pool.next_id(); id = pool.next_active_party(id)) {
    const party* p = pool.find_active(id);
    if (!p || id == st.player_party || p->attached_to >= 0) continue;
    const bool enemy = st.world.faction_relation(p->faction, player->faction) < hostile_relation;
    if (enemy != hostile) continue;
    const float dx = p->position.x - player->position.x;
    const float dy = p->position.y - player->position.y;
    const float d = dx * dx + dy * dy;
    if (best < 0 || d < best_distance) {
      best = id;
      best_distance = d;
    }
  }
  return best;
}

bool headless_pilot::ride_toward(world_map_window& map, campaign_game& campaign, std::int32_t target) {
  const party* p = campaign.state.find_party(target);
  if (!p) return false;
  chased_ = target;
  if (p->visibility >= 0.01f) return map.order_player_to_party(target);
  ordered_point_ = p->position;
  return map.order_player_to_point(p->position.x, p->position.y, p->map_face);
}

void headless_pilot::keep_chasing(world_map_window& map, campaign_game& campaign) {
  const party* p = campaign.state.find_party(chased_);
  const party* player = campaign.state.find_party(campaign.state.player_party);
  if (!p || !player) return;
  if (p->visibility < 0.01f) {
    // Still out of sight where the ride ends: the party has moved on from
    // where it was, so the ride goes on to where it is now.
    const float dx = player->position.x - ordered_point_.x;
    const float dy = player->position.y - ordered_point_.y;
    if (player->current_behaviour == behaviour::go_to_point && player->map_event < 0 && dx * dx + dy * dy < 0.25f)
      ride_toward(map, campaign, chased_);
    return;
  }
  // Only a ride toward where the party was turns into the chase; once met,
  // it is not sought again.
  if (player->current_behaviour != behaviour::go_to_point || player->map_event >= 0) return;
  map.order_player_to_party(chased_);
}

void headless_pilot::go_to(step s) {
  step_ = s;
  step_frames_ = 0;
  menus_taken_ = 0;
  met_frames_ = 0;
  ordered_ = false;
  chased_ = -1;
  slot_chosen_ = false;
  face_randomised_ = false;
}

void headless_pilot::finish(const char* why) {
  log_line(std::string(why) + "\n");
  step_ = step::done;
  finished = true;
}

void widget_centre_pixel(const widget& w, int width, int height, int& x, int& y) {
  // The UI manager's pointer mapping turned round: x across the width, y
  // from the top down to the UI's height.
  const float cx = w.absolute_position.x + (w.extent_min.x + w.size.x) * 0.5f;
  const float cy = w.absolute_position.y + (w.extent_min.y + w.size.y) * 0.5f;
  const float ui_height = g_ui_manager.ui_height > 0.0f ? g_ui_manager.ui_height : 0.75f;
  x = std::clamp(static_cast<int>(std::lround(cx * static_cast<float>(width))), 0, std::max(width - 1, 0));
  y = std::clamp(static_cast<int>(std::lround((1.0f - cy / ui_height) * static_cast<float>(height))), 0,
                 std::max(height - 1, 0));
}

bool headless_pilot::press(const widget& button, const pilot_hands& hands) {
  if (!hands.input || hands.width <= 0 || hands.height <= 0) return false;
  int x = 0, y = 0;
  widget_centre_pixel(button, hands.width, hands.height, x, y);
  recorded_input_event e;
  e.frame = hands.frame + 1;
  e.what = recorded_input_event::kind::move;
  e.dx = x - hands.pointer_x;
  e.dy = y - hands.pointer_y;
  hands.input->add(e);
  e = {};
  e.frame = hands.frame + 1;
  e.what = recorded_input_event::kind::button;
  e.code = 0;
  e.down = true;
  hands.input->add(e);
  e.frame = hands.frame + 2;
  e.down = false;
  hands.input->add(e);
  busy_until_ = hands.frame + 3;
  return true;
}

void headless_pilot::click(const widget* button) {
  if (button && hands_) press(*button, *hands_);
}

bool headless_pilot::frame(campaign_game* campaign, const pilot_hands& hands) {
  hands_ = &hands;
  if (finished) return true;
  if (hands.frame <= busy_until_) return false;
  game_window* top = g_window_manager.top();
  if (!top) return false;
  // A new screen is read for a while first, as a person would.
  if (top != seen_ || top->root == nullptr) {
    seen_ = top;
    seen_frames_ = 0;
  }
  ++step_frames_;
  if (++seen_frames_ < reading_frames) return false;
  switch (g_window_manager.top_id()) {
    case window_id::game_menu:
      on_game_menu(*top);
      break;
    case window_id::debrief:
      if (auto* debrief = dynamic_cast<debrief_window*>(top); debrief && debrief->done_button)
        click(debrief->done_button);
      break;
    case window_id::world_map:
      on_world_map(*top, campaign);
      break;
    case window_id::in_game_menu:
      if (campaign) slot_ = campaign->scalars.current_slot;
      on_in_game_menu(*top);
      break;
    case window_id::main_menu:
      on_main_menu(*top);
      break;
    case window_id::save_load:
      on_save_load(*top);
      break;
    case window_id::choice:
      on_choice(*top);
      break;
    case window_id::message_box:
      on_message_box(*top);
      break;
    case window_id::character:
      on_character(*top);
      break;
    case window_id::face_gen:
      on_face_generator(*top);
      break;
    default:
      break;
  }
  return finished;
}

void headless_pilot::on_game_menu(game_window& top) {
  auto* menu = dynamic_cast<game_menu_window*>(&top);
  if (!menu || !menu->root) return;
  if (++menus_taken_ > menus_per_step) {
    finish("The game menus lead only into one another: the pilot stops.");
    return;
  }
  const std::string text = menu->text_widget ? std::string(menu->text_widget->text.view()) : std::string();
  log_line("Game menu " + std::to_string(menu->shown_menu_number()) + ": " + text + "\n");
  int option = -1;
  if (step_ == step::creation) {
    if (!creation_begun_) {
      // The new game's first menu: the way into the game makes the
      // character first.
      option = map_option(*menu);
      if (option >= 0) {
        creation_begun_ = true;
        log_line("Starting the game: the character comes first.\n");
      }
    } else {
      // The game went on without making a character (the module makes
      // none): on to the battle.
      go_to(step::first_battle);
      menus_taken_ = 1;
    }
  }
  switch (step_) {
    case step::creation:
      break;
    case step::first_battle:
      // A battle from the first menus, once (another menu when this one
      // offers none); the menus after the battle lead to the map.
      if (!battle_taken) {
        option = mission_option(*menu);
        if (option >= 0)
          battle_taken = true;
        else
          option = menu_jump_option(*menu);
      } else {
        go_to(step::to_map);
        menus_taken_ = 1;
      }
      break;
    case step::travel:
      // What the meeting on the road opened: its fight when it offers one.
      go_to(step::meeting);
      menus_taken_ = 1;
      option = mission_option(*menu);
      if (option < 0 && menu->option_count > 0) option = 0;
      break;
    default:
      break;
  }
  if (option < 0) {
    option = map_option(*menu);
    if (option < 0) option = peaceful_option(*menu);
  }
  if (option < 0) {
    finish("The game menu has no option to take: the pilot stops.");
    return;
  }
  log_line("Taking the game menu's option " + std::to_string(option) + ".\n");
  click(menu->option_buttons[static_cast<std::size_t>(option)]);
  // The screen the option leads to is read anew, even in the same window.
  seen_frames_ = 0;
}

void headless_pilot::on_world_map(game_window& top, campaign_game* campaign) {
  auto* map = dynamic_cast<world_map_window*>(&top);
  if (!map || !campaign) return;
  switch (step_) {
    case step::creation:
    case step::first_battle:
    case step::to_map:
      go_to(step::travel);
      [[fallthrough]];
    case step::travel: {
      if (!ordered_) {
        ordered_ = true;
        const std::int32_t target = nearest_party(*campaign, true);
        const party* p = campaign->state.find_party(target);
        if (!p || !ride_toward(*map, *campaign, target)) {
          log_line("No enemy on the map to travel to.\n");
          go_to(step::save);
          return;
        }
        log_line("Travelling toward " + std::string(p->name.view()) + ".\n");
        engagements_ = campaign->map.engagements;
        return;
      }
      keep_chasing(*map, *campaign);
      // The parties met; what the meeting opens is waited for a while.
      if (campaign->map.engagements > engagements_ && ++met_frames_ > meeting_frames) {
        log_line("The meeting on the road opened no game menu.\n");
        go_to(step::save);
      } else if (step_frames_ > travel_frames) {
        log_line("Nobody met the party on the road.\n");
        go_to(step::save);
      }
      return;
    }
    case step::meeting:
      go_to(step::save);
      return;
    case step::save: {
      const auto& cal = campaign->scalars.calendar;
      log_line("Saving the game from the in-game menu: day " + std::to_string(cal[1]) + ", hour " +
               std::to_string(cal[0]) + ".\n");
      top.return_window = window_id::world_map;
      if (game_window* w = g_window_manager.window(window_id::in_game_menu)) w->return_window = window_id::world_map;
      g_window_manager.set_window(window_id::in_game_menu);
      return;
    }
    case step::load: {
      go_to(step::travel_on);
      const auto& cal = campaign->scalars.calendar;
      log_line("Loaded from slot " + std::to_string(slot_) + ": day " + std::to_string(cal[1]) + ", hour " +
               std::to_string(cal[0]) + ".\n");
      return;
    }
    case step::travel_on:
      if (!ordered_) {
        ordered_ = true;
        const std::int32_t target = nearest_party(*campaign, false);
        const party* p = campaign->state.find_party(target);
        if (p && ride_toward(*map, *campaign, target))
          log_line("Travelling on toward " + std::string(p->name.view()) + ".\n");
        else
          log_line("Travelling on: nowhere to go.\n");
        return;
      }
      keep_chasing(*map, *campaign);
      if (step_frames_ > travel_on_frames) finish("The road is done.");
      return;
    case step::done:
      return;
  }
}

void headless_pilot::on_in_game_menu(game_window& top) {
  auto* menu = dynamic_cast<in_game_menu_window*>(&top);
  if (!menu || step_ != step::save) return;
  // A save that fails keeps the game and the menu: it is tried again a few
  // times.
  if (++menus_taken_ > menus_per_step) {
    finish("The game could not be saved: the pilot stops.");
    return;
  }
  log_line("Save and exit.\n");
  click(menu->save_and_exit_button);
  seen_frames_ = 0;
}

void headless_pilot::on_main_menu(game_window& top) {
  auto* menu = dynamic_cast<main_menu_window*>(&top);
  if (!menu) return;
  if (step_ == step::save) {
    const std::int32_t slot = slot_;
    go_to(step::load);
    slot_ = slot;
  }
  if (step_ != step::load) return;
  if (++menus_taken_ > menus_per_step) {
    finish("The saved game could not be loaded: the pilot stops.");
    return;
  }
  log_line("Load a saved game.\n");
  click(menu->restore_button);
  seen_frames_ = 0;
}

void headless_pilot::on_save_load(game_window& top) {
  auto* window = dynamic_cast<save_load_window*>(&top);
  if (!window || step_ != step::load) return;
  if (slot_ < 0 || slot_ >= save_slot_count) {
    finish("The game's slot is not one of the window's: the pilot stops.");
    return;
  }
  if (!slot_chosen_) {
    slot_chosen_ = true;
    click(window->slot_buttons[static_cast<std::size_t>(slot_)]);
    return;
  }
  log_line("Loading slot " + std::to_string(slot_) + ".\n");
  slot_chosen_ = false;
  click(window->main_button);
  seen_frames_ = 0;
}

void headless_pilot::on_choice(game_window& top) {
  auto* box = dynamic_cast<choice_window*>(&top);
  if (!box || box->buttons.empty() || !box->buttons[0]) return;
  // The saving policy, or any other question: the first answer.
  const std::string answer = box->choices.empty() ? std::string() : std::string(box->choices[0].view());
  log_line("Answering \"" + std::string(box->text.view()) + "\": " + answer + ".\n");
  click(box->buttons[0]);
  seen_frames_ = 0;
}

void headless_pilot::on_message_box(game_window& top) {
  auto* box = dynamic_cast<message_box_window*>(&top);
  // Notices only: a question is answered by whoever asked it.
  if (!box || !box->buttons[0] || box->buttons[1]) return;
  log_line("Notice: " + std::string(box->title.view()) + ".\n");
  click(box->buttons[0]);
  seen_frames_ = 0;
}

void headless_pilot::on_character(game_window& top) {
  auto* window = dynamic_cast<character_window*>(&top);
  if (!window || !window->root || window->creation != creation_state::making) return;
  const troop* t = window->shown_troop();
  if (!t) return;
  if (++menus_taken_ > creation_presses) {
    finish("The character's points cannot all be spent: the pilot stops.");
    return;
  }
  if (character_creation_complete(*t, !window->name_placeholder && !t->name.empty())) {
    log_line("The character is made: strength " + std::to_string(t->attributes[0]) + ", agility " +
             std::to_string(t->attributes[1]) + ", intelligence " + std::to_string(t->attributes[2]) +
             ", charisma " + std::to_string(t->attributes[3]) + ".\n");
    click(window->done_button);
    seen_frames_ = 0;
    return;
  }
  // The first button shown of what still has points: attributes, then
  // skills, then weapons (a raise may show or hide the others' buttons).
  const auto first_shown = [](auto& buttons) -> widget* {
    for (widget* b : buttons)
      if (b && !b->is_hidden()) return b;
    return nullptr;
  };
  widget* button = nullptr;
  if (t->attribute_points > 0) button = first_shown(window->attribute_buttons);
  if (!button && t->skill_points > 0) button = first_shown(window->skill_buttons);
  if (!button && t->proficiency_points >= creation_weapon_points_left)
    button = first_shown(window->proficiency_buttons);
  if (!button) {
    finish("The character window offers no point to spend: the pilot stops.");
    return;
  }
  click(button);
}

void headless_pilot::on_face_generator(game_window& top) {
  auto* window = dynamic_cast<face_gen_window*>(&top);
  if (!window || !window->root) return;
  if (!face_randomised_ && window->randomise) {
    face_randomised_ = true;
    log_line("Randomising the face.\n");
    click(window->randomise);
    return;
  }
  log_line("The face is done.\n");
  click(window->done);
  seen_frames_ = 0;
  if (step_ == step::creation) go_to(step::first_battle);
}

}  // namespace hm
