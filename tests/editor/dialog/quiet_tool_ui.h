#pragma once
// A dialog's controls with no one at them: nothing is clicked, typed or
// chosen. Tests derive from it to answer or watch the controls they need.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/tool_window.h"

namespace hm::test {

class quiet_tool_ui : public platform::tool_ui {
 public:
  void text(const std::string&) override {}
  bool combo(const char*, const std::vector<std::string>&, int&) override { return false; }
  bool button(const char*) override { return false; }
  bool input_text(const char*, std::string&, std::size_t) override { return false; }
  void same_line() override {}
  void separator() override {}
  void text_view(const char*, std::string_view, const std::vector<platform::text_mark>&, std::size_t, float) override {}
  bool checkbox(const char*, bool&) override { return false; }
  bool radio(const char*, bool) override { return false; }
  bool button_enabled(const char*, bool) override { return false; }
  bool slider(const char*, int&, int, int) override { return false; }
  bool edit_field(const char*, std::string&, std::size_t, bool) override { return false; }
  list_action list_box(const char*, const std::vector<std::string>&, std::vector<std::uint8_t>&, bool, float) override {
    return list_action::none;
  }
  void colour_swatch(std::uint32_t) override {}
};

}  // namespace hm::test
