// The world map's tooltips: a party's strength line in its four forms, what
// it is doing, its troops and prisoners, the background by relation, a
// battle's two sides, and a track told as exactly as the tracker's skill
// allows.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../../campaign/support/fake_campaign.h"
#include "campaign/movement/party_ai.h"
#include "campaign/party/party.h"
#include "screens/world_map/map_labels.h"
#include "screens/world_map/map_tooltips.h"

using namespace hm;

namespace {

// Texts that show their key, with a placeholder where the callers pass one.
std::string key_text(const char* key) {
  static const std::map<std::string, std::string> with_values = {
      {"ui_following", "following %s"},       {"ui_travelling_to", "travelling to %s"},
      {"ui_n_hours", "%d hours"},             {"ui_between_hours", "%d-%d hours"},
      {"ui_party_size", "size %d"},           {"ui_party_size_between", "size %d-%d"},
      {"ui_combatants", "%d combatants"},     {"ui_fighting_against", "fighting %s"},
      {"ui_tracks_of_party", "tracks of %s"},
  };
  const auto it = with_values.find(key);
  return it == with_values.end() ? std::string(key) : it->second;
}

class MapTooltip : public ::testing::Test {
 protected:
  test::campaign_fixture f;
  int looter = -1;
  int lord = -1;
  std::int32_t player = -1;
  std::int32_t band = -1;
  map_tooltip_texts texts;

  void SetUp() override {
    test::fake_troop t;
    t.name = "looter";
    looter = f.world.add(t);
    test::fake_troop h;
    h.name = "Aldric";
    h.flags = troop_flag::hero;
    h.strength = 10;   // full health 10 + 35
    h.health = 27.0f;  // 60% of it
    lord = f.world.add(h);

    party& p = f.new_party();
    p.name = "You";
    p.faction = 1;
    // Parties the player's party has detected, as the map marks them.
    p.label_colour_mode = 1;
    player = p.id;
    f.game.player_party = player;
    f.game.add_troops_to_party(player, looter, 5, false);

    party& b = f.new_party();
    b.name = "Looters";
    b.faction = 2;
    b.label_colour_mode = 1;
    band = b.id;
    f.game.add_troops_to_party(band, looter, 10, false);

    texts.translate = key_text;
    texts.party_name = [](const party& q) { return std::string(q.name.view()); };
    texts.faction_name = [](int faction) { return faction == 2 ? std::string("Outlaws") : std::string("Kingdom"); };
  }

  std::vector<std::string> lines_of(std::int32_t id) {
    std::vector<std::string> out;
    for (const map_tooltip_line& l : party_map_tooltip(f.game, id, texts).lines) out.push_back(l.text);
    return out;
  }
};

TEST_F(MapTooltip, StrengthLineShowsWoundedAndPrisonersOnlyWhenThereAreSome) {
  struct strength_case {
    int wounded;
    int prisoners;
    const char* line;
  };
  const strength_case cases[] = {
      {0, 0, "Looters (10)"},
      {2, 0, "Looters (8/10)"},
      {0, 3, "Looters (10 + 3)"},
      {2, 3, "Looters (8/10 + 3)"},
  };
  for (const strength_case& k : cases) {
    party& b = *f.game.find_party(band);
    b.stacks[0].wounded = k.wounded;
    f.game.remove_troops_from_party(band, looter, 100, true, false);
    if (k.prisoners > 0) f.game.add_troops_to_party(band, looter, k.prisoners, true);
    const std::vector<std::string> lines = lines_of(band);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], k.line);
    // The line after the party's own names its faction.
    EXPECT_EQ(lines[1], "(Outlaws)");
  }
}

