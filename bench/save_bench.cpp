// Saving and loading a campaign of 1,000 parties against a raw write and read
// of the same bytes. The save is the whole procedure (the state to bytes, the
// temporary file written and flushed to the disk, the backup link, the rename
// and the folder's flush); the raw write writes and flushes the same bytes to
// one file. The load reads the file and the whole state into the game; the
// raw read reads the file into memory.
//
// The same for the sample module's campaign as a headless run leaves it after
// a week on the world map with 1,000 parties (bench/sample_campaign.h): saved
// into a slot of the sample and loaded back into the running game.
//
// Run pinned to one core: taskset -c 2 build/game/bench/save_bench
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "bench/sample_campaign.h"
#include "campaign/game/campaign_game.h"
#include "campaign/save/save_format.h"
#include "campaign/save/save_game.h"
#include "tests/campaign/support/save_bytes.h"
#include "engine/core/random.h"
#include "engine/core/stream.h"
#include "module/loading/game.h"
#include "module/records/item_kind.h"
#include "module/records/party_template.h"
#include "module/records/world_records.h"
#include "script/state/script_state.h"

namespace fs = std::filesystem;
using namespace hm;

namespace {

// Number of parties in both campaigns; the sample campaign grows to it and the ratio report prints
// it.
constexpr int party_count = 1000;

// Builds a synthetic game and a campaign of party_count parties, each with six troop stacks, then
// serializes it once into bytes. Those bytes are the payload of the raw write, and their size is
// the byte count every synthetic benchmark reports.
struct campaign_fixture {
  campaign_fixture() {
    // A fixed seed, so every run builds the same state and saves the same number of bytes.
    random_seed(1);
    g.troops.resize(200);
    // Only troop 0 is a hero, and the stacks below never use it: their troop is 1 + (i + s) % 199,
    // which ranges over 1..199. For example, i = 0 and s = 5 gives 6, and i = 198 and s = 1 gives
    // 1.
    g.troops[0].flags = troop_flag::hero;
    for (std::size_t i = 0; i < g.troops.size(); ++i) g.troops[i].name = ruv_string("Troop");
    g.factions.resize(20);
    for (int i = 0; i < 50; ++i) g.scenes.push_back(std::make_unique<scene>());
    g.quests.resize(50);
    g.triggers.triggers.resize(100);
    g.simple_triggers.triggers.resize(50);
    g_party_templates.assign(100, party_template{});
    g_item_kinds.assign(300, item_kind{});
    g_script_state.global_variables.assign(500, 7);
    // The campaign is made over g, and then g points back to it through g.parties; the parties are
    // added after both exist.
    c = std::make_unique<campaign_game>(g);
    g.parties = c.get();
    for (int i = 0; i < party_count; ++i) {
      // Each id comes from the campaign's free list and is reset before it is filled, so no field
      // carries over from earlier use.
      const std::int32_t id = c->state.parties.take_free_party();
      party& p = *c->state.parties.get_party_by_id(id);
      p.reset();
      p.identifier = ruv_string("p_band");
      p.name = ruv_string("A band of travellers");
      p.set_stack_count(6);
      for (int s = 0; s < 6; ++s) {
        p.stacks[static_cast<std::size_t>(s)].troop = 1 + (i + s) % 199;
        p.stacks[static_cast<std::size_t>(s)].count = 5 + s;
      }
      // Slot 20 holds the party's index, so each party's script data differs from the others'.
      p.script_data.slots.set(20, i);
      // The first party taken gets the player flag, and player_party is set to 0 below.
      if (i == 0) p.flags2 |= party_flag2_player_party;
    }
    c->state.player_party = 0;
    // Serialized once, outside any timing. state_to_bytes repeats this call per iteration, while
    // the raw benchmarks write and read exactly this many bytes.
    bytes = test::save_game_bytes(g, *c, nullptr);
  }
  game g;
  std::unique_ptr<campaign_game> c;
  std::string bytes;
};

// A function-local static, built on the first call and shared by every synthetic benchmark. main
// calls it in setup so the build cost stays out of the timings.
campaign_fixture& fixture() {
  static campaign_fixture f;
  return f;
}

// Named by process id, so two runs at once use different folders. main creates it, points the
// documents folder at it, and removes it at exit.
fs::path work_folder() { return fs::temp_directory_path() / ("hm_save_bench_" + std::to_string(::getpid())); }

// Saves into slot 0 of module "Bench" each iteration; any non-zero result marks the benchmark as
// failed. The load benchmarks read the file this writes, so it must run before them.
void save_whole(benchmark::State& state) {
  campaign_fixture& f = fixture();
  save_target target;
  target.module = "Bench";
  for (auto _ : state) {
    if (save_game(f.g, *f.c, 0, nullptr, target) != 0) state.SkipWithError("save failed");
  }
  // Reports the fixture's serialized size, not the size of the file on disk, so that save and raw
  // write count the same bytes.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(f.bytes.size()));
}

// The state to bytes alone, without the file.
void state_to_bytes(benchmark::State& state) {
  campaign_fixture& f = fixture();
  // Only the size is kept alive, which is enough to stop the serialization from being optimized
  // away.
  for (auto _ : state) benchmark::DoNotOptimize(test::save_game_bytes(f.g, *f.c, nullptr).size());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(f.bytes.size()));
}

