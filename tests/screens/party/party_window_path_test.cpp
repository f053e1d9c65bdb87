// The party window's buttons answer a player's mouse: the pointer moved onto
// the button, pressed and let go, the press routed by the UI manager through
// the window's panels to the button under the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/recorded_input.h"
#include "shell/game_application.h"
#include "widgets/support/drawn_area.h"
#include "shell/support/started_game.h"
#include "shell/windows/headless_pilot.h"
#include "campaign/game/campaign_game.h"
#include "engine/resource/mesh.h"
#include "module/base/ini_table.h"
#include "module/loading/game.h"
#include "module/records/world_records.h"
#include "module/text/translation_table.h"
#include "screens/party/party_window.h"
#include "script/host/script_host.h"
#include "script/ops/encounter.h"
#include "widgets/layout/layout_variables.h"
#include "widgets/widget/container.h"
#include "widgets/widget/widget.h"
#include "widgets/widget/widget_kinds.h"
#include "widgets/windows/window_manager.h"
#include "support/recorded_events.h"

using namespace hm;

namespace {

class PartyWindowPath : public test::started_game {
 protected:
  void SetUp() override { ASSERT_NE(app, nullptr); }
  void TearDown() override {
    app->use_recorded_input(nullptr);
    g_window_manager.set_window(window_id::game_menu);
  }
  static party_window* window() { return dynamic_cast<party_window*>(g_window_manager.top()); }
  static campaign_state& state() { return app->campaign()->state; }
  static party& player() { return *state().find_party(state().player_party); }

  // Moves the pointer onto the widget's middle and presses and lets go the
  // left button there, then runs the frames the click needs to arrive.
  static void click(const widget* w) {
    ASSERT_NE(w, nullptr);
    int width = 0, height = 0;
    app->window->client_size(width, height);
    int x = 0, y = 0;
    widget_centre_pixel(*w, width, height, x, y);
    const std::uint32_t f = app->frame_counter + 1;
    const std::string text = std::to_string(f) + " move -100000 -100000\n" + std::to_string(f + 1) + " move " +
                             std::to_string(x) + " " + std::to_string(y) + "\n" + std::to_string(f + 2) +
                             " button 0 down\n" + std::to_string(f + 3) + " button 0 up\n";
    std::vector<recorded_input_event> events;
    recorded_input_error error;
    ASSERT_TRUE(test::parse_recorded_events(text, events, error)) << error.message;
    app->use_recorded_input(std::make_unique<recorded_input>(std::move(events)));
    for (int i = 0; i < 6; ++i) frame();
    app->use_recorded_input(nullptr);
  }

  // The same click at a place of the interface (x 0 to 1, y 0 to 0.75 up).
  static void click_at(float ui_x, float ui_y) {
    widget spot;
    spot.absolute_position = {ui_x, ui_y};
    click(&spot);
  }

