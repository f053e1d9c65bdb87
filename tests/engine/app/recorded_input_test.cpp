// Recorded input files: the forms a line may take, the faults a file may
// have, and the replay the input state reads.
#include "engine/app/recorded_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/window.h"
#include "support/recorded_events.h"

using namespace hm;

namespace {

using kind = recorded_input_event::kind;

TEST(RecordedInput, ReadsEveryFormSkippingCommentsAndBlankLines) {
  std::vector<recorded_input_event> events;
  recorded_input_error error;
  const char* text =
      "# a charge\n"
      "\n"
      "1 key 0x11 down\r\n"
      "  1\tmove -5 7\n"
      "3 button 7 up\n"
      "3 wheel -2\n"
      "12 key 223 up\n";
  ASSERT_TRUE(test::parse_recorded_events(text, events, error)) << error.message;
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].frame, 1u);
  EXPECT_EQ(events[0].what, kind::key);
  EXPECT_EQ(events[0].code, 0x11);
  EXPECT_TRUE(events[0].down);
  EXPECT_EQ(events[1].what, kind::move);
  EXPECT_EQ(events[1].dx, -5);
  EXPECT_EQ(events[1].dy, 7);
  EXPECT_EQ(events[2].what, kind::button);
  EXPECT_EQ(events[2].code, 7);
  EXPECT_FALSE(events[2].down);
  EXPECT_EQ(events[3].what, kind::wheel);
  EXPECT_EQ(events[3].dx, -2);
  EXPECT_EQ(events[4].frame, 12u);
  EXPECT_EQ(events[4].code, 223);
}

TEST(RecordedInput, RefusesAFaultyLineWithItsNumber) {
  struct fault_case {
    const char* text;
    int line;
  };
  const fault_case cases[] = {
      {"1 key\n", 1},
      {"0 key 1 down\n", 1},                   // frames count from 1
      {"-3 key 1 down\n", 1},
      {"x key 1 down\n", 1},
      {"1 key 224 down\n", 1},                 // mouse buttons are not keys
      {"1 key 5 pressed\n", 1},
      {"1 key 5 down extra\n", 1},
      {"1 button 8 down\n", 1},
      {"1 move 1\n", 1},
      {"1 move 1000001 0\n", 1},
      {"1 move 0x 1\n", 1},
      {"1 wheel 1001\n", 1},
      {"1 jump 2\n", 1},
      {"1 key 1 down\n\n# fine\n9 key 1 up\n3 key 2 down\n", 5},  // frames go back
      {"4294967296 key 1 down\n", 1},
  };
  for (const fault_case& c : cases) {
    std::vector<recorded_input_event> events;
    recorded_input_error error;
    EXPECT_FALSE(test::parse_recorded_events(c.text, events, error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_FALSE(error.message.empty()) << c.text;
    EXPECT_TRUE(events.empty()) << c.text;
  }
}

TEST(RecordedInput, ReadsSettingsAndToolLines) {
  std::vector<recorded_input_event> events;
  std::vector<recorded_setting> settings;
  recorded_input_error error;
  const char* text =
      "# made with the edit mode on\n"
      "0 config enable_edit_mode 1\n"
      "0\tconfig max_framerate -7\n"
      "5 tool Edit AI Mesh\n"
      "6 tool Radius: = 20\r\n"
      "7 tool  Ground layer = grass dry \n"
      "8 tool ##red_edit = \n";
  ASSERT_TRUE(parse_recorded_input(text, events, settings, error)) << error.line << ": " << error.message;
  ASSERT_EQ(settings.size(), 2u);
  EXPECT_EQ(settings[0].key, "enable_edit_mode");
  EXPECT_EQ(settings[0].value, 1);
  EXPECT_EQ(settings[0].line, 2);
  EXPECT_EQ(settings[1].key, "max_framerate");
  EXPECT_EQ(settings[1].value, -7);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].what, kind::tool_click);
  EXPECT_EQ(events[0].frame, 5u);
  EXPECT_EQ(events[0].label, "Edit AI Mesh");
  EXPECT_EQ(events[1].what, kind::tool_value);
  EXPECT_EQ(events[1].label, "Radius:");
  EXPECT_EQ(events[1].value, "20");
  EXPECT_EQ(events[2].label, "Ground layer");
  EXPECT_EQ(events[2].value, "grass dry");
  // An empty value is a field emptied.
  EXPECT_EQ(events[3].what, kind::tool_value);
  EXPECT_EQ(events[3].value, "");
  // The form without settings takes the same file.
  ASSERT_TRUE(test::parse_recorded_events(text, events, error));
  EXPECT_EQ(events.size(), 4u);
}

