// The launcher: the module list with none, one and many modules and a stale
// last_module, Play writing last_module, the configuration's round trip
// through ruv_config.txt (OK writes, Cancel does not, a bad frame rate is
// refused), the display-memory defaults, and the version check against a
// server on 127.0.0.1 answering a number, 404, garbage and nothing.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "engine/app/device_enumeration.h"
#include "shell/windows/video_options_host.h"
#include "engine/core/stream.h"
#include "engine/core/log.h"
#include "engine/settings/ruv_config.h"
#include "module/text/translation_table.h"
#include "platform/fs.h"
#include "platform/net.h"
#include "platform/png_file.h"
#include "platform/settings_store.h"
#include "shell/launcher/launcher_dialog.h"
#include "shell/launcher/launcher_model.h"
#include "shell/launcher/launcher_pilot.h"
#include "shell/support/bitmap_files.h"
#include "shell/support/shell_test_support.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

std::string tr(const char* key) { return std::string(g_translation_table.get_string_by_id(key).view()); }

// Stands in for the panel's window: presses the button it is told to, picks
// list items and sets check boxes and fields by label, and keeps the notes.
class scripted_ui final : public platform::dialog_ui {
 public:
  void group(const char*) override {}
  bool combo(const char* label, const std::vector<std::string>& items, int& selected, bool) override {
    last_items[label] = items;
    auto it = picks.find(label);
    if (it == picks.end()) return false;
    selected = it->second;
    picks.erase(it);
    return true;
  }
  bool radio(const char*, bool, bool) override { return false; }
  bool button(const char* label) override {
    buttons.push_back(label);
    return pressing == label;
  }
  void same_line() override {}
  void separator() override {}
  void note(const std::string& text) override { notes.push_back(text); }
  void text(const std::string& text) override { texts.push_back(text); }
  bool checkbox(const char* label, bool& checked) override {
    auto it = checks.find(label);
    if (it == checks.end()) return false;
    checked = it->second;
    checks.erase(it);
    return true;
  }
  bool slider_int(const char* label, int& value, int, int) override {
    auto it = numbers.find(label);
    if (it == numbers.end()) return false;
    value = it->second;
    numbers.erase(it);
    return true;
  }
  bool input_int(const char* label, int& value) override { return slider_int(label, value, 0, 0); }
  bool input_text(const char*, std::string&, std::size_t) override { return false; }
  void picture(const std::vector<std::uint32_t>& pixels, int width, int height) override {
    pictures.push_back({pixels, width, height});
  }
  struct shown_picture {
    std::vector<std::uint32_t> pixels;
    int width, height;
  };
  std::vector<shown_picture> pictures;

  std::string pressing;
  std::map<std::string, int> picks;
  std::map<std::string, bool> checks;
  std::map<std::string, int> numbers;
  std::map<std::string, std::vector<std::string>> last_items;
  std::vector<std::string> buttons, notes, texts;
};

