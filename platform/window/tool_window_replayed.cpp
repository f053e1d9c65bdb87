// Tool windows of replayed input: the builder lays its controls out as for a
// real window, and each control answers from the recorded clicks and values
// for its label instead of from a mouse.
#include <algorithm>
#include <charconv>

#include "platform/window/tool_window.h"

namespace hm::platform {

namespace {

tool_input_source* g_tool_input = nullptr;

bool read_whole_int(const std::string& text, int& out) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  const auto r = std::from_chars(begin, end, out);
  return r.ec == std::errc() && r.ptr == end && begin != end;
}

// The item a value names: its text first, else its number from 0; -1 for none.
int item_named(const std::vector<std::string>& items, const std::string& value) {
  const auto it = std::find(items.begin(), items.end(), value);
  if (it != items.end()) return static_cast<int>(it - items.begin());
  int index = -1;
  if (read_whole_int(value, index) && index >= 0 && index < static_cast<int>(items.size())) return index;
  return -1;
}

class replayed_tool_ui final : public tool_ui {
 public:
  explicit replayed_tool_ui(tool_input_source& source) : source_(source) {}

  void text(const std::string&) override {}
  bool combo(const char* label, const std::vector<std::string>& items, int& selected) override {
    const std::optional<std::string> value = source_.take_tool_value(label);
    if (!value) return false;
    const int index = item_named(items, *value);
    if (index < 0) return false;
    selected = index;
    return true;
  }
  bool button(const char* label) override { return source_.take_tool_click(label); }
  bool input_text(const char* label, std::string& text, std::size_t max_length) override {
    const std::optional<std::string> value = source_.take_tool_value(label);
    if (!value) return false;
    text = value->substr(0, max_length);
    return true;
  }
  void same_line() override {}
  void separator() override {}
  void text_view(const char*, std::string_view, const std::vector<text_mark>&, std::size_t, float) override {}
  bool checkbox(const char* label, bool& value) override {
    if (!source_.take_tool_click(label)) return false;
    value = !value;
    return true;
  }
  bool radio(const char* label, bool) override { return source_.take_tool_click(label); }
  bool button_enabled(const char* label, bool enabled) override {
    // A greyed button keeps its click: it is lost at the frame's end.
    return enabled && source_.take_tool_click(label);
  }
  bool slider(const char* label, int& value, int min, int max) override {
    const std::optional<std::string> given = source_.take_tool_value(label);
    int v = 0;
    if (!given || !read_whole_int(*given, v)) return false;
    value = std::clamp(v, min, max);
    return true;
  }
  bool edit_field(const char* label, std::string& text, std::size_t max_length, bool) override {
    // The typed text counts at once, as a field that loses the focus.
    const std::optional<std::string> value = source_.take_tool_value(label);
    if (!value) return false;
    text = value->substr(0, max_length);
    return true;
  }
  list_action list_box(const char* id, const std::vector<std::string>& items, std::vector<std::uint8_t>& selected,
                       bool, float) override {
    selected.resize(items.size(), 0);
    // "double <list>" names a double click on the item.
    list_action action = list_action::changed;
    std::optional<std::string> value = source_.take_tool_value(id);
    if (!value) {
      value = source_.take_tool_value(std::string("double ") + id);
      action = list_action::double_clicked;
    }
    if (!value) return list_action::none;
    const int index = item_named(items, *value);
    if (index < 0) return list_action::none;
    std::fill(selected.begin(), selected.end(), std::uint8_t{0});
    selected[static_cast<std::size_t>(index)] = 1;
    return action;
  }
  void colour_swatch(std::uint32_t) override {}

 private:
  tool_input_source& source_;
};

}  // namespace

void set_tool_input_source(tool_input_source* source) { g_tool_input = source; }
tool_input_source* tool_input() { return g_tool_input; }

void draw_replayed_tool_frame(tool_input_source& source, const tool_builder& build) {
  replayed_tool_ui ui(source);
  build(ui);
}

}  // namespace hm::platform