TEST_F(MapTooltip, APartyTellsWhatItDoesAndListsItsTroopsAndPrisoners) {
  party& b = *f.game.find_party(band);
  b.stacks[0].wounded = 2;
  f.game.add_troops_to_party(band, lord, 1, false);
  f.game.add_troops_to_party(band, looter, 3, true);
  b.current_behaviour = behaviour::attack;
  b.current_target = player;
  const std::vector<std::string> expected = {
      "Looters (9/11 + 3)", "(Outlaws)", "following You", "ui_troops", "looter (8/10)", "Aldric (60%)",
      "ui_prisoners",       "looter (3)",
  };
  EXPECT_EQ(lines_of(band), expected);

  // The player's own party going for a party travels to it, as does any
  // party going for a fixed place.
  party& me = *f.game.find_party(player);
  me.current_behaviour = behaviour::attack;
  me.current_target = band;
  EXPECT_EQ(lines_of(player)[2], "travelling to Looters");
  party& town = f.new_party();
  town.name = "Westmarch";
  town.flags = party_flag_fixed_place;
  town.label_colour_mode = 1;
  b.current_target = town.id;
  EXPECT_EQ(lines_of(band)[2], "travelling to Westmarch");
  // A fixed place lists defenders.
  f.game.add_troops_to_party(town.id, looter, 4, false);
  const std::vector<std::string> town_lines = lines_of(town.id);
  EXPECT_EQ(town_lines[3], "ui_defenders");
}

TEST_F(MapTooltip, BackgroundAndTextColourFollowTheRelationToThePlayer) {
  struct relation_case {
    float relation;
    std::uint32_t background;
  };
  const relation_case cases[] = {
      {-0.5f, 0xFF200000u},  // hostile: dark red
      {0.0f, 0xFF101010u},   // neutral: grey
      {0.0005f, 0xFF101010u},
      {0.3f, 0xFF002000u},  // friendly: dark green
  };
  for (const relation_case& k : cases) {
    f.world.relations[{2, 1}] = k.relation;
    f.world.relations[{1, 2}] = k.relation;
    const map_tooltip t = party_map_tooltip(f.game, band, texts);
    EXPECT_EQ(t.background, k.background) << k.relation;
    EXPECT_EQ(t.text_colour, relation_to_label_colour(k.relation, true)) << k.relation;
  }
}

TEST_F(MapTooltip, ABattleShowsTheSecondSideFirstAndNoOrders) {
  party& knights = f.new_party();
  knights.name = "Knights";
  knights.label_colour_mode = 1;
  f.game.add_troops_to_party(knights.id, looter, 4, false);
  f.game.create_battle_event(0.0f, 0.0f, knights.id, band);
  const std::vector<std::string> lines = lines_of(knights.id);
  const std::vector<std::string> expected = {"ui_capital_battle", "Looters (10)", "(Outlaws)", "ui_troops",
                                             "looter (10)",       " ",            "ui_capital_versus",
                                             "Knights (4)",       "(Kingdom)",    "ui_troops",
                                             "looter (4)"};
  EXPECT_EQ(lines, expected);
}

// What the player's party has not detected is known by name alone: a band
// fading out of sight, a town far off (always shown, flag 0x4000), or one
// side of a battle; the colours still tell the relation.
TEST_F(MapTooltip, AnUndetectedPartyShowsItsNameOnly) {
  party& b = *f.game.find_party(band);
  b.label_colour_mode = 0;
  b.current_behaviour = behaviour::attack;
  b.current_target = player;
  f.world.relations[{2, 1}] = -0.5f;
  f.world.relations[{1, 2}] = -0.5f;
  const map_tooltip t = party_map_tooltip(f.game, band, texts);
  std::vector<std::string> lines;
  for (const map_tooltip_line& l : t.lines) lines.push_back(l.text);
  EXPECT_EQ(lines, std::vector<std::string>{"Looters"});
  EXPECT_EQ(t.background, 0xFF200000u);
  EXPECT_EQ(t.lines[0].colour, relation_to_label_colour(-0.5f, true));

  party& town = f.new_party();
  town.name = "Westmarch";
  town.flags = party_flag_fixed_place | 0x4000;
  f.game.add_troops_to_party(town.id, looter, 4, false);
  EXPECT_EQ(lines_of(town.id), std::vector<std::string>{"Westmarch"});

  // In a battle the undetected side is named, the detected one described.
  party& knights = f.new_party();
  knights.name = "Knights";
  knights.label_colour_mode = 1;
  f.game.add_troops_to_party(knights.id, looter, 4, false);
  f.game.create_battle_event(0.0f, 0.0f, knights.id, band);
  const std::vector<std::string> expected = {"ui_capital_battle", "Looters", " ", "ui_capital_versus",
                                             "Knights (4)",       "(Kingdom)", "ui_troops", "looter (4)"};
  EXPECT_EQ(lines_of(knights.id), expected);
}

