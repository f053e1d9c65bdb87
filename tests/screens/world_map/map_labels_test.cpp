// Party labels on the world map: colour by relation, count text and scale.
#include <gtest/gtest.h>

#include "campaign/party/party.h"
#include "screens/world_map/map_labels.h"
#include "script/hooks/shared_routines.h"

using namespace hm;

namespace {

// Each relation maps to float channels that pack into one ARGB word with alpha full; for example
// the dimmed hostile red 0.8175 becomes 0.8175 x 256 = 209.28, truncated to 0xD1, and friendly
// green 1.0 becomes 256, capped to 0xFF.
TEST(MapLabels, ColourFollowsTheRelation) {
  struct colour_case {
    float relation;
    bool bright;
    std::uint32_t argb;
  };
  // Channels pack as value x 256, truncated, at most 255.
  const colour_case cases[] = {
      {0.0f, true, 0xFFFFFFFFu},      // neutral: white
      {0.00005f, true, 0xFFFFFFFFu},  // within the dead zone
      {-1.0f, false, 0xFFD13333u},    // hostile, dimmed: 0.8175, 0.2, 0.2
      {-1.0f, true, 0xFFF30000u},     // hostile: 0.95, 0, 0
      {1.0f, true, 0xFF80FF33u},      // friendly: 0.5, 1, 0.2
      {0.0f, false, 0xFFD9D9A7u},     // neutral, dimmed: 0.85, 0.85, 0.655
      {-0.5f, true, 0xFFF35353u},     // half hostile: 0.95, 0.325, 0.325
  };
  // A failure prints both the relation and the bright flag, since the same relation gives
  // different colours dimmed and bright.
  for (const colour_case& k : cases)
    EXPECT_EQ(relation_to_label_colour(k.relation, k.bright), k.argb) << k.relation << " " << k.bright;
}

// Troop counts and label scale are pure functions of their arguments, so each call's result is
// checked on its own.
TEST(MapLabels, CountAndScale) {
  // The second count is added after a plus sign only when it is not zero; a party with no troops
  // still reads "0".
  EXPECT_EQ(troop_count_label(12, 3), "12+3");
  EXPECT_EQ(troop_count_label(12, 0), "12");
  EXPECT_EQ(troop_count_label(0, 0), "0");
  // Only the bits 0x1000 and 0x2000 choose the scale: none gives 0.5, 0x1000 alone 0.75, and any
  // value with 0x2000 set gives 1.0, whether or not 0x1000 is also set.
  EXPECT_EQ(get_label_scale(0x0), 0.5f);
  EXPECT_EQ(get_label_scale(0x1000), 0.75f);
  EXPECT_EQ(get_label_scale(0x2000), 1.0f);
  EXPECT_EQ(get_label_scale(0x3000), 1.0f);
  // Other flags do not count.
  EXPECT_EQ(get_label_scale(0x400 | 0x1000), 0.75f);
}

TEST(MapLabels, PartyColourByWhoAndWhatTheModuleShows) {
  struct look_case {
    const char* what;
    party_label_look look;
    std::uint32_t argb;
  };
  // Fills every field of a party_label_look, so each case below fits on one line.
  auto look = [](std::uint32_t flags, bool player, float relation, int mode, bool faction, std::uint32_t colour) {
    party_label_look l;
    l.flags = flags;
    l.is_player = player;
    l.relation = relation;
    l.colour_mode = mode;
    l.show_faction_colour = faction;
    l.faction_colour = colour;
    return l;
  };
  // The first two cases rank the rules: the player's own party is white unless it has fixed
  // colours. Under fixed colours -0.005 still counts as a friend. Without a faction colour, colour
  // mode 1 gives the bright relation colour of the first test.
  const look_case cases[] = {
      {"the player's own party is white", look(0, true, -1.0f, 0, true, 0xFF102030u), 0xFFFFFFFFu},
      {"fixed colours, friend", look(party_flag_fixed_label_colours, false, 0.0f, 0, false, 0), 0xFF22AAFFu},
      {"fixed colours, barely hostile", look(party_flag_fixed_label_colours, false, -0.005f, 0, false, 0),
       0xFF22AAFFu},
      {"fixed colours, hostile", look(party_flag_fixed_label_colours, false, -0.5f, 0, false, 0), 0xFFAA22DDu},
      {"fixed colours on the player's own party", look(party_flag_fixed_label_colours, true, 0.0f, 0, true, 0xFF102030u),
       0xFF22AAFFu},
      {"fixed colours on the player's own hostile party",
       look(party_flag_fixed_label_colours, true, -0.5f, 0, false, 0), 0xFFAA22DDu},
      {"faction colour as it is", look(0, false, -1.0f, 0, true, 0xFF406080u), 0xFF406080u},
      // x 1.2 per channel, truncated and capped, alpha full: D0 -> F9, F0 -> FF, 40 -> 4C.
      {"faction colour brightened", look(0, false, -1.0f, 1, true, 0x00D0F040u), 0xFFF9FF4Cu},
      {"hostile, dimmed", look(0, false, -1.0f, 0, false, 0), 0xFFD13333u},
      {"hostile, bright", look(0, false, -1.0f, 1, false, 0), 0xFFF30000u},
  };
  for (const look_case& k : cases) EXPECT_EQ(party_label_colour(k.look), k.argb) << k.what;
}

// The fixed-place flag shows the name in place of the counts, whatever the troop numbers.
TEST(MapLabels, TextIsTheCountOrAFixedPlacesName) {
  EXPECT_EQ(party_label_text(0, "Looters", 12, 3), "12+3");
  EXPECT_EQ(party_label_text(0, "Looters", 12, 0), "12");
  EXPECT_EQ(party_label_text(party_flag_fixed_place, "Westmarch", 40, 2), "Westmarch");
  // No troop count: no label, a fixed place's name included.
  EXPECT_EQ(party_label_text(party_flag_no_troop_count, "Looters", 12, 0), "");
  EXPECT_EQ(party_label_text(party_flag_no_troop_count | party_flag_fixed_place, "Westmarch", 40, 0), "");
}

}  // namespace
