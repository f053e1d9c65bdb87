// Values that a character file or a saved game may set without a bound, at
// the ends of what their fields hold, through the running game: imported into
// the player's character, shown in his windows, spent on the sheet, carried
// over the map's days and into a battle, saved and loaded back. The code that
// does arithmetic on them is built with the undefined-behaviour sanitizer in
// this test program (tests/CMakeLists.txt): a sum that wraps, or a real that
// does not fit the whole number it is turned into, ends the run with its
// report. The values kept are those the file gave; what is worked out from
// them is worked out in 64 bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "campaign/game/campaign_game.h"
#include "campaign/party/campaign_state.h"
#include "campaign/party/party.h"
#include "module/loading/game.h"
#include "module/records/world_records.h"
#include "module/troops/troop.h"
#include "screens/character/character_file.h"
#include "screens/character/character_sheet.h"
#include "screens/character/character_window.h"
#include "screens/menus/menu_window_host.h"
#include "screens/party/party_window.h"
#include "script/host/script_host.h"
#include "shell/support/started_game.h"
#include "widgets/widget/container.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

namespace fs = std::filesystem;

constexpr int attribute_intelligence = 2;
constexpr std::int32_t largest = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t smallest = std::numeric_limits<std::int32_t>::min();

// What a character file sets, and what the character holds after the import.
struct character_values {
  std::int32_t strength, agility, intelligence, charisma;
  std::int32_t gold, experience;
  std::int32_t attribute_points, skill_points, weapon_points;
};

class ExtremeValues : public test::started_game {
 protected:
  void SetUp() override {
    ASSERT_NE(app, nullptr);
    new_game();
    ASSERT_NE(app->campaign(), nullptr);
  }
  void TearDown() override { g_window_manager.set_window(window_id::game_menu); }

  static troop& player() { return *g_game->find_troop(g_game->player_troop); }
  static campaign_state& state() { return app->campaign()->state; }
  static party& player_party() { return *state().find_party(state().player_party); }

  static void import_text(const std::string& text) {
    const fs::path file = home->path() / "extremes.txt";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    ASSERT_TRUE(import_character_file(player(), file.string()));
  }
  static character_values values_of(const troop& t) {
    return {t.attributes[0], t.attributes[1], t.attributes[2], t.attributes[3], t.gold,
            t.experience,    t.attribute_points, t.skill_points, t.proficiency_points};
  }
  static void expect_values(const troop& t, const character_values& v) {
    const character_values got = values_of(t);
    EXPECT_EQ(got.strength, v.strength);
    EXPECT_EQ(got.agility, v.agility);
    EXPECT_EQ(got.intelligence, v.intelligence);
    EXPECT_EQ(got.charisma, v.charisma);
    EXPECT_EQ(got.gold, v.gold);
    EXPECT_EQ(got.experience, v.experience);
    EXPECT_EQ(got.attribute_points, v.attribute_points);
    EXPECT_EQ(got.skill_points, v.skill_points);
    EXPECT_EQ(got.weapon_points, v.weapon_points);
  }

  // The player's sheet as the game menu's key opens it.
  static character_window* open_sheet() {
    auto* sheet = dynamic_cast<character_window*>(g_window_manager.window(window_id::character));
    if (!sheet) return nullptr;
    sheet->state_word = 1;
    sheet->creation = creation_state::none;
    sheet->parameters[0] = g_game->player_troop;
    sheet->return_window = window_id::game_menu;
    g_window_manager.set_window(window_id::character);
    frame();
    return sheet;
  }
  // The texts drawn under a widget (shown, with glyphs in their text mesh;
  // a text line keeps its glyphs where other widgets keep their face).
  static void drawn_texts(const widget& w, std::vector<std::string>& out) {
    if (w.is_hidden()) return;
    const mesh* m = w.get_mesh(w.get_type() == widget_type::text_widget ? slot_background : slot_text);
    if (!w.text.view().empty() && m && !m->get_faces().empty()) out.emplace_back(w.text.view());
    if (const auto* c = dynamic_cast<const container*>(&w))
      for (const auto& child : c->children) drawn_texts(*child, out);
  }
  static std::vector<std::string> sheet_texts(const character_window& sheet) {
    std::vector<std::string> out;
    if (sheet.root) drawn_texts(*sheet.root, out);
    return out;
  }
  static bool drawn(const std::vector<std::string>& texts, const std::string& text) {
    for (const std::string& t : texts)
      if (t == text) return true;
    return false;
  }

