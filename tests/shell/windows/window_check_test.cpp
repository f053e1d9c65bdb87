// Every screen of the sample's new game that opens on its own, drawn
// offscreen on OpenGL at two window sizes and looked at as a player sees it:
// no control or text at no size, no text off its box or the screen, no two
// texts over each other, no box laid over the screen without a ground, no
// slider, arrow or list whose look misses the control. Each screen's picture
// goes to window_gallery/<width>x<height>/ in the build folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../render/support/gl_test_device.h"
#include "../../ui/support/application_frame.h"
#include "../../ui/support/drawn_window_check.h"
#include "../../ui/support/sample_picture_game.h"
#include "engine/text/font_details.h"
#include "module/base/module_paths.h"
#include "module/text/translation_table.h"
#include "platform/png_file.h"
#include "render/view/message_log.h"
#include "script/host/script_host.h"
#include "ui/character/character_window.h"
#include "ui/face/face_gen_window.h"
#include "ui/inventory/inventory_window.h"
#include "ui/party/party_window.h"
#include "ui/terrain/terrain_gen_window.h"
#include "ui/widget/ui_manager.h"
#include "ui/windows/window_manager.h"

namespace hm {
namespace {

struct screen {
  const char* name;
  // Opens the screen over the main menu; false when it would not open.
  std::function<bool()> open;
};

bool open_window(int id) { return g_window_manager.set_window(id) && g_window_manager.top_id() == id; }

bool push_over_menu(int id) {
  if (!g_window_manager.set_window(window_id::main_menu)) return false;
  g_window_manager.push_window(id);
  return g_window_manager.top_id() == id;
}

// The sample's merchant.
constexpr std::int32_t merchant_troop = 5;

// The character window in a step of the making of a new character; the step
// lays its box (the saving question, the tutorial) over the sheet.
bool open_character(std::int32_t creation, int box) {
  auto* w = dynamic_cast<character_window*>(g_window_manager.window(window_id::character));
  if (!w) return false;
  // A window never built before asks the saving question first.
  w->state_word = creation == creation_state::saving_policy ? 0 : 1;
  w->creation = creation;
  return g_window_manager.set_window(window_id::character) && g_window_manager.top_id() == box;
}

bool open_inventory(std::int32_t mode, std::int32_t other) {
  auto* w = dynamic_cast<inventory_window*>(g_window_manager.window(window_id::inventory));
  if (!w) return false;
  w->mode = mode;
  w->parameters[0] = other;
  w->return_window = window_id::main_menu;
  // The first trade lays its tutorial box over the window.
  return g_window_manager.set_window(window_id::inventory) &&
         (g_window_manager.top_id() == window_id::inventory || g_window_manager.top_id() == window_id::message_box);
}

std::vector<screen> screens() {
  return {
      {"main_menu", [] { return open_window(window_id::main_menu); }},
      {"options", [] { return open_window(window_id::options); }},
      {"video_options", [] { return open_window(window_id::video_options); }},
      {"controls", [] { return open_window(window_id::controls); }},
      {"save_load", [] { return open_window(window_id::save_load); }},
      {"in_game_menu", [] { return open_window(window_id::in_game_menu); }},
      {"character_sheet", [] { return open_character(creation_state::none, window_id::character); }},
      {"saving_question", [] { return open_character(creation_state::saving_policy, window_id::choice); }},
      {"character_creation", [] { return open_character(creation_state::making, window_id::message_box); }},
      {"face_generator",
       [] { return open_face_generator(0, window_id::character) && g_window_manager.top_id() == window_id::face_gen; }},
      {"terrain_generator",
       [] {
         return open_terrain_generator(window_id::world_map) && g_window_manager.top_id() == window_id::terrain_generator;
       }},
      {"quests", [] { return open_window(window_id::quests); }},
      {"inventory", [] { return open_inventory(inventory_mode::own, -1); }},
      {"trade", [] { return open_inventory(inventory_mode::trade, merchant_troop); }},
      {"party", [] { return open_window(window_id::party); }},
      {"game_log", [] { return open_window(window_id::game_log); }},
      {"notes", [] { return open_window(window_id::note); }},
      {"factions", [] { return open_window(window_id::factions); }},
      {"character_export", [] { return open_window(window_id::character_export); }},
      {"game_menu", [] { return open_window(window_id::game_menu); }},
      {"debrief", [] { return push_over_menu(window_id::debrief); }},
  };
}

// The sizes a player's window was tried at.
struct window_size {
  std::uint32_t width;
  std::uint32_t height;
};
constexpr window_size sizes[] = {{1280, 800}, {1904, 1010}};

struct suite_state : test::sample_picture_game {
  font_details font;
};

// The party screen's host: the running campaign; no talk is started here.
class sample_party_host final : public party_window_host {
 public:
  explicit sample_party_host(campaign_state& c) : campaign_(c) {}
  campaign_state* campaign() override { return &campaign_; }
  void set_up_troop_conversation(std::int32_t, std::int32_t, std::int32_t) override {}

