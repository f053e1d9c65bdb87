// One campaign hour of AI parties on a generated world map of 10,000 faces
// (100 x 100 squares with lakes, a river with bridges and mountain ridges),
// in a new game of the sample module whose parties are outlaw bands and
// patrols like its own: every party decides, steers, plans paths and walks,
// and the battles they start are fought out on the map by the sample's own
// scripts, at the world map's usual time step (0.0025 game hours a frame),
// on one core. A round comes every one to two game hours and takes a man
// from a side only now and then, so a battle lasts a day or two; it ends
// when a side has nobody fit to fight, and a band beaten so leaves the map.
// The fixed-density series grows the map with the parties, so that its cost
// a party shows whether a party's work grows with the campaign; each
// repetition is a campaign of its own (a seed of its own), so that a small
// campaign's figure is not that of one lucky or unlucky map.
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
//   taskset -c 2 build/game/bench/campaign_map_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/sample_campaign.h"
#include "campaign/events/map_battles.h"
#include "campaign/game/campaign_game.h"
#include "campaign/map/map_navigation.h"
#include "campaign/map/map_picture.h"
#include "campaign/movement/campaign_world_map.h"
#include "engine/core/random.h"
#include "engine/core/timer.h"
#include "module/base/module_settings.h"
#include "module/loading/game.h"
#include "module/records/party_template.h"
#include "module/loading/new_game.h"
#include "script/state/script_state.h"

namespace {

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

// The sample's game as a headless run plays it (the week below plays on in
// it). One a process: the engine's resources load once.
hm::bench::sample_campaign& sample() {
  static hm::bench::sample_campaign s;
  return s;
}

// A series of campaigns of the bench's own beside the sample's running game:
// the module the game loaded (its troops, factions, settings and code) is
// theirs too, while what a campaign changes of the running game's state
// (the game object module code reads, the clocks, the script state, the
// party templates' counts) is the running game's again when the series
// ends.
class beside_the_sample_game {
 public:
  beside_the_sample_game()
      : loaded_(sample()), script_state_(hm::g_script_state), templates_(hm::g_party_templates),
        running_(std::move(hm::g_game)) {
    for (int i = 0; i < hm::clock_count; ++i) ticks_[static_cast<std::size_t>(i)] = hm::clock_ticks(i);
  }
  ~beside_the_sample_game() {
    hm::g_game = std::move(running_);
    hm::g_script_state = script_state_;
    hm::g_party_templates = templates_;
    for (int i = 0; i < hm::clock_count; ++i) hm::set_clock_ticks(i, ticks_[static_cast<std::size_t>(i)]);
  }
  beside_the_sample_game(const beside_the_sample_game&) = delete;
  beside_the_sample_game& operator=(const beside_the_sample_game&) = delete;

