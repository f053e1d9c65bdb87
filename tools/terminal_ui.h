#pragma once
// The message list and windows of the command-line tools: module code's
// messages go to standard output as "[message] text" lines (a quiet one drops
// them, for a tool whose output is its own report); there are no windows, so
// no presentation runs and its widgets are never made.
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "script/host/script_host.h"

namespace hm {

class terminal_ui final : public script_ui_host {
 public:
  explicit terminal_ui(bool quiet = false) : quiet_(quiet) {}

  void add_message_line(std::string_view text, std::uint32_t) override { print("message", text); }
  void post_pending_message(std::string_view text, std::uint32_t colour) override { add_message_line(text, colour); }
  int top_window() const override { return -1; }
  void push_window(int) override {}
  vec3 mouse_position() const override { return {}; }
  void set_message_text(std::string_view text, std::uint32_t) override { print("message", text); }
  void set_notice(const ruv_string& title, const ruv_string& text) override {
    if (!quiet_) std::printf("[notice] %s: %s\n", title.c_str(), text.c_str());
  }
  void set_question(const ruv_string& text, const ruv_string& first, const ruv_string& second,
                    std::int32_t*) override {
    if (!quiet_) std::printf("[question] %s (%s / %s)\n", text.c_str(), first.c_str(), second.c_str());
  }
  void reset_window_entries() override {}
  void set_window(int) override {}
  // No window shows a presentation: none starts, and no widget is made.
  void set_mission_presentation(int) override {}
  void set_presentation_duration(float) override {}
  std::int32_t create_presentation_widget(presentation_widget_kind, const ruv_string&, std::int64_t,
                                          std::int64_t) override {
    return -1;
  }
  void set_presentation_property(presentation_property, std::int64_t, const ruv_string&, std::int64_t, float, float,
                                 float) override {}
  void set_presentation_values(presentation_property, std::int64_t, std::int64_t, std::int64_t) override {}
  void set_presentation_widget_frame(std::int64_t, const frame&) override {}
  std::int32_t create_presentation_tableau_widget(bool, int, int, std::int64_t) override { return -1; }

 private:
  void print(const char* kind, std::string_view text) const {
    if (!quiet_) std::printf("[%s] %.*s\n", kind, static_cast<int>(text.size()), text.data());
  }
  bool quiet_ = false;
};

}  // namespace hm