 private:
  campaign_state& campaign_;
};

// The sample's game loads once in a process (its resources register by
// name), so both sizes are drawn into one window as large as the larger.
TEST(WindowCheck, EveryScreenAtBothSizes) {
  suite_state s;
  test::open_sample_picture_game(s, "window check", sizes[1].width, sizes[1].height);
  if (!s.gl) GTEST_SKIP() << "no OpenGL 3.3 context on this machine";
  // The engine's texts, then the module's over them, as the game loads them.
  load_translations("");
  load_translations(module_folder_path().view());
  test::attach_game_scene_view(*s.device, 15);
  read_font_details(s.font, "Data\\font_data.xml");
  g_ui_manager.default_font = &s.font;
  g_window_manager.create_game_windows();
  sample_party_host party_host(s.campaign->state);
  if (auto* party = dynamic_cast<party_window*>(g_window_manager.window(window_id::party))) party->set_host(&party_host);

  for (const window_size& size : sizes) {
    const std::uint32_t width = size.width, height = size.height;
    const std::filesystem::path gallery = std::filesystem::path(HOOFMARCH_BINARY_DIR) / "window_gallery" /
                                          (std::to_string(width) + "x" + std::to_string(height));
    std::filesystem::create_directories(gallery);
    int number = 0;
    for (const screen& sc : screens()) {
      ++number;
      SCOPED_TRACE(sc.name);
      if (!sc.open()) {
        ADD_FAILURE() << sc.name << " did not open";
        continue;
      }
      // A few frames: the screen's first frame does its own set-up, and the
      // scroll areas place their content as they update.
      for (int f = 0; f < 3; ++f) {
        g_window_manager.frame(0.02f);
        mouse_input in;
        in.client_width = static_cast<std::int32_t>(width);
        in.client_height = static_cast<std::int32_t>(height);
        g_ui_manager.process_input(0.02f, in);
      }
      clear_message_log(g_ui_manager.messages);
      const std::vector<std::uint32_t> shown =
          test::draw_application_frame(*s.device, width, height, true, [](std::uint32_t, std::uint32_t) {});
      char file[64];
      std::snprintf(file, sizeof file, "%02d_%s.png", number, sc.name);
      platform::write_argb_png((gallery / file).string(), static_cast<int>(width), static_cast<int>(height), shown);
      const std::vector<std::string> found = test::check_drawn_screen();
      std::string listed;
      for (const std::string& f : found) listed += "\n  " + f;
      EXPECT_TRUE(found.empty()) << sc.name << " at " << width << "x" << height << ":" << listed;
    }
  }
  g_window_manager.destroy_game_windows();
  g_ui_manager.default_font = nullptr;
  g_translation_table.clear();
  test::close_sample_picture_game(s);
}

}  // namespace
}  // namespace hm