 private:
  hm::bench::sample_campaign& loaded_;
  hm::script_state script_state_;
  std::vector<hm::party_template> templates_;
  std::unique_ptr<hm::game> running_;
  std::array<std::int64_t, hm::clock_count> ticks_{};
};

// What a new party of the campaign copies from one of the sample's own
// parties: its faction, temper, name and troops.
struct party_model {
  std::int32_t faction = 0;
  std::uint32_t personality = 0;
  hm::ruv_string name;
  std::vector<hm::troop_stack> stacks;
};

party_model model_of(const hm::campaign_state& st, const char* identifier) {
  party_model m;
  const hm::party_pool& pool = st.parties;
  for (std::int32_t id = pool.first_active_party(); id < pool.next_id(); id = pool.next_active_party(id)) {
    const hm::party& p = *pool.find_active(id);
    if (!p.identifier.equals_cstr(identifier)) continue;
    m.faction = p.faction;
    m.personality = p.personality;
    m.name = p.name;
    m.stacks.assign(p.stacks.begin(), p.stacks.begin() + p.stack_count);
    return m;
  }
  std::fprintf(stderr, "The sample module has no party %s.\n", identifier);
  std::abort();
}

// A new game of the sample on a generated n x n map, whose own parties make
// way for `count` others like two of them: the Looter Band (outlaws) and the
// Westmarch Patrol (commoners) in turn, each patrolling around where it was
// put, somewhere in the middle `populated` x `populated` squares of the map
// (all of it when 0). The patrols hunt the bands; their battles are fought
// out on the map each step as the program fights them, by the sample's
// scripts.
struct bench_campaign {
  bench_campaign(const hm::map_picture& picture, int n, int count, int populated = 0) {
    hm::g_game = std::make_unique<hm::game>();
    campaign = std::make_unique<hm::campaign_game>(*hm::g_game);
    campaign->install_script_host();
    hm::set_up_new_game(*hm::g_game, campaign.get());
    hm::campaign_state& st = campaign->state;
    const party_model models[2] = {model_of(st, "p_looter_band"), model_of(st, "p_patrol")};
    const hm::party_pool& pool = st.parties;
    for (std::int32_t id = pool.first_active_party(); id < pool.next_id(); id = pool.next_active_party(id))
      if (id != st.player_party) st.remove_party(id);

    hm::world_map& map = campaign->map.map;
    hm::map_file_error error;
    hm::parse_map_text(hm::map_text_of_picture(picture), map, error);
    map.link_records();
    hm::init_map(map);
    // The player's party stays where the game starts it, in camp for the
    // whole campaign as the sample's "Rest here" makes camp: out of sight,
    // so that no party meets it and waits for an answer nobody gives. The
    // sample's scripts name it (party 0) as the side whose losses nobody
    // records.
    if (hm::party* player = st.find_party(st.player_party)) campaign->map.create_map_entity(*player);
    campaign->campaign_host.set_rest(24.0f * 365.0f, 0, 0);
    campaign->campaign_host.set_rest_flag(1);
    campaign->campaign_host.set_party_ai_mode(st.player_party, 8);
    const float side = static_cast<float>(populated > 0 ? std::min(populated, n) : n);
    // The map's origin puts its middle at (0, 0) give or take half a square.
    const float low = static_cast<float>(-n / 2) + 0.5f * (static_cast<float>(n) - side);
    for (int i = 0; i < count;) {
      const float x = low + side * hm::random_unit_float();
      const float y = low + side * hm::random_unit_float();
      const int face = map.find_face_at(x, y);
      if (face < 0 || map.faces[static_cast<std::size_t>(face)].terrain != hm::terrain_plain) continue;
      const party_model& model = models[i % 2];
      const std::int32_t id = st.parties.take_free_party();
      hm::party& p = *st.parties.get_party_by_id(id);
      p.reset();
      p.state = hm::party_state_active;
      p.faction = model.faction;
      p.personality = model.personality;
      p.name = model.name;
      for (const hm::troop_stack& s : model.stacks) p.add_troop_stack(st, s.troop, s.count, s.flags, 0, true);
      p.position = hm::vec3(x, y, 0.0f);
      campaign->map.create_map_entity(p);
      p.scripted_behaviour = 2;
      p.scripted_position[0] = x;
      p.scripted_position[1] = y;
      ++i;
    }
  }
  ~bench_campaign() {
    campaign.reset();
    hm::g_game.reset();
  }
  // Campaign hours at the world map's usual step (0.0025 game hours a frame).
  void run(float hours) {
    constexpr float dt = 0.0025f;
    for (int step = 0; step < static_cast<int>(hours / dt + 0.5f); ++step) {
      hm::advance_clock(hm::clock_campaign, dt);
      campaign->map.move_parties(dt);
      hm::update_map_events(*hm::g_game, campaign->state);
    }
  }
  // The parties of the campaign (the player's not counted) in all and in
  // battle.
  int active(bool in_battle_only = false) const {
    int n = 0;
    const hm::campaign_state& st = campaign->state;
    for (std::int32_t id = st.parties.first_active_party(); id < st.parties.next_id();
         id = st.parties.next_active_party(id)) {
      const hm::party* p = st.parties.find_active(id);
      n += p && id != st.player_party && (!in_battle_only || p->map_event >= 0);
    }
    return n;
  }