class Launcher : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("hm_launcher_test_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "data" / "Modules");
    old_cwd_ = fs::current_path();
    fs::current_path(root_ / "data");
    for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
      const char* old = std::getenv(v);
      old_env_[v] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    ::setenv("XDG_DATA_HOME", (root_ / "share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    platform::invalidate_path_cache();
    std::ifstream in(fs::path(HOOFMARCH_DATA_DIR) / "languages" / "en" / "ui.csv");
    std::stringstream text;
    text << in.rdbuf();
    g_translation_table.read_translation_lines(text.str());
  }
  void TearDown() override {
    g_translation_table.clear();
    engine_log().close();
    fs::current_path(old_cwd_);
    for (const auto& [name, value] : old_env_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    fs::remove_all(root_);
    platform::invalidate_path_cache();
  }
  void add_module(const std::string& name, bool with_ini = true) {
    fs::create_directories(root_ / "data" / "Modules" / name);
    if (with_ini) std::ofstream(root_ / "data" / "Modules" / name / "module.ini") << "\n";
    platform::invalidate_path_cache();
  }
  fs::path config_file() const { return root_ / "share" / "Hoofmarch" / "ruv_config.txt"; }
  std::string read_text(const fs::path& p) const {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path root_, old_cwd_;
  std::map<std::string, std::optional<std::string>> old_env_;
};

TEST_F(Launcher, NoModulesSaysSoAndOffersNoPlay) {
  add_module("Broken", false);  // a folder without module.ini is no module
  launcher_dialog d = make_launcher_dialog(0, {});
  EXPECT_TRUE(d.modules.empty());
  EXPECT_EQ(d.selected, -1);
  scripted_ui ui;
  ui.pressing = tr("ui_play");
  EXPECT_EQ(lay_out_launcher(d, ui), std::nullopt);
  EXPECT_EQ(std::count(ui.buttons.begin(), ui.buttons.end(), tr("ui_play")), 0);
  ASSERT_FALSE(ui.notes.empty());
  EXPECT_EQ(ui.notes.back(), tr("ui_there_are_no_modules_installed"));
}

TEST_F(Launcher, OneModuleIsPlayedAndRemembered) {
  add_module("Sample");
  launcher_dialog d = make_launcher_dialog(0, {});
  ASSERT_EQ(d.modules, std::vector<std::string>{"Sample"});
  {
    // The version line.
    scripted_ui shown;
    EXPECT_EQ(lay_out_launcher(d, shown), std::nullopt);
    ASSERT_FALSE(shown.texts.empty());
    EXPECT_NE(shown.texts.back().find("1.000"), std::string::npos);
  }
  scripted_ui ui;
  ui.pressing = tr("ui_play");
  EXPECT_EQ(lay_out_launcher(d, ui), platform::dialog_result::ok);
  EXPECT_EQ(d.chosen_module, "Sample");
  EXPECT_EQ(platform::read_setting("last_module"), std::optional<std::string>("Sample"));
}

// A settings store that cannot be opened (a file stands where its folder
// should be) keeps no choice, and Play still plays the one module.
TEST_F(Launcher, ASettingsStoreThatCannotBeOpenedLosesOnlyTheRememberedModule) {
  add_module("Sample");
  fs::create_directories(root_ / "config");
  std::ofstream(root_ / "config" / "Hoofmarch") << "not a folder";
  platform::invalidate_path_cache();
  launcher_dialog d = make_launcher_dialog(0, {});
  ASSERT_EQ(d.modules, std::vector<std::string>{"Sample"});
  EXPECT_EQ(d.selected, 0);
  scripted_ui ui;
  ui.pressing = tr("ui_play");
  EXPECT_EQ(lay_out_launcher(d, ui), platform::dialog_result::ok);
  EXPECT_EQ(d.chosen_module, "Sample");
  EXPECT_EQ(read_last_module(), "");
  EXPECT_EQ(read_text(root_ / "config" / "Hoofmarch"), "not a folder");
}

TEST_F(Launcher, ManyModulesSelectTheLastPlayedAndIgnoreAStaleOne) {
  for (const char* m : {"Gamma", "Alpha", "Beta"}) add_module(m);
  add_module("Empty", false);
  ASSERT_TRUE(platform::write_setting("last_module", "Beta"));
  launcher_dialog d = make_launcher_dialog(0, {});
  // Listed from the last folder found to the first.
  EXPECT_EQ(d.modules, (std::vector<std::string>{"Gamma", "Beta", "Alpha"}));
  EXPECT_EQ(d.selected, 1);

  // A module removed since: the first is selected, never an index off the list.
  ASSERT_TRUE(platform::write_setting("last_module", "Removed"));
  launcher_dialog stale = make_launcher_dialog(0, {});
  EXPECT_EQ(stale.selected, 0);
  EXPECT_EQ(launcher_selection({}, "Removed"), -1);

  // The player picks Alpha and plays.
  scripted_ui ui;
  ui.picks[tr("ui_current_setting")] = 2;
  ui.pressing = tr("ui_play");
  EXPECT_EQ(lay_out_launcher(stale, ui), platform::dialog_result::ok);
  EXPECT_EQ(stale.chosen_module, "Alpha");
  EXPECT_EQ(read_last_module(), "Alpha");
}

TEST_F(Launcher, MoreThanThirtyTwoModulesListThirtyTwo) {
  for (int i = 0; i < 33; ++i) add_module("M" + std::to_string(100 + i));
  // The first 32 found (M100 to M131), the last of them first.
  const std::vector<std::string> listed = launcher_modules();
  ASSERT_EQ(listed.size(), 32u);
  EXPECT_EQ(listed.front(), "M131");
  EXPECT_EQ(listed.back(), "M100");
}

TEST_F(Launcher, ConfigurationRoundTripsThroughTheFile) {
  add_module("Sample");
  launcher_dialog d =
      make_launcher_dialog(0, {"800x600 32 bits", "1024x768 16 bits"}, display_sample_counts{{2, 4}, {2, 4}});
  // Configure opens the page on a copy: without a file, texture detail 70.
  {
    scripted_ui ui;
    ui.pressing = tr("ui_configure");
    lay_out_launcher(d, ui);
    ASSERT_TRUE(d.configuring);
    EXPECT_EQ(d.configuring->copy.texture_detail, 70);
  }
  // A frame rate of 5 is refused in place; the other settings are changed.
  {
    scripted_ui ui;
    ui.numbers[tr("ui_max_frame_rate")] = 5;
    ui.numbers[tr("ui_texture_detail")] = 40;
    ui.checks[tr("ui_start_windowed")] = true;
    ui.checks[tr("ui_disable_blood")] = true;             // inverted: enable_blood 0
    ui.checks[tr("ui_enable_sound_variation")] = false;  // inverted: disable_frequency_variation 1
    ui.checks[tr("ui_force_single_threading")] = true;
    ui.picks[tr("ui_screen_size")] = 2;  // 1024 x 768, 16 bits
    ui.picks[tr("ui_shadow_quality")] = 2;
    ui.picks[tr("ui_enable_vertex_shaders")] = 0;
    ui.picks[tr("ui_antialiasing")] = 2;  // 4 samples
    lay_out_launcher(d, ui);
    EXPECT_EQ(d.configuring->frame_rate_field, 100);
    EXPECT_EQ(ui.last_items[tr("ui_screen_size")].size(), 3u);
    // Only the counts the full-screen choice takes as they are: 2 and 4.
    EXPECT_EQ(ui.last_items[tr("ui_antialiasing")], (std::vector<std::string>{tr("ui_off"), "2", "4"}));
  }
  {
    scripted_ui ui;
    ui.numbers[tr("ui_max_frame_rate")] = 60;
    lay_out_launcher(d, ui);
  }
  // Nothing is written before OK; the running settings are not touched.
  EXPECT_FALSE(fs::exists(config_file()));
  const ruv_config running = g_ruv_config;
  {
    scripted_ui ui;
    ui.pressing = tr("ui_ok2");
    lay_out_launcher(d, ui);
    EXPECT_FALSE(d.configuring);
  }
  EXPECT_EQ(g_ruv_config.texture_detail, running.texture_detail);
  ruv_config read;
  load_ruv_config(read);
  EXPECT_EQ(read.texture_detail, 40);
  EXPECT_EQ(read.max_framerate, 60);
  EXPECT_EQ(read.start_windowed, 1);
  EXPECT_EQ(read.enable_blood, 0);
  EXPECT_EQ(read.disable_frequency_variation, 1);
  EXPECT_EQ(read.force_single_threading, 1);
  EXPECT_EQ(read.display_width, 1024);
  EXPECT_EQ(read.display_height, 768);
  EXPECT_EQ(read.display_bits, 16);
  EXPECT_EQ(read.shadowmap_quality, 2);
  EXPECT_EQ(read.use_vertex_shaders, 0);
  EXPECT_EQ(read.antialiasing, 4);

  // Reopened, the page shows the file; Cancel after changes leaves it as it was.
  const std::string before = read_text(config_file());
  {
    scripted_ui ui;
    ui.pressing = tr("ui_configure");
    lay_out_launcher(d, ui);
    ASSERT_TRUE(d.configuring);
    EXPECT_EQ(d.configuring->copy.texture_detail, 40);
    EXPECT_EQ(screen_choice(*d.configuring), 2);
  }
  {
    scripted_ui ui;
    ui.numbers[tr("ui_texture_detail")] = 90;
    ui.checks[tr("ui_enable_cheats")] = true;
    ui.pressing = tr("ui_cancel2");
    lay_out_launcher(d, ui);
    EXPECT_FALSE(d.configuring);
  }
  EXPECT_EQ(read_text(config_file()), before);
}

// The antialiasing list follows the screen chosen: "off" and the counts the
// chosen mode's depth offers among those the full-screen choice takes as
// they are (2 and 4). A count the new mode lacks reads as off.
TEST_F(Launcher, TheAntialiasingListIsRebuiltForTheChosenMode) {
  add_module("Sample");
  launcher_dialog d =
      make_launcher_dialog(0, {"800x600 32 bits", "1024x768 16 bits"}, display_sample_counts{{2}, {2, 4, 8}});
  {
    scripted_ui ui;
    ui.pressing = tr("ui_configure");
    lay_out_launcher(d, ui);
    ASSERT_TRUE(d.configuring);
  }
  struct step {
    int screen;
    int pick;  // -1: none
    std::vector<std::string> items;
    std::int32_t antialiasing;
  };
  const step steps[] = {
      {0, 2, {tr("ui_off"), "2", "4"}, 4},  // the desktop: 32 bits
      {2, -1, {tr("ui_off"), "2"}, 0},      // 16 bits: no 4, so off
      {2, 1, {tr("ui_off"), "2"}, 2},
      {1, -1, {tr("ui_off"), "2", "4"}, 2},  // back to 32 bits: 2 stays
  };
  for (const step& st : steps) {
    scripted_ui ui;
    ui.picks[tr("ui_screen_size")] = st.screen;
    if (st.pick >= 0) ui.picks[tr("ui_antialiasing")] = st.pick;
    lay_out_launcher(d, ui);
    EXPECT_EQ(ui.last_items[tr("ui_antialiasing")], st.items) << "screen " << st.screen;
    EXPECT_EQ(d.configuring->copy.antialiasing, st.antialiasing) << "screen " << st.screen;
  }
}

// The pixel-shader box follows the renderer chosen: "Fixed function"
// clears it and the shader path ticks it again, as the next frame of the
// page shows it.
TEST_F(Launcher, ThePixelShaderBoxFollowsTheRendererChosen) {
  add_module("Sample");
  launcher_dialog d = make_launcher_dialog(0, {"800x600 32 bits"}, display_sample_counts{{}, {}});
  {
    scripted_ui ui;
    ui.pressing = tr("ui_configure");
    lay_out_launcher(d, ui);
    ASSERT_TRUE(d.configuring);
  }
  ASSERT_EQ(d.configuring->copy.use_pixel_shaders, 1);
  struct step {
    int renderer;  // -1: not picked
    std::int32_t vertex_shaders, pixel_shaders;
  };
  const step steps[] = {{0, 0, 0}, {-1, 0, 0}, {1, 1, 1}, {0, 0, 0}};
  for (const step& st : steps) {
    scripted_ui ui;
    if (st.renderer >= 0) ui.picks[tr("ui_enable_vertex_shaders")] = st.renderer;
    lay_out_launcher(d, ui);
    EXPECT_EQ(d.configuring->copy.use_vertex_shaders, st.vertex_shaders) << "renderer " << st.renderer;
    EXPECT_EQ(d.configuring->copy.use_pixel_shaders, st.pixel_shaders) << "renderer " << st.renderer;
  }
  scripted_ui ui;
  ui.pressing = tr("ui_ok2");
  lay_out_launcher(d, ui);
  ruv_config read;
  load_ruv_config(read);
  EXPECT_EQ(read.use_vertex_shaders, 0);
  EXPECT_EQ(read.use_pixel_shaders, 0);
}

// The counts come from the first adapter's hardware device, per depth of its
// display modes: only full-screen combinations count, and neither "none" nor
// the non-maskable kind is a sample count.
TEST(LauncherSampleCounts, EachDepthOffersItsFullScreenCombinationsCounts) {
  device_enumeration e;
  auto adapter = std::make_unique<adapter_info>();
  gpu::display_mode m16;
  m16.width = 800;
  m16.height = 600;
  m16.fmt = gpu::format::r5g6b5;
  gpu::display_mode m32 = m16;
  m32.fmt = gpu::format::x8r8g8b8;
  adapter->display_modes = {m16, m32};
  auto device = std::make_unique<device_info>();
  device->type = gpu::device_type::hal;
  auto combo = [](gpu::format f, bool windowed, std::vector<gpu::multisample_type> types) {
    auto c = std::make_unique<device_combination>();
    c->adapter_format = f;
    c->back_buffer_format = f;
    c->windowed = windowed;
    c->multisample_types = std::move(types);
    return c;
  };
  device->combinations.push_back(combo(gpu::format::r5g6b5, false, {0, 2}));
  device->combinations.push_back(combo(gpu::format::r5g6b5, true, {0, 2, 4}));
  device->combinations.push_back(combo(gpu::format::x8r8g8b8, false, {0, 1, 4, 2, 8}));
  auto reference = std::make_unique<device_info>();
  reference->type = gpu::device_type::ref;
  reference->combinations.push_back(combo(gpu::format::r5g6b5, false, {0, 16}));
  adapter->devices.push_back(std::move(device));
  adapter->devices.push_back(std::move(reference));
  e.adapters.push_back(std::move(adapter));
  const display_sample_counts counts = enum_sample_counts(e);
  EXPECT_EQ(counts.bits16, (std::vector<std::int32_t>{2}));
  EXPECT_EQ(counts.bits32, (std::vector<std::int32_t>{2, 4, 8}));
  EXPECT_TRUE(enum_sample_counts(device_enumeration{}).bits32.empty());
}

TEST_F(Launcher, AConfigurationFileThatCannotBeWrittenKeepsThePageOpenAndSaysSo) {
  configuration_dialog c;
  fs::create_directories(root_ / "share");
  std::ofstream(root_ / "share" / "Hoofmarch") << "a file where the folder should be";
  platform::invalidate_path_cache();
  scripted_ui ui;
  ui.pressing = tr("ui_ok2");
  EXPECT_EQ(lay_out_configuration(c, ui), std::nullopt);
  ASSERT_FALSE(ui.notes.empty());
  EXPECT_NE(ui.notes.back().find("ruv_config.txt"), std::string::npos);
  // The page is headed by its caption.
  ASSERT_FALSE(ui.texts.empty());
  EXPECT_EQ(ui.texts.front(), tr("ui_configure_caption"));
}

TEST_F(Launcher, DisplayMemoryGivesTheDefaults) {
  struct row {
    std::int32_t megabytes;
    bool force;
    std::int32_t texture, antialiasing, vertex, shadows;
  };
  // From the defaults (texture 50, antialiasing 1, shaders 1, shadows 1).
  const row rows[] = {
      {16, false, 0, 0, 0, 0}, {4, true, 0, 0, 0, 0},     {32, false, 50, 1, 1, 1}, {32, true, 20, 1, 0, 0},
      {64, true, 60, 1, 0, 0}, {128, true, 80, 1, 1, 1},  {256, true, 100, 1, 1, 1}, {2048, true, 100, 1, 1, 1},
      // Memory that could not be read changes nothing, forced or not.
      {0, true, 50, 1, 1, 1},  {0, false, 50, 1, 1, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.megabytes) + (r.force ? " forced" : ""));
    ruv_config c;
    probe_display_memory(c, r.force, r.megabytes);
    EXPECT_EQ(c.texture_detail, r.texture);
    EXPECT_EQ(c.antialiasing, r.antialiasing);
    EXPECT_EQ(c.use_vertex_shaders, r.vertex);
    EXPECT_EQ(c.shadowmap_quality, r.shadows);
  }
  // Auto adjust probes with force.
  configuration_dialog d;
  d.display_memory_megabytes = 64;
  scripted_ui ui;
  ui.pressing = tr("ui_auto_adjust");
  lay_out_configuration(d, ui);
  EXPECT_EQ(d.copy.texture_detail, 60);
  EXPECT_EQ(d.copy.first_time, 0);
}

// The display memory the driver tells reaches the defaults, and the log
// says how much and where it was read, or why it could not be.
TEST_F(Launcher, TheLogSaysWhatDisplayMemoryWasReadOrWhyNone) {
  const fs::path log = root_ / "ruv_log.txt";
  ASSERT_TRUE(open_engine_log(log.string()));
  EXPECT_EQ(take_display_memory({2048, "GLX_MESA_query_renderer"}), 2048);
  EXPECT_EQ(take_display_memory({0, "the driver offers no way to ask"}), 0);
  // Asked of the machine's own driver: a figure with where it came from, or
  // none with the reason.
  const platform::gpu::display_memory_report here = platform::gpu::opengl_display_memory();
  take_display_memory(here);
  EXPECT_FALSE(here.source.empty());
  engine_log().close();
  const std::string text = read_text(log);
  EXPECT_NE(text.find("Display memory: 2048 MB (GLX_MESA_query_renderer).\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Display memory cannot be read: the driver offers no way to ask; the graphics settings "
                      "keep their values.\n"),
            std::string::npos)
      << text;
  if (here.megabytes > 0)
    EXPECT_NE(text.find("Display memory: " + std::to_string(here.megabytes) + " MB (" + here.source + ")"),
              std::string::npos);
  else
    EXPECT_NE(text.find("Display memory cannot be read: " + here.source), std::string::npos);
}

TEST_F(Launcher, TheFirstRunProbesOnceAndKeepsThePlayersLaterChoices) {
  ruv_config c;
  ASSERT_TRUE(prepare_launcher_settings(c, 128));
  EXPECT_EQ(c.texture_detail, 80);
  EXPECT_EQ(c.first_time, 0);
  // The player lowers the detail; the next start keeps it.
  c.texture_detail = 30;
  ASSERT_TRUE(save_ruv_config(c));
  ruv_config next;
  ASSERT_TRUE(prepare_launcher_settings(next, 128));
  EXPECT_EQ(next.texture_detail, 30);
}

// A server on 127.0.0.1 that answers each connection with the next canned
// answer (empty: it closes without a word) and keeps what it was sent.
class canned_server {
 public:
  explicit canned_server(std::vector<std::string> answers) : answers_(std::move(answers)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 8);
    socklen_t length = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~canned_server() {
    thread_.join();
    ::close(fd_);
  }
  std::string address(const char* path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::vector<std::string> requests;

 private:
  void serve() {
    for (const std::string& answer : answers_) {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string request;
      char buffer[1024];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      requests.push_back(request);
      // The answer in small pieces, as a slow network hands it over.
      for (std::size_t i = 0; i < answer.size(); i += 7) ::send(c, answer.data() + i, std::min<std::size_t>(7, answer.size() - i), MSG_NOSIGNAL);
      ::close(c);
    }
  }
  int fd_ = -1;
  int port_ = 0;
  std::vector<std::string> answers_;
  std::thread thread_;
};

TEST_F(Launcher, VersionCheckAgainstALocalServer) {
  const struct {
    const char* what;
    std::string answer;
    std::int32_t version;
    version_check_result verdict;
  } rows[] = {
      {"a newer version", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n1001\n", 1001,
       version_check_result::new_version},
      {"this version", "HTTP/1.1 200 OK\r\n\r\n1000", 1000, version_check_result::up_to_date},
      {"not found", "HTTP/1.0 404 Not Found\r\n\r\n404 - the file is not here", -1,
       version_check_result::unable_to_retrieve},
      {"a page that is no number", "HTTP/1.0 200 OK\r\n\r\n<html>moved</html>", -1,
       version_check_result::unable_to_retrieve},
      {"garbage", "\x01\x02 not http at all\r\n\r\n2000", -1, version_check_result::unable_to_retrieve},
      {"nothing", "", -1, version_check_result::unable_to_retrieve},
  };
  std::vector<std::string> answers;
  for (const auto& r : rows) answers.push_back(r.answer);
  canned_server server(answers);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const std::int32_t v = get_latest_version(server.address("/version.txt"), 3000);
    EXPECT_EQ(v, r.version);
    EXPECT_EQ(judge_version(v), r.verdict);
  }
  ASSERT_FALSE(server.requests.empty());
  const std::string& sent = server.requests.front();
  EXPECT_EQ(sent.rfind("GET /version.txt HTTP/1.0\r\n", 0), 0u) << sent;
  EXPECT_NE(sent.find("\r\nHost: 127.0.0.1\r\n"), std::string::npos) << sent;
  EXPECT_NE(sent.find("\r\nUser-Agent: Mozilla/4.0\r\n"), std::string::npos) << sent;
}

// A newer version is told with the language's notice, its written "\n"
// a line break and its "%d" the version found.
TEST_F(Launcher, ANewerVersionIsToldOnLinesOfItsOwn) {
  g_translation_table.read_translation_lines("ui_notification_new_version|Version %d is out.\\nGet it there.\n");
  canned_server server({"HTTP/1.0 200 OK\r\n\r\n1001"});
  add_module("Sample");
  launcher_dialog d = make_launcher_dialog(0, {});
  d.version_address = server.address("/version.txt");
  d.timeout_ms = 3000;
  scripted_ui ui;
  ui.pressing = tr("ui_check_for_new_version");
  lay_out_launcher(d, ui);
  EXPECT_EQ(d.message, tr("ui_new_version_found") + "\nVersion 1001 is out.\nGet it there.");
}

TEST_F(Launcher, VersionCheckWithNoServerSaysUnableToRetrieve) {
  // A port nothing listens on (bound, then closed).
  int port = 0;
  {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    port = ntohs(a.sin_port);
    ::close(fd);
  }
  add_module("Sample");
  launcher_dialog d = make_launcher_dialog(0, {});
  d.version_address = "http://127.0.0.1:" + std::to_string(port) + "/version.txt";
  d.timeout_ms = 2000;
  scripted_ui ui;
  ui.pressing = tr("ui_check_for_new_version");
  lay_out_launcher(d, ui);
  EXPECT_NE(d.message.find(tr("ui_notification_unable_to_retreive_new_version")), std::string::npos);
  EXPECT_EQ(d.message.find(tr("ui_notification_latest_version")), std::string::npos);
  // Without an address the check answers, in words, that it could not ask.
  launcher_dialog off = make_launcher_dialog(0, {});
  ASSERT_TRUE(off.version_address.empty());
  scripted_ui none;
  none.pressing = tr("ui_check_for_new_version");
  lay_out_launcher(off, none);
  EXPECT_EQ(off.message, tr("ui_new_version") + "\n" + tr("ui_notification_unable_to_retreive_new_version"));
  EXPECT_EQ(none.notes.back(), off.message);
}

// A module's module.ini names the program versions it works with: one that
// needs 1001 or more is newer than the program (1000), one that works only
// below 1000 older; the warning shows under the list for the chosen module,
// at the start and after each choice, and Play is still offered.
TEST_F(Launcher, TheChosenModulesVersionsAreComparedWithTheProgramsAndWarned) {
  const struct {
    const char* name;
    const char* ini;
    const char* note;  // the key of the warning, null for none
  } rows[] = {
      {"A_Fits", "works_with_version_min = 1000\nworks_with_version_max = 1000\n", nullptr},
      {"B_Newer", "works_with_version_min = 1001\n", "ui_module_newer_than_application"},
      {"C_Older", "works_with_version_max = 999\n", "ui_module_older_than_application"},
      {"D_Both", "works_with_version_min = 1500\nworks_with_version_max = 10\n", "ui_module_newer_than_application"},
      {"E_Plain", "# no versions\n", nullptr},
  };
  for (const auto& r : rows) {
    add_module(r.name);
    std::ofstream(root_ / "data" / "Modules" / r.name / "module.ini") << r.ini;
  }
  ASSERT_TRUE(platform::write_setting("last_module", "B_Newer"));
  launcher_dialog d = make_launcher_dialog(0, {});
  EXPECT_EQ(d.module_note, tr("ui_module_newer_than_application"));
  for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
    SCOPED_TRACE(rows[i].name);
    scripted_ui ui;
    ui.picks[tr("ui_current_setting")] = i;
    lay_out_launcher(d, ui);
    EXPECT_EQ(d.selected, i);
    const std::string expected = rows[i].note ? tr(rows[i].note) : std::string();
    EXPECT_EQ(d.module_note, expected);
    EXPECT_EQ(std::count(ui.notes.begin(), ui.notes.end(), expected), expected.empty() ? 0 : 1);
    EXPECT_EQ(std::count(ui.buttons.begin(), ui.buttons.end(), tr("ui_play")), 1);
  }
}

// The chosen module's main.bmp is shown under the list; a module without
// one shows the working folder's; with neither there is no picture.
TEST_F(Launcher, TheChosenModulesPictureShows) {
  add_module("A_Pictured");
  add_module("B_Plain");
  test::bitmap_fields own;  // 1 x 1, red
  own.rows = {0, 0, 255, 0};
  std::ofstream(root_ / "data" / "Modules" / "A_Pictured" / "main.bmp", std::ios::binary) << test::make_bitmap(own);
  test::bitmap_fields common;  // 2 x 1, blue and green
  common.width = 2;
  common.rows = {255, 0, 0, 0, 255, 0, 0, 0};
  std::ofstream(root_ / "data" / "main.bmp", std::ios::binary) << test::make_bitmap(common);
  platform::invalidate_path_cache();
  launcher_dialog d = make_launcher_dialog(0, {});
  struct row {
    int choice;
    int width;
    std::vector<std::uint32_t> pixels;
  };
  // Listed last found first: B_Plain, then A_Pictured.
  for (const row& r : {row{1, 1, {0xFFFF0000u}}, row{0, 2, {0xFF0000FFu, 0xFF00FF00u}}}) {
    SCOPED_TRACE(r.choice);
    scripted_ui ui;
    ui.picks[tr("ui_current_setting")] = r.choice;
    lay_out_launcher(d, ui);
    ASSERT_EQ(ui.pictures.size(), 1u);
    EXPECT_EQ(ui.pictures[0].width, r.width);
    EXPECT_EQ(ui.pictures[0].height, 1);
    EXPECT_EQ(ui.pictures[0].pixels, r.pixels);
  }
  fs::remove(root_ / "data" / "main.bmp");
  platform::invalidate_path_cache();
  scripted_ui none;
  none.picks[tr("ui_current_setting")] = 0;
  lay_out_launcher(d, none);
  EXPECT_TRUE(none.pictures.empty());
}

// Website and Download New Settings hand their pages to the desktop's
// opener; here an opener of the test's own, first on the search path, writes
// down what it was given instead of starting a browser.
TEST_F(Launcher, WebsiteAndDownloadNewSettingsOpenTheirPages) {
  add_module("Sample");
  const fs::path bin = root_ / "bin";
  fs::create_directories(bin);
  const fs::path opened = root_ / "opened.txt";
  {
    std::ofstream script(bin / "xdg-open");
    script << "#!/bin/sh\necho \"$@\" >> '" << opened.string() << "'\n";
  }
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  const char* old_path = std::getenv("PATH");
  const std::string kept = old_path ? old_path : "";
  ::setenv("PATH", (bin.string() + ":" + kept).c_str(), 1);
  launcher_dialog d = make_launcher_dialog(0, {});
  for (const char* key : {"ui_website", "ui_download_new_settings"}) {
    scripted_ui ui;
    ui.pressing = tr(key);
    EXPECT_EQ(lay_out_launcher(d, ui), std::nullopt) << key;
  }
  ::setenv("PATH", kept.c_str(), 1);
  EXPECT_EQ(read_text(opened), std::string(website_address) + "\n" + settings_page_address + "\n");
}

// The launcher's panel in its own window (offscreen), played through the
// window system's input events: hands move the pointer onto a control, press
// the left button and let it go, and the panel's own input handling decides
// what was clicked.
class LauncherPanel : public Launcher {
 protected:
  void SetUp() override {
    Launcher::SetUp();
    if (!test::opengl_context_possible()) GTEST_SKIP() << "no OpenGL context offscreen";
  }
  static std::string shown(const char* key) { return platform::dialog_label_text(tr(key).c_str()); }
};

TEST_F(LauncherPanel, ClicksChangeTheSettingsAndPlayTheRememberedModule) {
  for (const char* m : {"Alpha", "Beta"}) add_module(m);
  ASSERT_TRUE(platform::write_setting("last_module", "Beta"));
  ruv_config before;
  before.first_time = 0;
  before.texture_detail = 30;
  before.start_windowed = 0;
  before.max_framerate = 60;
  ASSERT_TRUE(save_ruv_config(before));

  // Configure, tick "start in a window", OK, then Play.
  panel_presses hands({shown("ui_configure"), shown("ui_start_windowed"), shown("ui_ok2"), shown("ui_play")});
  const std::optional<std::string> chosen = run_launcher(0, {"800x600 32 bits"}, {}, &hands);
  EXPECT_EQ(hands.presses(), 4u);
  EXPECT_FALSE(hands.gave_up());
  EXPECT_EQ(chosen, std::optional<std::string>("Beta"));
  EXPECT_EQ(read_last_module(), "Beta");

  ruv_config after;
  load_ruv_config(after);
  EXPECT_EQ(after.start_windowed, 1);
  // What the clicks did not touch is as it was.
  EXPECT_EQ(after.texture_detail, 30);
  EXPECT_EQ(after.max_framerate, 60);
  EXPECT_EQ(after.first_time, 0);
}

TEST_F(LauncherPanel, HandsThatFindNoButtonCloseThePanelAndLeaveTheSettingsAlone) {
  add_module("Sample");
  ASSERT_TRUE(platform::write_setting("last_module", "Sample"));
  // A first run: a person's launcher would store its display probe; hands
  // (a run without a person) measure no player's display and store nothing.
  ruv_config first;
  first.first_time = 1;
  first.texture_detail = 50;
  ASSERT_TRUE(save_ruv_config(first));
  const std::string config_before = read_text(config_file());
  const std::string store_before = read_text(root_ / "config" / "Hoofmarch" / "settings.txt");
  ASSERT_FALSE(store_before.empty());

  panel_presses hands({"No such button"}, 5);
  EXPECT_EQ(run_launcher(0, {}, {}, &hands), std::nullopt);
  EXPECT_TRUE(hands.gave_up());
  EXPECT_GT(hands.frames_seen(), 5u);
  EXPECT_EQ(hands.presses(), 0u);
  EXPECT_EQ(read_text(config_file()), config_before);
  EXPECT_EQ(read_text(root_ / "config" / "Hoofmarch" / "settings.txt"), store_before);
}

// Hands that go through a panel step by step as a person would: look at
// the page a control stands on (its frame and picture are kept), click a
// control, click a track bar with Ctrl held (which turns it into a number
// field), type, press Enter or Ctrl+A. One input event a frame.
class panel_steps final : public platform::dialog_hands {
 public:
  enum class kind { look, click, ctrl_click_bar, click_field, type, enter, select_all };
  struct step {
    kind what;
    std::string text;  // the control's label, or what is typed
  };
  explicit panel_steps(std::vector<step> steps) : steps_(std::move(steps)) {}

  std::vector<platform::dialog_frame> looked;
  bool gave_up = false;

  bool wants_picture() const override { return next_ < steps_.size() && steps_[next_].what == kind::look; }

  std::vector<platform::window_event> after_frame(const platform::dialog_frame& frame) override {
    if (!queued_.empty()) {
      const platform::window_event e = queued_.front();
      queued_.pop_front();
      return {e};
    }
    if (next_ >= steps_.size() || ++waited_ > 120) {
      gave_up = next_ < steps_.size();
      return {event(platform::window_event_kind::close)};
    }
    const step& s = steps_[next_];
    if (s.what == kind::type) {
      for (const char c : s.text) {
        platform::window_event e = event(platform::window_event_kind::text);
        e.character = static_cast<unsigned char>(c);
        queued_.push_back(e);
      }
      return advance();
    }
    if (s.what == kind::enter) {
      queued_.push_back(key(platform::window_event_kind::key_down, platform::scancode::enter, 0));
      queued_.push_back(key(platform::window_event_kind::key_up, platform::scancode::enter, 0));
      return advance();
    }
    if (s.what == kind::select_all) {
      // Ctrl held down, A pressed and let go, Ctrl let go: a field takes no
      // typed letter while Ctrl is held.
      constexpr int a = 4;
      const std::uint32_t ctrl = platform::modifier::control;
      queued_.push_back(key(platform::window_event_kind::key_down, left_control, ctrl));
      queued_.push_back(key(platform::window_event_kind::key_down, a, ctrl));
      queued_.push_back(key(platform::window_event_kind::key_up, a, ctrl));
      queued_.push_back(key(platform::window_event_kind::key_up, left_control, 0));
      return advance();
    }
    const platform::dialog_control* c = nullptr;
    for (const platform::dialog_control& k : frame.controls)
      if (k.label == s.text) c = &k;
    if (!c) return {};
    if (s.what == kind::look) {
      looked.push_back(frame);
      return advance();
    }
    // A control scrolled out of the window is brought in with the wheel,
    // the pointer over the panel's middle.
    const int middle = (c->place.top + c->place.bottom) / 2;
    if (middle < 0 || middle >= frame.height) {
      platform::window_event move = event(platform::window_event_kind::mouse_move);
      move.x = frame.width / 2;
      move.y = frame.height / 2;
      platform::window_event wheel = move;
      wheel.kind = platform::window_event_kind::mouse_wheel;
      wheel.dy = middle < 0 ? 1 : -1;
      return {move, wheel};
    }
    // A button is clicked in its middle; a track bar or a number field on
    // its own box, left of its label.
    int x = (c->place.left + c->place.right) / 2;
    if (s.what != kind::click) x = c->place.left + (c->place.width() - c->text_width) / 3;
    const int y = (c->place.top + c->place.bottom) / 2;
    const bool ctrl = s.what == kind::ctrl_click_bar;
    if (ctrl) queued_.push_back(key(platform::window_event_kind::key_down, left_control, platform::modifier::control));
    platform::window_event e = event(platform::window_event_kind::mouse_move);
    e.x = x;
    e.y = y;
    queued_.push_back(e);
    e.kind = platform::window_event_kind::mouse_button_down;
    e.modifiers = ctrl ? platform::modifier::control : 0;
    queued_.push_back(e);
    e.kind = platform::window_event_kind::mouse_button_up;
    queued_.push_back(e);
    if (ctrl) queued_.push_back(key(platform::window_event_kind::key_up, left_control, 0));
    return advance();
  }

 private:
  static constexpr int left_control = 224;
  static platform::window_event event(platform::window_event_kind k) {
    platform::window_event e;
    e.kind = k;
    return e;
  }
  static platform::window_event key(platform::window_event_kind k, int code, std::uint32_t held) {
    platform::window_event e = event(k);
    e.scancode = code;
    e.modifiers = held;
    return e;
  }
  std::vector<platform::window_event> advance() {
    ++next_;
    waited_ = 0;
    if (queued_.empty()) return {};
    const platform::window_event e = queued_.front();
    queued_.pop_front();
    return {e};
  }

  std::vector<step> steps_;
  std::size_t next_ = 0;
  std::uint32_t waited_ = 0;
  std::deque<platform::window_event> queued_;
};

TEST_F(LauncherPanel, OpensInTheMiddleOfTheDisplayWithEveryLabelWhole) {
  add_module("Sample");
  using k = panel_steps::kind;
  panel_steps hands({{k::look, shown("ui_play")},
                     {k::click, shown("ui_configure")},
                     {k::look, shown("ui_ok2")},
                     {k::click, shown("ui_cancel2")},
                     {k::look, shown("ui_play")},
                     {k::click, shown("ui_cancel2")}});
  EXPECT_EQ(run_launcher(0, {"800x600 32 bits"}, {}, &hands), std::nullopt);
  EXPECT_FALSE(hands.gave_up);
  ASSERT_EQ(hands.looked.size(), 3u);
  const char* pages[] = {"launcher", "configuration", "launcher_again"};
  for (std::size_t i = 0; i < hands.looked.size(); ++i) {
    const platform::dialog_frame& f = hands.looked[i];
    SCOPED_TRACE(pages[i]);
    // The picture of each page joins the window gallery.
    const fs::path gallery = fs::path(HOOFMARCH_BINARY_DIR) / "window_gallery" / "launcher";
    fs::create_directories(gallery);
    EXPECT_TRUE(platform::write_argb_png((gallery / (std::to_string(i + 1) + "_" + pages[i] + ".png")).string(),
                                         f.width, f.height, f.picture));
    // In the middle of the display, not against an edge.
    ASSERT_GT(f.display.width(), f.window.width());
    EXPECT_LE(std::abs((f.window.left + f.window.right) - (f.display.left + f.display.right)), 2);
    EXPECT_LE(std::abs((f.window.top + f.window.bottom) - (f.display.top + f.display.bottom)), 2);
    // Every control holds its whole label with the box's room round it,
    // inside the panel.
    for (const platform::dialog_control& c : f.controls) {
      EXPECT_GE(c.place.width(), c.text_width + 8) << c.label;
      EXPECT_LE(c.place.right, f.width) << c.label;
      EXPECT_GE(c.place.left, 0) << c.label;
    }
  }
  // The launcher's buttons all stand on the page, the long ones too.
  std::vector<std::string> labels;
  for (const platform::dialog_control& c : hands.looked[0].controls) labels.push_back(c.label);
  for (const char* key : {"ui_play", "ui_configure", "ui_check_for_new_version", "ui_download_new_settings",
                          "ui_website", "ui_cancel2"})
    EXPECT_NE(std::find(labels.begin(), labels.end(), shown(key)), labels.end()) << key;
}

// The configuration page as it first opens, before any wheel: its last row
// (OK, Cancel and Auto adjust) stands whole inside the panel, and the picture
// drawn there holds the buttons' boxes, not the page's ground alone.
TEST_F(LauncherPanel, TheConfigurationPagesButtonsShowWithoutScrolling) {
  add_module("Sample");
  using k = panel_steps::kind;
  panel_steps hands({{k::click, shown("ui_configure")},
                     {k::look, shown("ui_ok2")},
                     {k::click, shown("ui_cancel2")},
                     {k::click, shown("ui_cancel2")}});
  EXPECT_EQ(run_launcher(0, {"800x600 32 bits"}, {}, &hands), std::nullopt);
  EXPECT_FALSE(hands.gave_up);
  ASSERT_EQ(hands.looked.size(), 1u);
  const platform::dialog_frame& f = hands.looked[0];
  // A display 800 high holds the whole panel.
  EXPECT_LE(f.height, 800 - 40);
  const auto ground = f.picture[static_cast<std::size_t>(f.height - 2) * static_cast<std::size_t>(f.width) +
                                static_cast<std::size_t>(f.width / 2)] & 0xFFFFFFu;
  for (const char* key : {"ui_ok2", "ui_cancel2", "ui_auto_adjust"}) {
    const platform::dialog_control* c = nullptr;
    for (const platform::dialog_control& x : f.controls)
      if (x.label == shown(key)) c = &x;
    ASSERT_NE(c, nullptr) << key;
    EXPECT_GE(c->place.top, 0) << key;
    EXPECT_LE(c->place.bottom, f.height) << key;
    // The button's box is drawn there: its middle row differs from the ground.
    int drawn = 0;
    const int y = std::clamp((c->place.top + c->place.bottom) / 2, 0, f.height - 1);
    for (int x = std::max(c->place.left, 0); x < std::min(c->place.right, f.width); ++x)
      drawn += (f.picture[static_cast<std::size_t>(y) * static_cast<std::size_t>(f.width) + static_cast<std::size_t>(x)] &
                0xFFFFFFu) != ground;
    EXPECT_GT(drawn, c->place.width() / 2) << key;
  }
}

// The drawing path's drop-down opened on the configuration page covers the
// rows beneath it wholly: in the right third of its rows (past its items'
// short names) every pixel near its ground's colour is that colour exactly,
// though the controls drawn beneath it there (the next rows' boxes, their
// arrows and texts) differ from the page's ground. A drop-down that lets
// them show through takes a little of each one's colour.
TEST_F(LauncherPanel, AnOpenDropDownCoversTheRowsBeneathIt) {
  add_module("Sample");
  using k = panel_steps::kind;
  const std::string combo = shown("ui_enable_vertex_shaders");
  panel_steps hands({{k::click, shown("ui_configure")},
                     {k::look, combo},
                     {k::click_field, combo},
                     {k::look, combo},
                     {k::look, combo},
                     {k::click, shown("ui_cancel2")},
                     {k::click, shown("ui_cancel2")}});
  EXPECT_EQ(run_launcher(0, {"800x600 32 bits"}, {}, &hands), std::nullopt);
  // The drop-down opens the frame after the click reaches it.
  ASSERT_EQ(hands.looked.size(), 3u);
  const platform::dialog_frame& closed = hands.looked[0];
  const platform::dialog_frame& open = hands.looked[2];
  const fs::path gallery = fs::path(HOOFMARCH_BINARY_DIR) / "window_gallery" / "launcher";
  fs::create_directories(gallery);
  EXPECT_TRUE(platform::write_argb_png((gallery / "4_configuration_drop_down.png").string(), open.width, open.height,
                                       open.picture));
  ASSERT_EQ(closed.width, open.width);
  ASSERT_EQ(closed.height, open.height);
  const platform::dialog_control* box = nullptr;
  for (const platform::dialog_control& c : open.controls)
    if (c.label == combo) box = &c;
  ASSERT_NE(box, nullptr);
  // The drop-down: what changed between the two pictures under the box,
  // across the box's own width (its label stands to its right).
  const int w = open.width;
  const auto at = [w](const platform::dialog_frame& f, int x, int y) {
    return f.picture[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] &
           0xFFFFFFu;
  };
  const int left = box->place.left;
  int bottom = -1, right = -1;
  for (int y = box->place.bottom; y < open.height; ++y)
    for (int x = left; x < box->place.right - box->text_width; ++x)
      if (at(open, x, y) != at(closed, x, y)) {
        bottom = y;
        right = std::max(right, x);
      }
  ASSERT_GT(bottom, box->place.bottom + 10) << "the drop-down did not open";
  // Its ground: the commonest colour of its right third, inside its border.
  const int from_x = left + (right - left) * 2 / 3, to_x = right - 2;
  const int from_y = box->place.bottom + 3, to_y = bottom - 2;
  std::map<std::uint32_t, int> counts;
  for (int y = from_y; y < to_y; ++y)
    for (int x = from_x; x < to_x; ++x) ++counts[at(open, x, y)];
  ASSERT_FALSE(counts.empty());
  std::uint32_t ground = 0;
  int most = 0;
  for (const auto& [c, n] : counts)
    if (n > most) {
      most = n;
      ground = c;
    }
  const auto distance = [](std::uint32_t a, std::uint32_t b) {
    int d = 0;
    for (int shift : {0, 8, 16})
      d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu)));
    return d;
  };
  const std::uint32_t page = at(closed, 2, closed.height - 2);
  int beneath_drawn = 0, shown_through = 0;
  for (int y = from_y; y < to_y; ++y)
    for (int x = from_x; x < to_x; ++x) {
      if (at(closed, x, y) != page) ++beneath_drawn;
      const std::uint32_t c = at(open, x, y);
      if (c != ground && distance(c, ground) <= 24) ++shown_through;
    }
  EXPECT_GT(beneath_drawn, 0) << "nothing is drawn beneath the drop-down's rows";
  EXPECT_EQ(shown_through, 0) << "of " << (to_x - from_x) * (to_y - from_y) << " pixels over ground "
                              << std::hex << ground;
}

