// A headless run's memory stays flat however long it goes on: the sample
// module's new game as a run without a display plays it (bench/sample_campaign.h),
// first the battle the headless road fights (to its end, at most 100,000
// frames: the sample's lasts its ten minutes, about 36,000), then the party
// resting on the world map for 100,000 frames (some 25 weeks). The resident
// memory after each part's first 1,000 frames is compared with that at its
// end; a part whose memory grew by more than a few megabytes is reported as an
// error (the counters give both, in MB, and the frames played).
//
//   build/test/bench/headless_memory_bench
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/sample_campaign.h"

namespace {

using namespace hm;

constexpr int frames_per_part = 100000;
constexpr int settling_frames = 1000;
// What a part may grow by: caches and pools that fill up late, never a list
// that grows with every frame.
constexpr double allowed_growth_mb = 4.0;

double resident_mb() {
  long pages = 0;
  long resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Plays frames while `going` holds, at most frames_per_part; the resident
// memory after the first settling_frames and at the end go to the counters.
template <class Going>
void measure(benchmark::State& state, bench::sample_campaign& s, const std::string& part, Going going) {
  int frames = 0;
  double settled = 0.0;
  while (frames < frames_per_part && going()) {
    s.frame();
    if (++frames == settling_frames) settled = resident_mb();
  }
  const double end = resident_mb();
  state.counters[part + "_frames"] = frames;
  state.counters[part + "_mb_at_1000"] = settled;
  state.counters[part + "_mb_at_end"] = end;
  if (frames < 2 * settling_frames)
    state.SkipWithError((part + ": too few frames to judge (" + std::to_string(frames) + ")").c_str());
  else if (end - settled > allowed_growth_mb)
    state.SkipWithError((part + ": the memory grew by " + std::to_string(end - settled) + " MB").c_str());
}

void headless_memory(benchmark::State& state) {
  bench::sample_campaign s(false);
  for (auto _ : state) {
    // The first menu's battle as the headless road comes to it and fights
    // it: by the agents' AI while the player's agent stands.
    s.use_pilot(true);
    for (int i = 0; i < 20000 && g_window_manager.top_id() != window_id::mission_screen; ++i) s.frame();
    measure(state, s, "battle", [] { return g_window_manager.top_id() == window_id::mission_screen; });
    // Then the world map the road goes back to, the party resting there for
    // as long as the frames last.
    for (int i = 0; i < 20000 && g_window_manager.top_id() != window_id::world_map; ++i) s.frame();
    s.use_pilot(false);
    if (!s.campaign() || g_window_manager.top_id() != window_id::world_map) {
      state.SkipWithError("the world map did not open after the battle");
      return;
    }
    // A report that opens on the way is closed as a player closes it, and
    // the rest goes on.
    measure(state, s, "map", [&] {
      if (g_window_manager.top_id() != window_id::world_map) g_window_manager.set_window(window_id::world_map);
      s.campaign()->state.rest_time = 24.0f;
      return true;
    });
    s.campaign()->state.rest_time = 0.0f;
  }
}

}  // namespace

BENCHMARK(headless_memory)->Iterations(1)->Unit(benchmark::kSecond);
