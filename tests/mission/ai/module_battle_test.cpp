// The sample module's field battle fought to its end headless: the scene,
// its agents with their bodies, the mission's own frame with reinforcements,
// and every agent driven by the AI.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../support/sample_game.h"
#include "campaign/game/campaign_game.h"
#include "engine/core/random.h"
#include "mission/ai/module_battle.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "mission/scripting/mission_script_host.h"
#include "render/entity/entity.h"
#include "render/entity/skeleton_instance.h"
#include "module/loading/game.h"
#include "module/loading/module_loading.h"
#include "module/loading/module_script_host.h"
#include "module/loading/module_start.h"
#include "module/loading/new_game.h"
#include "module/records/mission_template.h"
#include "script/host/script_host.h"
#include "script/state/script_state.h"
#include "script/hooks/triggers.h"
#include "../../script/support/stand_in_hosts.h"

namespace hm {
namespace {

using test::sample_game;
using test::the_sample;

int troop(const char* id) {
  for (int i = 0; i < g_game->troop_count(); ++i) {
    if (g_game->troops[static_cast<std::size_t>(i)].id.equals_cstr(id)) return i;
  }
  return -1;
}

struct outcome {
  int winner = -1;
  int blows = 0;
  int kills = 0;
  int most_missiles = 0;
  int loser_spawned = 0;
  // After the first second: the live agents with a skeleton, and how far
  // their bones have blended into the poses of their actions, on average
  // (percent).
  int skeletons = 0;
  int blended_percent = 0;
  double seconds = 0.0;
  std::vector<std::string> lines;
};

// The sample battle from a seed, frame by frame until a side is left or the
// bound passes; a line of the counts every simulated second.
outcome fight(std::uint32_t seed, double bound_seconds) {
  sample_game& sample = the_sample();
  module_battle battle(*g_game, sample.campaign->state);
  module_battle_setup setup;
  setup.template_index = find_mission_template("field_battle");
  setup.scene_index = find_scene(*g_game, "scn_field_battle");
  setup.friends = {{troop("trp_swordsman"), 8}, {troop("trp_archer"), 4}, {troop("trp_horseman"), 2}};
  setup.enemies = {{troop("trp_looter"), 8}, {troop("trp_swordsman"), 4}, {troop("trp_archer"), 3}};
  random_seed(seed);
  EXPECT_TRUE(battle.start(setup));
  outcome o;
  int frame = 0;
  while (battle.winner() < 0 && battle.seconds() < bound_seconds) {
    battle.frame();
    const battle_counts& c = battle.counts();
    o.most_missiles = std::max(o.most_missiles, c.missiles);
    if (++frame == 60) {
      mission& m = battle.the_mission();
      int bones = 0;
      float blended = 0.0f;
      for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
        const agent* a = m.get_agent(i);
        if (!a || !a->is_alive() || !a->agent_entity || !a->agent_entity->animated_skeleton) continue;
        ++o.skeletons;
        const skeleton_instance& skel = *a->agent_entity->animated_skeleton;
        for (const skeleton_bone& b : skel.bones) {
          ++bones;
          blended += b.blend_progress;
        }
      }
      if (bones > 0) o.blended_percent = static_cast<int>(100.0f * blended / static_cast<float>(bones));
    }
    if (frame % 60 == 0) {
      char line[128];
      std::snprintf(line, sizeof line, "%d %d %d %d %d %d %.2f", frame / 60, c.alive[0], c.alive[1], c.blows, c.kills,
                    c.missiles, c.gap);
      o.lines.push_back(line);
    }
  }
  o.winner = battle.winner();
  o.blows = battle.counts().blows;
  o.kills = battle.counts().kills;
  o.seconds = battle.seconds();
  // The template's records 0 and 1 field the player's side, 2 and 3 the
  // enemy's.
  const mission_template& t = g_mission_templates[static_cast<std::size_t>(setup.template_index)];
  for (int r = 0; r < t.spawn_record_count(); ++r) {
    if ((r < 2 ? 0 : 1) == 1 - o.winner) o.loser_spawned += t.spawn_records[static_cast<std::size_t>(r)].spawned;
  }
  return o;
}

// The summary of a battle as one text: result, counts and every second's line.
std::string summary(const outcome& o) {
  std::string text = std::to_string(o.winner) + " " + std::to_string(o.blows) + " " + std::to_string(o.kills) + " " +
                     std::to_string(o.seconds) + " " + std::to_string(o.loser_spawned) + " " +
                     std::to_string(o.most_missiles) + " " + std::to_string(o.skeletons) + " " +
                     std::to_string(o.blended_percent) + "\n";
  for (const std::string& line : o.lines) text += line + "\n";
  return text;
}

struct copy {
  pid_t pid = -1;
  int fd = -1;
};

// A copy of this process, started from the very state this one has, that
// runs `fn` and hands back what it returns.
copy start_copy(const std::function<std::string()>& fn) {
  int fds[2];
  if (pipe(fds) != 0) return copy{};
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const std::string text = fn();
    std::size_t written = 0;
    while (written < text.size()) {
      const ssize_t n = write(fds[1], text.data() + written, text.size() - written);
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  return copy{child, fds[0]};
}

// What the copy handed back, once it has ended.
std::string finish_copy(const copy& c) {
  std::string text;
  if (c.fd >= 0) {
    char buffer[4096];
    for (ssize_t n; (n = read(c.fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    close(c.fd);
  }
  if (c.pid > 0) {
    int status = 0;
    waitpid(c.pid, &status, 0);
  }
  return text.empty() ? "no copy" : text;
}

// The same battle fought in copies of this process, each started from the
// very state this one has: a battle leaves the campaign it was fought in
// changed (wounds, the player's health), so a second battle in one process
// would not start alike. The copies run side by side; the summaries come
// back in the order of the seeds.
std::vector<std::string> fight_in_copies(const std::vector<std::uint32_t>& seeds, double bound_seconds) {
  std::vector<copy> copies;
  for (const std::uint32_t seed : seeds) {
    copies.push_back(start_copy([seed, bound_seconds] { return summary(fight(seed, bound_seconds)); }));
  }
  std::vector<std::string> texts;
  for (const copy& c : copies) texts.push_back(finish_copy(c));
  return texts;
}

// A summary's first line read back.
outcome ending_of(const std::string& text) {
  outcome e;
  std::sscanf(text.c_str(), "%d %d %d %lf %d %d %d %d", &e.winner, &e.blows, &e.kills, &e.seconds, &e.loser_spawned,
              &e.most_missiles, &e.skeletons, &e.blended_percent);
  return e;
}

// Fought in a copy too: a battle fought in this process would leave it
// changed for the battles of the next test.
TEST(ModuleBattle, TheSampleBattleIsFoughtToItsEnd) {
  the_sample();
  const outcome first = ending_of(fight_in_copies({3}, 900.0).front());
  ASSERT_GE(first.winner, 0) << "undecided after " << first.seconds << " s";
  // Every man the losing side fielded went down, by blows that sometimes
  // took more than one to bring a man down; the archers shot.
  EXPECT_GT(first.loser_spawned, 0);
  EXPECT_GE(first.kills, first.loser_spawned);
  EXPECT_GT(first.blows, first.kills);
  EXPECT_GT(first.most_missiles, 0);
  // Nothing is drawn, yet the men's skeletons are posed each frame as in the
  // game: a new action resets the blend of the bones it moves, and each
  // frame's pose carries them on into it. A battle whose skeletons were not
  // stepped would leave every bone at the reset (0 %).
  EXPECT_GT(first.skeletons, 0);
  EXPECT_GT(first.blended_percent, 10);
}

// Each seed's battle is decided within 900 s; fought twice from the same
// state it is the same battle second by second, and the seed reaches the
// battle: different seeds fight differently.
TEST(ModuleBattle, EachSeedFightsItsOwnBattleToAnEndAgainAlike) {
  the_sample();
  const std::vector<std::uint32_t> seeds = {3, 5, 7, 11};
  std::vector<std::uint32_t> twice;
  for (const std::uint32_t seed : seeds) twice.insert(twice.end(), {seed, seed});
  const std::vector<std::string> texts = fight_in_copies(twice, 900.0);
  ASSERT_EQ(texts.size(), twice.size());
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    const std::string& text = texts[2 * i];
    EXPECT_EQ(text, texts[2 * i + 1]) << "seed " << seeds[i];
    const outcome e = ending_of(text);
    EXPECT_GE(e.winner, 0) << "seed " << seeds[i] << " undecided after " << e.seconds << " s";
    EXPECT_GT(e.blows, 0) << "seed " << seeds[i];
    EXPECT_GT(e.kills, 0) << "seed " << seeds[i];
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(text, texts[2 * j]) << "seeds " << seeds[i] << " and " << seeds[j];
  }
}

// A message line the module's code shows.
class recording_ui final : public test::null_ui_host {
 public:
  void add_message_line(std::string_view text, std::uint32_t colour) override {
    char line[160];
    std::snprintf(line, sizeof line, "%.*s %08X", static_cast<int>(text.size()), text.data(), colour);
    lines.emplace_back(line);
  }
  std::vector<std::string> lines;
};

// Tab asks the template (event -21) whether the player may leave: the
// sample's battles let him once the enemy's men are all down or he has
// fallen himself, and otherwise say why not. Fought in a copy, as the
// battles above are.
TEST(ModuleBattle, TabLeavesTheSampleBattleOnlyOnceItIsOverForThePlayer) {
  the_sample();
  const std::string text = finish_copy(start_copy([] {
    sample_game& sample = the_sample();
    module_battle battle(*g_game, sample.campaign->state);
    // The module's code sees the battle, as the game's mission screen has it.
    mission_script_scope scope(battle.the_mission());
    module_battle_setup setup;
    setup.template_index = find_mission_template("field_battle");
    setup.scene_index = find_scene(*g_game, "scn_field_battle");
    setup.friends = {{troop("trp_swordsman"), 2}};
    setup.enemies = {{troop("trp_looter"), 3}};
    random_seed(3);
    if (!battle.start(setup)) return std::string("no battle");
    mission& m = battle.the_mission();
    recording_ui ui;
    script_host host = current_script_host();
    script_host with_ui = host;
    with_ui.ui = &ui;
    set_script_host(with_ui);
    mission_template& t = g_mission_templates[static_cast<std::size_t>(setup.template_index)];
    const auto tab = [&] {
      g_script_state.trigger_result = 0;
      check_triggers(t.triggers, -21);
      return std::to_string(g_script_state.trigger_result);
    };
    std::string text = tab();
    for (const std::string& line : ui.lines) text += "|" + line;
    // The player falls: he may go.
    agent* player = m.get_agent(m.player_agent);
    if (player == nullptr) return std::string("no player");
    player->state = agent_state_dead;
    text += " " + tab();
    // He stands again, and the enemy's men are all down.
    player->state = agent_state_alive;
    for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
      agent* a = m.get_agent(i);
      if (a != nullptr && a->team == 1 && !a->is_horse()) a->state = agent_state_dead;
    }
    text += " " + tab();
    set_script_host(host);
    return text + " " + std::to_string(ui.lines.size());
  }));
  EXPECT_EQ(text, "0|You cannot leave while the enemy still holds the field. FFFF3344 1 1 1");
}

}  // namespace
}  // namespace hm
