// The character window as the game opens it from the game menu: the player's
// picture stands in its layout box instead of the tableau's own corner and size.
// A new character's saving question sets how the game saves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "campaign/game/campaign_game.h"
#include "engine/app/input_state.h"
#include "engine/resource/mesh.h"
#include "script/host/script_host.h"
#include "script/host/skill_ids.h"
#include "engine/settings/ruv_config.h"
#include "module/loading/game.h"
#include "module/records/world_records.h"
#include "module/text/translation_table.h"
#include "shell/game_application.h"
#include "shell/state/application_hosts.h"
#include "widgets/support/drawn_area.h"
#include "shell/support/started_game.h"
#include "screens/character/character_window.h"
#include "screens/menus/front_menus.h"
#include "screens/options/options_window.h"
#include "engine/settings/game_options.h"
#include "widgets/widget/container.h"
#include "widgets/widget/widget_kinds.h"
#include "widgets/widget/widget.h"
#include "widgets/windows/standard_windows.h"
#include "widgets/windows/window_manager.h"
#include "platform/input/key_codes.h"
#include "platform/window/window.h"

using namespace hm;

namespace {
namespace key = hm::platform::key;

class CharacterWindowPath : public test::started_game {
 protected:
  // The player's sheet is opened as the game menu's key opens it: his
  // character was made at the new game's start, so it is not the making of one.
  void TearDown() override { g_window_manager.set_window(window_id::game_menu); }

