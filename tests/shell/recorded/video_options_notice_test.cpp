// The video options' Change button and a change that acts at once, as a
// player meets them (video_options_renderer_notice.txt): the renderer's row
// names the drawing path, and Change tells in the message box how it is
// changed; dynamic lighting switched off is stored and relabelled at once,
// and Done then leaves without a notice, since nothing waits for a restart.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/settings/game_options.h"
#include "screens/options/video_options_window.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/widget/widget.h"
#include "widgets/windows/standard_windows.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class RecordedVideoNotice : public test::recorded_outcome {};

TEST_F(RecordedVideoNotice, ChangeExplainsTheRendererAndALightingChangeLeavesAtOnce) {
  std::vector<int> tops;                                   // each window that came on top, in turn
  std::vector<std::pair<std::string, std::string>> notices;  // title and text, once per showing
  std::string lighting_label, renderer;
  ASSERT_TRUE(replay("video_options_renderer_notice.txt", [&] {
    const int id = g_window_manager.top_id();
    const bool new_top = tops.empty() || tops.back() != id;
    if (new_top) tops.push_back(id);
    if (id == window_id::message_box && new_top) {
      auto* box = dynamic_cast<message_box_window*>(g_window_manager.top());
      ASSERT_NE(box, nullptr);
      notices.emplace_back(std::string(box->title.view()), std::string(box->text.view()));
    }
    if (auto* w = dynamic_cast<video_options_window*>(g_window_manager.top())) {
      lighting_label = std::string(w->dynamic_lighting_toggle->text.view());
      renderer = std::string(w->renderer_text->text.view());
    }
  }));

  // From the video options on: the Change notice over them, back to them,
  // and Done straight to the options (no notice); their Done, the last
  // click, takes the battle back once the input is played out.
  std::size_t first = 0;
  while (first < tops.size() && tops[first] != window_id::video_options) ++first;
  ASSERT_LT(first, tops.size()) << "the video options never came on top";
  const std::vector<int> after(tops.begin() + static_cast<std::ptrdiff_t>(first), tops.end());
  EXPECT_EQ(after, (std::vector<int>{window_id::video_options, window_id::message_box, window_id::video_options,
                                     window_id::options}));
  EXPECT_EQ(g_window_manager.top_id(), window_id::mission_screen);

  // The row the Change button stands beside names the drawing path in use,
  // in the game's language.
  EXPECT_EQ(renderer, "Shaders");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].first, "Renderer");
  EXPECT_EQ(notices[0].second,
            "The drawing path is chosen in the launcher's Configure dialog; the change takes effect when the game "
            "starts again.");

  EXPECT_EQ(g_game_options.dynamic_lighting, 0);
  EXPECT_EQ(lighting_label, "Disabled");
  g_game_options.dynamic_lighting = 1;
}

}  // namespace
