// Loading against reading: for each file the engine loads, a raw read of the
// same bytes (one allocation of the file's size, one read) and the engine's
// load of it (open, parse, build the records), timed in the same run, at three
// sizes (a quarter, a half, the whole). The files are generated into a
// temporary folder before the runs: a 20 MiB scripts.txt, a module text file of
// each record kind grown from the sample module's records to 4 MiB, and a 30 MB
// .brf of meshes. The run ends with a table of load time over raw-read time per
// file and size: a ratio that stays put from a quarter to the whole means the
// load grows linearly with the file.
//
// Two more figures per text file: the floor of any text loader (the raw read
// plus a bare tokenizer over the same bytes: split at white space, each number
// converted), and the first load in a fresh process (a child started for each
// run loads the file once and reports its own time, so the heap it grows is
// its own, as the game's first load grows it). The first table is the
// figure a player pays for a .brf, every one loaded once into fresh memory:
// its first load in a fresh process over a raw read of the same bytes in a
// fresh process, on large pages and refused them.
//
// Every figure is processor time (the machine may be shared), and every timed
// run follows a warm-up of the same work, so a load that takes longer than the
// minimum time is not timed as one cold run against a warm raw read: the
// process's heap already holds what an earlier load gave back, as a game's
// second load finds it. The cold case is the first load in a fresh process.
//
// Run pinned to one core, from a Release or RelWithDebInfo build:
//   taskset -c 2 build/game/bench/load_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <charconv>
#include <ctime>
#include <cstring>

#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/bench_support.h"
#include "engine/core/memory/heap_policy.h"
#include "engine/core/log.h"
#include "engine/core/stream.h"
#include "engine/resource/material.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"
#include "module/records/conversation_loader.h"
#include "module/loading/game.h"
#include "module/records/game_menu.h"
#include "module/records/item_kind.h"
#include "module/records/map_icon.h"
#include "module/records/mission_template.h"
#include "module/records/module_mesh.h"
#include "module/base/module_text.h"
#include "module/records/particle_system.h"
#include "module/records/party_template.h"
#include "module/records/presentation_table.h"
#include "module/records/scene_prop.h"
#include "module/records/script_table.h"
#include "module/text/string_table.h"
#include "module/media/tableau_material.h"
#include "module/records/trigger_loaders.h"
#include "module/troops/troop.h"
#include "module/records/world_records.h"
#include "script/dialog/conversation.h"

