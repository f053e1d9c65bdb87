// campaign_sim: a campaign on a module's world map, advanced headless for a
// few game days: the module's parties and a band of spawned ones (looters and
// patrols, twenty AI parties in all by default) decide, walk, meet and
// engage, and their positions and behaviours are printed every few hours,
// with every encounter as it starts. The same seed gives the same output on
// every run.
//
// Its time is the game's own, slice by slice: the module's triggers, the
// hourly work (the parties' wounded heal), the tracks that age and go, the
// parties' moves and the battles' rounds. The player's party stands where
// the module puts it; a battle it is drawn into is fought out on the map like
// any other, there being no menus to answer it. The closing line counts the
// battle remains laid over the run (they wear away within hours, as tracks
// do) and those still on the ground, and the line before it how long the
// battles that ended lasted in game hours.
//
// Each report lists the AI parties with their men, those who can fight of
// all ("men 3/8"), and the party one rides with ("with party 12").
//
//   campaign_sim [--data <dir>] [--generated <dir>] [--seed N] [--days D]
//                [--parties N] [--every H] [--memory] <module>
//
// --parties   AI parties on the map, the module's own counted (default 20)
// --days      game days to run (default 3)
// --every     hours between position reports (default 6)
// --memory    with each report, the tracks on the map and the process's
//             resident memory (which differs from run to run)
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "campaign/movement/party_ai.h"
#include "campaign/events/map_battles.h"
#include "campaign/game/campaign_game.h"
#include "campaign/time/map_time.h"
#include "campaign/visibility/map_visibility.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/timer.h"
#include "module/loading/game.h"
#include "module/loading/module_loading.h"
#include "module/loading/module_script_host.h"
#include "module/loading/module_start.h"
#include "module/loading/new_game.h"
#include "module/base/module_settings.h"
#include "module/text/translation_table.h"
#include "platform/process.h"
#include "module_tool.h"
#include "terminal_ui.h"
#include "tool_hosts.h"
#include "tool_usage.h"

namespace {

constexpr const char* kUsage =
    "usage: campaign_sim [--data <dir>] [--generated <dir>] [--seed N] [--days D] [--parties N] [--every H] [--memory]\n"
    "                    <module>\n"
    "  --seed N      seed of the new game and the spawned parties (default 1)\n"
    "  --days D      game days to run, 1 to 365 (default 3)\n"
    "  --parties N   AI parties on the map, the module's own counted, 0 to 5000 (default 20)\n"
    "  --every H     hours between position reports, 1 to 1000 (default 6)\n"
    "  --memory      with each report, the tracks on the map and the resident memory in MB\n";

void usage() { hm::tools::print_usage(kUsage, false); }

bool number_of(const char* text, unsigned long lo, unsigned long hi, unsigned long& out) {
  errno = 0;
  char* end = nullptr;
  const unsigned long v = std::strtoul(text, &end, 10);
  if (errno != 0 || end == text || *end != 0 || text[0] == '-' || v < lo || v > hi) return false;
  out = v;
  return true;
}

const char* behaviour_name(int b) {
  static const char* names[] = {"hold",    "go_to_party", "patrol",  "patrol_party", "attack",  "flee",
                                "go_to_point", "in_battle", "arrived", "board_ship",   "accompany", "flee_urgent"};
  return b >= 0 && b < 12 ? names[b] : "?";
}

bool is_ai_party(const hm::campaign_state& s, const hm::party& p) {
  return p.id != s.player_party && !(p.flags & hm::party_flag_fixed_place);
}

void report(const hm::campaign_state& s, const hm::campaign_world_map& map, float hour, bool memory) {
  if (memory)
    std::printf("hour %.2f: %zu tracks, resident %.1f MB\n", static_cast<double>(hour), map.tracks.size(),
                hm::platform::resident_memory_mb());
  else
    std::printf("hour %.2f\n", static_cast<double>(hour));
  const hm::party_pool& pool = s.parties;
  for (std::int32_t id = pool.first_active_party(); id < pool.next_id(); id = pool.next_active_party(id)) {
    const hm::party& p = *pool.find_active(id);
    if (p.flags & hm::party_flag_fixed_place) continue;
    // Its men: those who can fight of all its members (the wounded heal as
    // the hours pass, out of battle).
    int men = 0;
    int able = 0;
    for (int i = 0; i < p.stack_count && !p.stacks[static_cast<std::size_t>(i)].is_prisoners(); ++i) {
      const hm::troop_stack& st = p.stacks[static_cast<std::size_t>(i)];
      men += std::max(st.count, 0);
      able += std::max(st.count - st.wounded, 0);
    }
    std::printf("  party %2d %-22s at (%7.3f, %7.3f) face %4d %-11s target %d men %d/%d", p.id, p.name.c_str(),
                static_cast<double>(p.position.x), static_cast<double>(p.position.y), p.map_face,
                behaviour_name(p.current_behaviour), p.current_target, able, men);
    if (p.attached_to >= 0) std::printf(" with party %d", p.attached_to);
    std::printf("\n");
  }
}

// The encounter the party `p` started this step: a new battle, or its joining
// one already fought.
void report_engagement(hm::campaign_state& s, const hm::party& p, float hour) {
  const std::int32_t root = s.get_root_attached_party(p.id);
  const hm::party* r = s.find_party(root);
  const hm::map_event* e = r != nullptr ? s.events.get(r->map_event) : nullptr;
  if (e == nullptr) return;
  if (root != p.id)
    std::printf("hour %.2f: party %d joins party %d in ", static_cast<double>(hour), p.id, root);
  else
    std::printf("hour %.2f: ", static_cast<double>(hour));
  std::printf("battle of %d and %d at (%.3f, %.3f)\n", e->side_parties[0], e->side_parties[1],
              static_cast<double>(e->position[0]), static_cast<double>(e->position[1]));
}

// The battle remains on the map now; with `fresh`, only those no time has
// aged yet (laid since the last slice's tracks aged).
int count_remains(const hm::campaign_world_map& map, bool fresh = false) {
  int n = 0;
  for (const hm::map_track& t : map.tracks) n += (t.word & 0x10000000u) != 0 && (!fresh || t.age <= 0.0f) ? 1 : 0;
  return n;
}

// How long the map's battles last, in game hours: each battle from the slice
// it is first seen in to the slice it is gone in (to a slice's length, 0.05
// h).
struct battle_lengths {
  std::unordered_map<std::int32_t, float> begun;  // battle event id -> hour
  std::vector<float> ended;

