// A headless run's memory stays flat however long it goes on: the sample
// module's new game as a run without a display plays it (bench/sample_campaign.h),
// on the game's own heap policy (app/main.cpp), in three parts:
//
//   battle  the first menu's battle, fought by the agents' AI, again and
//           again as its result menu offers it (each battle set up, fought
//           to its end and torn down);
//   map     the party resting on the world map, the evening's reports
//           closed as a player closes them;
//   menus   the world map bar's windows opened and left in turn
//           (character, inventory, party, quests, the reports' menu).
//
// Each part first plays its warm-up (caches and pools fill, the heap takes
// its working size), then ten times as many frames more. The memory the
// program holds in the C library's heap (over every arena: the main
// thread's and those of the physics and sound threads) and the resident
// memory (once the heap has given back the free pages it keeps), at the end
// of the warm-up and at the end of the part, are
// compared: a part whose memory in use grew by more than 2 MB, or whose
// resident memory grew by more than 6 MB, is reported as an error. A total
// lets a small leak through (20 bytes a frame over the map's 100,000 frames
// stays under 2 MB), so the memory in use is also sampled through the run,
// and its slope over the run's second half (bytes per frame, a line fitted
// to the samples, so that a cache filled once early on does not count) may
// not pass 4 bytes a frame. The counters give them (MB, and bytes per
// frame), the frames played and what the heap holds from the system, so that
// a growth of the resident memory can be told from a growth of the records
// the program keeps.
//
//   build/game/bench/headless_memory_bench [--benchmark_filter=map]
//
// A part that finds growth makes the program exit non-zero. The judge itself
// is checked by planting a growth: HOOFMARCH_PLANTED_GROWTH_MB=30 keeps that
// many megabytes, written to, after each part's warm-up;
// HOOFMARCH_PLANTED_BYTES_PER_FRAME=20 keeps that many bytes more with every
// frame played after it.
#include <malloc.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "bench/sample_campaign.h"
#include "campaign/time/map_time.h"
#include "module/loading/game.h"
#include "platform/process.h"
#include "screens/menus/game_menu_window.h"
#include "screens/world_map/world_map_window.h"
#include "script/ops/encounter.h"
#include "shell/state/state_dispatcher.h"