  // Opens the party window as the world map's party control does (mode 0).
  static void open_party_control() {
    ASSERT_NO_FATAL_FAILURE(open_window(window_id::party, 0));
    ASSERT_NE(window(), nullptr);
  }
  // A text as the player sees it: its words and where its glyphs lie.
  struct drawn_text {
    std::string words;
    test::drawn_area at;
  };
  // Every text drawn under the widget: shown (with every container above it),
  // with glyphs in its text mesh.
  static void collect_drawn_texts(const widget& w, std::vector<drawn_text>& out) {
    if (w.is_hidden()) return;
    const mesh* m = w.get_mesh(slot_text);
    if (!w.text.view().empty() && m && !m->get_faces().empty()) {
      out.push_back({std::string(w.text.view()), test::drawn_mesh_area(w, slot_text)});
    }
    if (const auto* c = dynamic_cast<const container*>(&w))
      for (const auto& child : c->children) collect_drawn_texts(*child, out);
  }
  static std::vector<drawn_text> drawn_texts() {
    std::vector<drawn_text> out;
    if (window() && window()->root) collect_drawn_texts(*window()->root, out);
    return out;
  }
  static widget* member_entry(int i) {
    const auto& entries = window()->entry_buttons[0];
    return static_cast<std::size_t>(i) < entries.size() ? entries[static_cast<std::size_t>(i)] : nullptr;
  }
};

// The lists and the party skills stand where the sample's layout puts them
// under their own names: the party's panel at (0.51, 0.17); its members'
// area "party_sc_members1" at x 0.01, 0.45 wide, in the place from the
// list's y 0.21 up its visible 0.3 (top 0.68 on the screen); the prisoners'
// area "party_sc_members2" at x 0.01 in the place from y 0.08 up 0.12 (top
// 0.37); each entry at "party_b_members_x" (0) in its area; the skills' area
// "party_sc_skills" at x 0.03 in the place from 0.2 up 0.45 (top 0.65), as
// high as its lines but never above 0.45.
TEST_F(PartyWindowPath, TheListsAndTheSkillsStandUnderTheirLayoutNames) {
  ASSERT_NO_FATAL_FAILURE(open_party_control());
  frame();
  party_window* w = window();
  const scrollable_container* members = w->lists[0];
  const scrollable_container* prisoners = w->lists[1];
  ASSERT_NE(members, nullptr);
  ASSERT_NE(prisoners, nullptr);
  EXPECT_NEAR(members->absolute_position.x, 0.52f, 1e-4f);
  EXPECT_NEAR(members->absolute_position.y + members->size.y, 0.68f, 1e-4f);
  EXPECT_NEAR(members->size.x, 0.45f, 1e-4f);
  EXPECT_NEAR(prisoners->absolute_position.x, 0.52f, 1e-4f);
  EXPECT_NEAR(prisoners->absolute_position.y + prisoners->size.y, 0.37f, 1e-4f);
  ASSERT_NE(member_entry(0), nullptr);
  EXPECT_NEAR(member_entry(0)->absolute_position.x, 0.52f, 1e-4f);
  const scrollable_container* skills = w->skills_panel;
  ASSERT_NE(skills, nullptr);
  EXPECT_NEAR(skills->absolute_position.x, 0.03f, 1e-4f);
  EXPECT_NEAR(skills->absolute_position.y + skills->size.y, 0.65f, 1e-4f);
  EXPECT_GT(skills->size.y, 0.0f);
  EXPECT_LE(skills->size.y, 0.45f + 1e-4f);
}

// A list shorter than its place hangs from the place's top: its area is as
// high as its entries and 0.2 of an entry more, its first entry at the top;
// a list longer than its place fills it and scrolls, its first entry at the
// top and the rest below the place out of reach until scrolled. Worked out
// from the sample's layout: the party's panel at (0.51, 0.17), entries 0.03
// apart and 0.028 high at x 0.52; the members' place 0.3 high with its top
// at 0.68, the prisoners' 0.12 high with its top at 0.37.
TEST_F(PartyWindowPath, AShortListHangsFromTheTopOfItsPlaceAndALongOneScrolls) {
  party& p = player();
  const std::vector<troop_stack> kept(p.stacks.begin(), p.stacks.begin() + p.stack_count);
  ASSERT_EQ(p.stack_count, 3);  // the sample's party: the player, crossbowmen, farmers
  ASSERT_FALSE(kept[2].is_prisoners());
  struct list_case {
    const char* name;
    int members;    // member stacks (copies of the farmers past the sample's three)
    int prisoners;  // prisoner stacks
    float members_y, members_h;      // the members' area
    float prisoners_y, prisoners_h;  // the prisoners' area
    float first_entry_y, last_entry_y;  // members 0 and n-1 as drawn before any scrolling
  };
  const list_case cases[] = {
      // 3 x 0.03 + 0.006 = 0.096 high, from 0.68 - 0.096; one captive:
      // 0.036 from 0.37 - 0.036; the entries at 0.68 - (i + 1) x 0.03.
      {"three members, one captive", 3, 1, 0.584f, 0.096f, 0.334f, 0.036f, 0.65f, 0.59f},
      // 12 x 0.03 = 0.36 over a place of 0.3: the area is the place, the
      // content 0.06 above its foot; no captive: 0.2 x 0.03 from the top.
      {"twelve members, no captive", 12, 0, 0.38f, 0.3f, 0.364f, 0.006f, 0.65f, 0.32f},
  };
  for (const list_case& c : cases) {
    SCOPED_TRACE(c.name);
    p.set_stack_count(c.members + c.prisoners);
    for (int i = 0; i < c.members; ++i) {
      troop_stack s = kept[static_cast<std::size_t>(std::min(i, 2))];
      if (i > 2) s.count = i;
      p.stacks[static_cast<std::size_t>(i)] = s;
    }
    for (int i = 0; i < c.prisoners; ++i) {
      troop_stack s = kept[2];
      s.flags |= stack_flag_prisoners;
      p.stacks[static_cast<std::size_t>(c.members + i)] = s;
    }
    ASSERT_NO_FATAL_FAILURE(open_party_control());
    frame();
    party_window* w = window();
    const scrollable_container& members = *w->lists[0];
    const scrollable_container& prisoners = *w->lists[1];
    EXPECT_NEAR(members.absolute_position.y, c.members_y, 1e-4f);
    EXPECT_NEAR(members.size.y, c.members_h, 1e-4f);
    EXPECT_NEAR(prisoners.absolute_position.y, c.prisoners_y, 1e-4f);
    EXPECT_NEAR(prisoners.size.y, c.prisoners_h, 1e-4f);
    ASSERT_EQ(w->entry_buttons[0].size(), static_cast<std::size_t>(c.members));
    EXPECT_NEAR(member_entry(0)->absolute_position.y, c.first_entry_y, 1e-4f);
    EXPECT_NEAR(member_entry(c.members - 1)->absolute_position.y, c.last_entry_y, 1e-4f);
    // Each entry's label is drawn on its own row, the first one's under the
    // top of the place.
    const test::drawn_area first = test::drawn_mesh_area(*member_entry(0), slot_text);
    ASSERT_LT(first.y0, first.y1);
    EXPECT_GT(first.y0, 0.65f - 1e-4f);
    EXPECT_LT(first.y1, 0.68f + 1e-4f);
    if (c.prisoners > 0) {
      const test::drawn_area captive = test::drawn_mesh_area(*w->entry_buttons[1][0], slot_text);
      EXPECT_GT(captive.y0, 0.34f - 1e-4f);
      EXPECT_LT(captive.y1, 0.37f + 1e-4f);
    }
    // The pointer takes what it is over: near the top of the place the
    // first entry, two rows down the third.
    click_at(0.7f, 0.665f);
    EXPECT_EQ(w->model->selected_stack(), 0);
    click_at(0.7f, 0.605f);
    EXPECT_EQ(w->model->selected_stack(), 2);
    // The chosen entry shows its pressed look, the others their own.
    for (int i = 0; i < 3; ++i) {
      const auto* entry = dynamic_cast<const button_widget*>(member_entry(i));
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->shows_down_look(), i == 2) << i;
    }
    if (c.members > 10) {
      // The eleventh entry (0.35 to 0.378) lies below the area's foot
      // (0.38), over no other list: not taken.
      click_at(0.7f, 0.375f);
      EXPECT_EQ(w->model->selected_stack(), 2);
    }
    click(w->done_button);
  }
  p.set_stack_count(static_cast<int>(kept.size()));
  std::copy(kept.begin(), kept.end(), p.stacks.begin());
}

