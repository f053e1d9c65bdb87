/*
 * Tests the daily upkeep steps: the desertion chances by limits and morale, the sentence that
 * names deserters, the limits check that drops regulars and writes the report, and the training
 * that healthy heroes give lower members. upkeep_fixture gives each test a player party led by a
 * level 10 hero under a companion limit of 20. voice_into records each message with its colour,
 * and its translations return their keys except for a few.
 */
#include "campaign/upkeep/daily_upkeep.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/base/module_settings.h"
#include "tests/campaign/support/fake_campaign.h"
#include "script/host/skill_ids.h"

namespace hm {
namespace {


// Lines and colours share an index: each message appends one of each.
struct said {
  std::vector<std::string> lines;
  std::vector<std::uint32_t> colours;
};

// Texts are their keys, but for the joining word, the two endings and the
// training total, which have their own.
upkeep_voice voice_into(said& out) {
  upkeep_voice v;
  v.translate = [](const char* key) {
    const std::string k = key;
    if (k == "ui_and_one_space") return ruv_string("and ");
    if (k == "ui_has_deserted_the_party") return ruv_string("has deserted.");
    if (k == "ui_have_deserted_the_party") return ruv_string("have deserted.");
    if (k == "ui_total_experience_gained_through_training_number") return ruv_string("Total: %d %s%%");
    return ruv_string(key);
  };
  // The lambda holds out by reference, so the said must outlive the voice.
  v.message = [&out](std::string_view text, std::uint32_t colour) {
    out.lines.emplace_back(text);
    out.colours.push_back(colour);
  };
  return v;
}

TEST(DailyUpkeep, DesertionChancesFollowTheLimitsAndTheMorale) {
  struct row {
    std::int32_t members, companion_limit, prisoners, prisoner_limit;
    float morale;
    float cm, cp;
  };
  // -0.01 is the chance each row expects where nothing calls for desertion. With morale 0.1 the
  // member chance is the larger of the limit's chance and 0.2, times 0.2, which gives 0.04 in both
  // low-morale rows.
  const row rows[] = {
      {30, 20, 0, 0, 0.5f, 1.0f / 6.0f, -0.01f},
      {10, 20, 0, 0, 0.1f, 0.04f, -0.01f},       // max(-0.01, 0.2) x 0.2
      {10, 20, 0, 0, 0.2f, -0.01f, -0.01f},      // 0.2 is not low
      {30, 20, 0, 0, 0.1f, 0.04f, -0.01f},       // max(1/6, 0.2) x 0.2
      {20, 20, 10, 5, 0.5f, -0.01f, 0.25f},
  };
  for (const row& r : rows) {
    const desertion_chances c =
        desertion_chances_for(r.members, r.companion_limit, r.prisoners, r.prisoner_limit, r.morale);
    EXPECT_FLOAT_EQ(c.members, r.cm) << r.members << " " << r.morale;
    EXPECT_FLOAT_EQ(c.prisoners, r.cp) << r.prisoners;
  }
}

TEST(DailyUpkeep, TheDeserterSentenceNamesEachKindAndEndsInTheNumber) {
  said out;
  const upkeep_voice v = voice_into(out);
  // The verb follows the total: a count of 1 takes has, 2 takes have.
  EXPECT_EQ(deserter_sentence({{1, 1, false, "Looter"}}, v), " 1 Looter has deserted.");
  EXPECT_EQ(deserter_sentence({{1, 2, false, "Looter"}}, v), " 2 Looter have deserted.");
  // 3, 1 and 1 make 5, so the verb is have. The hero's entry shows its name without a number,
  // earlier entries join with " ," and the last with the joining word.
  EXPECT_EQ(deserter_sentence({{1, 3, false, "Looter"}, {2, 1, true, "Ansel"}, {3, 1, false, "Farmer"}}, v),
            " 3 Looter , Ansel and  1 Farmer have deserted.");
}

struct upkeep_fixture : test::campaign_fixture {
  upkeep_fixture() {
    g_module_settings.set_defaults();
    g_module_settings.base_companion_limit = 20;
    leader = world.add_hero(10, 60.0f);
    game.player_troop = leader;
    party& p = new_party();
    p.add_troop_stack(game, leader, 1, 0, 0, true);
    game.player_party = p.id;
  }
  // Resets the settings the constructor changed so they do not reach other tests.
  ~upkeep_fixture() { g_module_settings = module_settings{}; }
  party& player() { return *game.find_party(game.player_party); }
  int leader = -1;
};

TEST(DailyUpkeep, APartyOverItsLimitLosesRegularsAndReportsThem) {
  upkeep_fixture f;
  const int companion = f.world.add_hero(3, 60.0f);
  const int recruit = f.world.add_regular(1);
  f.world.troops[static_cast<std::size_t>(recruit)].name = "Recruit";
  party& p = f.player();
  p.add_troop_stack(f.game, companion, 1, 0, 0, true);
  p.add_troop_stack(f.game, recruit, 28, 0, 0, true);
  p.morale = 0.5f;
  said out;
  ruv_string title;
  ruv_string report;
  // 30 members over a limit of 20: each regular leaves with a chance of 1/6.
  ASSERT_TRUE(check_party_limits(f.game, voice_into(out), title, report));
  EXPECT_EQ(std::string(title.view()), "ui_weekly_report");
  // Stacks keep the order they were added in: leader, companion, recruits. How many leave depends
  // on the seeded draws, so the expected text is built from the count that remains.
  const std::int32_t left = 28 - p.stacks[2].count;
  ASSERT_GT(left, 0);
  const std::string expected = "ui_number_of_companions_exceeds_leadership_limit " + std::to_string(left) +
                               " Recruit " + (left == 1 ? "has deserted." : "have deserted.");
  EXPECT_EQ(std::string(report.view()), expected);
  // The leader and the hero stay.
  EXPECT_EQ(p.stacks[0].count, 1);
  EXPECT_EQ(p.stacks[1].count, 1);

  // Within the limits and in good spirits nobody leaves and nothing is told.
  upkeep_fixture g;
  g.player().add_troop_stack(g.game, g.world.add_regular(1), 10, 0, 0, true);
  ruv_string t2;
  ruv_string r2;
  // With 11 members under the limit the check returns false, keeps the stack whole and leaves the
  // report empty.
  EXPECT_FALSE(check_party_limits(g.game, voice_into(out), t2, r2));
  EXPECT_EQ(g.player().stacks[1].count, 10);
  EXPECT_TRUE(r2.view().empty());
}

TEST(DailyUpkeep, HealthyHeroesTrainTheLowerLevelMembers) {
  upkeep_fixture f;
  party& p = f.player();
  const int upgraded = f.world.add_regular(1);
  const int recruit = f.world.add_regular(1, upgraded);
  const int veteran = f.world.add_regular(10, upgraded);   // not below the trainer
  const int militia = f.world.add_regular(1);             // nothing to become
  const int squire = f.world.add_hero(2, 60.0f);
  const int hurt = f.world.add_hero(2, 1.0f);              // wounded: neither trains nor learns
  // The leader teaches at level 1 of the trainer skill: 4 a trainee.
  f.world.troops[static_cast<std::size_t>(f.leader)].skills[skill_trainer] = 1;
  // 4 of the 10 recruits are wounded, so only 6 train.
  p.add_troop_stack(f.game, recruit, 10, 0, 4, true);
  p.add_troop_stack(f.game, veteran, 5, 0, 0, true);
  p.add_troop_stack(f.game, militia, 5, 0, 0, true);
  p.add_troop_stack(f.game, squire, 1, 0, 0, true);
  p.add_troop_stack(f.game, hurt, 1, 0, 0, true);
  said out;
  process_training(f.game, voice_into(out));
  // 10 recruits with 4 wounded: 4 x 6 = 24; the squire 4.
  const troop_stack& trained = p.stacks[1];
  // Training may already have turned some experience into upgrades, so the pool plus the ready
  // troops times the level 1 threshold gives back all 24.
  EXPECT_FLOAT_EQ(trained.experience_pool + static_cast<float>(trained.ready_to_upgrade * upgrade_threshold(1)), 24.0f);
  EXPECT_EQ(f.world.troops[static_cast<std::size_t>(squire)].experience, 4);
  EXPECT_EQ(f.world.troops[static_cast<std::size_t>(hurt)].experience, 0);
  // The leader trains the others but gains nothing itself.
  EXPECT_EQ(f.world.troops[static_cast<std::size_t>(f.leader)].experience, 0);
  EXPECT_FLOAT_EQ(p.stacks[2].experience_pool, 0.0f);
  EXPECT_FLOAT_EQ(p.stacks[3].experience_pool, 0.0f);
  ASSERT_GE(out.lines.size(), 2u);
  EXPECT_EQ(out.lines[0], "ui_days_training_is_complete");
  // The total fills the one number the text asks for; the rest stays as it is.
  EXPECT_EQ(out.lines[1], "Total: 28 %s%");
  EXPECT_EQ(out.colours[0], 0xFFFFFFFFu);
  // The upgrade line comes only when some became ready.
  EXPECT_EQ(out.lines.size(), trained.ready_to_upgrade > 0 ? 3u : 2u);
}

TEST(DailyUpkeep, TheTrainingTableStopsAtLevelTen) {
  // Each pair is (trainer level, experience per trainee); 12 checks a level past the table's end.
  const std::pair<int, int> cases[] = {{0, 0}, {1, 4}, {5, 30}, {10, 80}, {12, 80}};
  for (const auto& [level, xp] : cases) EXPECT_EQ(training_experience(level), xp) << level;
}

}  // namespace
}  // namespace hm