  void watch(const hm::campaign_state& s, float hour) {
    std::unordered_set<std::int32_t> on;
    for (int slot = 0; slot < s.events.slot_count(); ++slot) {
      const hm::map_event* e = s.events.get(slot);
      if (e == nullptr || e->state == 0 || e->type != hm::map_event_battle) continue;
      on.insert(e->id);
      begun.try_emplace(e->id, hour);
    }
    for (auto it = begun.begin(); it != begun.end();) {
      if (on.contains(it->first)) {
        ++it;
        continue;
      }
      ended.push_back(hour - it->second);
      it = begun.erase(it);
    }
  }

  // "4699 battles over: half within 4.1 h, nine in ten within 9.2 h, the
  // longest 49.0 h; 12 still on": the lower middle of the lengths in order,
  // the length nine in ten of them reach no further than, and the most.
  void print() {
    if (ended.empty()) {
      std::printf("no battle over; %zu still on\n", begun.size());
      return;
    }
    std::sort(ended.begin(), ended.end());
    const std::size_t n = ended.size();
    std::printf("%zu battles over: half within %.1f h, nine in ten within %.1f h, the longest %.1f h; %zu still on\n",
                n, static_cast<double>(ended[(n - 1) / 2]), static_cast<double>(ended[(n * 9 + 9) / 10 - 1]),
                static_cast<double>(ended.back()), begun.size());
  }
};

// Spawns bands on random land faces until the AI parties number `wanted`:
// a looter band while the looters number no more than the patrols (of the
// module's second faction), else a patrol (`spawned` counts every band
// spawned). The AI parties then on the map.
int top_up_bands(hm::campaign_state& s, hm::campaign_world_map& map, int wanted, int& spawned) {
  constexpr int patrol_faction = 1;
  int ai = 0;
  int patrols = 0;
  for (std::int32_t id = s.parties.first_active_party(); id < s.parties.next_id(); id = s.parties.next_active_party(id)) {
    const hm::party& p = *s.parties.find_active(id);
    if (!is_ai_party(s, p)) continue;
    ++ai;
    patrols += p.faction == patrol_faction ? 1 : 0;
  }
  float lo[2];
  float hi[2];
  map.map.extent(lo[0], lo[1], hi[0], hi[1]);
  constexpr int looter_template = 2;
  for (int n = 0; ai < wanted && n < 100000; ++n) {
    const float x = lo[0] + (hi[0] - lo[0]) * hm::random_unit_float();
    const float y = lo[1] + (hi[1] - lo[1]) * hm::random_unit_float();
    const int face = map.find_map_face(x, y);
    if (face < 0 || !hm::is_land_terrain(map.map_face_terrain(face)) || map.map_face_terrain(face) == hm::terrain_bridge)
      continue;
    const std::int32_t id = s.create_party(x, y, looter_template);
    if (id < 0) break;
    hm::party& p = *s.find_party(id);
    if (ai - patrols > patrols) {
      ++patrols;
      p.faction = patrol_faction;
      p.name = hm::ruv_string("Patrol");
      p.personality = 8 | 6 << 4;
      // The band's template brings captives; a patrol keeps none, or one
      // whose men all fell would stay on the map as a party of captives,
      // that nobody removes and its enemies meet again every round.
      for (int i = p.stack_count - 1; i >= 0; --i)
        if (p.stacks[static_cast<std::size_t>(i)].is_prisoners()) p.remove_stack(i);
      if (s.world.troop_count() > 3) s.add_troops_to_party(id, 3, 4, false);
    } else {
      p.personality = 6 | 7 << 4;
    }
    ++spawned;
    ++ai;
  }
  return ai;
}

// Removes the spawned band of the lowest id that stands in no battle.
void retire_oldest_band(hm::campaign_state& s, std::int32_t first_spawned_id) {
  for (std::int32_t id = s.parties.first_active_party(); id < s.parties.next_id(); id = s.parties.next_active_party(id)) {
    const hm::party& p = *s.parties.find_active(id);
    if (id < first_spawned_id || !is_ai_party(s, p) || p.map_event >= 0 || p.attached_to >= 0 ||
        !p.attached_parties.empty())
      continue;
    s.remove_party(id);
    return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string data_dir = HOOFMARCH_DEFAULT_DATA_DIR;
  std::string generated_dir = HOOFMARCH_DEFAULT_GENERATED_DIR;
  std::string module_arg;
  unsigned long seed = 1;
  unsigned long days = 3;
  unsigned long wanted = 20;
  unsigned long every = 6;
  bool memory = false;
  if (hm::tools::asks_for_help(argc, argv)) return hm::tools::print_usage(kUsage, true);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool valued = arg == "--data" || arg == "--generated" || arg == "--seed" || arg == "--days" ||
                        arg == "--parties" || arg == "--every";
    if (valued && i + 1 >= argc) {
      std::fprintf(stderr, "campaign_sim: %s needs a value\n", arg.c_str());
      return 2;
    }
    bool ok = true;
    if (arg == "--data") {
      data_dir = argv[++i];
    } else if (arg == "--generated") {
      generated_dir = argv[++i];
    } else if (arg == "--seed") {
      ok = number_of(argv[++i], 0, 0xFFFFFFFFul, seed);
    } else if (arg == "--days") {
      ok = number_of(argv[++i], 1, 365, days);
    } else if (arg == "--parties") {
      ok = number_of(argv[++i], 0, 5000, wanted);
    } else if (arg == "--every") {
      ok = number_of(argv[++i], 1, 1000, every);
    } else if (arg == "--memory") {
      memory = true;
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "campaign_sim: unknown argument \"%s\"\n", arg.c_str());
      usage();
      return 2;
    } else {
      module_arg = arg;
    }
    if (!ok) {
      std::fprintf(stderr, "campaign_sim: %s needs a number in its range, not \"%s\"\n", arg.c_str(), argv[i]);
      return 2;
    }
  }
  if (module_arg.empty()) {
    usage();
    return 2;
  }
  std::string module_name;
  hm::tools::split_module_argument(module_arg, data_dir, module_name);
  if (!hm::tools::enter_module("campaign_sim", data_dir, generated_dir, module_name)) return 2;
  hm::random_seed(static_cast<std::uint32_t>(seed));
  hm::reset_clocks();
  hm::install_module_script_host();
  // The report is the tool's output: module code's messages are dropped.
  hm::terminal_ui ui(true);
  hm::install_tool_hosts(ui);
  hm::load_core_resource_files();
  hm::load_translations("");
  hm::load_whole_module(module_name);
  hm::g_game = std::make_unique<hm::game>();
  hm::game& g = *hm::g_game;
  auto campaign = std::make_unique<hm::campaign_game>(g);
  campaign->install_script_host();
  hm::set_up_new_game(g, campaign.get());
  // The launch's order: the map read and prepared, then its scene with the
  // parties placed (and game_start).
  campaign->load_map_data();
  campaign->init_map();
  campaign->build_map_scene();
  hm::campaign_state& s = campaign->state;
  hm::campaign_world_map& map = campaign->map;