// The party skills panel: each hero's name at t_x (0) with the party skills
// he leads under it at t_x_deep (0.03), the lines t_y_a_short (0.03) apart
// and the next hero's name t_y_a (0.045) below, the panel hanging from the
// top of its place (0.65) at x 0.03. The player leads trade (3), prisoner
// management (2) and inventory management (0, a tie the first hero wins),
// the lord leadership (4): tops 0, 0.03, 0.06, 0.09, 0.135, 0.165 below
// the panel's top, 0.195 high, so each line's foot is 0.62 - its top.
TEST_F(PartyWindowPath, ThePartySkillsStandUnderTheirHeroesStepByStep) {
  campaign_state& st = state();
  std::int32_t lord = -1;
  for (std::size_t i = 0; i < g_game->troops.size(); ++i)
    if (g_game->troops[i].id.equals_cstr("trp_lord")) lord = static_cast<std::int32_t>(i);
  ASSERT_GE(lord, 0);
  troop& hero = g_game->troops[static_cast<std::size_t>(st.player_troop)];
  troop& second = g_game->troops[static_cast<std::size_t>(lord)];
  constexpr int trade = 0, leadership = 1, prisoner_management = 2, inventory_management = 12;
  const int skills[] = {trade, leadership, prisoner_management, inventory_management};
  std::vector<int> kept;
  for (troop* t : {&hero, &second})
    for (int s : skills) kept.push_back(t->get_skill_level(s));
  const int levels[2][4] = {{3, 0, 2, 0}, {1, 4, 0, 0}};
  for (int k = 0; k < 4; ++k) {
    hero.set_skill_level(skills[k], levels[0][k]);
    second.set_skill_level(skills[k], levels[1][k]);
  }
  ASSERT_GE(player().add_troops(st, lord, 1, 0), 1);
  ASSERT_FALSE(st.is_hero_wounded(lord));
  ASSERT_NO_FATAL_FAILURE(open_party_control());
  frame();
  const scrollable_container* panel = window()->skills_panel;
  ASSERT_NE(panel, nullptr);
  EXPECT_NEAR(panel->absolute_position.y, 0.455f, 1e-4f);
  EXPECT_NEAR(panel->size.y, 0.195f, 1e-4f);
  const container* lines = dynamic_cast<const container*>(panel->first_content_child());
  ASSERT_NE(lines, nullptr);
  struct expected_line {
    const char* starts;
    float x, y;
  };
  const expected_line expected[] = {
      {"", 0.03f, 0.62f},          {"Trade (3", 0.06f, 0.59f},      {"Prisoner", 0.06f, 0.56f},
      {"Inventory", 0.06f, 0.53f}, {"Lord", 0.03f, 0.485f},         {"Leadership (4", 0.06f, 0.455f},
  };
  ASSERT_EQ(lines->children.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const widget& l = *lines->children[i];
    const std::string words(l.text.view());
    SCOPED_TRACE(words);
    EXPECT_EQ(words.rfind(expected[i].starts, 0), 0u);
    EXPECT_EQ(words.back() == ':', expected[i].x < 0.05f);  // a hero's name
    EXPECT_NEAR(l.absolute_position.x, expected[i].x, 1e-4f);
    EXPECT_NEAR(l.absolute_position.y, expected[i].y, 1e-4f);
    const test::drawn_area drawn = test::drawn_mesh_area(l, slot_text);
    EXPECT_LT(drawn.y0, drawn.y1);
    EXPECT_GE(drawn.y0, expected[i].y - 1e-4f);
    EXPECT_LE(drawn.y1, expected[i].y + 0.03f + 1e-4f);
  }
  click(window()->done_button);
  party& p = player();
  for (int i = p.stack_count - 1; i >= 0; --i)
    if (p.stacks[static_cast<std::size_t>(i)].troop == lord) p.remove_stack(i);
  std::size_t k = 0;
  for (troop* t : {&hero, &second})
    for (int s : skills) t->set_skill_level(s, kept[k++]);
}