  std::unique_ptr<hm::campaign_game> campaign;
};

// The map's records and the copies of its faces the path search and the
// straight walks read.
double map_data_bytes(const hm::world_map& m) {
  return static_cast<double>(m.faces.size() * sizeof(hm::map_face) + m.vertices.size() * sizeof(hm::map_vertex) +
                             m.edges.size() * sizeof(hm::map_edge) + m.grid_first.size() * sizeof(std::int32_t) +
                             m.grid_faces.size() * sizeof(hm::world_map::grid_face) +
                             m.path_faces.size() * sizeof(hm::path_face) + m.walk_faces.size() * sizeof(hm::walk_face) +
                             m.path_costs.size() * sizeof(m.path_costs[0]));
}

// One campaign hour on an n x n map, its parties put within its middle
// `populated` squares (all of it when 0); each repetition a new campaign, of
// seed 7, 8, 9 and on when `new_seed_each` is set, else of seed 7 again.
// `seeing_range`, when positive, stands for the sample's own for the
// campaigns measured.
void campaign_hour_on(benchmark::State& state, int count, int n, float warm_up_hours, int populated = 0,
                      bool new_seed_each = false, float seeing_range = 0.0f) {
  const beside_the_sample_game beside;
  struct kept_sight {
    float range = hm::g_module_settings.seeing_range_multiplier;
    ~kept_sight() { hm::g_module_settings.seeing_range_multiplier = range; }
  } const sight;
  if (seeing_range > 0.0f) hm::g_module_settings.seeing_range_multiplier = seeing_range;
  hm::map_picture picture;
  hm::map_file_error error;
  hm::parse_map_picture(generated_picture(n), picture, error);
  double engaged = 0.0;
  double fighting = 0.0;
  double left = 0.0;
  double paths = 0.0;
  double map_bytes = 0.0;
  std::uint32_t seed = 7;
  for (auto _ : state) {
    state.PauseTiming();
    hm::random_seed(seed);
    if (new_seed_each) ++seed;
    hm::reset_clocks();
    auto c = std::make_unique<bench_campaign>(picture, n, count, populated);
    c->run(warm_up_hours);
    // A path search moves the map's search counter on by three.
    const std::uint32_t searched_before = c->campaign->map.map.search_counter;
    state.ResumeTiming();
    c->run(1.0f);
    state.PauseTiming();
    paths += static_cast<double>(c->campaign->map.map.search_counter - searched_before) / 3.0;
    map_bytes = map_data_bytes(c->campaign->map.map) + static_cast<double>(count) * sizeof(hm::party);
    engaged += c->campaign->map.engagements;
    fighting += c->active(true);
    left += c->active();
    c.reset();
    state.ResumeTiming();
  }
  const double runs = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  // A campaign's encounters so far, on the average.
  state.counters["encounters"] = engaged / runs;
  // Parties standing in battle at the hour's end, and parties left on the
  // map (beaten bands are gone), on the average.
  state.counters["in_battle"] = fighting / runs;
  state.counters["parties_left"] = left / runs;
  // Paths planned in the hour a party, on the average: the work a party
  // does, which a fair comparison of costs a party keeps alike.
  state.counters["paths_a_party"] = paths / runs / static_cast<double>(count);
  // Megabytes of what the parties read of the map and of each other as they
  // move: its faces, face grid, vertices and edges, the search's and the
  // walks' copies of its faces, and their records.
  state.counters["data_mb"] = map_bytes / (1024.0 * 1024.0);
  // Seconds of the hour per party.
  state.counters["per_party"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetComplexityN(count);
}

// Every party count on the same 100 x 100 map.
void one_campaign_hour(benchmark::State& state) {
  campaign_hour_on(state, static_cast<int>(state.range(0)), 100, 0.0f);
}

// The ground the parties start on grows with them, a party to every ten
// squares (100 on 32 x 32, 4,000 on 200 x 200), so that each party has as
// many neighbours and as much room at every count; two hours pass first, so
// that the hour measured is one of a campaign under way. At four times this
// density the smallest ground (16 x 16) is narrower than two seeing ranges
// and most patrols would lead off it: its parties moved a quarter as often
// and planned a tenth as many paths as those of the large maps, so their
// cost said nothing of how the work grows.
//
// For the same reason the map reaches `border` squares beyond that ground
// on every side. Without it, a party near the map's edge sees and steers
// over as little as half the ground another does: on 32 x 32 that is two
// parties in three, on 200 x 200 one in eight, and the 100 parties planned
// a third as many paths a party and tried a third as many straight walks
// as the 1,000 (0.28 paths a party in an hour against 0.96, averaged over
// 300 and 12 campaigns), and stood in battle more (half of them against
// 38 %). The border was two and a half seeing ranges when the sample saw
// from 6.5 units; it sees from 20 now, and a border of 50 (two and a half
// of those) changes nothing the parties do: 2.92 paths a party at 100 with
// either, 3.18 and 3.20 at 1,000, 37 and 372 encounters with either
// (averaged over about 120 and 10 campaigns). What the border gives is
// room to steer and flee, which a party's speed measures, not its sight:
// no party stands beyond the ground but the few that stray there. With it
// the 100 plan 2.9 paths a party and the 1,000 3.2 (the paths_a_party
// counter), and a third of each stand in battle.
//
// The counts between 100 and 4,000 show where a party's cost bends: a
// party's instructions grow little with the count (a tenth from 100 to
// 4,000), but the map and the records the parties read (data_mb: 2.1 MB at
// 100, 9.5 at 1,000, 31 at 4,000, with the copies of the faces the path
// search and the straight walks read, a line or half a line a face where a
// face's own record would cost them two lines and its corners) outgrow the
// processor's last cache somewhere past 1,000, and from there each party's
// turn waits on memory for what the others' turns pushed out.
constexpr double density = 0.1;
constexpr int border = 16;
void fixed_density_seeing(benchmark::State& state, float seeing_range) {
  const int count = static_cast<int>(state.range(0));
  const int ground = std::max(16, static_cast<int>(std::lround(std::sqrt(count / density))));
  campaign_hour_on(state, count, ground + 2 * border, 2.0f, ground, true, seeing_range);
}
void fixed_density(benchmark::State& state) { fixed_density_seeing(state, 0.0f); }

// The same series with the parties seeing from 6.5 map units, the engine's
// own range (a module that sets none gets it) and the one this density was
// chosen for. From 20, the sample's, a look on the 100's ground (32 x 32)
// reaches two thirds of it, 65 parties on the average, where one on the
// 1,000's reaches 105 and one on the 4,000's 114 (on grounds 100 and 200
// wide): each party's share of the work grows with the count for that
// alone. From 6.5 a look reaches 11, 13 and 13, so that what grows is what
// the count itself costs.
void fixed_density_engine_sight(benchmark::State& state) {
  fixed_density_seeing(state, hm::module_settings{}.seeing_range_multiplier);
}

}  // namespace

BENCHMARK(one_campaign_hour)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(fixed_density)->Arg(100)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(fixed_density_engine_sight)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

namespace {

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

int main(int argc, char** argv) { return hm::bench::run_on_the_games_heap(argc, argv); }