  // A click on a widget of the top window, as its own frame takes it.
  static void click(widget* w) {
    ASSERT_NE(w, nullptr);
    w->raise_event(ui_event::clicked);
    g_window_manager.frame(0.02f);
    frame();
  }

  // The party rests on the world map for the hours, the evening's reports
  // closed as they open.
  static void rest_on_the_map(float hours) {
    g_window_manager.set_window(window_id::world_map);
    frame();
    campaign_game& c = *app->campaign();
    c.state.rest_time = hours;
    for (int i = 0; i < 20000 && c.state.rest_time > 0.0f; ++i) {
      if (g_window_manager.top_id() != window_id::world_map) g_window_manager.set_window(window_id::world_map);
      frame();
    }
    c.state.rest_time = 0.0f;
  }

  // Saved into the slot and loaded back through the main menu.
  static void save_and_load(int slot) {
    ASSERT_EQ(current_menu_host().save_game(slot, nullptr), 0);
    ASSERT_NO_FATAL_FAILURE(restore_saved_game(slot));
    ASSERT_NE(app->campaign(), nullptr);
    ASSERT_EQ(g_window_manager.top_id(), window_id::world_map);
  }
};

// Each file's values are kept as the file gives them (experience, skills and
// proficiencies held to their ranges), the health follows the strength in 64
// bits, the sheet shows both, and a save and a load give the same character
// back.
TEST_F(ExtremeValues, ACharacterFileAtTheEndsOfItsFieldsIsKeptShownSavedAndLoaded) {
  struct row {
    const char* what;
    std::string file;
    character_values kept;
    int ironflesh;
    int proficiency;
  };
  std::string skills_at_most;
  std::string skills_at_least;
  for (int s = 0; s < skill_count; ++s) {
    ruv_string name = g_skills[static_cast<std::size_t>(s)].name;
    name.to_lower();
    name.spaces_to_underscores();
    skills_at_most += std::string(name.view()) + " = 2147483647\n";
    skills_at_least += std::string(name.view()) + " = -2147483648\n";
  }
  const char* proficiencies[] = {"one_handed_weapons", "two_handed_weapons", "polearms", "archery",
                                 "crossbows",          "throwing",           "firearms"};
  std::string proficiencies_at_most;
  std::string proficiencies_at_least;
  for (const char* p : proficiencies) {
    proficiencies_at_most += std::string(p) + " = 2147483647\n";
    proficiencies_at_least += std::string(p) + " = -2147483648\n";
  }
  const int ironflesh_most = std::min(10, g_skills[skill_ironflesh].max_level);
  const row rows[] = {
      {"every value at the top",
       "xp = 2147483647\nmoney = 2147483647\nattribute_points = 2147483647\nskill_points = 2147483647\n"
       "weapon_points = 2147483647\nstrength = 2147483647\nagility = 2147483647\nintelligence = 2147483647\n"
       "charisma = 2147483647\n" +
           skills_at_most + proficiencies_at_most,
       {largest, largest, largest, largest, largest, max_imported_experience, largest, largest, largest},
       ironflesh_most,
       max_imported_proficiency},
      {"every value at the bottom",
       "xp = -2147483648\nmoney = -2147483648\nattribute_points = -2147483648\nskill_points = -2147483648\n"
       "weapon_points = -2147483648\nstrength = -2147483648\nagility = -2147483648\nintelligence = -2147483648\n"
       "charisma = -2147483648\n" +
           skills_at_least + proficiencies_at_least,
       {smallest, smallest, smallest, smallest, smallest, 0, smallest, smallest, smallest},
       0,
       0},
      // Beyond 64 bits the decimal conversion stops at the field's nearer end.
      {"numbers longer than any field",
       "xp = 99999999999999999999999\nmoney = -99999999999999999999999\nstrength = 99999999999999999999999\n"
       "agility = -99999999999999999999999\nintelligence = 7\ncharisma = 7\nattribute_points = 3\n"
       "skill_points = 99999999999999999999999\nweapon_points = -99999999999999999999999\n",
       {largest, smallest, 7, 7, smallest, max_imported_experience, 3, largest, smallest},
       -1,
       -1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_NO_FATAL_FAILURE(new_game());
    troop& before = player();
    const float health_before = before.max_hit_points;
    const int ironflesh = r.ironflesh >= 0 ? r.ironflesh : before.get_skill_level(skill_ironflesh);
    ASSERT_NO_FATAL_FAILURE(import_text(r.file));
    troop& t = player();
    expect_values(t, r.kept);
    EXPECT_EQ(t.get_skill_level(skill_ironflesh), ironflesh);
    if (r.proficiency >= 0) {
      for (int p = 0; p < troop_proficiency_count; ++p) EXPECT_EQ(t.get_proficiency(p), r.proficiency) << p;
    }
    // strength + 35 + 2 x ironflesh, in 64 bits; the health never stands
    // above it.
    const std::int64_t most = std::int64_t{r.kept.strength} + 35 + 2 * ironflesh;
    EXPECT_EQ(t.get_max_hit_points(), most);
    EXPECT_EQ(t.max_hit_points, std::min(health_before, static_cast<float>(most)));

    // The sheet shows what the character holds, the health with its
    // maximum.
    character_window* sheet = open_sheet();
    ASSERT_NE(sheet, nullptr);
    const std::vector<std::string> texts = sheet_texts(*sheet);
    EXPECT_TRUE(drawn(texts, "Health: " + std::to_string(static_cast<std::int64_t>(t.max_hit_points)) + " / " +
                                 std::to_string(most)));
    EXPECT_TRUE(drawn(texts, "Attribute points: " + std::to_string(r.kept.attribute_points)));
    EXPECT_TRUE(drawn(texts, "Weapon points: " + std::to_string(r.kept.weapon_points)));
    EXPECT_TRUE(drawn(texts, "Experience: " + std::to_string(r.kept.experience)));

    // The file written back holds the same values.
    const std::string exported = write_character_text(t);
    EXPECT_NE(exported.find("\nstrength = " + std::to_string(r.kept.strength) + "\n"), std::string::npos);
    EXPECT_NE(exported.find("\nmoney = " + std::to_string(r.kept.gold) + "\n"), std::string::npos);

    const character_values kept = values_of(t);
    const float health = t.max_hit_points;
    ASSERT_NO_FATAL_FAILURE(save_and_load(4));
    expect_values(player(), kept);
    EXPECT_EQ(player().max_hit_points, health);
  }
}

// Points at the top of their range meet the sheet's raises and the levels
// that experience brings: each stops at the range's end, and nothing else
// changes.
TEST_F(ExtremeValues, PointsAtTheTopStopThereWhenTheyAreSpentOrGained) {
  ASSERT_NO_FATAL_FAILURE(
      import_text("xp = 0\nagility = 5\nintelligence = 5\nattribute_points = 2147483647\n"
                  "skill_points = 2147483647\nweapon_points = 2147483647\n"));
  character_window* sheet = open_sheet();
  ASSERT_NE(sheet, nullptr);
  // Agility gives weapon points, intelligence a skill point: both are full.
  ASSERT_NO_FATAL_FAILURE(click(sheet->attribute_buttons[attribute_agility]));
  ASSERT_NO_FATAL_FAILURE(click(sheet->attribute_buttons[attribute_intelligence]));
  troop& t = player();
  EXPECT_EQ(t.attributes[attribute_agility], 6);
  EXPECT_EQ(t.attributes[attribute_intelligence], 6);
  EXPECT_EQ(t.attribute_points, largest - 2);
  EXPECT_EQ(t.proficiency_points, largest);
  EXPECT_EQ(t.skill_points, largest);

  // Levels gained: each adds points, which stay at the top.
  state().world.add_troop_experience(g_game->player_troop, 10000);
  EXPECT_GT(player().level, 1);
  EXPECT_EQ(player().skill_points, largest);
  EXPECT_EQ(player().proficiency_points, largest);
  EXPECT_EQ(player().experience, 10000);
  player().experience = largest;
  state().world.add_troop_experience(g_game->player_troop, 10000);
  EXPECT_EQ(player().experience, largest);
}

// Reals a saved game may hold in the character's fields: not a number,
// infinities and values past every whole number. They come back from a save
// as they were; shown and written to a character file they are whole
// numbers at the range's ends (not a number: 0).
TEST_F(ExtremeValues, RealsASaveMayHoldAreShownAndExportedAsWholeNumbersAtTheEnds) {
  const float infinity = std::numeric_limits<float>::infinity();
  const float values[troop_proficiency_count] = {std::nanf(""), infinity, -infinity, 1e30f, -1e30f, 699.5f, 0.0f};
  const char* exported_lines[troop_proficiency_count] = {
      "one_handed_weapons = 0\n",     "two_handed_weapons = 2147483647\n", "polearms = -2147483648\n",
      "archery = 2147483647\n",       "crossbows = -2147483648\n",          "throwing = 699\n",
      "firearms = 0\n"};
  troop& t = player();
  for (int p = 0; p < troop_proficiency_count; ++p) t.proficiencies[static_cast<std::size_t>(p)] = values[p];
  t.max_hit_points = infinity;
  ASSERT_NO_FATAL_FAILURE(save_and_load(5));
  troop& loaded = player();
  EXPECT_TRUE(std::isnan(loaded.proficiencies[0]));
  for (int p = 1; p < troop_proficiency_count; ++p)
    EXPECT_EQ(loaded.proficiencies[static_cast<std::size_t>(p)], values[p]) << p;
  EXPECT_EQ(loaded.max_hit_points, infinity);

  character_window* sheet = open_sheet();
  ASSERT_NE(sheet, nullptr);
  const std::vector<std::string> texts = sheet_texts(*sheet);
  EXPECT_TRUE(drawn(texts, "Health: 2147483647 / " + std::to_string(loaded.get_max_hit_points())));
  const std::string exported = write_character_text(loaded);
  for (const char* line : exported_lines) EXPECT_NE(exported.find(line), std::string::npos) << line << exported;
}

// Troop counts a saved game may hold, up to the largest: the party's sums,
// its wages and its strength are worked out without wrapping over the map's
// days, the party window shows the counts, and a save and a load keep them.
TEST_F(ExtremeValues, StackCountsAtTheTopAreCountedPaidAndKept) {
  party& p = player_party();
  ASSERT_GE(p.stack_count, 3);
  p.stacks[1].count = largest;
  p.stacks[1].wounded = 0;
  p.stacks[2].count = largest;
  p.stacks[2].wounded = largest;
  player().gold = smallest;
  ASSERT_NO_FATAL_FAILURE(open_window(window_id::party, 0));
  ASSERT_EQ(g_window_manager.top_id(), window_id::party);
  g_window_manager.set_window(window_id::game_menu);
  ASSERT_NO_FATAL_FAILURE(rest_on_the_map(48.0f));
  // Nobody deserts from a stack this large in a day by more than the stack
  // holds, and the purse never stays below 0 past an evening.
  EXPECT_GE(player().gold, 0);
  const std::int32_t first = player_party().stacks[1].count;
  const std::int32_t second = player_party().stacks[2].count;
  ASSERT_NO_FATAL_FAILURE(save_and_load(6));
  EXPECT_EQ(player_party().stacks[1].count, first);
  EXPECT_EQ(player_party().stacks[2].count, second);
  ASSERT_NO_FATAL_FAILURE(open_window(window_id::party, 0));
  EXPECT_EQ(g_window_manager.top_id(), window_id::party);
}

// A character of the largest strength and agility fights the first battle:
// his health, his blows and his pace are worked out from them without a
// wrapped sum, and the battle goes on.
TEST_F(ExtremeValues, AStrongestCharacterFightsTheFirstBattle) {
  ASSERT_NO_FATAL_FAILURE(
      import_text("strength = 2147483647\nagility = 2147483647\nironflesh = 10\npower_strike = 10\n"
                  "one_handed_weapons = 699\nathletics = 10\n"));
  ASSERT_NO_FATAL_FAILURE(take_the_first_menus_battle());
  ASSERT_EQ(g_window_manager.top_id(), window_id::mission_screen);
  for (int i = 0; i < 600 && g_window_manager.top_id() == window_id::mission_screen; ++i) frame(16'667);
}

}  // namespace