// A module's language file may name a skill in its own words ("skl_trade"
// as "Handel"): the party skills panel shows that name, as the character
// sheet does, not the skill's own English one.
TEST_F(PartyWindowPath, ThePartySkillsSpeakTheModulesLanguage) {
  g_translation_table.set_translation("skl_trade", "Handel");
  ASSERT_NO_FATAL_FAILURE(open_party_control());
  frame();
  std::vector<std::string> shown;
  if (const scrollable_container* panel = window()->skills_panel)
    if (const auto* lines = dynamic_cast<const container*>(panel->first_content_child()))
      for (const auto& l : lines->children) shown.emplace_back(l->text.view());
  click(window()->done_button);
  g_translation_table.set_translation("skl_trade", std::string(g_skills[0].name.view()));
  const auto starts = [&](const char* words) {
    return std::any_of(shown.begin(), shown.end(), [&](const std::string& s) { return s.rfind(words, 0) == 0; });
  };
  EXPECT_TRUE(starts("Handel (")) << "the translated name leads the trade line";
  EXPECT_FALSE(starts("Trade (")) << "the skill's own name is not shown beside it";
}

TEST_F(PartyWindowPath, DisbandTalkAndUpgradeAnswerTheMouse) {
  party& p = player();
  open_party_control();
  // The sample's party: the player, two crossbowmen, four farmers (who
  // upgrade to swordsmen); each member stack shows as the entry of its index.
  ASSERT_EQ(p.stack_count, 3);
  const int crossbowmen = p.stacks[1].count;
  const int farmer = p.stacks[2].troop;
  const int farmers = p.stacks[2].count;
  ASSERT_GE(crossbowmen, 2);
  ASSERT_GE(farmers, 2);

  // Disband sends one man of the chosen stack away.
  click(member_entry(1));
  ASSERT_EQ(window()->model->selected_stack(), 1);
  ASSERT_EQ(std::string(window()->move_button->text.view()), "Disband");
  click(window()->move_button);
  EXPECT_EQ(p.stacks[1].count, crossbowmen - 1);

  // Upgrade: one ready farmer becomes his first upgrade troop, in a stack of
  // his own after the others.
  ASSERT_NE(g_game->find_troop(farmer), nullptr);
  const int upgraded = g_game->find_troop(farmer)->upgrade_troop_1;
  ASSERT_GT(upgraded, 0);
  p.stacks[2].ready_to_upgrade = 1;
  click(member_entry(2));
  ASSERT_EQ(window()->model->selected_stack(), 2);
  ASSERT_TRUE(window()->upgrade_buttons[0]->is_active());
  click(window()->upgrade_buttons[0]);
  EXPECT_EQ(p.stacks[2].troop, farmer);
  EXPECT_EQ(p.stacks[2].count, farmers - 1);
  ASSERT_EQ(p.stack_count, 4);
  EXPECT_EQ(p.stacks[3].troop, upgraded);
  EXPECT_EQ(p.stacks[3].count, 1);

  // The troop's picture stays inside its box on the info panel: the right
  // half of the window keeps its lists.
  click(member_entry(2));
  ASSERT_NE(window()->picture, nullptr);
  const widget& picture = *window()->picture;
  EXPECT_NEAR(picture.size.x, 0.1f, 1e-4f);
  EXPECT_NEAR(picture.size.y, 0.12f, 1e-4f);
  if (mesh* m = picture.get_mesh(slot_background)) {
    for (const mesh_point& q : m->get_points()) {
      EXPECT_LE(q.position.x, 0.1f + 1e-4f);
      EXPECT_LE(q.position.y, 0.12f + 1e-4f);
    }
  }

  // Talk opens the conversation with the chosen man.
  ASSERT_TRUE(window()->talk_button->is_active());
  click(window()->talk_button);
  EXPECT_EQ(g_window_manager.top_id(), window_id::conversation);
}