TEST(TrackTooltip, AgeAndSizeNarrowWithTheTrackingSkill) {
  struct track_case {
    int age;
    int troops;
    bool battle;
    int skill;
    std::vector<std::string> lines;
  };
  const track_case cases[] = {
      // Skill 1 tells only what it is.
      {5, 7, false, 1, {"ui_tracks"}},
      // Skill 2: steps of age / 3 hours (at least 1): 5 hours exactly; 7 men
      // in steps of 2: 6 to 7.
      {5, 7, false, 2, {"ui_tracks", "5 hours", "size 6-7"}},
      // A fresh track is an hour old.
      {0, 1, false, 2, {"ui_tracks", "ui_1_hour", "size 1"}},
      // 20 hours in steps of 6: 18 to 23; skill 3 narrows the step to 4: 20 to 23.
      {20, 3, false, 2, {"ui_tracks", "18-23 hours", "size 3"}},
      {20, 3, false, 3, {"ui_tracks", "20-23 hours", "size 3"}},
      // Ages beyond 32 hours stop at 32.
      {60, 3, false, 2, {"ui_tracks", "32 hours", "size 3"}},
      // Battle remains count the combatants.
      {5, 40, true, 2, {"ui_battleground", "5 hours", "40 combatants"}},
  };
  for (const track_case& k : cases) {
    std::vector<std::string> got;
    for (const map_tooltip_line& l : track_tooltip_lines(k.age, k.troops, k.battle, k.skill, key_text))
      got.push_back(l.text);
    EXPECT_EQ(got, k.lines) << k.age << " h, " << k.troops << " men, skill " << k.skill;
  }
}

// From tracking level 4 on a track may name the kind of party that left it:
// the track's value modulo 7 below level - 3 tells it, so one value in seven
// at level 4 and all of them from level 10; battle remains and tracks of no
// template never do.
TEST(TrackTooltip, HigherTrackingNamesThePartysKindOnMoreTracks) {
  struct clue_case {
    int skill;
    int value;
    int templ;
    bool battle;
    bool told;
  };
  const clue_case cases[] = {
      {3, 0, 2, false, false},  // below level 4 never
      {4, 0, 2, false, true},   {4, 7, 2, false, true},  {4, 14, 2, false, true},  {4, 1, 2, false, false},
      {6, 2, 2, false, true},   {6, 3, 2, false, false}, {9, 5, 2, false, true},   {9, 6, 2, false, false},
      {9, 13, 2, false, false}, {10, 6, 2, false, true}, {10, 13, 2, false, true},
      {10, 0, 2, true, false},  // battle remains
      {10, 0, -1, false, false},  // a party of no template
  };
  for (const clue_case& k : cases) {
    track_template_clue clue;
    clue.template_index = k.templ;
    clue.value = k.value;
    clue.name = k.templ >= 0 ? "Looters" : "";
    const std::vector<map_tooltip_line> lines = track_tooltip_lines(5, 7, k.battle, k.skill, key_text, clue);
    // Title, age and size (or combatants), then the clue when told.
    ASSERT_EQ(lines.size(), k.told ? 4u : 3u) << "skill " << k.skill << " value " << k.value;
    if (k.told) {
      EXPECT_EQ(lines[3].text, "tracks of Looters");
      EXPECT_EQ(lines[3].colour, 0xFFF0F0F0u);
      EXPECT_EQ(lines[3].size, 0.025f);
    }
  }
}

}  // namespace