  // Opens the sheet as for a new character, which asks the saving question
  // first, and clicks the answer's button (as the UI manager hands the click
  // on): the box closes, and the sheet's next frame takes the answer.
  static void answer_saving_question(std::int32_t answer) {
    auto* sheet = dynamic_cast<character_window*>(g_window_manager.window(window_id::character));
    auto* box = dynamic_cast<choice_window*>(g_window_manager.window(window_id::choice));
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(box, nullptr);
    sheet->state_word = 0;
    sheet->keep_troop = 0;
    sheet->return_window = window_id::game_menu;
    g_window_manager.set_window(window_id::character);
    ASSERT_EQ(g_window_manager.top_id(), window_id::choice);
    ASSERT_EQ(box->choices.size(), 2u);
    ASSERT_EQ(box->buttons.size(), 2u);
    box->buttons[static_cast<std::size_t>(answer)]->raise_event(ui_event::clicked);
    g_window_manager.frame(0.02f);
    ASSERT_EQ(g_window_manager.top_id(), window_id::character);
    g_window_manager.frame(0.02f);
  }
};

TEST_F(CharacterWindowPath, ThePlayersPictureFillsItsBoxAndNoMore) {
  character_window* sheet = open_players_sheet();
  ASSERT_NE(sheet, nullptr);
  const widget* picture = sheet->picture;
  ASSERT_NE(picture, nullptr);
  ASSERT_GT(picture->size.x, 0.0f);
  ASSERT_GT(picture->size.y, 0.0f);
  const mesh* m = picture->get_mesh(slot_up);
  ASSERT_NE(m, nullptr) << "the sheet shows no picture of the player";
  ASSERT_FALSE(m->get_points().empty());
  float lo_x = 1e9f, hi_x = -1e9f, lo_y = 1e9f, hi_y = -1e9f;
  for (const mesh_point& p : m->get_points()) {
    lo_x = std::min(lo_x, p.position.x);
    hi_x = std::max(hi_x, p.position.x);
    lo_y = std::min(lo_y, p.position.y);
    hi_y = std::max(hi_y, p.position.y);
  }
  // The quad spans the widget's box from its corner exactly.
  EXPECT_NEAR(lo_x, 0.0f, 1e-4f);
  EXPECT_NEAR(lo_y, 0.0f, 1e-4f);
  EXPECT_NEAR(hi_x, picture->size.x, 1e-4f);
  EXPECT_NEAR(hi_y, picture->size.y, 1e-4f);
}

// "Only when leaving the game" keeps the autosave and offers no slots;
// "Whenever I want" gives the in-game menu its Save, Save As and Quit
// without saving, and the way back to the map saves no more by itself.
TEST_F(CharacterWindowPath, TheSavingQuestionsAnswerIsHowTheGameSaves) {
  auto* menu = dynamic_cast<in_game_menu_window*>(g_window_manager.window(window_id::in_game_menu));
  ASSERT_NE(menu, nullptr);
  std::int32_t& word = app->state_hosts->words.no_autosave;
  const std::int32_t before = word;
  for (const std::int32_t answer : {1, 0}) {
    SCOPED_TRACE(answer);
    word = 1 - answer;
    // A new character: the sheet asks first.
    ASSERT_NO_FATAL_FAILURE(answer_saving_question(answer));
    EXPECT_EQ(word, answer);
    menu->return_window = window_id::game_menu;
    g_window_manager.set_window(window_id::in_game_menu);
    EXPECT_EQ(menu->save_as_button != nullptr, answer == 1);
    EXPECT_EQ(menu->quit_button != nullptr, answer == 1);
  }
  word = before;
}

// The saving answer also enters the difficulty rating the options show: at
// the plain settings (both damages 2, combat AI 0, speed 2, battle size 0.5,
// block direction automatic) a game saved only on leaving rates
// 1.05 x 1 x 100.01 = 105.01, cut to 105 %; one saved at will rates a
// quarter lower, 1.05 x 0.75 x 100.01 = 78.76, cut to 78 %.
TEST_F(CharacterWindowPath, SavingAtWillRatesTheGameAQuarterLower) {
  auto* options = dynamic_cast<options_window*>(g_window_manager.window(window_id::options));
  ASSERT_NE(options, nullptr);
  const game_options kept = g_game_options;
  std::int32_t& word = app->state_hosts->words.no_autosave;
  const std::int32_t before = word;
  g_game_options.damage_to_player = 2;
  g_game_options.damage_to_friends = 2;
  g_game_options.combat_ai = 0;
  g_game_options.combat_speed = 2;
  g_game_options.battle_size = 0.5f;
  g_game_options.control_block_direction = 0;
  struct row {
    std::int32_t answer;
    const char* shown;
  };
  for (const row& r : {row{1, "Difficulty rating: 78%"}, row{0, "Difficulty rating: 105%"},
                       row{1, "Difficulty rating: 78%"}}) {
    SCOPED_TRACE(r.answer);
    ASSERT_NO_FATAL_FAILURE(answer_saving_question(r.answer));
    ASSERT_EQ(word, r.answer);
    options->return_window = window_id::game_menu;
    g_window_manager.set_window(window_id::options);
    ASSERT_EQ(g_window_manager.top_id(), window_id::options);
    ASSERT_NE(options->difficulty_text, nullptr);
    EXPECT_EQ(std::string(options->difficulty_text->text.view()), r.shown);
  }
  g_game_options = kept;
  word = before;
  app->campaign()->scalars.save_mode = before;
}

// With cheat mode on, Ctrl+X gives the shown troop 1000 experience by the
// game's own rule: a level-1 troop with none reaches level 2 (600 <= 1000 <
// 1360) with one attribute point, one skill point and ten weapon points, and
// the sheet stays on that troop.
TEST_F(CharacterWindowPath, CtrlXGivesExperienceWithItsLevelAndPoints) {
  auto* sheet = dynamic_cast<character_window*>(g_window_manager.window(window_id::character));
  ASSERT_NE(sheet, nullptr);
  const std::int32_t troop_id = current_script_host().campaign->player_troop();
  troop& t = g_game->troops[static_cast<std::size_t>(troop_id)];
  const troop saved = t;
  t.level = 1;
  t.experience = 0;
  t.attribute_points = t.skill_points = t.proficiency_points = 0;
  const std::int32_t cheat = g_ruv_config.cheat_mode;
  g_ruv_config.cheat_mode = 1;
  sheet->state_word = 1;
  sheet->creation = creation_state::none;
  sheet->return_window = window_id::game_menu;
  g_window_manager.set_window(window_id::character);

  g_input_state.keys[key::left_control] = g_input_state.previous_keys[key::left_control] = 1;
  g_input_state.keys[key::x] = 1;
  g_input_state.previous_keys[key::x] = 0;
  sheet->frame(0.02f);
  g_input_state.keys[key::left_control] = g_input_state.previous_keys[key::left_control] = 0;
  g_input_state.keys[key::x] = 0;

  EXPECT_EQ(t.experience, 1000);
  EXPECT_EQ(t.level, 2);
  EXPECT_EQ(t.attribute_points, 1);
  EXPECT_EQ(t.skill_points, 1);
  EXPECT_EQ(t.proficiency_points, 10);
  EXPECT_EQ(sheet->troop_id, troop_id);
  EXPECT_EQ(sheet->keep_troop, 1);
  g_ruv_config.cheat_mode = cheat;
  t = saved;
  sheet->keep_troop = 0;
}

}  // namespace

