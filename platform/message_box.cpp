#include "platform/message_box.h"

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/tool_window.h"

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
// in the frame the box came up. Without one a question gets the answer that
// leaves things as they are (No, Cancel): nobody agreed to what it asks.
message_box_result replayed_answer(tool_input_source& source, message_box_buttons buttons, std::string_view& label) {
  struct button {
    const char* label;
    message_box_result result;
  };
  const button ok{"OK", message_box_result::ok}, cancel{"Cancel", message_box_result::cancel},
      yes{"Yes", message_box_result::yes}, no{"No", message_box_result::no};
  const auto pick = [&](const button& first, const button& second) {
    for (const button& b : {first, second}) {
      if (source.take_tool_click(b.label)) {
        label = b.label;
        return b.result;
      }
    }
    label = second.label;
    return second.result;
  };
  switch (buttons) {
    case message_box_buttons::ok:
      // A notice: a recorded OK is taken, and nothing else can be answered.
      source.take_tool_click(ok.label);
      return ok.result;
    case message_box_buttons::ok_cancel:
      return pick(ok, cancel);
    case message_box_buttons::yes_no:
      return pick(yes, no);
  }
  return message_box_result::ok;
}

}  // namespace

message_box_result show_message_box(std::string_view caption, std::string_view text,
                                    message_box_icon icon, message_box_buttons buttons) {
  // A replay shows no box that would wait for a person: its answer is recorded.
  if (tool_input_source* source = tool_input()) {
    std::string_view label;
    const message_box_result answer = replayed_answer(*source, buttons, label);
    print_box(caption, text, label);
    return answer;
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