TEST_F(LauncherPanel, TypedNumbersStayInTheirRanges) {
  add_module("Sample");
  using k = panel_steps::kind;
  struct row {
    const char* what;
    std::vector<panel_steps::step> typing;
    std::int32_t texture_detail;
    std::int32_t max_framerate;
  };
  // The texture detail bar runs 0..100; Ctrl and a click make it a field
  // that takes any number. The frame rate takes 10..999 and refuses
  // anything else in place.
  const std::string texture = shown("ui_texture_detail");
  const std::string rate = shown("ui_max_frame_rate");
  const row rows[] = {
      {"500 typed into the texture bar", {{k::ctrl_click_bar, texture}, {k::type, "500"}, {k::enter, ""}}, 100, 60},
      {"-20 typed into the texture bar", {{k::ctrl_click_bar, texture}, {k::type, "-20"}, {k::enter, ""}}, 0, 60},
      {"5 typed as the frame rate",
       {{k::click_field, rate}, {k::select_all, ""}, {k::type, "5"}, {k::enter, ""}},
       30,
       60},
      {"2000 typed as the frame rate",
       {{k::click_field, rate}, {k::select_all, ""}, {k::type, "2000"}, {k::enter, ""}},
       30,
       60},
      {"75 typed as the frame rate",
       {{k::click_field, rate}, {k::select_all, ""}, {k::type, "75"}, {k::enter, ""}},
       30,
       75},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    ruv_config before;
    before.first_time = 0;
    before.texture_detail = 30;
    before.max_framerate = 60;
    ASSERT_TRUE(save_ruv_config(before));
    std::vector<panel_steps::step> steps{{k::click, shown("ui_configure")}};
    steps.insert(steps.end(), r.typing.begin(), r.typing.end());
    steps.push_back({k::click, shown("ui_ok2")});
    steps.push_back({k::click, shown("ui_cancel2")});
    panel_steps hands(steps);
    EXPECT_EQ(run_launcher(0, {}, {}, &hands), std::nullopt);
    EXPECT_FALSE(hands.gave_up);
    ruv_config after;
    load_ruv_config(after);
    EXPECT_EQ(after.texture_detail, r.texture_detail);
    EXPECT_EQ(after.max_framerate, r.max_framerate);
    EXPECT_NE(read_text(config_file()).find("texture_detail = " + std::to_string(r.texture_detail)),
              std::string::npos);
  }
}

TEST(Url, SplitsAsTheClientReadsIt) {
  platform::url_parts u;
  ASSERT_TRUE(platform::split_url("http://example.org:8080/a/b.txt", u));
  EXPECT_EQ(u.scheme, "http");
  EXPECT_EQ(u.host, "example.org");
  EXPECT_EQ(u.port, 8080);
  EXPECT_EQ(u.path, "/a/b.txt");
  ASSERT_TRUE(platform::split_url("example.org", u));
  EXPECT_EQ(u.scheme, "HTTP");
  EXPECT_EQ(u.port, 80);
  EXPECT_EQ(u.path, "/");
  EXPECT_FALSE(platform::split_url("http://host:99999/", u));
  EXPECT_FALSE(platform::split_url("http://host:x/", u));
  EXPECT_FALSE(platform::split_url("http:///path", u));
}

}  // namespace
}  // namespace hm
