#pragma once
// The toolkit's own windows: the message and choice boxes opened over a
// screen and the two timed presentation windows. They close themselves
// through the window manager, so they stand above it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/ruv_string.h"
#include "widgets/windows/game_window.h"

namespace hm {

class widget;

// The message box (window 0): a text with an OK button, or a question with
// two answer buttons and an optional text field.
class message_box_window : public stacked_window {
 public:
  void build() override;
  void frame(float seconds) override;

  ruv_string title;
  ruv_string text;
  ruv_string first_answer;
  ruv_string second_answer;
  // Where the answer (0 first button, 1 second) goes; may be null.
  std::int32_t* answer_target = nullptr;
  // The text field's text goes here on the first button; may be null.
  ruv_string* result_text = nullptr;
  // Mode 0 is a notice (one button, "ui_ok"), 1 a question with two medium
  // buttons, 2 with two long ones, 3 with the name field; any other mode one
  // medium button. A question with has_text_field set carries the field.
  bool has_text_field = false;
  widget* buttons[2] = {nullptr, nullptr};
  widget* text_field = nullptr;
};

// The choice box (window 1): a question with up to six answers one under the
// other.
class choice_window : public stacked_window {
 public:
  static constexpr std::size_t max_choices = 6;
  void build() override;
  void frame(float seconds) override;

  ruv_string text;
  std::vector<ruv_string> choices;
  std::int32_t selected = -1;
  std::int32_t choice_count = 0;
  std::vector<widget*> buttons;
};

// The two timed windows (27 and 28): a hosted presentation shown until its
// duration has passed, then the return window (or, with return id 100, the
// meta mission's requests).
class timed_window : public top_level_window {
 public:
  void build() override;
  void frame(float seconds) override;
  // The presentation number the next build shows.
  std::int32_t presentation_number = -1;
};

}  // namespace hm
