#include "platform/window/message_box.h"

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/window/tool_window.h"

namespace hm::platform {
namespace {
std::atomic<message_box_backend> g_backend{nullptr};

void print_box(std::string_view caption, std::string_view text, std::string_view answer) {
  std::string line = "[" + std::string(caption) + "] " + std::string(text);
  if (!answer.empty()) line += " (" + std::string(answer) + ")";
  line += "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

// A replayed run's answer: the recording's click on one of the box's buttons
// in the frame the box came up; none when it clicked none of them.
std::optional<message_box_result> recorded_answer(tool_input_source& source, message_box_buttons buttons,
                                                  std::string_view& label) {
  struct button {
    const char* label;
    message_box_result result;
  };
  const button ok{"OK", message_box_result::ok}, cancel{"Cancel", message_box_result::cancel},
      yes{"Yes", message_box_result::yes}, no{"No", message_box_result::no};
  button offered[2] = {ok, ok};
  int count = 1;
  if (buttons == message_box_buttons::ok_cancel) {
    offered[0] = ok;
    offered[1] = cancel;
    count = 2;
  } else if (buttons == message_box_buttons::yes_no) {
    offered[0] = yes;
    offered[1] = no;
    count = 2;
  }
  for (int i = 0; i < count; ++i) {
    const button& b = offered[i];
    if (source.take_tool_click(b.label)) {
      label = b.label;
      return b.result;
    }
  }
  return std::nullopt;
}

}  // namespace

message_box_result show_message_box(std::string_view caption, std::string_view text,
                                    message_box_icon icon, message_box_buttons buttons) {
  // A replay that recorded the answer shows no box: nobody would be there to
  // press its button.
  if (tool_input_source* source = tool_input()) {
    std::string_view label;
    if (const std::optional<message_box_result> answer = recorded_answer(*source, buttons, label)) {
      print_box(caption, text, buttons == message_box_buttons::ok ? std::string_view() : label);
      return *answer;
    }
  }
  if (message_box_backend backend = g_backend.load()) return backend(caption, text, icon, buttons);
  print_box(caption, text, {});
  // Nobody can answer: take the first button.
  switch (buttons) {
    case message_box_buttons::ok:
    case message_box_buttons::ok_cancel:
      return message_box_result::ok;
    case message_box_buttons::yes_no:
      return message_box_result::yes;
  }
  return message_box_result::ok;
}

void set_message_box_backend(message_box_backend backend) { g_backend.store(backend); }

bool message_boxes_shown() { return g_backend.load() != nullptr; }

}  // namespace hm::platform
