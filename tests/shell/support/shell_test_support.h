#pragma once
// Helpers of the game application's tests: reading a file whole, a clock the
// test moves by hand, and running the built program.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/gpu/gl_system.h"
#include "platform/window/window.h"

namespace hm::test {

inline std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A temporary folder that is the working folder (holding a copy of the
// repository's Data folder, the engine's languages and the sample module) and
// the user's data and configuration folders for the length of a test.
class temp_home {
 public:
  temp_home() {
    char pattern[] = "/tmp/hoofmarch_shell_XXXXXX";
    path_ = mkdtemp(pattern);
    old_cwd_ = std::filesystem::current_path();
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR"}) {
      const char* old = std::getenv(name);
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    }
    setenv("XDG_DATA_HOME", (path_ / "xdg").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (path_ / "config").c_str(), 1);
    // Saved games of the run stay in the home of the test.
    setenv("XDG_DOCUMENTS_DIR", (path_ / "documents").c_str(), 1);
    const std::filesystem::path source = HOOFMARCH_DATA_DIR;
    std::filesystem::create_directories(data() / "Modules");
    std::filesystem::copy(source / "Data", data() / "Data", std::filesystem::copy_options::recursive);
    // Without the engine's texts every translated line would read "STR NOT FOUND".
    std::filesystem::copy(source / "languages", data() / "languages", std::filesystem::copy_options::recursive);
    std::filesystem::copy(source / "Modules" / "Sample", data() / "Modules" / "Sample", std::filesystem::copy_options::recursive);
    std::filesystem::current_path(data());
    platform::set_generated_data_folder(std::filesystem::path(HOOFMARCH_BINARY_DIR) / "data");
  }
  ~temp_home() {
    platform::set_generated_data_folder({});
    std::filesystem::current_path(old_cwd_);
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path data() const { return path_ / "data"; }
  // The user's folder of the game: its settings, its log and what else it writes.
  std::filesystem::path user_folder() const { return path_ / "xdg" / "Hoofmarch"; }
  std::filesystem::path options_file() const { return user_folder() / "options.dat"; }
  std::filesystem::path log_file() const { return user_folder() / "ruv_log.txt"; }
  // The environment that sends a game this test runs to the home's folders.
  std::string env() const {
    return "XDG_DATA_HOME=" + (path_ / "xdg").string() + " XDG_CONFIG_HOME=" + (path_ / "config").string() +
           " XDG_DOCUMENTS_DIR=" + (path_ / "documents").string();
  }
  // Lays files of a module of the tests' own (tests/modules/<own>/) over the
  // sample's: the named ones, or every file of the folder when none is named.
  void lay_module_files(const char* own, std::initializer_list<const char*> files = {}) const {
    const std::filesystem::path from = std::filesystem::path(HOOFMARCH_SOURCE_DIR) / "tests" / "modules" / own;
    const std::filesystem::path to = data() / "Modules" / "Sample";
    const auto lay = [&to](const std::filesystem::path& f) {
      std::filesystem::copy_file(f, to / f.filename(), std::filesystem::copy_options::overwrite_existing);
    };
    if (files.size() == 0)
      for (const auto& f : std::filesystem::directory_iterator(from)) lay(f.path());
    for (const char* f : files) lay(from / f);
  }

 private:
  std::filesystem::path path_;
  std::filesystem::path old_cwd_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Every file of a folder with its size and time, to see that nothing in it
// was made, changed or removed; files `skip` answers true for are left out.
template <class Skip>
std::vector<std::string> folder_snapshot(const std::filesystem::path& folder, Skip skip) {
  std::vector<std::string> entries;
  for (const std::filesystem::directory_entry& e : std::filesystem::recursive_directory_iterator(folder)) {
    if (skip(e.path())) continue;
    std::string line = std::filesystem::relative(e.path(), folder).string();
    if (e.is_regular_file())
      line += " " + std::to_string(e.file_size()) + " " +
              std::to_string(e.last_write_time().time_since_epoch().count());
    entries.push_back(line);
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}
inline std::vector<std::string> folder_snapshot(const std::filesystem::path& folder) {
  return folder_snapshot(folder, [](const std::filesystem::path&) { return false; });
}

// What differs between two snapshots, a line an entry: "-" before, "+" after.
inline std::string snapshot_changes(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::vector<std::string> gone;
  std::vector<std::string> came;
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(gone));
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(came));
  std::string out;
  for (const std::string& e : gone) out += "- " + e + "\n";
  for (const std::string& e : came) out += "+ " + e + "\n";
  return out;
}

// Takes the write permission from a folder and everything in it (or gives it
// back), as an installed game's data folder is; `writable` (a folder inside)
// keeps it. A run as a user whom the mode bits do not stop (root) is caught by
// comparing snapshots instead.
inline void set_read_only(const std::filesystem::path& folder, bool on, const std::filesystem::path& writable = {}) {
  namespace fs = std::filesystem;
  const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  const fs::perm_options how = on ? fs::perm_options::remove : fs::perm_options::add;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
    if (!on || writable.empty() || e.path() != writable) fs::permissions(e.path(), write, how);
  fs::permissions(folder, fs::perms::owner_write, how);
}

class manual_clock : public platform::clock_source {
 public:
  std::int64_t now = 1'000'000'000;
  std::int64_t step = 0;  // counts added after each read
  std::int64_t counter_now() override {
    const std::int64_t value = now;
    now += step;
    return value;
  }
  std::int64_t counter_frequency() override { return 1'000'000; }
  std::uint32_t milliseconds_now() override { return static_cast<std::uint32_t>(now / 1000); }
  void sleep_milliseconds(unsigned ms) override { now += ms * 1000; }
};

// What a tool run by a test ended with and printed (standard output and
// error together).
struct tool_result {
  int status = -1;
  std::string output;
};

// Runs a shell command, its output sent to `out`, and reads that back.
inline tool_result run_tool_command(const std::string& command, const std::filesystem::path& out) {
  const int status = std::system((command + " >" + out.string() + " 2>&1").c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(out)};
}

// Runs the built game with extra environment settings and arguments, without a
// display and with its output dropped; the exit code, or -1 when it did not exit.
inline int run_program(const std::string& env, const std::string& args) {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + env + " " + HOOFMARCH_BINARY_DIR +
                              "/app/hoofmarch " + args + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the built game as above, with its streams sent by `redirect` (in which
// "@" stands for a temporary file) and what reached the file in `out`.
inline int run_program_capturing(const std::string& env, const std::string& args, std::string redirect,
                                 std::string& out) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("hoofmarch_output_" + std::to_string(::getpid()) + ".txt");
  for (std::size_t at; (at = redirect.find('@')) != std::string::npos;) redirect.replace(at, 1, file.string());
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + env + " " + HOOFMARCH_BINARY_DIR +
                              "/app/hoofmarch " + args + " " + redirect;
  const int status = std::system(command.c_str());
  out = read_text(file);
  std::error_code ec;
  std::filesystem::remove(file, ec);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Keeping what the program wrote on standard error in `err`.
inline int run_program_keeping_stderr(const std::string& env, const std::string& args, std::string& err) {
  return run_program_capturing(env, args, ">/dev/null 2>@", err);
}

// Keeping what it wrote on standard output and standard error together.
inline int run_program_keeping_output(const std::string& env, const std::string& args, std::string& out) {
  return run_program_capturing(env, args, ">@ 2>&1", out);
}

// Whether an OpenGL device can be made offscreen here (tests that need one skip
// when it cannot).
inline bool opengl_context_possible() {
  namespace gpu = platform::gpu;
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (!platform::init_video()) return false;
  auto win = platform::make_sdl_window();
  if (!win->create({"probe", 128, 128, false})) return false;
  auto system = gpu::make_gl_system();
  gpu::present_parameters p;
  p.back_buffer_width = p.back_buffer_height = 128;
  p.device_window = win.get();
  std::unique_ptr<gpu::device> dev;
  return system->create_device(0, gpu::device_type::hal, win.get(), gpu::vertex_processing::hardware, p, dev) ==
         gpu::result::ok;
}

}  // namespace hm::test
