// The sample's own screen in camp, played from data/inputs/camp_watch.txt in
// this process as a headless run plays it: the widgets its module code makes
// stand where it put them, and a slider moved by the player is told back to
// that code, which answers on the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/support/recorded_outcome.h"
#include "widgets/presentation/presentation.h"
#include "widgets/widget/widget.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class RecordedCampWatch : public test::recorded_outcome {};

const widget* of_type(const presentation& p, int type) {
  for (const widget* w : p.widgets)
    if (w->get_type() == type) return w;
  return nullptr;
}

// The company is seven (the player and six men): the watch's slider runs
// from one man to all seven and starts at one, laid at (0.15, 0.305) of the
// screen's root (which stands 0.002 off the corner), 0.25 long; its line
// reads "1 of them keep watch tonight.". The click at the slider's right end
// sets 7, the module code hears it as the slider's change and the line
// reads "7 of them keep watch tonight."; Done then ends the screen.
TEST_F(RecordedCampWatch, TheWatchSetOnTheSliderIsToldOnTheScreen) {
  std::vector<std::string> watch_lines;
  float slider_lo = -1.0f, slider_hi = -1.0f, slider_first = -1.0f, slider_last = -1.0f;
  ui_vec2 slider_at{}, slider_size{};
  ASSERT_TRUE(replay("camp_watch.txt", [&] {
    if (g_window_manager.top_id() != window_id::presentation || !g_current_presentation) return;
    const presentation& p = *g_current_presentation;
    for (const widget* w : p.widgets) {
      const std::string text(w->text.view());
      if (text.find("keep watch tonight.") == std::string::npos) continue;
      if (watch_lines.empty() || watch_lines.back() != text) watch_lines.push_back(text);
    }
    const widget* slider = of_type(p, widget_type::slider);
    if (!slider) return;
    slider_lo = slider->float_min;
    slider_hi = slider->float_max;
    if (slider_first < 0.0f) slider_first = slider->get_float_value();
    slider_last = slider->get_float_value();
    slider_at = slider->absolute_position;
    slider_size = slider->size;
  }));
  EXPECT_FLOAT_EQ(slider_lo, 1.0f);
  EXPECT_FLOAT_EQ(slider_hi, 7.0f);
  EXPECT_FLOAT_EQ(slider_first, 1.0f);
  EXPECT_FLOAT_EQ(slider_last, 7.0f);
  EXPECT_NEAR(slider_at.x, 0.148f, 1e-4f);
  EXPECT_NEAR(slider_at.y, 0.303f, 1e-4f);
  EXPECT_NEAR(slider_size.x, 0.25f, 1e-4f);
  EXPECT_GT(slider_size.y, 0.0f) << "a slider of no height cannot be clicked";
  EXPECT_EQ(watch_lines, (std::vector<std::string>{"1 of them keep watch tonight.", "7 of them keep watch tonight."}));
  EXPECT_EQ(g_window_manager.top_id(), window_id::game_menu);
}

}  // namespace