void raw_write(benchmark::State& state) {
  campaign_fixture& f = fixture();
  const fs::path path = work_folder() / "raw.sav";
  for (auto _ : state) {
    // O_TRUNC makes each pass rewrite the file from empty, and the fsync that follows matches the
    // save's flush to the disk.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, f.bytes.data(), f.bytes.size()) != static_cast<ssize_t>(f.bytes.size()) ||
        ::fsync(fd) != 0) {
      state.SkipWithError("raw write failed");
    }
    ::close(fd);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(f.bytes.size()));
}

void load_whole(benchmark::State& state) {
  campaign_fixture& f = fixture();
  // The slot path is resolved once, outside the loop, so the timing covers only opening and
  // reading.
  const std::string path = slot_file_path("Bench", 0).string();
  for (auto _ : state) {
    // A fresh reader per iteration, so each pass reopens and reads the file from its start.
    binary_reader reader;
    if (!reader.open(path)) state.SkipWithError("open failed");
    save_header header;
    // Both readers return text that is empty on success. The state is read into the fixture's live
    // game and campaign, replacing them on every pass.
    if (!try_read_save_header(header, reader).empty() || !try_read_game_state(f.g, *f.c, reader).empty())
      state.SkipWithError("load failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(f.bytes.size()));
}

void raw_read(benchmark::State& state) {
  campaign_fixture& f = fixture();
  const std::string path = slot_file_path("Bench", 0).string();
  // Sized once to the saved byte count; a read that returns fewer bytes counts as a failure.
  std::string buffer(f.bytes.size(), '\0');
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file || std::fread(buffer.data(), 1, buffer.size(), file) != buffer.size()) state.SkipWithError("raw read failed");
    if (file) std::fclose(file);
    // Keeps the read buffer observable, so the read is not discarded.
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(f.bytes.size()));
}

// --- the sample's campaign after a week with 1,000 parties ---------------------------------

struct sample_week {
  // Grows the sample campaign to party_count parties, rests it for 168.0 (the week of the header),
  // then serializes the result once for the byte count and the raw write.
  sample_week() {
    campaign.grow_to(party_count);
    campaign.rest(168.0f);
    bytes = test::save_game_bytes(*g_game, *campaign.campaign(), nullptr);
  }
  bench::sample_campaign campaign;
  std::string bytes;
};

// Built on its first call, from inside the first sample benchmark that runs, and never in setup.
sample_week& week() {
  static sample_week w;
  return w;
}

// The sample's slot to save into and load from.
constexpr int sample_slot = 8;

// As save_whole, but saves the running sample game into sample_slot of module "Sample"; the sample
// load benchmarks read this file.
void sample_save_whole(benchmark::State& state) {
  sample_week& w = week();
  save_target target;
  target.module = "Sample";
  for (auto _ : state) {
    if (save_game(*g_game, *w.campaign.campaign(), sample_slot, nullptr, target) != 0) state.SkipWithError("save failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(w.bytes.size()));
}

// As raw_write, with the sample's bytes and a file of its own in the work folder.
void sample_raw_write(benchmark::State& state) {
  sample_week& w = week();
  const fs::path path = work_folder() / "sample_raw.sav";
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, w.bytes.data(), w.bytes.size()) != static_cast<ssize_t>(w.bytes.size()) ||
        ::fsync(fd) != 0) {
      state.SkipWithError("raw write failed");
    }
    ::close(fd);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(w.bytes.size()));
}