// The chosen troop's picture goes with its name when nothing is chosen any
// more: after Reset, and after the last man of the chosen stack is disbanded;
// choosing a troop shows it again.
TEST_F(PartyWindowPath, TheTroopsPictureGoesWhenNothingIsChosen) {
  party& p = player();
  const int crossbowmen = p.stacks[1].count;
  p.stacks[1].count = 1;
  open_party_control();
  const auto picture_shown = [] {
    const widget* picture = window()->picture;
    return picture && !picture->is_hidden() && picture->get_mesh(slot_background) != nullptr;
  };
  const auto name_shown = [] { return !window()->selected_name->text.empty(); };

  click(member_entry(2));
  ASSERT_EQ(window()->model->selected_stack(), 2);
  ASSERT_TRUE(picture_shown());
  EXPECT_TRUE(name_shown());
  click(window()->reset_button);
  EXPECT_EQ(window()->model->selected_stack(), -1);
  EXPECT_FALSE(picture_shown());
  EXPECT_FALSE(name_shown());

  click(member_entry(1));
  ASSERT_EQ(window()->model->selected_stack(), 1);
  EXPECT_TRUE(picture_shown());
  ASSERT_EQ(std::string(window()->move_button->text.view()), "Disband");
  click(window()->move_button);  // the stack's one man leaves: the stack is gone
  EXPECT_EQ(window()->model->selected_stack(), -1);
  EXPECT_FALSE(picture_shown());
  EXPECT_FALSE(name_shown());

  click(window()->reset_button);
  p.stacks[1].count = crossbowmen;
}