namespace {

using namespace hm;
namespace fs = std::filesystem;

constexpr std::size_t mib = 1024 * 1024;
constexpr std::size_t scripts_size = 20 * mib;
constexpr std::size_t record_file_size = 4 * mib;
constexpr int brf_meshes = 100;
constexpr int brf_vertices_per_mesh = 5000;  // about 30 MB in all

// Runs of each first-in-a-process figure (their mean is its time).
constexpr int first_runs = 9;

// Each timed run's warm-up: at least one run of the same work.
constexpr double warm_up_seconds = 0.1;

// The three sizes of each file, as fractions of the whole.
constexpr int size_parts[] = {4, 2, 1};
const char* size_name(int part) { return part == 4 ? "1/4" : part == 2 ? "1/2" : "full"; }

// --- the files ------------------------------------------------------------------------

fs::path work_folder() {
  static const fs::path folder = [] {
    fs::path p = fs::temp_directory_path() / ("hoofmarch_load_bench_" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
  }();
  return folder;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A sample module file grown to about `size` bytes: its header line (when it has
// one), the record count multiplied, and its records repeated after it. Every
// loader here reads records that do not refer to one another by position, so
// repeated records are as valid as the originals.
std::string grow_module_file(const std::string& sample, std::size_t size) {
  std::size_t at = 0;
  std::string header;
  const std::size_t first_line_end = sample.find('\n');
  if (sample.substr(0, first_line_end).find("version") != std::string::npos) {
    header = sample.substr(0, first_line_end + 1);
    at = first_line_end + 1;
  }
  const std::size_t count_end = sample.find('\n', at);
  const long count = std::strtol(sample.c_str() + at, nullptr, 10);
  const std::string records = sample.substr(count_end + 1);
  const std::size_t copies = size / records.size() + 1;
  std::string text = header + std::to_string(count * static_cast<long>(copies)) + "\n";
  text.reserve(text.size() + copies * records.size());
  for (std::size_t i = 0; i < copies; ++i) text += records;
  return text;
}

void add_material(resource_manager& m, const char* name) {
  auto mat = std::make_unique<material>();
  mat->name = name;
  hm::bench::adopt_resource(m, std::move(mat));
}

void add_default_material(resource_manager& m) { add_material(m, "default"); }

std::string mesh_file(int meshes) {
  resource_manager m;
  add_default_material(m);
  m.begin_resource_file();
  for (int i = 0; i < meshes; ++i) hm::bench::adopt_resource(m, hm::bench::strip_mesh(i, brf_vertices_per_mesh));
  binary_writer w;
  m.write_resource_file(w);
  return std::string(w.contents());
}

// --- the loads ------------------------------------------------------------------------

// One kind of file: the sample it grows from (none for the .brf), its full size
// and how the engine loads it.
struct file_kind {
  std::string name;
  const char* sample;
  std::size_t size;
  std::function<void(const std::string& path)> load;
};

template <class Record>
void read_table(const std::string& path, std::vector<Record>& table, void (*read)(Record&, text_reader&)) {
  text_reader r;
  r.open(path);
  read_module_header(r);
  load_record_table(r, table, "records", read);
}

// Opens the file as the loading sequence does and hands it to the loader.
void load_text(const std::string& path, const std::function<void(text_reader&)>& loader) {
  text_reader r;
  if (!r.open(path)) ruv_error("Unable to open file: %s", path.c_str());
  loader(r);
}

const std::vector<file_kind>& file_kinds() {
  static const std::vector<file_kind> kinds = [] {
    std::vector<file_kind> k;
    auto text_kind = [&k](const char* sample, std::size_t size, std::function<void(text_reader&)> loader) {
      k.push_back({sample, sample, size, [loader](const std::string& path) { load_text(path, loader); }});
    };
    text_kind("scripts.txt", scripts_size, [](text_reader& r) {
      script_table table;
      load_scripts(table, r);
      benchmark::DoNotOptimize(table.count());
    });
    text_kind("item_kinds1.txt", record_file_size, [](text_reader& r) {
      std::vector<item_kind> table;
      load_item_kinds(table, r);
      benchmark::DoNotOptimize(table.size());
    });
    text_kind("troops.txt", record_file_size, [](text_reader& r) {
      std::vector<troop> table;
      read_module_header(r);
      load_record_table(r, table, "troops", [](troop& t, text_reader& in) { t.read(in); });
      benchmark::DoNotOptimize(table.size());
    });
    text_kind("party_templates.txt", record_file_size, [](text_reader& r) {
      std::vector<party_template> table;
      read_module_header(r);
      load_record_table(r, table, "party templates", load_party_templates);
      benchmark::DoNotOptimize(table.size());
    });
    text_kind("scenes.txt", record_file_size, [](text_reader& r) {
      game g;
      read_module_header(r);
      read_scenes(g, r);
      benchmark::DoNotOptimize(g.scenes.size());
    });
    text_kind("quests.txt", record_file_size, [](text_reader& r) {
      std::vector<quest> table;
      read_module_header(r);
      load_record_table(r, table, "quests", [](quest& q, text_reader& in) { q.read(in); });
      benchmark::DoNotOptimize(table.size());
    });
    text_kind("strings.txt", record_file_size, [](text_reader& r) {
      string_table table;
      read_module_header(r);
      load_module_strings(table, r);
      benchmark::DoNotOptimize(table.module_string_count());
    });
    text_kind("quick_strings.txt", record_file_size, [](text_reader& r) {
      string_table table;
      load_quick_strings(table, r);
      benchmark::DoNotOptimize(table.quick_string_count());
    });
    text_kind("menus.txt", record_file_size, [](text_reader& r) {
      std::vector<game_menu> table;
      read_module_header(r);
      load_record_table(r, table, "game menus", load_game_menus);
      benchmark::DoNotOptimize(table.size());
    });
    text_kind("conversation.txt", record_file_size, [](text_reader& r) {
      conversation c;
      read_module_header(r);
      load_dialogs(c, r);
      benchmark::DoNotOptimize(c.line_count());
    });
    text_kind("mission_templates.txt", record_file_size, [](text_reader& r) {
      std::vector<mission_template> table;
      read_module_header(r);
      load_record_table(r, table, "mission templates", load_mission_templates);
      benchmark::DoNotOptimize(table.size());
    });
    text_kind("particle_systems.txt", record_file_size, [](text_reader& r) {
      particle_system_table table;
      read_module_header(r);
      load_particle_systems(table, r);
      benchmark::DoNotOptimize(&table);
    });
    text_kind("presentations.txt", record_file_size, [](text_reader& r) {
      presentation_table table;
      load_presentations(table, r);
      benchmark::DoNotOptimize(&table);
    });
    text_kind("map_icons.txt", record_file_size, [](text_reader& r) {
      std::vector<map_icon> table;
      read_map_icons_header(r);
      load_map_icon_table(table, r);
      benchmark::DoNotOptimize(table.size());
    });
    text_kind("meshes.txt", record_file_size, [](text_reader& r) {
      module_mesh_table table;
      load_module_meshes(table, r);
      benchmark::DoNotOptimize(table.count());
    });
    text_kind("tableau_materials.txt", record_file_size, [](text_reader& r) {
      tableau_material_table table;
      load_tableau_materials(table, r);
      benchmark::DoNotOptimize(&table);
    });
    text_kind("triggers.txt", record_file_size, [](text_reader& r) {
      trigger_list list;
      read_module_header(r);
      load_triggers(list, r, ruv_string("Game Triggers"));
      benchmark::DoNotOptimize(&list);
    });
    text_kind("simple_triggers.txt", record_file_size, [](text_reader& r) {
      simple_trigger_list list;
      read_module_header(r);
      benchmark::DoNotOptimize(load_simple_triggers(list, r, ruv_string("Simple trigger")));
    });
    k.push_back({"meshes.brf", nullptr, 0, [](const std::string& path) {
                   resource_manager m;
                   add_default_material(m);
                   binary_reader r;
                   if (!r.open_sequential(path)) ruv_error("Unable to open file: %s", path.c_str());
                   m.read_resource_file(r);
                   benchmark::DoNotOptimize(m.meshes.size());
                 }});
    return k;
  }();
  return kinds;
}

const file_kind* find_kind(const std::string& name) {
  for (const file_kind& kind : file_kinds()) {
    if (kind.name == name) return &kind;
  }
  return nullptr;
}

// The generated file of a kind at a fraction of its size.
std::string file_path(const file_kind& kind, int part) {
  return (work_folder() / (std::to_string(part) + "_" + kind.name)).string();
}

void generate_files() {
  const fs::path sample_folder = fs::path(HOOFMARCH_DATA_DIR) / "Modules" / "Sample";
  for (const file_kind& kind : file_kinds()) {
    for (int part : size_parts) {
      if (kind.sample) {
        write_text(file_path(kind, part), grow_module_file(read_text(sample_folder / kind.sample), kind.size / part));
      } else {
        write_text(file_path(kind, part), mesh_file(brf_meshes / part));
      }
    }
  }
}

// --- the runs -------------------------------------------------------------------------

// The file's size, one allocation of it, one read; false when it cannot be
// opened.
bool read_raw(const std::string& path, std::unique_ptr<char[]>& data, std::size_t& got) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  data.reset(new char[static_cast<std::size_t>(size)]);
  got = std::fread(data.get(), 1, static_cast<std::size_t>(size), file);
  std::fclose(file);
  return true;
}

// The raw read: the file's size, one allocation of it, one read.
void raw_read(benchmark::State& state, const std::string& path) {
  std::int64_t bytes = 0;
  for (auto _ : state) {
    std::unique_ptr<char[]> data;
    std::size_t got = 0;
    if (!read_raw(path, data, got)) {
      state.SkipWithError("cannot open the file");
      return;
    }
    benchmark::DoNotOptimize(data.get());
    bytes = static_cast<std::int64_t>(got);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

// The floor of a text loader: the raw read, then every white-space separated
// token visited and each one that reads as a number converted.
void tokenizer_floor(benchmark::State& state, const std::string& path) {
  std::int64_t bytes = 0;
  for (auto _ : state) {
    std::unique_ptr<char[]> data;
    std::size_t got = 0;
    if (!read_raw(path, data, got)) {
      state.SkipWithError("cannot open the file");
      return;
    }
    const char* at = data.get();
    const char* const end = at + got;
    std::int64_t sum = 0;
    std::int64_t tokens = 0;
    while (at < end) {
      while (at < end && static_cast<unsigned char>(*at) <= ' ') ++at;
      const char* const start = at;
      while (at < end && static_cast<unsigned char>(*at) > ' ') ++at;
      if (at == start) break;
      ++tokens;
      std::int64_t value = 0;
      if (std::from_chars(start, at, value).ec == std::errc()) sum += value;
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(tokens);
    bytes = static_cast<std::int64_t>(got);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

// The argument that makes the program a child that does one piece of work
// on a file once (load_once <raw|load> <large|small> <kind> <path>).
constexpr const char* load_once_flag = "--load_once";

// The process's processor time in seconds, its own and the system's on its
// behalf (the page faults of a growing heap are the latter): on a shared
// machine it does not count the time others held the core.
double process_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// In the child: does the work (the engine's load, or a raw read of the same
// bytes) once, on large pages as the game asks for them or refused them,
// and prints the seconds it took. The heap policy is set here, after the
// pages are chosen, as the game sets it at its start.
int work_once_in_fresh_process(const std::string& work, const std::string& pages, const std::string& kind_name,
                               const std::string& path) {
  if (pages == "small" && ::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) return 1;
  keep_freed_memory_for_loads();
  back_heap_with_large_pages();
  // The materials the sample's tableau materials name.
  add_material(g_resource_manager, "default");
  add_material(g_resource_manager, "none");
  const file_kind* kind = find_kind(kind_name);
  if (!kind) return 1;
  const double start = process_seconds();
  if (work == "raw") {
    std::unique_ptr<char[]> data;
    std::size_t got = 0;
    if (!read_raw(path, data, got)) return 1;
    benchmark::DoNotOptimize(data.get());
  } else {
    kind->load(path);
  }
  std::printf("%.9f\n", process_seconds() - start);
  return 0;
}

// The work done first in a process: each run starts this program again as a
// child that does it once; the time is the child's own processor time for it.
void first_in_process(benchmark::State& state, const std::string& work, const std::string& pages,
                      const file_kind* kind, const std::string& path) {
  const std::int64_t bytes = static_cast<std::int64_t>(fs::file_size(path));
  for (auto _ : state) {
    int out[2];
    if (::pipe(out) != 0) {
      state.SkipWithError("cannot make a pipe");
      return;
    }
    // Spawned, not forked: a fork marks every page of this process's heap
    // copy-on-write, and the loads timed after it would pay a fault on each
    // page they write again.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addclose(&actions, out[0]);
    ::posix_spawn_file_actions_addclose(&actions, out[1]);
    std::string program = "load_bench";
    std::string flag = load_once_flag;
    std::string work_name = work;
    std::string pages_name = pages;
    std::string kind_name = kind->name;
    std::string file = path;
    char* const child_argv[] = {program.data(),    flag.data(), work_name.data(), pages_name.data(),
                                kind_name.data(), file.data(), nullptr};
    pid_t child = -1;
    if (::posix_spawn(&child, "/proc/self/exe", &actions, nullptr, child_argv, environ) != 0) child = -1;
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    char text[64] = {};
    std::size_t got = 0;
    for (ssize_t n; got + 1 < sizeof text && (n = ::read(out[0], text + got, sizeof text - 1 - got)) > 0;) {
      got += static_cast<std::size_t>(n);
    }
    ::close(out[0]);
    int status = 0;
    if (child > 0) ::waitpid(child, &status, 0);
    if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || got == 0) {
      state.SkipWithError("the child failed");
      return;
    }
    state.SetIterationTime(std::strtod(text, nullptr));
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

// --- on small pages ------------------------------------------------------------------

// The argument that makes the program a child that refuses large pages to
// itself and then does one piece of work on a file (a raw read, the stream's
// open or the engine's load) each time its parent asks.
constexpr const char* small_pages_flag = "--small_pages";

// One piece of work on a file, done once.
void work_once(const std::string& work, const file_kind& kind, const std::string& path) {
  if (work == "raw") {
    std::unique_ptr<char[]> data;
    std::size_t got = 0;
    if (!read_raw(path, data, got)) std::abort();
    benchmark::DoNotOptimize(data.get());
  } else if (work == "open") {
    binary_reader r;
    benchmark::DoNotOptimize(r.open_sequential(path));
  } else {
    kind.load(path);
  }
}

// In the child, before its heap grows: large pages are refused to the
// process, as a kernel that grants none (or a process that has not asked for
// them) leaves it, and the heap policy the game sets is set after that. Then
// for each byte read from standard input the work is done once and the
// seconds of processor time it took are printed; the end of the input ends
// the child.
int serve_on_small_pages(const std::string& work, const std::string& kind_name, const std::string& path) {
  if (::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) return 1;
  keep_freed_memory_for_loads();
  back_heap_with_large_pages();
  add_material(g_resource_manager, "default");
  add_material(g_resource_manager, "none");
  const file_kind* kind = find_kind(kind_name);
  if (!kind) return 1;
  for (char asked; ::read(STDIN_FILENO, &asked, 1) == 1;) {
    const double start = process_seconds();
    work_once(work, *kind, path);
    std::printf("%.9f\n", process_seconds() - start);
    std::fflush(stdout);
  }
  return 0;
}

// A child started with small_pages_flag, asked for one piece of work at a
// time. It lives from one run of its benchmark to the next (the warm-up's and
// the timed ones), so that a timed run finds its heap as warm as this
// process's is for the runs on large pages; the next benchmark's child
// replaces it.
class small_pages_child {
 public:
  small_pages_child(const std::string& work, const file_kind& kind, const std::string& path) {
    int in[2];
    int out[2];
    if (::pipe(in) != 0) return;
    if (::pipe(out) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    for (int fd : {in[0], in[1], out[0], out[1]}) ::posix_spawn_file_actions_addclose(&actions, fd);
    std::string program = "load_bench";
    std::string flag = small_pages_flag;
    std::string work_name = work;
    std::string kind_name = kind.name;
    std::string file = path;
    char* const child_argv[] = {program.data(), flag.data(), work_name.data(), kind_name.data(), file.data(), nullptr};
    if (::posix_spawn(&pid_, "/proc/self/exe", &actions, nullptr, child_argv, environ) != 0) pid_ = -1;
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~small_pages_child() {
    if (to_ >= 0) ::close(to_);
    if (from_ >= 0) ::close(from_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  small_pages_child(const small_pages_child&) = delete;
  small_pages_child& operator=(const small_pages_child&) = delete;

  // The seconds the work took in the child, or empty when it failed.
  std::optional<double> ask() {
    if (pid_ <= 0 || ::write(to_, "1", 1) != 1) return std::nullopt;
    std::string line;
    for (char c; line.size() < 64 && ::read(from_, &c, 1) == 1 && c != '\n';) line += c;
    if (line.empty()) return std::nullopt;
    return std::strtod(line.c_str(), nullptr);
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
};

// The work timed in a child on small pages: the time of each run is the
// child's own processor time for it.
void on_small_pages(benchmark::State& state, const std::string& work, const file_kind* kind, const std::string& path) {
  static std::string current;
  static std::unique_ptr<small_pages_child> child;
  const std::string key = work + "\n" + path;
  if (key != current || !child) {
    child.reset();
    child = std::make_unique<small_pages_child>(work, *kind, path);
    current = key;
  }
  const std::int64_t bytes = static_cast<std::int64_t>(fs::file_size(path));
  for (auto _ : state) {
    const std::optional<double> seconds = child->ask();
    if (!seconds) {
      child.reset();
      state.SkipWithError("the child on small pages failed");
      return;
    }
    state.SetIterationTime(*seconds);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

// Opening the file as the engine does: a text file's bytes in the stream's
// buffer, ready to parse; a .brf opened to be streamed (its bytes are read in
// as the load reaches them, so they count in the load alone).
void stream_open(benchmark::State& state, const file_kind* kind, const std::string& path) {
  const std::int64_t bytes = static_cast<std::int64_t>(fs::file_size(path));
  for (auto _ : state) {
    if (kind->sample) {
      text_reader r;
      benchmark::DoNotOptimize(r.open(path));
    } else {
      binary_reader r;
      benchmark::DoNotOptimize(r.open_sequential(path));
    }
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

void engine_load(benchmark::State& state, const file_kind* kind, const std::string& path) {
  const std::int64_t bytes = static_cast<std::int64_t>(fs::file_size(path));
  for (auto _ : state) kind->load(path);
  state.SetBytesProcessed(state.iterations() * bytes);
}

// The anonymous memory this process holds on large pages, in MB (0 where
// the system does not say).
double large_pages_held_mb() {
  std::ifstream in("/proc/self/smaps_rollup");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("AnonHugePages:", 0) == 0) return std::strtod(line.c_str() + 14, nullptr) / 1024.0;
  }
  return 0.0;
}

// Keeps each run's best time per iteration and prints, after the usual report,
// load over raw read for each file and size.
class ratio_reporter final : public hm::bench::best_figure_reporter {
 public:
  ratio_reporter() : best_figure_reporter(figure::cpu_seconds_per_run) {}

  void print_ratios() const {
    std::FILE* const out = tables();
    // The headline: what a game pays, every .brf loaded once into fresh
    // memory, against a raw read of the same bytes in a fresh process.
    std::fprintf(out, "\nFirst load in a fresh process over a raw read in a fresh process (processor time, the mean"
                      " of %d runs each); first load in ms\n", first_runs);
    std::fprintf(out, "  %-24s", "file");
    for (int part : size_parts) std::fprintf(out, " %26s", size_name(part));
    std::fprintf(out, "\n");
    for (const file_kind& kind : file_kinds()) {
      if (kind.sample) continue;
      for (const char* pages : {"/", "_small_pages/"}) {
        std::fprintf(out, "  %-24s", (kind.name + (pages[1] == 0 ? " (large pages)" : " (refused)")).c_str());
        for (int part : size_parts) {
          const std::string stem = kind.name + "/" + size_name(part);
          const double* load = best(std::string("first") + pages + stem);
          const double* raw = best(std::string("first_raw") + pages + stem);
          if (load && raw) {
            std::fprintf(out, "  %7.2f %8.3f %9s", *load / *raw, *load * 1e3, "");
          } else {
            std::fprintf(out, " %26s", "-");
          }
        }
        std::fprintf(out, "\n");
      }
    }
    std::fprintf(out, "\nProcessor time over the raw read's: the whole load (open: the stream's open alone); raw read in ms\n");
    std::fprintf(out, "  %-24s %12s", "file", "full size");
    for (int part : size_parts) std::fprintf(out, " %26s", size_name(part));
    std::fprintf(out, "\n");
    for (const file_kind& kind : file_kinds()) {
      const double full_mib = static_cast<double>(fs::file_size(file_path(kind, 1))) / mib;
      std::fprintf(out, "  %-24s %8.1f MiB", kind.name.c_str(), full_mib);
      for (int part : size_parts) {
        const std::string stem = kind.name + "/" + size_name(part);
        const double* load = best("load/" + stem);
        const double* open = best("open/" + stem);
        const double* raw = best("raw/" + stem);
        if (!load || !open || !raw) {
          std::fprintf(out, " %26s", "-");
          continue;
        }
        std::fprintf(out, "  %7.1f (open %5.2f) %7.3f", *load / *raw, *open / *raw, *raw * 1e3);
      }
      std::fprintf(out, "\n");
      // A binary file has no tokenizer floor: its first load in a process is
      // set against the raw read here (a fresh process pays for every page its
      // load touches, which a warm repeated load does not).
      if (!kind.sample) {
        // The load's own time and its time per MiB: a load that grows
        // linearly keeps the second figure at every size, whatever the raw
        // read does (a quarter of the file stays in the processor's cache
        // from one raw read to the next, the whole does not).
        std::fprintf(out, "  %-24s %12s", "  load in ms (per MiB)", "");
        for (int part : size_parts) {
          const std::string stem = kind.name + "/" + size_name(part);
          const double* load = best("load/" + stem);
          const double size_mib = static_cast<double>(fs::file_size(file_path(kind, part))) / mib;
          if (load) {
            std::fprintf(out, "  %7.3f (%6.3f) %10s", *load * 1e3, *load * 1e3 / size_mib, "");
          } else {
            std::fprintf(out, " %26s", "-");
          }
        }
        std::fprintf(out, "\n");
        // The same file in a child refused large pages: load and open over
        // that child's raw read, and its raw read in ms.
        std::fprintf(out, "  %-24s %12s", "  refused large pages", "");
        for (int part : size_parts) {
          const std::string stem = kind.name + "/" + size_name(part);
          const double* load = best("load_small_pages/" + stem);
          const double* open = best("open_small_pages/" + stem);
          const double* raw = best("raw_small_pages/" + stem);
          if (!load || !open || !raw) {
            std::fprintf(out, " %26s", "-");
            continue;
          }
          std::fprintf(out, "  %7.1f (open %5.2f) %7.3f", *load / *raw, *open / *raw, *raw * 1e3);
        }
        std::fprintf(out, "\n");
        std::fprintf(out, "  %-24s %12s", "  first load in a process", "");
        for (int part : size_parts) {
          const std::string stem = kind.name + "/" + size_name(part);
          const double* first = best("first/" + stem);
          const double* raw = best("raw/" + stem);
          if (first && raw) {
            std::fprintf(out, "  %7.1f %18s", *first / *raw, "");
          } else {
            std::fprintf(out, " %26s", "-");
          }
        }
        std::fprintf(out, "\n");
      }
    }
    std::fprintf(out, "  (large pages this process held at the end: %.0f MB)\n", large_pages_held_mb());
    std::fprintf(out, "\nText files over the floor (raw read and bare tokenizer); the first load in a process over the floor;"
                " floor in ms\n");
    std::fprintf(out, "  %-24s", "file");
    for (int part : size_parts) std::fprintf(out, " %26s", size_name(part));
    std::fprintf(out, "\n");
    for (const file_kind& kind : file_kinds()) {
      if (!kind.sample) continue;
      std::fprintf(out, "  %-24s", kind.name.c_str());
      for (int part : size_parts) {
        const std::string stem = kind.name + "/" + size_name(part);
        const double* load = best("load/" + stem);
        const double* first = best("first/" + stem);
        const double* floor = best("floor/" + stem);
        if (!load || !floor) {
          std::fprintf(out, " %26s", "-");
          continue;
        }
        std::fprintf(out, "  %6.2f (first %6.2f) %7.3f", *load / *floor, first ? *first / *floor : 0.0, *floor * 1e3);
      }
      std::fprintf(out, "\n");
    }
  }

};

void register_benchmarks() {
  for (const file_kind& kind : file_kinds()) {
    for (int part : size_parts) {
      const std::string path = file_path(kind, part);
      const std::string stem = kind.name + "/" + size_name(part);
      benchmark::RegisterBenchmark(("raw/" + stem).c_str(), raw_read, path)
          ->Unit(benchmark::kMillisecond)
          ->MinWarmUpTime(warm_up_seconds);
      benchmark::RegisterBenchmark(("open/" + stem).c_str(), stream_open, &kind, path)
          ->Unit(benchmark::kMillisecond)
          ->MinWarmUpTime(warm_up_seconds);
      benchmark::RegisterBenchmark(("load/" + stem).c_str(), engine_load, &kind, path)
          ->Unit(benchmark::kMillisecond)
          ->MinWarmUpTime(warm_up_seconds);
      if (kind.sample) {
        benchmark::RegisterBenchmark(("floor/" + stem).c_str(), tokenizer_floor, path)
            ->Unit(benchmark::kMillisecond)
            ->MinWarmUpTime(warm_up_seconds);
      }
      benchmark::RegisterBenchmark(("first/" + stem).c_str(), first_in_process, std::string("load"),
                                   std::string("large"), &kind, path)
          ->Unit(benchmark::kMillisecond)
          ->UseManualTime()
          ->Iterations(first_runs);
      // A binary file's first load in a fresh process is set against a raw
      // read in a fresh process too (each pays for every page it touches),
      // on large pages and refused them.
      if (!kind.sample) {
        for (const char* work : {"raw", "load"}) {
          for (const char* pages : {"large", "small"}) {
            const bool raw = work == std::string("raw");
            const bool small = pages == std::string("small");
            if (!raw && !small) continue;  // first/ above
            const std::string name = std::string(raw ? "first_raw" : "first") + (small ? "_small_pages/" : "/") + stem;
            benchmark::RegisterBenchmark(name.c_str(), first_in_process, std::string(work), std::string(pages),
                                         &kind, path)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(first_runs);
          }
        }
      }
      // A binary file's load builds its records in fresh memory, whose pages
      // cost the most where each is a small one: timed again in a process
      // that is refused large pages.
      if (!kind.sample) {
        for (const char* work : {"raw", "open", "load"}) {
          benchmark::RegisterBenchmark((std::string(work) + "_small_pages/" + stem).c_str(), on_small_pages,
                                       std::string(work), &kind, path)
              ->Unit(benchmark::kMillisecond)
              ->UseManualTime()
              ->MinWarmUpTime(warm_up_seconds);
        }
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A child sets its pages and its heap itself.
  if (argc == 5 && std::strcmp(argv[1], small_pages_flag) == 0) return serve_on_small_pages(argv[2], argv[3], argv[4]);
  if (argc == 6 && std::strcmp(argv[1], load_once_flag) == 0)
    return work_once_in_fresh_process(argv[2], argv[3], argv[4], argv[5]);
  // The game's own heap policy, set where the game sets it (app/main.cpp).
  keep_freed_memory_for_loads();
  back_heap_with_large_pages();
  // The materials the sample's tableau materials name.
  add_material(g_resource_manager, "default");
  add_material(g_resource_manager, "none");

  const int exit_code = hm::bench::run_benchmarks<ratio_reporter>(
      argc, argv,
      [] {
        generate_files();
        register_benchmarks();
      },
      [](const ratio_reporter& reporter) { reporter.print_ratios(); });
  std::error_code ignored;
  fs::remove_all(work_folder(), ignored);
  return exit_code;
}