namespace {

// Where a widget's text mesh is drawn, in the interface's space.
test::drawn_area drawn_text_area(const widget& w) { return test::drawn_mesh_area(w, slot_text); }

}  // namespace

// While a new character is made, a line over Done says why Done is still
// greyed: the first thing left of the attribute points, the skill points,
// the weapon points from six up and the name, each with its count; the line
// is drawn in the sheet's dark red, inside the screen, clear of Done. Once
// everything is done the line goes and Done can be pressed.
TEST_F(CharacterWindowPath, DoneSaysWhyItIsGreyedWhileACharacterIsMade) {
  auto* sheet = dynamic_cast<character_window*>(g_window_manager.window(window_id::character));
  ASSERT_NE(sheet, nullptr);
  const std::int32_t troop_id = current_script_host().campaign->player_troop();
  ASSERT_EQ(troop_id, 0);
  troop& t = g_game->troops[0];
  const troop saved = t;
  t.attribute_points = 2;
  t.skill_points = 3;
  t.proficiency_points = 7;
  t.name = ruv_string();
  sheet->state_word = 1;
  sheet->creation = creation_state::making;
  sheet->keep_troop = 0;
  sheet->return_window = window_id::game_menu;
  g_window_manager.set_window(window_id::character);
  ASSERT_NE(sheet->done_reason, nullptr);
  ASSERT_NE(sheet->done_button, nullptr);

  struct step {
    std::int32_t attribute_points, skill_points, weapon_points;
    const char* name;
    const char* reason;  // null: Done may be pressed
  };
  const step steps[] = {
      {2, 3, 7, "", "Attribute points left to spend: 2."},
      {0, 3, 7, "", "Skill points left to spend: 3."},
      {0, 0, 7, "", "Weapon points left to spend: 7 (keep fewer than 6)."},
      {0, 0, 6, "", "Weapon points left to spend: 6 (keep fewer than 6)."},
      {0, 0, 5, "", "Give your character a name."},
      {0, 0, 5, "Aldwin", nullptr},
  };
  for (const step& s : steps) {
    SCOPED_TRACE(s.reason ? s.reason : "done");
    t.attribute_points = s.attribute_points;
    t.skill_points = s.skill_points;
    t.proficiency_points = s.weapon_points;
    if (*s.name) {
      t.name = ruv_string(s.name);
      sheet->name_placeholder = false;
    }
    sheet->frame(0.02f);
    EXPECT_EQ(sheet->done_button->is_disabled(), s.reason != nullptr);
    if (!s.reason) {
      EXPECT_TRUE(sheet->done_reason->is_hidden());
      continue;
    }
    const widget& line = *sheet->done_reason;
    ASSERT_FALSE(line.is_hidden());
    EXPECT_EQ(std::string(line.text.view()), s.reason);
    // Drawn: glyphs at a size, on the screen, left of Done's right edge and
    // above it, in dark red.
    const mesh* glyphs = line.get_mesh(slot_text);
    ASSERT_NE(glyphs, nullptr);
    ASSERT_FALSE(glyphs->get_faces().empty());
    const test::drawn_area a = drawn_text_area(line);
    EXPECT_GT(a.x1 - a.x0, 0.1f);
    EXPECT_GT(a.y1 - a.y0, 0.01f);
    EXPECT_GE(a.x0, 0.0f);
    EXPECT_LE(a.x1, 1.0f);
    EXPECT_GE(a.y0, 0.0f);
    EXPECT_LE(a.y1, 0.75f);
    const widget& done = *sheet->done_button;
    EXPECT_GE(a.y0, done.absolute_position.y + done.size.y - 0.002f);
    EXPECT_EQ(line.text_draw_colour(), 0xFF500000u);
  }
  t = saved;
  sheet->creation = creation_state::none;
}

