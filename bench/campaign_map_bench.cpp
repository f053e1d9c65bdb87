// One campaign hour of AI parties on a generated world map of 10,000 faces
// (100 x 100 squares with lakes, a river with bridges and mountain ridges):
// every party decides, steers, plans paths and walks, and the battles they
// start are fought on the map, at the world map's usual time step (0.0025
// game hours a frame), on one core. The fixed-density series grows the map
// with the parties, so that its cost a party shows whether a party's work
// grows with the campaign.
//
// Then a campaign week of the sample module as a headless run plays it: the
// new game on the world map, the player's party resting 168 hours frame after
// frame (the whole frame: the window's, the world's triggers, the hourly
// work, every party's movement), with the sample's own parties and with
// looter bands added up to 1,000 parties; the evening reports that stop the
// map's time (men deserting a hungry party) are closed as a player closes
// them. Each repetition is a further week of the same game.
//
// Run pinned to one core, from a Release or RelWithDebInfo build:
//   taskset -c 2 build/test/bench/campaign_map_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/sample_campaign.h"
#include "campaign/events/map_battles.h"
#include "campaign/map/map_navigation.h"
#include "campaign/map/map_picture.h"
#include "campaign/mover/party_mover.h"
#include "engine/core/random.h"
#include "engine/core/timer.h"
#include "module/base/module_settings.h"
#include "script/hooks/game_hooks.h"
#include "module/loading/game.h"


namespace {

// Every troop a level-0 foot soldier; two factions at war.
class bench_world final : public hm::campaign_world {
 public:
  int troop_count() const override { return 2; }
  std::uint64_t troop_flags(int) const override { return 0; }
  int troop_level(int) const override { return 0; }
  int troop_faction(int t) const override { return t; }
  hm::ruv_string troop_name(int) const override { return hm::ruv_string("troop"); }
  int troop_skill_level(int, int) const override { return 0; }
  int troop_effective_skill_level(int, int) const override { return 0; }
  int troop_upgrade(int) const override { return 0; }
  int troop_second_upgrade(int) const override { return 0; }
  int troop_companion_bonus(int) const override { return 0; }
  int troop_strength(int) const override { return 10; }
  float troop_health(int) const override { return 50.0f; }
  void set_troop_health(int, float) override {}
  void add_troop_experience(int, int) override {}
  hm::campaign_item troop_food(int) const override { return {}; }
  void set_troop_food(int, hm::campaign_item) override {}
  int troop_inventory_size(int) const override { return 0; }
  hm::campaign_item troop_inventory_item(int, int) const override { return {}; }
  void set_troop_inventory_item(int, int, hm::campaign_item) override {}
  float faction_relation(int a, int b) const override { return a == b ? 1.0f : -1.0f; }
  int skill_maximum_level(int) const override { return 10; }
  int item_kind_count() const override { return 0; }
  int item_kind_type(int) const override { return 0; }
  int item_kind_max_amount(int) const override { return 0; }
  int item_kind_food_quality(int) const override { return 0; }
  float item_kind_weight(int) const override { return 0.0f; }
  int item_max_hit_points(hm::campaign_item) const override { return 0; }
};

// An n x n map: a lake in every 25 x 25 block, a river with bridges down
// the middle, a mountain ridge and woods. No lake comes next to the river,
// so that every bridge joins the two banks: on the smallest map of the
// fixed-density series the one bridge would otherwise open onto a lake and
// leave each party the half of the map it stands on.
std::string generated_picture(int n) {
  std::string rows;
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      char ch = '.';
      const int lx = c % 25;
      const int ly = r % 25;
      if (lx >= 8 && lx < 13 && ly >= 8 && ly < 12 && std::abs(c - n / 2) > 1) ch = '~';
      if (c == n / 2) ch = r % 20 == 10 ? '=' : 'r';
      if (r == n * 7 / 10 && c > n / 10 && c < n * 4 / 10) ch = '^';
      if ((r * 7 + c * 13) % 29 == 0 && ch == '.') ch = 'f';
      rows += ch;
    }
    rows += '\n';
  }
  const std::string origin = std::to_string(-n / 2);
  return "cell 1\norigin " + origin + " " + origin +
         "\nterrain . 3\nterrain f 11\nterrain ~ 0\nterrain r 8\nterrain = 7\nterrain ^ 1\nmap\n" + rows + "end\n";
}