// Selling captives to the lord (the screen his talk opens), nothing chosen
// yet: the player's side shows the prisoner-management hint exactly when the
// player has no level in that skill, on the player's own half of the screen
// beside his gold; the lord's side carries no headings, and neither a price,
// a warning nor the sell button shows before a captive is chosen.
TEST_F(PartyWindowPath, TheSellingScreenShowsThePrisonerHintByThePlayersSkillAlone) {
  constexpr int prisoner_management = 2;
  const std::string hint = "You need to learn prisoner management to take prisoners.";
  campaign_state& st = state();
  troop& player_troop = g_game->troops[static_cast<std::size_t>(st.player_troop)];
  const int kept_level = player_troop.get_skill_level(prisoner_management);
  std::int32_t lord = -1, looter = -1;
  for (std::size_t i = 0; i < g_game->troops.size(); ++i) {
    if (g_game->troops[i].id.equals_cstr("trp_lord")) lord = static_cast<std::int32_t>(i);
    if (g_game->troops[i].id.equals_cstr("trp_looter")) looter = static_cast<std::int32_t>(i);
  }
  ASSERT_GE(lord, 0);
  ASSERT_GE(looter, 0);
  ASSERT_GE(player().add_troops(st, looter, 2, stack_flag_prisoners), 0);
  for (const int level : {0, 1}) {
    SCOPED_TRACE("prisoner management " + std::to_string(level));
    player_troop.set_skill_level(prisoner_management, level);
    auto* screen = dynamic_cast<party_window*>(g_window_manager.window(window_id::party));
    ASSERT_NE(screen, nullptr);
    screen->partner_troop = lord;
    ASSERT_NO_FATAL_FAILURE(open_window(window_id::party, 2));
    ASSERT_EQ(window(), screen);
    frame();
    const std::vector<drawn_text> texts = drawn_texts();
    const auto named = [&](const std::string& words) {
      return std::find_if(texts.begin(), texts.end(), [&](const drawn_text& d) { return d.words == words; });
    };
    const auto line = named(hint);
    ASSERT_EQ(line != texts.end(), level == 0);
    if (line != texts.end()) {
      EXPECT_GT(line->at.x1 - line->at.x0, 0.1f);
      EXPECT_GT(line->at.y1 - line->at.y0, 0.005f);
      EXPECT_GE(line->at.x0, 0.0f);
      EXPECT_LE(line->at.x1, 1.0f);
      EXPECT_GE(line->at.y0, 0.0f);
      EXPECT_LE(line->at.y1, 0.75f);
      // On the player's half: nearer his gold line than the screen's middle.
      const auto gold = named(std::string(screen->gold_text->text.view()));
      ASSERT_NE(gold, texts.end());
      const float mid = (line->at.x0 + line->at.x1) / 2.0f;
      EXPECT_EQ(mid < 0.5f, (gold->at.x0 + gold->at.x1) / 2.0f < 0.5f);
    }
    EXPECT_TRUE(screen->troop_cost->is_hidden());
    EXPECT_TRUE(screen->move_button->is_hidden());
    EXPECT_TRUE(screen->notification->text.view().empty());
    for (const drawn_text& d : texts) {
      EXPECT_EQ(d.words.find("Price"), std::string::npos) << d.words;
      EXPECT_NE(d.words, "Rescued prisoners");
      EXPECT_NE(d.words, "Captured enemies");
    }
    click(screen->done_button);
  }
  player_troop.set_skill_level(prisoner_management, kept_level);
  party& p = player();
  for (int i = p.stack_count - 1; i >= 0; --i)
    if (p.stacks[static_cast<std::size_t>(i)].troop == looter && p.stacks[static_cast<std::size_t>(i)].is_prisoners())
      p.remove_stack(i);
}