  // Spawned bands until the AI parties number as asked: looters, and every
  // other one a patrol of the module's second faction. The same again at
  // each dawn for the bands the day's battles took, as a module's own
  // spawning keeps its roads busy: a long run stays a campaign rather than
  // a map the patrols have emptied.
  int spawned = 0;
  const std::int32_t first_spawned_id = s.parties.next_id();
  const int ai = top_up_bands(s, map, static_cast<int>(wanted), spawned);
  int engagements_at_dawn = 0;
  std::printf("campaign of %d AI parties on %zu faces, seed %lu, %lu days\n", ai, map.map.faces.size(), seed, days);
  constexpr float dt = 0.05f;
  // The game passes multiplier x frame seconds of campaign time while the
  // player waits: frames of dt / multiplier seconds pass dt hours.
  const float multiplier = hm::g_module_settings.time_multiplier;
  if (!(multiplier > 0.0f)) {
    std::fprintf(stderr, "campaign_sim: the module's time_multiplier is %g: no campaign time passes\n",
                 static_cast<double>(multiplier));
    return 2;
  }
  const int steps = static_cast<int>(static_cast<float>(days) * 24.0f / dt + 0.5f);
  const int report_every = static_cast<int>(static_cast<float>(every) / dt + 0.5f);
  const int steps_a_day = static_cast<int>(24.0f / dt + 0.5f);
  // Each encounter as it starts: the party that just moved made it, and the
  // event it stands in (its own, or the one of the party it joined) is the
  // one it made. Several may start in one slice.
  float hour = 0.0f;
  std::int32_t engagements = map.engagements;
  hm::map_time_context time{g, s, campaign->scalars, map, campaign->time, {}, {}, {}, {}, [&](hm::party& p) {
                              if (map.engagements == engagements) return;
                              engagements = map.engagements;
                              report_engagement(s, p, hour);
                            }};
  campaign->time.time_mode = hm::time_mode_waiting;
  int remains_laid = 0;
  battle_lengths lengths;
  report(s, map, 0.0f, memory);
  for (int step = 1; step <= steps; ++step) {
    hour = static_cast<float>(step) * dt;
    hm::advance_map_time(time, dt / multiplier, false);
    // Each dawn the day's losses are made good; after a day with no
    // encounter the oldest spawned band out of battle gives way to a fresh
    // one somewhere else, so that bands that have settled far from any other
    // do not leave the map quiet for the rest of the run.
    if (step % steps_a_day == static_cast<int>(4.0f / dt + 0.5f)) {
      if (map.engagements == engagements_at_dawn) retire_oldest_band(s, first_spawned_id);
      engagements_at_dawn = map.engagements;
      // The removed parties' slots are freed as a save frees them; the
      // game's autosave does so each time the party comes back to the map.
      s.parties.purge_removed();
      top_up_bands(s, map, static_cast<int>(wanted), spawned);
    }
    // The player's battle waits in the game for the encounter's menus, which
    // the tool has not: it is fought out on the map like the others, so that
    // it ends and the parties it drew in go their ways.
    if (const hm::party* player = s.find_party(s.player_party); player != nullptr && player->map_event >= 0)
      hm::fight_battle_rounds(g, s, player->map_event);
    // The slice ages the tracks before the battles end: what is unaged now
    // was laid in this step.
    remains_laid += count_remains(map, true);
    lengths.watch(s, hour);
    if (step % report_every == 0) report(s, map, hour, memory);
    // The game's log has no file here: what the game writes there (a line
    // for every battle round) is dropped, or it would grow all through a
    // long run.
    hm::engine_log().clear();
  }
  lengths.print();
  std::printf("%d encounters, %zu tracks, %d battle remains (%d laid)\n", map.engagements, map.tracks.size(),
              count_remains(map), remains_laid);
  if (memory) std::printf("resident %.1f MB at the end\n", hm::platform::resident_memory_mb());
  campaign.reset();
  hm::g_game.reset();
  return 0;
}
