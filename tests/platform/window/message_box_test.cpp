#include "platform/window/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/tool_window.h"

namespace hm::platform {
namespace {

TEST(message_box, without_a_backend_the_text_goes_to_standard_error_and_the_first_button_answers) {
  set_message_box_backend(nullptr);
  struct example {
    message_box_buttons buttons;
    message_box_result expected;
  };
  const example examples[] = {
      {message_box_buttons::ok, message_box_result::ok},
      {message_box_buttons::ok_cancel, message_box_result::ok},
      {message_box_buttons::yes_no, message_box_result::yes},
  };
  for (const example& e : examples) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(show_message_box("RUV ERROR", "Unable to open x", message_box_icon::error, e.buttons), e.expected);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[RUV ERROR] Unable to open x\n");
  }
}

std::string g_seen;
message_box_result answer_no(std::string_view caption, std::string_view text, message_box_icon,
                             message_box_buttons) {
  g_seen = std::string(caption) + "|" + std::string(text);
  return message_box_result::no;
}

TEST(message_box, an_installed_backend_shows_the_box_and_gives_the_answer) {
  set_message_box_backend(&answer_no);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(show_message_box("RUV WARNING", "Go on?", message_box_icon::warning, message_box_buttons::yes_no),
            message_box_result::no);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(g_seen, "RUV WARNING|Go on?");
  set_message_box_backend(nullptr);
}

// The clicks of one replayed frame.
class frame_clicks final : public tool_input_source {
 public:
  explicit frame_clicks(std::vector<std::string> clicks) : clicks_(std::move(clicks)) {}
  bool take_tool_click(std::string_view label) override {
    for (auto it = clicks_.begin(); it != clicks_.end(); ++it) {
      if (*it == label) {
        clicks_.erase(it);
        return true;
      }
    }
    return false;
  }
  std::optional<std::string> take_tool_value(std::string_view) override { return std::nullopt; }
  std::vector<std::string> clicks_;
};

// A replay that clicked one of the box's buttons in the box's frame has its
// answer, even with a window's boxes installed (a real box would wait for
// nobody), and prints what it answered; each click answers once and clicks
// on other labels are left. One that clicked none is answered as any other
// run's box (here by the installed boxes, which answer No).
TEST(message_box, a_replay_answers_with_the_button_it_recorded) {
  set_message_box_backend(&answer_no);
  struct example {
    message_box_buttons buttons;
    std::vector<std::string> clicks;
    message_box_result expected;
    const char* printed;
    std::size_t left;
    bool shown;  // the installed boxes were asked
  };
  const example examples[] = {
      {message_box_buttons::yes_no, {"Yes"}, message_box_result::yes, "[Warning] Sure? (Yes)\n", 0, false},
      {message_box_buttons::yes_no, {"No"}, message_box_result::no, "[Warning] Sure? (No)\n", 0, false},
      {message_box_buttons::yes_no, {"Yes", "Yes"}, message_box_result::yes, "[Warning] Sure? (Yes)\n", 1, false},
      {message_box_buttons::ok_cancel, {"Cancel"}, message_box_result::cancel, "[Warning] Sure? (Cancel)\n", 0,
       false},
      {message_box_buttons::ok, {"OK"}, message_box_result::ok, "[Warning] Sure?\n", 0, false},
      {message_box_buttons::yes_no, {}, message_box_result::no, "", 0, true},
      {message_box_buttons::yes_no, {"OK", "Clear All"}, message_box_result::no, "", 2, true},
      {message_box_buttons::ok_cancel, {"Yes"}, message_box_result::no, "", 1, true},
  };
  for (const example& e : examples) {
    frame_clicks replay(e.clicks);
    set_tool_input_source(&replay);
    g_seen.clear();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(show_message_box("Warning", "Sure?", message_box_icon::warning, e.buttons), e.expected) << e.printed;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), e.printed);
    EXPECT_EQ(replay.clicks_.size(), e.left) << e.printed;
    EXPECT_EQ(g_seen, e.shown ? "Warning|Sure?" : "") << e.printed;
    set_tool_input_source(nullptr);
  }
  set_message_box_backend(nullptr);
}

}  // namespace
}  // namespace hm::platform