namespace {

using namespace hm;

// What a part may grow by after its warm-up: a cache or a pool that fills
// late, never a list that grows with every frame or every battle. The bytes
// the program holds are counted exactly; the resident memory also moves by
// the heap's large pages (2 MB each) as freed blocks are taken up again in
// another order, and gets the wider allowance.
constexpr double allowed_live_growth_mb = 2.0;
constexpr double allowed_resident_growth_mb = 6.0;
constexpr double allowed_live_bytes_per_frame = 4.0;
constexpr int run_per_warm_up = 10;
// Samples of the memory in use taken over a part's run, evenly by frames:
// the second half's make the slope.
constexpr int run_samples = 64;

// The C library's heap over all its arenas (the main thread's and those of
// the physics and sound threads), from its own report: the bytes it holds
// from the system, and the bytes of those on its free lists.
struct heap_figures {
  double system_mb = 0.0;
  double free_mb = 0.0;
};

// The sum of an attribute over the report's lines that start with `head`.
double sum_of(std::string_view report, std::string_view head, std::string_view attribute) {
  double total = 0.0;
  for (std::size_t at = report.find(head); at != std::string_view::npos; at = report.find(head, at + 1)) {
    const std::size_t end = report.find('>', at);
    const std::string_view tag = report.substr(at, end - at);
    const std::size_t a = tag.find(attribute);
    if (a != std::string_view::npos) total += std::strtod(tag.data() + a + attribute.size(), nullptr);
  }
  return total;
}

heap_figures heap_now() {
  heap_figures h;
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = ::open_memstream(&text, &size);
  if (!out) return h;
  ::malloc_info(0, out);
  std::fclose(out);
  const std::string_view report(text, size);
  // Per arena: <system type="current" size="N"/>; the whole report ends with
  // the totals of every arena's free blocks: <total type="fast" count= size=/>
  // and <total type="rest" .../>, after the last arena's own.
  const std::size_t last_heap = report.rfind("</heap>");
  const std::string_view arenas = report.substr(0, last_heap == std::string_view::npos ? 0 : last_heap);
  const std::string_view totals = last_heap == std::string_view::npos ? report : report.substr(last_heap);
  h.system_mb = sum_of(arenas, "<system type=\"current\"", "size=\"") / (1024.0 * 1024.0);
  h.free_mb = (sum_of(totals, "<total type=\"fast\"", "size=\"") + sum_of(totals, "<total type=\"rest\"", "size=\"")) /
              (1024.0 * 1024.0);
  std::free(text);
  return h;
}

// The resident memory once the heap has given back the free pages it keeps.
// The game keeps what it frees for the next load (engine/core/memory/
// heap_policy.h): after a battle's set-up the heap holds some 190 MB free
// beside 70 MB in use, and battle after battle the blocks taken from it
// fall on pages not touched before, so the resident memory creeps up
// (20 MB over two hundred battles) while the heap neither grows nor holds
// more. Given back first, the figure is what the program holds: its records
// and whatever lies outside the heap.
double resident_without_free_heap_mb() {
  ::malloc_trim(0);
  return platform::resident_memory_mb();
}

// Memory kept for the rest of the run when HOOFMARCH_PLANTED_GROWTH_MB asks
// for it, in blocks of a megabyte written to so that they are resident.
void plant_growth() {
  static std::vector<std::unique_ptr<char[]>> planted;
  const char* text = std::getenv("HOOFMARCH_PLANTED_GROWTH_MB");
  const long mb = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
  for (long i = 0; i < mb; ++i) {
    constexpr std::size_t block = 1024 * 1024;
    planted.push_back(std::make_unique<char[]>(block));
    std::memset(planted.back().get(), static_cast<int>(i + 1), block);
  }
}

// With HOOFMARCH_PLANTED_BYTES_PER_FRAME set: that many bytes for each of
// `frames` frames, written to, kept for the rest of the run (one block for
// the frames of a step, as a list that grows with the frames would hold them).
void plant_frames_growth(int frames) {
  static std::vector<std::unique_ptr<char[]>> planted;
  static const long per_frame = [] {
    const char* text = std::getenv("HOOFMARCH_PLANTED_BYTES_PER_FRAME");
    return text != nullptr ? std::strtol(text, nullptr, 10) : 0L;
  }();
  if (per_frame <= 0 || frames <= 0) return;
  const std::size_t bytes = static_cast<std::size_t>(per_frame) * static_cast<std::size_t>(frames);
  planted.push_back(std::make_unique<char[]>(bytes));
  std::memset(planted.back().get(), 1, bytes);
}

// The slope of a line fitted (least squares) to (frame, bytes) samples:
// bytes per frame; 0 with fewer than two distinct frames.
double fitted_slope(const std::vector<std::pair<double, double>>& samples) {
  if (samples.size() < 2) return 0.0;
  double mean_x = 0.0;
  double mean_y = 0.0;
  for (const auto& [x, y] : samples) {
    mean_x += x;
    mean_y += y;
  }
  mean_x /= static_cast<double>(samples.size());
  mean_y /= static_cast<double>(samples.size());
  double xy = 0.0;
  double xx = 0.0;
  for (const auto& [x, y] : samples) {
    xy += (x - mean_x) * (y - mean_y);
    xx += (x - mean_x) * (x - mean_x);
  }
  return xx > 0.0 ? xy / xx : 0.0;
}

// Plays `step` (one frame, or a few) until the warm-up's frames are played,
// then ten times as many; false from `step` ends the part early. The figures
// go to the counters; growth beyond the allowances is the part's error. The
// slope's samples are taken after steps that `alike` says leave the game in
// the same state (a part whose steps pass through states that hold more or
// less memory, a battle set up and torn down, is sampled at one of them).
template <class Step, class Alike>
void measure(benchmark::State& state, const std::string& part, int warm_up_frames, Step step, Alike alike) {
  int frames = 0;
  while (frames < warm_up_frames) {
    const int played = step();
    if (played <= 0) break;
    frames += played;
  }
  const double settled = resident_without_free_heap_mb();
  const heap_figures settled_heap = heap_now();
  plant_growth();
  const int total = warm_up_frames * (1 + run_per_warm_up);
  const int run_frames = total - frames;
  // (frame, bytes in use) from the middle of the run on.
  std::vector<std::pair<double, double>> second_half;
  int next_sample = 0;
  while (frames < total) {
    const int played = step();
    if (played <= 0) break;
    frames += played;
    plant_frames_growth(played);
    const int into_run = frames - warm_up_frames;
    if (into_run >= next_sample && alike()) {
      next_sample = into_run + std::max(1, run_frames / run_samples);
      if (2 * into_run >= run_frames) {
        const heap_figures now = heap_now();
        second_half.emplace_back(frames, (now.system_mb - now.free_mb) * 1024.0 * 1024.0);
      }
    }
  }
  const double end = resident_without_free_heap_mb();
  const heap_figures heap = heap_now();
  const double live_warmed = settled_heap.system_mb - settled_heap.free_mb;
  const double live_at_end = heap.system_mb - heap.free_mb;
  if (alike()) second_half.emplace_back(frames, live_at_end * 1024.0 * 1024.0);
  const double bytes_per_frame = fitted_slope(second_half);
  state.counters[part + "_frames"] = frames;
  state.counters[part + "_mb_warmed"] = settled;
  state.counters[part + "_mb_at_end"] = end;
  state.counters[part + "_live_mb_warmed"] = live_warmed;
  state.counters[part + "_live_mb_at_end"] = live_at_end;
  state.counters[part + "_heap_mb"] = heap.system_mb;
  state.counters[part + "_live_bytes_per_frame"] = bytes_per_frame;
  state.counters[part + "_live_samples"] = static_cast<double>(second_half.size());
  if (frames < total)
    state.SkipWithError((part + ": stopped after " + std::to_string(frames) + " of " + std::to_string(total) +
                         " frames, too few to judge")
                            .c_str());
  else if (live_at_end - live_warmed > allowed_live_growth_mb)
    state.SkipWithError((part + ": the memory in use grew by " + std::to_string(live_at_end - live_warmed) +
                         " MB after the warm-up")
                            .c_str());
  else if (bytes_per_frame > allowed_live_bytes_per_frame)
    state.SkipWithError((part + ": the memory in use grew by " + std::to_string(bytes_per_frame) +
                         " bytes a frame over the run's second half")
                            .c_str());
  else if (end - settled > allowed_resident_growth_mb)
    state.SkipWithError((part + ": the resident memory grew by " + std::to_string(end - settled) +
                         " MB after the warm-up")
                            .c_str());
}

template <class Step>
void measure(benchmark::State& state, const std::string& part, int warm_up_frames, Step step) {
  measure(state, part, warm_up_frames, step, [] { return true; });
}

// Presses the top game menu's shown option with this text, as a click the
// menu's own frame takes; false when it shows none.
bool take_option(std::string_view text) {
  auto* menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
  if (!menu) return false;
  for (int i = 0; i < menu->option_count; ++i) {
    widget* b = menu->option_buttons[static_cast<std::size_t>(i)];
    if (b && !b->is_hidden() && b->text.view() == text) {
      b->raise_event(ui_event::clicked);
      g_window_manager.frame(0.02f);
      return true;
    }
  }
  return false;
}

// The first menu's battle, asked for as the sample's menus ask for it: its
// result menu offers it again while men stand, the first menu otherwise.
// Frames until the battle's screen is up; the frames played (at least the
// battle's first, when the option's own click opened it), 0 when it did not
// open.
int start_the_first_menus_battle(bench::sample_campaign& s) {
  int frames = 0;
  if (!take_option("Lead them into battle again.")) {
    s.campaign()->campaign_host.game_words().current_menu = 0;
    g_window_manager.set_window(window_id::game_menu);
    s.frame();
    ++frames;
    if (!take_option("Lead your men into battle")) {
      const auto* menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
      std::fprintf(stderr, "The first menu's battle is not offered: window %d on top, menu %d.\n",
                   g_window_manager.top_id(), menu ? menu->shown_menu_number() : -1);
      return 0;
    }
  }
  for (int i = 0; i < 3000 && g_window_manager.top_id() != window_id::mission_screen; ++i, ++frames) s.frame();
  if (g_window_manager.top_id() == window_id::mission_screen) {
    // A battle opened by the click itself has played no frame yet: a step
    // of no frames would read as the part stopping.
    if (frames == 0) {
      s.frame();
      ++frames;
    }
    return frames;
  }
  std::fprintf(stderr, "The battle asked for did not open: window %d on top.\n", g_window_manager.top_id());
  return 0;
}

// One game for the three parts: the engine's resources are loaded once a
// process.
bench::sample_campaign& sample() {
  static bench::sample_campaign s(false);
  return s;
}

// The world map, as the game's dispatcher opens it after a menu (the way
// back to the map a menu's "leave" takes).
bool to_the_map(bench::sample_campaign& s) {
  for (int i = 0; i < 600 && g_window_manager.top_id() != window_id::world_map; ++i) {
    if (!s.close_notice()) {
      g_meta_mission.request_mask |= meta_request::back_to_map;
      g_window_manager.dispatch_meta_mission_requests();
    }
    s.frame();
  }
  return s.campaign() != nullptr && g_window_manager.top_id() == window_id::world_map;
}

void battle(benchmark::State& state) {
  bench::sample_campaign& s = sample();
  for (auto _ : state) {
    // A battle lasts at most its ten minutes of battle time (36,000
    // frames), the sample's first battle a few hundred: the warm-up takes in
    // a score of battles, the run some two hundred more.
    // The slope is sampled in the result menu after each battle, when the
    // battle's records are gone (a battle's own memory differs from one to
    // the next by most of a megabyte, which would drown a small growth).
    bool at_result_menu = false;
    const auto step = [&s, &at_result_menu] {
      if (g_window_manager.top_id() == window_id::mission_screen) {
        at_result_menu = false;
        for (int i = 0; i < 100; ++i) s.frame();
        return 100;
      }
      // The battle is over: its debrief, when one shows, is left for the
      // result menu as the headless run leaves it. The step ends there, a
      // frame into the menu, for the sample; the next one starts the next
      // battle. (Most battles end straight in the menu.)
      int frames = 0;
      if (!at_result_menu) {
        s.use_pilot(true);
        for (; frames < 600 && g_window_manager.top_id() != window_id::game_menu; ++frames) {
          s.close_notice();
          s.frame();
        }
        s.use_pilot(false);
        if (g_window_manager.top_id() == window_id::game_menu) {
          s.frame();
          at_result_menu = true;
          return frames + 1;
        }
      }
      at_result_menu = false;
      const int to_battle = start_the_first_menus_battle(s);
      return to_battle > 0 ? frames + to_battle : 0;
    };
    measure(state, "battle", 6000, step, [&at_result_menu] { return at_result_menu; });
  }
}

void map(benchmark::State& state) {
  bench::sample_campaign& s = sample();
  for (auto _ : state) {
    // A new game, whose party has been in no battle.
    if (!s.new_game() || !to_the_map(s)) {
      state.SkipWithError(("the world map did not open (window " + std::to_string(g_window_manager.top_id()) +
                           " on top)")
                              .c_str());
      return;
    }
    // Two and a half weeks of game time to warm up (the first evenings'
    // reports, the patrols' first battles), then twenty-five weeks more.
    // The party rests as the sample's camp makes it rest, out of sight, four
    // hours at a time; the evening's reports are closed as they open.
    const double hours_before = campaign_hours(*g_game);
    measure(state, "map", 10000, [&s] { return s.rest(4.0f); });
    state.counters["map_game_days"] = (campaign_hours(*g_game) - hours_before) / 24.0;
  }
}

void menus(benchmark::State& state) {
  bench::sample_campaign& s = sample();
  for (auto _ : state) {
    if (!to_the_map(s)) {
      state.SkipWithError(("the world map did not open (window " + std::to_string(g_window_manager.top_id()) +
                           " on top)")
                              .c_str());
      return;
    }
    // The map bar's buttons as a player presses them, each window shown for
    // ten frames and left for the map as its Done leaves it.
    std::size_t next = 0;
    int opened = 0;
    measure(state, "menus", 2000, [&s, &next, &opened] {
      auto* map = dynamic_cast<world_map_window*>(g_window_manager.top());
      if (!map) {
        to_the_map(s);
        return 1;
      }
      widget* const buttons[] = {map->character_button, map->inventory_button, map->party_button,
                                 map->quests_button, map->reports_button};
      widget* b = buttons[next];
      next = (next + 1) % std::size(buttons);
      // The click reaches the map's own frame as the UI manager hands it on
      // (the game's input step would clear it first).
      if (b) {
        b->raise_event(ui_event::clicked);
        g_window_manager.frame(0.02f);
      }
      for (int i = 0; i < 10; ++i) s.frame();
      opened += g_window_manager.top_id() != window_id::world_map ? 1 : 0;
      g_window_manager.set_window(window_id::world_map);
      for (int i = 0; i < 10; ++i) s.frame();
      return 20;
    });
    state.counters["menus_windows_opened"] = opened;
  }
}

}  // namespace

// The battles first, asked for from the new game's first menu while the
// looter band they are fought against is still on the map (the Westmarch
// patrol rides it down in the weeks the party rests); then the map and its
// windows in a new game.
BENCHMARK(battle)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(map)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(menus)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) { return hm::bench::run_on_the_games_heap(argc, argv); }
