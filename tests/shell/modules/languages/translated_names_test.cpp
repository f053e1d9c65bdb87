// A module that names its troops in the player's language (troops.csv of
// its languages/en folder), played by the running game: the names over its
// men in battle are those names, as its conversations have them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "module/loading/game.h"
#include "module/troops/troop.h"
#include "render/entity/entity.h"
#include "shell/support/battle_road.h"

using namespace hm;

namespace {

class TranslatedNames : public test::battle_road {
 protected:
  static void SetUpTestSuite() {
    start_game(nullptr, [](const test::temp_home& home) {
      std::ofstream csv(home.data() / "Modules" / "Sample" / "languages" / "en" / "troops.csv");
      for (const auto& [id, name] : names) csv << id << "|" << name << "\n";
    });
  }
  static inline const std::vector<std::pair<std::string, std::string>> names = {
      {"trp_farmer", "Fieldhand"},   {"trp_archer", "Longbowman"},  {"trp_swordsman", "Blade"},
      {"trp_crossbowman", "Arbalist"}, {"trp_horseman", "Lancer"}, {"trp_looter", "Cutpurse"}};
};

// The first battle's template shows friendly names: each friend's label
// holds one glyph (two triangles) per letter of his troop's translated name,
// none of the module's own ("Farmer", "Crossbowman", ...), and is shown.
TEST_F(TranslatedNames, AFriendsLabelShowsHisTroopsTranslatedName) {
  start_battle();
  for (int i = 0; i < 3; ++i) frame();
  mission& m = *current_mission;
  const agent& player = *m.get_live_agent(m.player_agent);
  int labelled = 0;
  for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
    const agent* a = m.get_live_agent(i);
    if (a == nullptr || a->is_horse() || a->index == m.player_agent || !m.teams_are_allies(a->team, player.team)) continue;
    const troop* t = g_game->find_troop(a->troop);
    ASSERT_NE(t, nullptr);
    const auto named = std::find_if(names.begin(), names.end(), [t](const auto& n) { return t->id == n.first.c_str(); });
    ASSERT_NE(named, names.end()) << t->id.c_str();
    ASSERT_NE(a->label_entity, nullptr);
    ASSERT_FALSE(a->label_entity->meshes.empty());
    EXPECT_EQ(a->label_entity->meshes[0]->get_faces().size(), 2 * named->second.size()) << t->id.c_str();
    EXPECT_EQ(a->label_entity->visible, 1);
    ++labelled;
  }
  EXPECT_GT(labelled, 0);
}

}  // namespace
