// data/inputs/video_gamma_full_screen.txt played by the running game: in full
// screen, the video options' gamma slider clicked and a new screen mode
// chosen from the resolution list, then back to the window. Played in this
// process, over the null graphics system whose counters tell what the device
// was asked, and by the built game, whose log and options.dat tell the rest.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/device/device_resources.h"
#include "engine/device/effect.h"
#include "engine/resource/records/texture_record.h"
#include "engine/resource/resource_manager.h"
#include "engine/settings/game_options.h"
#include "platform/gpu/effect.h"
#include "platform/gpu/null_device.h"
#include "screens/options/video_options_window.h"
#include "shell/support/recorded_outcome.h"
#include "shell/support/recorded_replay.h"
#include "widgets/widget/widget_kinds.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

// The click on the gamma track, worked from the recording: the pointer at
// pixel 652 of the 1024-pixel screen is 0.63671875 across; the slider's track
// starts at 0.559 (its place 0.56 in a panel set 0.001 left) and is 0.25 long
// with a handle 0.008 either side of its point, so the value runs over 0.234:
//   (0.63671875 - 0.559 - 0.008) / 0.234 = 0.297943 of 1.5 .. 2.5 = 1.797943.
constexpr float clicked_gamma = 1.797943f;

std::vector<float> effect_vector(const char* name) {
  std::vector<float> out;
  if (!g_device_resources.effect) return out;
  gpu::effect& e = g_device_resources.effect->get();
  e.get_floats(e.get_parameter_by_name(name), out);
  return out;
}

// The render targets whose device objects exist now, by name.
std::vector<std::string> targets_made() {
  std::vector<std::string> names;
  for (const texture* t : g_resource_manager.textures)
    if ((t->kind == texture::kind_render_target || t->kind == texture::kind_depth_target) && t->surface_word != 0)
      names.emplace_back(t->name.view());
  return names;
}

class RecordedVideoGamma : public test::recorded_outcome {};

TEST_F(RecordedVideoGamma, GammaActsAtOnceAndANewScreenModeResetsTheDeviceWithItsTargets) {
  const gpu::null_gpu_control& device = *static_cast<gpu::null_system*>(app->graphics.get())->control();
  const int creates = device.creates;
  std::vector<std::string> targets_before;
  std::uint32_t live_targets_before = 0;
  int resets_before = -1;
  std::vector<float> gamma_shown;
  std::string gamma_text;
  bool full_screen_at_800 = false;
  std::vector<std::string> targets_after;
  ASSERT_TRUE(replay("video_gamma_full_screen.txt", [&] {
    // The program's main loop takes the window's events between frames: the
    // recorded Alt+Enter reaches the frame as a command.
    while (app->pump_one_event(false)) {
    }
    auto* w = dynamic_cast<video_options_window*>(g_window_manager.top());
    if (!w) return;
    if (w->resolution_box->get_value() == 5) {
      // Before the mode is chosen (the desktop's item is the one shown).
      targets_before = targets_made();
      live_targets_before = device.live_targets;
      resets_before = device.resets;
      if (g_game_options.gamma != 2.2f && gamma_shown.empty()) {
        gamma_shown = effect_vector("output_gamma");
        gamma_text = std::string(w->gamma_value_text->text.view());
      }
    } else if (!full_screen_at_800 && device.last_params.back_buffer_width == 800) {
      full_screen_at_800 = !device.last_params.windowed && device.last_params.back_buffer_height == 600;
      targets_after = targets_made();
      EXPECT_EQ(device.live_targets, live_targets_before) << "every target made again after the reset";
      EXPECT_EQ(device.resets, resets_before + 1);
    }
  }));

  // The gamma, at once: the option, the effect's two vectors, its text
  // (179 hundredths: "1.79").
  EXPECT_NEAR(g_game_options.gamma, clicked_gamma, 1e-5f);
  // The effect holds each as four equal components.
  ASSERT_EQ(gamma_shown.size(), 4u);
  for (float g : gamma_shown) EXPECT_NEAR(g, clicked_gamma, 1e-5f);
  EXPECT_EQ(gamma_text, "1.79");

  // The mode: the same device reset (none made anew) to a full-screen 800 x
  // 600 back buffer, and every render target made before it made again.
  EXPECT_TRUE(full_screen_at_800);
  EXPECT_EQ(device.creates, creates);
  EXPECT_FALSE(targets_before.empty()) << "the battle draws into targets of its own";
  EXPECT_EQ(targets_after, targets_before);
  // The effect came through the reset with the gamma still in force.
  const std::vector<float> after = effect_vector("output_gamma");
  const std::vector<float> after_inverse = effect_vector("output_gamma_inv");
  ASSERT_EQ(after.size(), 4u);
  ASSERT_EQ(after_inverse.size(), 4u);
  for (float g : after) EXPECT_NEAR(g, clicked_gamma, 1e-5f);
  // 1 / 1.797943 = 0.556191.
  for (float g : after_inverse) EXPECT_NEAR(g, 0.556191f, 1e-5f);

  // Back to the window: the window's own size and the back buffer with it,
  // not the screen it was switched from.
  EXPECT_TRUE(device.last_params.windowed);
  EXPECT_EQ(device.last_params.back_buffer_width, 1904u);
  EXPECT_EQ(device.last_params.back_buffer_height, 1010u);
  int width = 0, height = 0;
  app->window->client_size(width, height);
  EXPECT_EQ(width, 1904);
  EXPECT_EQ(height, 1010);
  EXPECT_EQ(g_window_manager.top_id(), window_id::mission_screen);
  g_game_options.gamma = 2.2f;
}

class RecordedVideoGammaRun : public test::recorded_replay {};

// The built game: each switch of the screen in the log, and the gamma kept
// in options.dat (its 31st value, bytes 120 to 123) as the game ends.
TEST_F(RecordedVideoGammaRun, TheModesFollowInTheLogAndTheGammaIsSaved) {
  const std::string log = replay_input(std::string(HOOFMARCH_DATA_DIR) + "/inputs/video_gamma_full_screen.txt");
  test::expect_lines_in_order(log, {"Display mode switched: full screen 1024 x 768.", "Window 19 on top.",
                                    "Display mode switched: full screen 800 x 600.", "Window 18 on top.",
                                    "Display mode switched: windowed 1904 x 1010.", "Window 14 on top.",
                                    "The recorded input is played out.\nSaving options...\n"});
  const std::string options = test::read_text(home.options_file());
  ASSERT_GE(options.size(), 124u);
  float saved = 0.0f;
  std::memcpy(&saved, options.data() + 120, 4);
  EXPECT_NEAR(saved, clicked_gamma, 1e-5f);
}

}  // namespace