// As load_whole, reading the sample slot back into the running sample game.
void sample_load_whole(benchmark::State& state) {
  sample_week& w = week();
  const std::string path = slot_file_path("Sample", sample_slot).string();
  for (auto _ : state) {
    binary_reader reader;
    if (!reader.open(path)) state.SkipWithError("open failed");
    save_header header;
    if (!try_read_save_header(header, reader).empty() ||
        !try_read_game_state(*g_game, *w.campaign.campaign(), reader).empty())
      state.SkipWithError("load failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(w.bytes.size()));
}

// As raw_read, for the sample slot's file.
void sample_raw_read(benchmark::State& state) {
  sample_week& w = week();
  const std::string path = slot_file_path("Sample", sample_slot).string();
  std::string buffer(w.bytes.size(), '\0');
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file || std::fread(buffer.data(), 1, buffer.size(), file) != buffer.size()) state.SkipWithError("raw read failed");
    if (file) std::fclose(file);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(w.bytes.size()));
}

// Keeps each benchmark's best seconds per run and, after the report, prints the whole procedure
// over its raw counterpart.
class ratio_reporter final : public hm::bench::best_figure_reporter {
 public:
  ratio_reporter() : best_figure_reporter(figure::seconds_per_run) {}
  void print_ratios() const {
    std::FILE* const out = tables();
    // A benchmark with no figure gives a null pointer, and any ratio that needs it is skipped.
    const double* save = best("save/whole");
    const double* write = best("save/raw_write");
    const double* load = best("load/whole");
    const double* read = best("load/raw_read");
    std::fprintf(out, "\n%d parties, %zu bytes\n", party_count, fixture().bytes.size());
    // For example, a best save of 0.012 s against a best write of 0.004 s prints "3.00 (12.000 ms
    // against 4.000 ms)".
    if (save && write) std::fprintf(out, "  save over raw write: %.2f (%.3f ms against %.3f ms)\n", *save / *write, *save * 1e3, *write * 1e3);
    if (load && read) std::fprintf(out, "  load over raw read:  %.2f (%.3f ms against %.3f ms)\n", *load / *read, *load * 1e3, *read * 1e3);
    const double* sample_save = best("sample_week/save_whole");
    const double* sample_write = best("sample_week/raw_write");
    const double* sample_load = best("sample_week/load_whole");
    const double* sample_read = best("sample_week/raw_read");
    // Returning here when no sample save or load ran keeps week() below from building the sample
    // campaign just to print its size.
    if (!sample_save && !sample_load) return;
    std::fprintf(out, "\nthe sample's campaign after a week, %d parties, %zu bytes\n", party_count, week().bytes.size());
    if (sample_save && sample_write)
      std::fprintf(out, "  save over raw write: %.2f (%.3f ms against %.3f ms)\n", *sample_save / *sample_write,
                  *sample_save * 1e3, *sample_write * 1e3);
    if (sample_load && sample_read)
      std::fprintf(out, "  load over raw read:  %.2f (%.3f ms against %.3f ms)\n", *sample_load / *sample_read,
                  *sample_load * 1e3, *sample_read * 1e3);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int exit_code = hm::bench::run_benchmarks<ratio_reporter>(
      argc, argv,
      [] {
        // The folder must exist before saves into it, and the variable sends the save slots into
        // it.
        fs::create_directories(work_folder());
        setenv("XDG_DOCUMENTS_DIR", work_folder().c_str(), 1);
        // Builds the synthetic fixture before any timing starts.
        fixture();
        // Registration order is run order, so each save writes the slot file before the load
        // benchmarks read it.
        benchmark::RegisterBenchmark("save/whole", save_whole)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("save/state_to_bytes", state_to_bytes)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("save/raw_write", raw_write)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("load/whole", load_whole)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("load/raw_read", raw_read)->Unit(benchmark::kMillisecond);
        // After the synthetic ones: the sample's campaign moves the documents
        // folder to its own.
        benchmark::RegisterBenchmark("sample_week/save_whole", sample_save_whole)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("sample_week/raw_write", sample_raw_write)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("sample_week/load_whole", sample_load_whole)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("sample_week/raw_read", sample_raw_read)->Unit(benchmark::kMillisecond);
      },
      [](const ratio_reporter& reporter) { reporter.print_ratios(); });
  // The error_code form keeps a failed removal from throwing, so the benchmarks' exit code is
  // still returned.
  std::error_code ignored;
  fs::remove_all(work_folder(), ignored);
  return exit_code;
}