// Each skill's row reads as one line: its name, its level and its "+" stand
// at one height, the level's digits as high as the name's capitals, and the
// "+" button around them.
TEST_F(CharacterWindowPath, EachSkillsNameLevelAndPlusStandOnOneLine) {
  character_window* sheet = open_players_sheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_FALSE(sheet->skill_labels.empty());
  ASSERT_EQ(sheet->skill_levels.size(), sheet->skill_labels.size());
  for (std::size_t i = 0; i < sheet->skill_labels.size(); ++i) {
    const widget& name = *sheet->skill_labels[i];
    const widget& level = *sheet->skill_levels[i];
    const test::drawn_area n = drawn_text_area(name);
    const test::drawn_area l = drawn_text_area(level);
    ASSERT_LT(n.x0, n.x1) << i;
    ASSERT_LT(l.x0, l.x1) << i;
    // Capitals and digits stand as high: their tops meet within a fifth of
    // the text's height.
    const float tolerance = 0.2f * level.text_size.y;
    EXPECT_NEAR(n.y1, l.y1, tolerance) << name.text.view() << " and its level";
    EXPECT_LT(n.x1, l.x0) << name.text.view() << " runs into its level";
    const widget* plus = sheet->skill_buttons[i];
    if (plus->is_hidden()) continue;
    const float middle = 0.5f * (l.y0 + l.y1);
    EXPECT_GE(middle, plus->absolute_position.y) << name.text.view();
    EXPECT_LE(middle, plus->absolute_position.y + plus->size.y) << name.text.view();
  }
}

// With more skills shown than the sheet has rows for, the wheel scrolls the
// skill list: a notch towards the player (-120) moves the bar's handle down
// by 120 x 0.0005 x handle / bar length, and the rows move up by that share of
// how much longer the list is than its box.
TEST_F(CharacterWindowPath, TheWheelScrollsALongSkillList) {
  const auto kept = g_skills;
  for (skill& s : g_skills) s.flags &= ~0x100u;  // every skill shown
  character_window* sheet = open_players_sheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->editable);
  ASSERT_GT(sheet->skill_labels.size(), 11u);
  scrollable_container* panel = sheet->skill_panel;
  ASSERT_NE(panel, nullptr);
  scrollbar* bar = panel->scroll_bars[1];
  ASSERT_NE(bar, nullptr);
  // The view is as high as the sample's outer box of the list says.
  EXPECT_FLOAT_EQ(panel->view_size.y, 0.42f);
  frame();
  const float handle = bar->handle_size;
  const float travel = bar->length() - handle;
  const float start = bar->handle_point();
  ASSERT_NEAR(start, travel, 1e-4f) << "the list starts at its head";
  const float first_row = sheet->skill_labels[0]->absolute_position.y;

  // The wheel is read from the window's mouse, as the program connects it.
  auto* window = dynamic_cast<platform::null_window*>(app->window);
  ASSERT_NE(window, nullptr);
  connect_window_input(*window);
  platform::window_event wheel;
  wheel.kind = platform::window_event_kind::mouse_wheel;
  wheel.dy = -1;
  window->push_event(wheel);
  while (window->pending_events() > 0) app->pump_one_event(false);
  for (int i = 0; i < 3; ++i) frame();
  window->set_input_listener(nullptr);
  g_input_state.keyboard = nullptr;
  g_input_state.mouse = nullptr;
  const float moved = 120.0f * 0.0005f * handle / bar->length();
  EXPECT_NEAR(bar->handle_point(), start - moved, 1e-4f);
  // The list holds a row step (0.035) for every skill and half a step more;
  // its box is 0.42 high.
  const float overflow = (static_cast<float>(sheet->skill_labels.size()) + 0.5f) * 0.035f - 0.42f;
  EXPECT_NEAR(sheet->skill_labels[0]->absolute_position.y, first_row + overflow * moved / travel, 1e-4f);
  g_skills = kept;
  sheet->parameters[0] = current_script_host().campaign->player_troop();
  g_window_manager.set_window(window_id::character);  // rebuilt with the module's own skills
}

