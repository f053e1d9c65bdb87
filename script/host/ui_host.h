#pragma once
// The user interface's side of the script hosts: windows, the message list
// and the running presentation.
#include <cstdint>
#include <string_view>

#include "engine/core/math.h"
#include "engine/core/ruv_string.h"

namespace hm {

// The widgets module code makes for the running presentation.
enum class presentation_widget_kind : std::uint8_t {
  text,           // a text (flags a)
  mesh,           // module mesh a
  text_button,    // a text button (flags a)
  image_button,   // module meshes a (up) and b (down)
  slider,         // range a to b
  progress_bar,   // range a to b
  combobox,
  text_box,
  check_box,      // module meshes a and b, toggling
  medium_button,  // a text
};

// The properties module code sets (or animates) on a presentation widget.
enum class presentation_property : std::uint8_t {
  text,
  colour,            // low 24 bits; the alpha byte kept
  alpha,             // the low byte
  highlight_colour,  // low 24 bits
  highlight_alpha,   // the low byte
  size,              // x, y
  position,          // x, y
  value,
  scroll,            // x, y
  range,             // value to value_2 (sliders and progress bars)
  second_text,       // the text shown while the mouse is over it (text widgets)
};

// Windows and the on-screen message list.
// Filled by widgets/windows/window_ui_host.cpp (tools: tools/terminal_ui.h).
class script_ui_host {
 public:
  virtual ~script_ui_host() = default;
  // Adds a line to the on-screen message list; colour is ARGB.
  virtual void add_message_line(std::string_view text, std::uint32_t colour) = 0;
  // Queues a message for the message list's next free moment; the queue drops
  // it when full.
  virtual void post_pending_message(std::string_view text, std::uint32_t colour) = 0;
  // The window on top of the window stack, -1 when the stack is empty.
  virtual int top_window() const = 0;
  virtual void push_window(int window) = 0;
  // The mouse in UI space (x, y; z 0).
  virtual vec3 mouse_position() const = 0;
  // The UI manager's message text.
  virtual void set_message_text(std::string_view text, std::uint32_t colour) = 0;
  // The message box (window 0) in its two forms; push_window(0) shows it. A
  // question's answer (0 first button, 1 second) goes to answer_target.
  virtual void set_notice(const ruv_string& title, const ruv_string& text) = 0;
  virtual void set_question(const ruv_string& text, const ruv_string& first_answer, const ruv_string& second_answer,
                            std::int32_t* answer_target) = 0;
  // Ending a game: every window entry back to its start, then a window.
  virtual void reset_window_entries() = 0;
  virtual void set_window(int window) = 0;

  // --- the running presentation; without one nothing happens ---
  // The presentation shown over the mission screen.
  virtual void set_mission_presentation(int /*presentation*/) = 0;
  // How long the timed windows show the running presentation.
  virtual void set_presentation_duration(float /*seconds*/) = 0;
  // A new widget's id, -1 without a running presentation. The text is
  // already formatted.
  virtual std::int32_t create_presentation_widget(presentation_widget_kind /*kind*/, const ruv_string& /*text*/,
                                                  std::int64_t /*a*/, std::int64_t /*b*/) = 0;
  // Sets a widget's property now (seconds 0) or animates it there over the
  // seconds; an id the presentation lacks is ignored.
  virtual void set_presentation_property(presentation_property /*property*/, std::int64_t /*widget*/,
                                         const ruv_string& /*text*/, std::int64_t /*value*/, float /*x*/,
                                         float /*y*/, float /*seconds*/) = 0;
  // Sets a property that takes two values (the range); an id the
  // presentation lacks is ignored.
  virtual void set_presentation_values(presentation_property /*property*/, std::int64_t /*widget*/,
                                       std::int64_t /*value*/, std::int64_t /*value_2*/) = 0;
  // Places and turns the widget's meshes by a whole frame.
  virtual void set_presentation_widget_frame(std::int64_t /*widget*/, const frame& /*f*/) = 0;
  // A new image button (button) or picture showing tableau `tableau` drawn for
  // `object`, on module mesh `mesh` or, for -1, on a quad of the tableau's
  // own size; its id, or -1 when none was made.
  virtual std::int32_t create_presentation_tableau_widget(bool /*button*/, int /*mesh*/, int /*tableau*/,
                                                          std::int64_t /*object*/) = 0;
};

}  // namespace hm