// The sample's new game, its party window opened from the map: the hero
// knows enough of prisoner management to keep the ten captives the prisoner
// line offers, so no hint says he cannot take any.
TEST_F(PartyWindowPath, TheNewGamesPrisonerLineAndItsHintAgree) {
  constexpr int prisoner_management = 2;
  const troop& player_troop = g_game->troops[static_cast<std::size_t>(state().player_troop)];
  EXPECT_GE(player_troop.get_skill_level(prisoner_management), 1);
  ASSERT_NO_FATAL_FAILURE(open_party_control());
  party_window* screen = window();
  frame();
  const std::vector<drawn_text> texts = drawn_texts();
  bool prisoners_line = false;
  for (const drawn_text& d : texts) {
    EXPECT_NE(d.words, "You need to learn prisoner management to take prisoners.");
    prisoners_line = prisoners_line || d.words == "Prisoners: " + std::to_string(player().count_prisoners()) + " / 10";
  }
  EXPECT_TRUE(prisoners_line);
  click(screen->done_button);
}

// The info panel's texts and buttons are laid out in one frame, the panel's
// own: a module that moves the panel (to (0.1, 0.05) here) moves its texts
// with its buttons. The chosen troop's name stands at the panel's place plus
// its layout (0.02, 0.12), at (0.12, 0.17); Talk at (0.38, 0.16).
TEST_F(PartyWindowPath, TheInfoPanelsTextsMoveWithItsButtons) {
  ini_table moved = g_game_variables_table;
  for (ini_pair& p : moved.pairs) {
    if (p.key.view() == "party_bo_info_position_x") p.value = ruv_string("0.1");
    if (p.key.view() == "party_bo_info_position_y") p.value = ruv_string("0.05");
  }
  set_layout_variable_table(&moved);
  open_party_control();
  set_layout_variable_table(nullptr);
  ASSERT_NE(window(), nullptr);
  click(member_entry(1));
  ASSERT_EQ(window()->model->selected_stack(), 1);
  const widget& name = *window()->selected_name;
  const widget& cost = *window()->troop_cost;
  const widget& talk = *window()->talk_button;
  EXPECT_NEAR(name.absolute_position.x, 0.12f, 1e-4f);
  EXPECT_NEAR(name.absolute_position.y, 0.17f, 1e-4f);
  EXPECT_NEAR(cost.absolute_position.x, 0.12f, 1e-4f);
  EXPECT_NEAR(cost.absolute_position.y, 0.135f, 1e-4f);
  EXPECT_NEAR(talk.absolute_position.x, 0.38f, 1e-4f);
  EXPECT_NEAR(talk.absolute_position.y, 0.16f, 1e-4f);
  click(window()->done_button);
}