// The campaign of `count` bands on an n x n map, its battles updated each
// step as the program updates them (a round every one to two game hours;
// without module code no round ends a battle, so its sides stay in it).
struct bench_campaign {
  bench_campaign(const hm::map_picture& picture, int n, int count) {
    hm::map_file_error error;
    hm::parse_map_text(hm::map_text_of_picture(picture), map->map, error);
    map->map.link_records();
    hm::init_map(map->map);
    map->bind(*game);
    const float half = static_cast<float>(n / 2);
    for (int i = 0; i < count;) {
      const float x = -half + static_cast<float>(n) * hm::random_unit_float();
      const float y = -half + static_cast<float>(n) * hm::random_unit_float();
      const int face = map->map.find_face_at(x, y);
      if (face < 0 || map->map.faces[static_cast<std::size_t>(face)].terrain != hm::terrain_plain) continue;
      const std::int32_t id = game->parties.take_free_party();
      hm::party& p = *game->parties.get_party_by_id(id);
      p.reset();
      p.state = hm::party_state_active;
      p.faction = i % 2;
      p.personality = 8 | 6 << 4;
      p.position = hm::vec3(x, y, 0.0f);
      p.add_troop_stack(*game, i % 2, 5 + i % 20, 0, 0, true);
      map->create_map_entity(p);
      p.scripted_behaviour = 2;
      p.scripted_position[0] = x;
      p.scripted_position[1] = y;
      ++i;
    }
  }
  ~bench_campaign() {
    game.reset();
    map.reset();
  }
  // Campaign hours at the world map's usual step (0.0025 game hours a frame).
  void run(float hours) {
    constexpr float dt = 0.0025f;
    for (int step = 0; step < static_cast<int>(hours / dt + 0.5f); ++step) {
      hm::advance_clock(hm::clock_campaign, dt);
      map->move_parties(dt);
      hm::update_map_events(world_game, *game);
    }
  }
  int in_battle() const {
    int n = 0;
    const hm::party_pool& pool = game->parties;
    for (std::int32_t id = pool.first_active_party(); id < pool.next_id(); id = pool.next_active_party(id))
      if (const hm::party* p = pool.find_active(id); p && p->map_event >= 0) ++n;
    return n;
  }

  bench_world world;
  hm::game world_game;
  std::unique_ptr<hm::campaign_world_map> map = std::make_unique<hm::campaign_world_map>();
  std::unique_ptr<hm::campaign_state> game = std::make_unique<hm::campaign_state>(world, *map);
};

void campaign_hour_on(benchmark::State& state, int count, int n, float warm_up_hours) {
  hm::clear_hook_script_map();
  hm::g_module_settings.set_defaults();
  hm::map_picture picture;
  hm::map_file_error error;
  hm::parse_map_picture(generated_picture(n), picture, error);
  int engaged = 0;
  int fighting = 0;
  for (auto _ : state) {
    state.PauseTiming();
    hm::random_seed(7);
    hm::reset_clocks();
    auto c = std::make_unique<bench_campaign>(picture, n, count);
    c->run(warm_up_hours);
    state.ResumeTiming();
    c->run(1.0f);
    state.PauseTiming();
    engaged = c->map->engagements;
    fighting = c->in_battle();
    c.reset();
    state.ResumeTiming();
  }
  state.counters["encounters"] = static_cast<double>(engaged);
  state.counters["in_battle"] = static_cast<double>(fighting);
  // Seconds of the hour per party.
  state.counters["per_party"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetComplexityN(count);
}

// Every party count on the same 100 x 100 map.
void one_campaign_hour(benchmark::State& state) {
  campaign_hour_on(state, static_cast<int>(state.range(0)), 100, 0.0f);
}

// The map grows with the parties, a party to every ten squares (100 on
// 32 x 32, 4,000 on 200 x 200), so that each party has as many neighbours
// and as much room at every count; two hours pass first, so that the hour
// measured is one of a campaign under way. At four times this density the
// smallest map (16 x 16) is narrower than two seeing ranges and most
// patrols would lead off it: its parties moved a quarter as often and
// planned a tenth as many paths as those of the large maps, so their cost
// said nothing of how the work grows.
constexpr double density = 0.1;
void fixed_density(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const int n = std::max(16, static_cast<int>(std::lround(std::sqrt(count / density))));
  campaign_hour_on(state, count, n, 2.0f);
}

}  // namespace

BENCHMARK(one_campaign_hour)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(fixed_density)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

namespace {

hm::bench::sample_campaign& sample() {
  static hm::bench::sample_campaign s;
  return s;
}

// Argument 0: the sample's own parties; else the parties it grows to first.
void sample_campaign_week(benchmark::State& state) {
  hm::bench::sample_campaign& s = sample();
  s.grow_to(static_cast<int>(state.range(0)));
  int frames = 0;
  const int reports_before = s.notices_closed;
  for (auto _ : state) frames = s.rest(168.0f);
  state.counters["parties"] = static_cast<double>(s.active_parties());
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["reports_closed"] = static_cast<double>(s.notices_closed - reports_before);
}

}  // namespace

BENCHMARK(sample_campaign_week)->Arg(0)->Arg(1000)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