// A skill's help says what a level of it does, in the module's words with the
// module's numbers, and a raise does what it says: a level of Ironflesh adds
// two hit points, a level of Leadership lets five more men join (the
// sample's "skill_leadership_bonus").
TEST_F(CharacterWindowPath, ASkillsHelpSaysWhatALevelDoesAndARaiseDoesIt) {
  character_window* sheet = open_players_sheet();
  ASSERT_NE(sheet, nullptr);
  troop& player = g_game->troops[static_cast<std::size_t>(sheet->troop_id)];
  const troop kept = player;
  auto row_of = [&](int skill) {
    const auto at = std::find(sheet->visible_skills.begin(), sheet->visible_skills.end(), skill);
    return at == sheet->visible_skills.end() ? -1 : static_cast<int>(at - sheet->visible_skills.begin());
  };
  auto help_of = [&](int row) {
    sheet->skill_labels[static_cast<std::size_t>(row)]->raise_event(ui_event::enter);
    g_window_manager.frame(0.02f);
    return sheet->description_box->children.empty()
               ? std::string()
               : std::string(sheet->description_box->children.front()->text.view());
  };
  const struct {
    int skill;
    const char* help;
  } rows[] = {
      {skill_ironflesh, "Ironflesh: Every level adds 2 hit points."},
      {skill_leadership, "Leadership: Every level lets 5 more men join your party."},
      {skill_prisoner_management, "Prisoner management: Every level lets your party keep 5 more prisoners."},
      {skill_power_strike, "Power strike: Every level adds 8% to the damage of the hero's melee blows."},
  };
  for (const auto& r : rows) {
    const int row = row_of(r.skill);
    ASSERT_GE(row, 0) << r.help;
    EXPECT_EQ(help_of(row), r.help);
  }
  // The raise, with a point to spend and the strength it asks for.
  const int row = row_of(skill_ironflesh);
  player.skill_points = 1;
  player.attributes[0] = 30;
  player.change_skill_level(skill_ironflesh, 0);
  const std::int64_t before = player.get_max_hit_points();
  sheet->skill_buttons[static_cast<std::size_t>(row)]->raise_event(ui_event::clicked);
  g_window_manager.frame(0.02f);
  EXPECT_EQ(player.get_skill_level(skill_ironflesh), 1);
  EXPECT_EQ(player.get_max_hit_points(), before + 2);
  player = kept;
}

// The language's words for a skill's help replace the module's own, the
// module's number still put into them; without them the module's stand (the
// rows above).
TEST_F(CharacterWindowPath, ASkillsHelpTakesTheLanguagesWordsWhenItHasThem) {
  character_window* sheet = open_players_sheet();
  ASSERT_NE(sheet, nullptr);
  const auto at =
      std::find(sheet->visible_skills.begin(), sheet->visible_skills.end(), skill_prisoner_management);
  ASSERT_NE(at, sheet->visible_skills.end());
  const skill& k = g_skills[static_cast<std::size_t>(skill_prisoner_management)];
  const std::string key = std::string(k.id.view()) + "_desc";
  g_translation_table.set_translation(key, "Each level keeps %d more captives.");
  sheet->skill_labels[static_cast<std::size_t>(at - sheet->visible_skills.begin())]->raise_event(ui_event::enter);
  g_window_manager.frame(0.02f);
  const std::string help = sheet->description_box->children.empty()
                               ? std::string()
                               : std::string(sheet->description_box->children.front()->text.view());
  // The module's own words again, for whatever reads them after.
  g_translation_table.set_translation(key, k.description.view());
  EXPECT_EQ(help, "Prisoner management: Each level keeps 5 more captives.");
}
