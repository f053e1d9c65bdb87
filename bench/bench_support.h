#pragma once
// Pieces the benchmarks share: their main, with a reporter that shows the
// runs in the format asked for and keeps each benchmark's best figure so a
// run can print ratios at its end, and a generated mesh.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/memory/heap_policy.h"
#include "engine/core/stream.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"
#include "tests/support/resources.h"

namespace hm::bench {

// A resource the benchmark made, registered with the manager, which owns it
// from then on.
using test::adopt_resource;

// A strip of quads, two points across, with texture coordinates along it.
inline std::unique_ptr<mesh> strip_mesh(int index, int vertex_count) {
  auto m = std::make_unique<mesh>();
  m->name = ("strip_" + std::to_string(index)).c_str();
  m->material_name = "default";
  for (int i = 0; i < vertex_count; ++i) {
    const float along = static_cast<float>(i / 2);
    const float across = static_cast<float>(i % 2);
    m->add_point(vec3(along, across, 0.1f * along));
    m->add_vertex(i, along * 0.1f, across, 0xFFFFFFFFu, vec3(0, 0, 1));
  }
  for (int i = 0; i + 2 < vertex_count; i += 2) {
    m->add_face(i, i + 1, i + 3);
    m->add_face(i, i + 3, i + 2);
  }
  return m;
}

// The sample module's skeletons and their animations ("skel_human",
// "skel_horse", "anim_human", "anim_horse"), read into the resource manager
// once, after the core textures, shaders and materials the file's meshes
// are drawn with.
inline void load_sample_skeletons() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  for (const char* file : {HOOFMARCH_DATA_DIR "/CommonRes/core_textures.trf",
                           HOOFMARCH_DATA_DIR "/CommonRes/core_shaders.trf",
                           HOOFMARCH_DATA_DIR "/CommonRes/core_materials.trf",
                           HOOFMARCH_DATA_DIR "/Modules/Sample/Resource/sample_skeletons.trf"}) {
    text_reader r;
    if (!r.open(file)) std::abort();
    g_resource_manager.read_resource_file(r);
  }
}

// Shows the runs as the command line asks (--benchmark_format=console, json
// or csv; --benchmark_out writes a file beside it as the library does), counts
// the runs that stopped with an error (a benchmark that measured a fault it
// looks for reports it that way), and keeps, per benchmark function, the best
// of its runs (the median where repetitions give aggregates): the real time of
// a run, its processor time (for runs that time themselves by hand, the time
// they report), or its time per item, so that a run can print ratios at its
// end. Made after the command line is read (run_benchmarks makes it then).
class best_figure_reporter : public benchmark::BenchmarkReporter {
 public:
  enum class figure { seconds_per_run, cpu_seconds_per_run, seconds_per_item };
  explicit best_figure_reporter(figure f = figure::seconds_per_run)
      : figure_(f), shown_(benchmark::CreateDefaultDisplayReporter()) {}

  bool ReportContext(const Context& context) override {
    shown_->SetOutputStream(&GetOutputStream());
    shown_->SetErrorStream(&GetErrorStream());
    return shown_->ReportContext(context);
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) {
        ++errors_;
        continue;
      }
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      double seconds;
      if (figure_ == figure::seconds_per_run ||
          (figure_ == figure::cpu_seconds_per_run && run.run_name.time_type == "manual_time")) {
        seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      } else if (figure_ == figure::cpu_seconds_per_run) {
        seconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      } else {
        const auto items = run.counters.find("items_per_second");
        if (items == run.counters.end() || items->second.value <= 0) continue;
        seconds = 1.0 / items->second.value;
      }
      const auto [at, added] = best_.emplace(run.run_name.function_name, seconds);
      if (!added && seconds < at->second) at->second = seconds;
    }
    shown_->ReportRuns(runs);
  }

  void Finalize() override { shown_->Finalize(); }

  int errors() const { return errors_; }

  // Where a benchmark's own tables go after the runs: under the console's
  // table on standard output, or on standard error when standard output
  // carries JSON or CSV for a script to read.
  std::FILE* tables() const { return dynamic_cast<benchmark::ConsoleReporter*>(shown_) ? stdout : stderr; }

 protected:
  // The best figure of a benchmark, or null when it did not run.
  const double* best(const std::string& name) const {
    const auto it = best_.find(name);
    return it == best_.end() ? nullptr : &it->second;
  }

 private:
  figure figure_;
  // The library's own reporter for the format asked for; the library keeps it.
  benchmark::BenchmarkReporter* shown_;
  std::map<std::string, double> best_;
  int errors_ = 0;
};

// The benchmarks' main: reads Google Benchmark's flags, runs `prepare` (work
// that needs them read: benchmarks registered at run time, generated files),
// runs the benchmarks the filter selects shown through a Reporter, then
// `after` with it (a table of ratios). Returns 1 for an argument it does not
// know, 2 when a run reported an error (said on standard error too), else 0,
// so that the program's exit tells a script what the text tells a reader.
template <class Reporter = best_figure_reporter>
int run_benchmarks(int argc, char** argv, const std::function<void()>& prepare = {},
                   const std::function<void(const Reporter&)>& after = {}) {
  ::benchmark::Initialize(&argc, argv);
  if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (prepare) prepare();
  Reporter reporter;
  ::benchmark::RunSpecifiedBenchmarks(&reporter);
  if (after) after(reporter);
  ::benchmark::Shutdown();
  if (reporter.errors() > 0) {
    std::fprintf(stderr, "%d benchmark run(s) reported an error\n", reporter.errors());
    return 2;
  }
  return 0;
}

// run_benchmarks on the game's own heap policy, set where the game sets it
// (app/main.cpp), so that what they time runs on the memory the game's
// records get.
inline int run_on_the_games_heap(int argc, char** argv) {
  keep_freed_memory_for_loads();
  back_heap_with_large_pages();
  return run_benchmarks(argc, argv);
}

}  // namespace hm::bench