TEST(RecordedInput, RefusesAFaultySettingOrToolLineWithItsNumber) {
  struct fault_case {
    const char* text;
    int line;
    const char* named;  // what the message must name
  };
  const fault_case cases[] = {
      {"0 config no_such_setting 1\n", 1, "no_such_setting"},
      {"0 config Enable_Edit_Mode 1\n", 1, "Enable_Edit_Mode"},  // keys are written in lower case
      {"1 config enable_edit_mode 1\n", 1, "frame 0"},            // set before the run, not in it
      {"0 config enable_edit_mode\n", 1, "value"},
      {"0 config enable_edit_mode yes\n", 1, "value"},
      {"0 config enable_edit_mode 1 2\n", 1, "value"},
      {"0 config enable_edit_mode 2147483648\n", 1, "value"},
      {"3 key 2 down\n0 config debug_mode 1\n", 2, "before"},
      {"0 config debug_mode 1\n# again\n0 config debug_mode 0\n", 3, "line 1"},
      {"3 tool\n", 1, "tool"},
      {"3 tool = 5\n", 1, "tool"},
      {"0 tool OK\n", 1, "frame"},
  };
  for (const fault_case& c : cases) {
    std::vector<recorded_input_event> events;
    std::vector<recorded_setting> settings;
    recorded_input_error error;
    EXPECT_FALSE(parse_recorded_input(c.text, events, settings, error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_NE(error.message.find(c.named), std::string::npos) << c.text << ": " << error.message;
    EXPECT_TRUE(events.empty() && settings.empty()) << c.text;
  }
}

// The tool lines of a frame answer the controls of that frame's tool-window
// draw, each once; a line no control took is gone the next frame.
TEST(RecordedInput, ToolWindowsOpenWithoutADisplayAndTakeTheFramesToolLines) {
  std::vector<recorded_input_event> events;
  recorded_input_error error;
  ASSERT_TRUE(test::parse_recorded_events("2 tool OK\n2 tool Radius: = 500\n2 tool Layer = sand\n2 tool ##list = 1\n"
                                   "2 tool Randomize Scale\n3 tool Never Drawn\n5 tool OK\n",
                                   events, error));
  recorded_input replay(std::move(events));
  platform::set_tool_input_source(&replay);
  platform::tool_window window;
  ASSERT_TRUE(window.open("Tools", 200, 200));
  int clicks = 0;
  int radius = 2;
  int layer = 0;
  bool randomize = false;
  std::vector<std::uint8_t> listed;
  platform::tool_ui::list_action action = platform::tool_ui::list_action::none;
  const auto build = [&](platform::tool_ui& ui) {
    clicks += ui.button("OK") ? 1 : 0;
    clicks += ui.button("OK") ? 1 : 0;  // the click is taken once
    ui.slider("Radius:", radius, 1, 100);
    ui.combo("Layer", {"grass", "sand", "mud"}, layer);
    ui.checkbox("Randomize Scale", randomize);
    action = ui.list_box("##list", {"a", "b", "c"}, listed, false, 10.0f);
  };
  replay.advance_to(1);
  ASSERT_TRUE(window.frame(build));
  EXPECT_EQ(clicks, 0);
  replay.advance_to(2);
  ASSERT_TRUE(window.frame(build));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(radius, 100);  // held to the slider
  EXPECT_EQ(layer, 1);
  EXPECT_TRUE(randomize);
  EXPECT_EQ(action, platform::tool_ui::list_action::changed);
  EXPECT_EQ(listed, (std::vector<std::uint8_t>{0, 1, 0}));
  // Frame 3's line is for no control; by frame 5 it is gone, and 5's click comes.
  replay.advance_to(3);
  ASSERT_TRUE(window.frame(build));
  replay.advance_to(4);
  EXPECT_FALSE(replay.take_tool_click("Never Drawn"));
  replay.advance_to(5);
  ASSERT_TRUE(window.frame(build));
  EXPECT_EQ(clicks, 2);
  platform::set_tool_input_source(nullptr);
  window.close();
  EXPECT_FALSE(window.is_open());
}

TEST(RecordedInput, ReplaysEachFrameOnceKeysHeldMovementHandedOutOnce) {
  std::vector<recorded_input_event> events;
  recorded_input_error error;
  ASSERT_TRUE(test::parse_recorded_events("2 key 30 down\n2 move 3 4\n2 move 1 1\n4 button 1 down\n4 wheel 1\n6 key 30 up\n",
                                   events, error));
  recorded_input replay(std::move(events));
  std::array<std::uint8_t, platform::key_code_count> keys{};
  platform::mouse_report mouse;

  replay.advance_to(1);
  replay.keyboard().read_state(keys);
  EXPECT_EQ(keys[30], 0);
  replay.advance_to(2);
  replay.keyboard().read_state(keys);
  replay.mouse().read_state(mouse);
  EXPECT_EQ(keys[30], 0x80);
  EXPECT_EQ(mouse.x, 4);
  EXPECT_EQ(mouse.y, 5);
  // A frame without events: the key stays down, the movement was handed out.
  replay.advance_to(3);
  replay.keyboard().read_state(keys);
  replay.mouse().read_state(mouse);
  EXPECT_EQ(keys[30], 0x80);
  EXPECT_EQ(mouse.x, 0);
  // A skipped frame's events still come.
  replay.advance_to(5);
  replay.mouse().read_state(mouse);
  EXPECT_EQ(mouse.buttons[1], 0x80);
  EXPECT_EQ(mouse.z, platform::wheel_notch);
  EXPECT_FALSE(replay.finished());
  replay.advance_to(6);
  replay.keyboard().read_state(keys);
  EXPECT_EQ(keys[30], 0);
  EXPECT_TRUE(replay.finished());
}

// What the program's host is handed, as text: "key_down 40 alt", "resized
// 640x480", "lose", "regain".
class host_log final : public recorded_host {
 public:
  std::vector<std::string> calls;
  void deliver_window_event(const platform::window_event& e) override {
    using platform::window_event_kind;
    std::string text;
    switch (e.kind) {
      case window_event_kind::key_down: text = "key_down " + std::to_string(e.scancode); break;
      case window_event_kind::key_up: text = "key_up " + std::to_string(e.scancode); break;
      case window_event_kind::resized: text = "resized " + std::to_string(e.width) + "x" + std::to_string(e.height); break;
      case window_event_kind::minimized: text = "minimized"; break;
      case window_event_kind::maximized: text = "maximized"; break;
      case window_event_kind::restored: text = "restored"; break;
      case window_event_kind::activated: text = "activated"; break;
      case window_event_kind::deactivated: text = "deactivated"; break;
      case window_event_kind::text: text = "text " + std::string(1, static_cast<char>(e.character)); break;
      default: text = "other"; break;
    }
    if (e.modifiers & platform::modifier::control) text += " ctrl";
    if (e.modifiers & platform::modifier::alt) text += " alt";
    if (e.modifiers & platform::modifier::shift) text += " shift";
    if (e.repeat) text += " repeat";
    calls.push_back(text);
  }
  void lose_device() override { calls.push_back("lose"); }
  void regain_device() override { calls.push_back("regain"); }
};

using calls_t = std::vector<std::string>;

recorded_input replay_of(const char* text) {
  std::vector<recorded_input_event> events;
  recorded_input_error error;
  EXPECT_TRUE(test::parse_recorded_events(text, events, error)) << error.line << ": " << error.message;
  return recorded_input(std::move(events));
}

TEST(RecordedInput, WindowAndDeviceLinesAndTheirFaults) {
  host_log host;
  recorded_input replay = replay_of(
      "1 window resize 640 480\n"
      "1 window minimize\n"
      "2 window maximize\n"
      "2 window restore\n"
      "3 window focus lost\n"
      "3 device lost\n"
      "4 window focus gained\n"
      "4 device regained\n");
  replay.set_host(&host);
  replay.advance_to(4);
  EXPECT_EQ(host.calls, (calls_t{"resized 640x480", "minimized", "maximized", "restored", "deactivated", "lose",
                                 "activated", "regain"}));
  EXPECT_TRUE(replay.finished());

  struct fault_case {
    const char* text;
    int line;
  };
  const fault_case cases[] = {
      {"1 window resize 640\n", 1},
      {"1 window resize 0 480\n", 1},          // an empty client area is no size
      {"1 window resize 16385 480\n", 1},
      {"1 window minimize now\n", 1},
      {"1 window focus\n", 1},
      {"1 window close\n", 1},
      {"1 device\n", 1},
      {"1 device broken\n", 1},
      // A device lost for good would keep the run waiting for ever: the first
      // loss without its return is the fault.
      {"1 device lost\n2 device regained\n3 device lost\n4 device lost\n", 3},
  };
  for (const fault_case& c : cases) {
    std::vector<recorded_input_event> events;
    recorded_input_error error;
    EXPECT_FALSE(test::parse_recorded_events(c.text, events, error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_FALSE(error.message.empty()) << c.text;
  }
}

// A key press reaches the window too, with the modifiers held as it goes
// down (Alt+Enter, then Ctrl+Alt+Shift+F2 by their scancodes 40 and 59; the
// modifiers' own are 224 to 230); a key the host has no scancode for reaches
// only the keyboard.
TEST(RecordedInput, KeysReachTheHostWithTheModifiersHeld) {
  host_log host;
  recorded_input replay = replay_of(
      "1 key 56 down\n1 key 28 down\n2 key 28 up\n2 key 56 up\n"
      "3 key 29 down\n3 key 184 down\n3 key 54 down\n3 key 60 down\n4 key 60 down\n"
      "5 key 0 down\n");
  replay.set_host(&host);
  replay.advance_to(2);
  EXPECT_EQ(host.calls, (calls_t{"key_down 226 alt", "key_down 40 alt", "key_up 40 alt", "key_up 226"}));
  host.calls.clear();
  replay.advance_to(3);
  EXPECT_EQ(host.calls, (calls_t{"key_down 224 ctrl", "key_down 230 ctrl alt", "key_down 229 ctrl alt shift",
                                 "key_down 59 ctrl alt shift"}));
  // Pressed again before its release: the keyboard repeating it.
  host.calls.clear();
  replay.advance_to(4);
  EXPECT_EQ(host.calls, (calls_t{"key_down 59 ctrl alt shift repeat"}));
  host.calls.clear();
  replay.advance_to(5);
  EXPECT_TRUE(host.calls.empty());
  std::array<std::uint8_t, platform::key_code_count> keys{};
  replay.keyboard().read_state(keys);
  EXPECT_EQ(keys[60], 0x80);
}

// A typed line hands the window each character after the blank that ends
// "type", leading and inner blanks included, after the frame's keys; a line
// with nothing to type, a control character or a character past ASCII is
// refused with its number.
TEST(RecordedInput, TypedLinesReachTheHostCharacterByCharacter) {
  host_log host;
  recorded_input replay = replay_of("1 key 14 down\n1 type  a b\n2 key 14 up\n");
  replay.set_host(&host);
  replay.advance_to(1);
  EXPECT_EQ(host.calls, (calls_t{"key_down 42", "text  ", "text a", "text  ", "text b"}));
  host.calls.clear();
  replay.advance_to(2);
  EXPECT_EQ(host.calls, (calls_t{"key_up 42"}));

  const char* faulty[] = {"1 type\n", "1 type  \n", "1 type a\tb\n", "1 type caf\xc3\xa9\n"};
  for (const char* text : faulty) {
    std::vector<recorded_input_event> events;
    recorded_input_error error;
    EXPECT_FALSE(test::parse_recorded_events(text, events, error)) << text;
    EXPECT_EQ(error.line, 1) << text;
    EXPECT_NE(error.message.find("typed line"), std::string::npos) << text << ": " << error.message;
  }
}

// A sleeping program counts no frames: waking takes the host lines of the
// next frame that has any, ahead of the other lines, which keep their frames.
TEST(RecordedInput, WakingTakesTheNextFramesHostLinesOnly) {
  host_log host;
  recorded_input replay = replay_of(
      "2 window minimize\n5 key 30 down\n8 window restore\n8 window focus lost\n9 window focus gained\n");
  replay.set_host(&host);
  replay.advance_to(2);
  EXPECT_EQ(host.calls, (calls_t{"minimized"}));
  ASSERT_TRUE(replay.wake_host());
  EXPECT_EQ(host.calls, (calls_t{"minimized", "restored", "deactivated"}));
  std::array<std::uint8_t, platform::key_code_count> keys{};
  replay.keyboard().read_state(keys);
  EXPECT_EQ(keys[30], 0);
  // Frame 8's lines came already; the key of frame 5 still comes at 5.
  replay.advance_to(8);
  replay.keyboard().read_state(keys);
  EXPECT_EQ(keys[30], 0x80);
  EXPECT_EQ(host.calls.size(), 4u);  // the key's own window event
  EXPECT_FALSE(replay.finished());
  ASSERT_TRUE(replay.wake_host());
  EXPECT_EQ(host.calls.back(), "activated");
  EXPECT_TRUE(replay.finished());
  EXPECT_FALSE(replay.wake_host());
}

}  // namespace