// After a battle with no party met and no menu to follow (the dispatcher's
// party request), the player releases one of his two crossbowmen to the
// other side. Pressing Escape leaves the window open; letting it go closes
// the window as Done does, and the man released takes the map as a party of
// his own at the player's place, the window's other side left empty.
TEST_F(PartyWindowPath, AfterABattleEscapeLetGoSendsTheReleasedMenOntoTheMap) {
  campaign_state& st = state();
  game_script_words& words = current_script_host().campaign->game_words();
  const std::int32_t kept_encounter = words.encountered_party;
  const std::int32_t kept_menu = g_meta_mission.next_menu;
  words.encountered_party = -1;
  g_meta_mission.next_menu = 0;
  // One more crossbowman than the party has, the one released.
  const int crossbowman = player().stacks[1].troop;
  ASSERT_GE(player().add_troops(st, crossbowman, 1, 0), 1);
  const std::int32_t crossbowmen = player().count_troop(crossbowman, false);
  ASSERT_GE(crossbowmen, 2);
  ASSERT_NO_FATAL_FAILURE(open_window(window_id::party, party_mode::after_battle));
  ASSERT_NE(window(), nullptr);
  const std::int32_t other = window()->model->partner_party();
  ASSERT_EQ(other, st.other_party);
  click(member_entry(1));
  ASSERT_EQ(std::string(window()->move_button->text.view()), "Release");
  click(window()->move_button);
  ASSERT_EQ(player().count_troop(crossbowman, false), crossbowmen - 1);
  ASSERT_EQ(st.find_party(other)->count_troop(crossbowman, false), 1);

  const std::int32_t before = st.parties.next_id();
  const auto play_keys = [](const std::string& lines) {
    std::vector<recorded_input_event> events;
    recorded_input_error error;
    ASSERT_TRUE(test::parse_recorded_events(lines, events, error)) << error.message;
    app->use_recorded_input(std::make_unique<recorded_input>(std::move(events)));
  };
  const std::uint32_t f = app->frame_counter + 1;
  ASSERT_NO_FATAL_FAILURE(play_keys(std::to_string(f) + " key 1 down\n" + std::to_string(f + 3) + " key 1 up\n"));
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(g_window_manager.top_id(), window_id::party) << "Escape held down leaves nothing";
  for (int i = 0; i < 3; ++i) frame();
  app->use_recorded_input(nullptr);
  EXPECT_EQ(g_window_manager.top_id(), window_id::game_menu) << "Escape let go leaves as Done does";

  std::int32_t released = -1;
  for (std::int32_t id = before; id < st.parties.next_id(); ++id)
    if (const party* p = st.find_party(id); p && p->count_troop(crossbowman, false) == 1) released = id;
  ASSERT_GE(released, 0) << "the released crossbowman takes the map as a party";
  const party& man = *st.find_party(released);
  EXPECT_EQ(man.position.x, player().position.x);
  EXPECT_EQ(man.position.y, player().position.y);
  if (const party* left = st.find_party(other)) {
    EXPECT_EQ(left->stack_count, 0);
  }

  st.remove_party(released);
  words.encountered_party = kept_encounter;
  g_meta_mission.next_menu = kept_menu;
}

// Hiring at a village: the chosen farmer's joining cost and wage stand on
// the info panel left of the Hire button and end before it, at a size still
// read at 1280 x 800 (9 pixels a letter at the least).
TEST_F(PartyWindowPath, TheHiringCostEndsBeforeTheHireButton) {
  campaign_state& st = state();
  const std::int32_t village = party_named(st, "p_village_millbrook");
  ASSERT_GE(village, 0);
  party* source = st.find_party(village);
  ASSERT_NE(source, nullptr);
  ASSERT_GT(source->stack_count, 0);
  game_script_words& words = current_script_host().campaign->game_words();
  const std::int32_t kept_source = words.game_party_word;
  words.game_party_word = village;
  ASSERT_NO_FATAL_FAILURE(open_window(window_id::party, party_mode::hire));
  ASSERT_NE(window(), nullptr);
  click(window()->entry_buttons[2][0]);
  ASSERT_EQ(window()->model->selected_stack(), 0);
  const widget& cost = *window()->troop_cost;
  const widget& hire = *window()->move_button;
  ASSERT_FALSE(cost.is_hidden());
  ASSERT_FALSE(hire.is_hidden());
  ASSERT_EQ(std::string(hire.text.view()), "Hire");
  ASSERT_NE(std::string(cost.text.view()).find("Joining cost"), std::string::npos) << cost.text.view();
  const test::drawn_area text = test::drawn_mesh_area(cost, slot_text);
  const test::drawn_area button = test::drawn_mesh_area(hire, slot_up);
  ASSERT_LT(text.x0, text.x1);
  ASSERT_LT(button.x0, button.x1);
  // On the button's row, and ending before it.
  EXPECT_LT(text.y0, button.y1);
  EXPECT_GT(text.y1, button.y0);
  EXPECT_LT(text.x1, button.x0) << "the cost runs under the Hire button";
  EXPECT_GE((text.y1 - text.y0) * 800.0f / 0.75f, 9.0f);
  click(window()->done_button);
  words.game_party_word = kept_source;
}

}  // namespace
