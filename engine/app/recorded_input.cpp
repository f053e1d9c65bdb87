/*
 * Reads a recorded input text into events and settings, then plays them back frame by frame as a
 * keyboard, a mouse, tool lines and window or device events for a host. parse_recorded_input
 * checks every line and, on the first bad one, empties both outputs and reports the line and a
 * message. recorded_input keeps window and device lines in a host queue apart from the other
 * events, each with its own cursor. advance_to moves both cursors up to a frame: it writes key and
 * button states and sums movement into the replayed devices, hands keys and typed text to the
 * host, and keeps that frame's tool lines for take_tool_click and take_tool_value. The replayed
 * devices' read_state then give that state to whoever reads them, the mouse clearing its movement
 * after each read.
 */
#include "engine/app/recorded_input.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "engine/settings/ruv_config.h"
#include "platform/input/input_keymap.h"

namespace hm {

namespace {

// The largest movement one event may make: far beyond any real mouse, small
// enough that a frame's sum of events cannot overflow the report's counts.
constexpr std::int64_t max_move = 1'000'000;
// The bound on one wheel event's notch count; advance_to multiplies the notches by
// platform::wheel_notch before adding them to the frame's wheel total.
constexpr std::int64_t max_notches = 1'000;
// A frame number a run could reach.
constexpr std::int64_t max_frame = std::numeric_limits<std::uint32_t>::max();
// A client area no screen exceeds.
constexpr std::int64_t max_window_side = 16384;

// Window and device lines go to the host queue and never touch the replayed keyboard or mouse.
bool is_host_line(const recorded_input_event& e) {
  return e.what == recorded_input_event::kind::window || e.what == recorded_input_event::kind::device;
}

// Words are split on spaces, tabs and carriage returns, and empty words are never added: "a  b"
// gives two words, and a line of blanks gives none.
std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// A whole word as a number in [low, high]; decimal, or hexadecimal after "0x".
bool read_number(std::string_view word, std::int64_t low, std::int64_t high, std::int64_t& out) {
  // The sign is taken off before the base is chosen, so "-0x10" reads as -16 and from_chars never
  // sees a sign. "0x" alone stays decimal and fails, since its "x" is left unread.
  int base = 10;
  bool negative = false;
  if (!word.empty() && word.front() == '-') {
    negative = true;
    word.remove_prefix(1);
  }
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    base = 16;
    word.remove_prefix(2);
  }
  if (word.empty()) return false;
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v, base);
  // The whole word must be read: "12a" fails, and a value beyond int64 fails through ec.
  if (ec != std::errc() || end != word.data() + word.size()) return false;
  if (negative) v = -v;
  // For example, read_number("0x1F", 0, 223, out) sets out to 31; "0x100" with the same bounds
  // gives 256 and fails.
  if (v < low || v > high) return false;
  out = v;
  return true;
}

}  // namespace

// Blank lines and lines whose first word starts with "#" are skipped but still counted, so
// error.line is the line's number in the text, counted from 1.
bool parse_recorded_input(std::string_view text, std::vector<recorded_input_event>& out,
                          std::vector<recorded_setting>& settings, recorded_input_error& error) {
  out.clear();
  settings.clear();
  int line_number = 0;
  std::uint32_t last_frame = 0;
  // The line of a device lost and not yet regained.
  int device_lost_line = 0;
  // Both outputs are emptied on failure, so a caller never gets a partial parse; the lambda
  // returns false so each check can end with return fail(...).
  auto fail = [&](std::string message) {
    error.line = line_number;
    error.message = std::move(message);
    out.clear();
    settings.clear();
    return false;
  };
  while (!text.empty()) {
    ++line_number;
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A last line without a newline has end == npos; then the whole rest is taken and text becomes
    // empty, ending the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const std::vector<std::string_view> w = split_words(line);
    if (w.empty() || w[0].front() == '#') continue;
    if (w.size() < 2) return fail("a frame and an event are needed");
    if (w[1] == "config") {
      // Settings come before every event: the run starts with them.
      if (w[0] != "0") return fail("a config line is: 0 config <key> <value>, at frame 0");
      if (!out.empty()) return fail("config lines come before the events");
      std::int64_t v = 0;
      if (w.size() != 4 || !read_number(w[3], std::numeric_limits<std::int32_t>::min(),
                                        std::numeric_limits<std::int32_t>::max(), v))
        return fail("a config line is: 0 config <key> <value>, the value a whole number");
      // The key is cut to 64 characters, both for the lookup and for the messages.
      const std::string key(w[2].substr(0, 64));
      if (!is_ruv_config_key(key)) return fail("unknown setting \"" + key + "\" (a key of ruv_config.txt)");
      for (const recorded_setting& s : settings) {
        if (s.key == key) return fail("the setting \"" + key + "\" is given twice (first on line " +
                                      std::to_string(s.line) + ")");
      }
      settings.push_back({key, static_cast<std::int32_t>(v), line_number});
      continue;
    }
    std::int64_t frame = 0;
    // Frame 0 belongs to config lines, so events start at frame 1; equal frames pass the order
    // check, letting several events share one frame.
    if (!read_number(w[0], 1, max_frame, frame)) return fail("the frame must be a number from 1 on");
    if (static_cast<std::uint32_t>(frame) < last_frame) return fail("the events must come in frame order");
    last_frame = static_cast<std::uint32_t>(frame);
    recorded_input_event e;
    e.frame = last_frame;
    const std::string_view what = w[1];
    // Only "down" sets e.down; "up" leaves it as it was, and any other word fails the line.
    auto up_or_down = [&](std::string_view word) {
      if (word == "down") {
        e.down = true;
        return true;
      }
      return word == "up";
    };
    std::int64_t a = 0, b = 0;
    if (what == "key") {
      e.what = recorded_input_event::kind::key;
      if (w.size() != 4 || !read_number(w[2], 0, platform::keyboard_key_count - 1, a) || !up_or_down(w[3]))
        return fail("a key event is: <frame> key <code 0..223> down|up");
      e.code = static_cast<std::int32_t>(a);
    } else if (what == "button") {
      e.what = recorded_input_event::kind::button;
      if (w.size() != 4 || !read_number(w[2], 0, platform::mouse_button_count - 1, a) || !up_or_down(w[3]))
        return fail("a button event is: <frame> button <0..7> down|up");
      e.code = static_cast<std::int32_t>(a);
    } else if (what == "move") {
      e.what = recorded_input_event::kind::move;
      if (w.size() != 4 || !read_number(w[2], -max_move, max_move, a) || !read_number(w[3], -max_move, max_move, b))
        return fail("a move event is: <frame> move <dx> <dy>, each within a million counts");
      e.dx = static_cast<std::int32_t>(a);
      e.dy = static_cast<std::int32_t>(b);
    } else if (what == "wheel") {
      e.what = recorded_input_event::kind::wheel;
      if (w.size() != 3 || !read_number(w[2], -max_notches, max_notches, a))
        return fail("a wheel event is: <frame> wheel <notches>, within a thousand");
      e.dx = static_cast<std::int32_t>(a);
    } else if (what == "tool") {
      // The label is the rest of the line (labels hold spaces); an "=" word starts a value.
      if (w.size() < 3) return fail("a tool line is: <frame> tool <label> or <frame> tool <label> = <value>");
      // The words are views into line, so the pointer difference gives where the third word
      // starts; the label runs from there to the line's end.
      std::string_view rest = line.substr(static_cast<std::size_t>(w[2].data() - line.data()));
      while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r')) rest.remove_suffix(1);
      // The first "=" standing as a word of its own.
      std::size_t equals = std::string_view::npos;
      // An "=" counts only when blanks or the line's ends lie on both sides: "a=b" stays in the
      // label. For "5 tool Width = 640" the label is "Width" and the value "640".
      for (std::size_t i = 0; i < rest.size() && equals == std::string_view::npos; ++i) {
        if (rest[i] == '=' && (i == 0 || rest[i - 1] == ' ' || rest[i - 1] == '\t') &&
            (i + 1 == rest.size() || rest[i + 1] == ' ' || rest[i + 1] == '\t'))
          equals = i;
      }
      // With no "=" found, equals is npos and the label is the whole rest.
      std::string_view label = rest.substr(0, equals);
      while (!label.empty() && (label.back() == ' ' || label.back() == '\t')) label.remove_suffix(1);
      if (label.empty() || label.size() > 256)
        return fail("a tool line is: <frame> tool <label> or <frame> tool <label> = <value>");
      e.label = std::string(label);
      if (equals != std::string_view::npos) {
        e.what = recorded_input_event::kind::tool_value;
        std::string_view value = rest.substr(equals + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        e.value = std::string(value);
        if (e.value.size() > 1024) return fail("a tool value is at most 1024 characters");
      } else {
        e.what = recorded_input_event::kind::tool_click;
      }
    } else if (what == "type") {
      // The text is the rest of the line after the one blank that ends the
      // word "type": blanks inside it, and before it, are typed too.
      if (w.size() < 3) return fail("a typed line is: <frame> type <text>");
      // The text starts one character after the word "type"; at least three words guarantee a
      // character there. "3 type  hi" types " hi", keeping the second blank.
      std::string_view rest = line.substr(static_cast<std::size_t>(w[1].data() - line.data()) + w[1].size() + 1);
      while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r')) rest.remove_suffix(1);
      if (rest.size() > 256) return fail("a typed line holds at most 256 characters");
      for (const char ch : rest) {
        // Characters above 126, and any byte that reads as negative where char is signed, fail the
        // line.
        if (ch < 32 || ch > 126) return fail("a typed line holds printable ASCII only (Backspace and Enter are keys)");
      }
      e.what = recorded_input_event::kind::text;
      e.value = std::string(rest);
    } else if (what == "window") {
      e.what = recorded_input_event::kind::window;
      using platform::window_event_kind;
      platform::window_event& h = e.host_event;
      const std::string_view act = w.size() > 2 ? w[2] : std::string_view{};
      // A resize needs exactly five words and both sides in 1..max_window_side; anything else
      // falls through to the error.
      if (act == "resize" && w.size() == 5 && read_number(w[3], 1, max_window_side, a) &&
          read_number(w[4], 1, max_window_side, b)) {
        h.kind = window_event_kind::resized;
        h.width = static_cast<int>(a);
        h.height = static_cast<int>(b);
      } else if (w.size() == 3 && act == "minimize") {
        h.kind = window_event_kind::minimized;
      } else if (w.size() == 3 && act == "maximize") {
        h.kind = window_event_kind::maximized;
      } else if (w.size() == 3 && act == "restore") {
        h.kind = window_event_kind::restored;
      } else if (w.size() == 4 && act == "focus" && (w[3] == "lost" || w[3] == "gained")) {
        h.kind = w[3] == "lost" ? window_event_kind::deactivated : window_event_kind::activated;
      } else {
        return fail("a window line is: <frame> window resize <w> <h> (1.." + std::to_string(max_window_side) +
                    "), minimize, maximize, restore, or focus lost|gained");
      }
    } else if (what == "device") {
      e.what = recorded_input_event::kind::device;
      if (w.size() != 3 || (w[2] != "lost" && w[2] != "regained"))
        return fail("a device line is: <frame> device lost|regained");
      // For device lines e.down marks "lost"; deliver_to_host reads it the same way.
      e.down = w[2] == "lost";
      // Only the first unanswered "lost" is remembered, and any "regained" clears it: "lost, lost,
      // regained" passes.
      if (e.down && device_lost_line == 0) device_lost_line = line_number;
      if (!e.down) device_lost_line = 0;
    } else {
      return fail("unknown event \"" + std::string(what.substr(0, 32)) +
                  "\" (key, button, move, wheel, type, tool, window, device or config)");
    }
    out.push_back(e);
  }
  // A "lost" that is still open at the end fails with the line number of that "lost", not of the
  // last line.
  if (device_lost_line != 0) {
    line_number = device_lost_line;
    return fail("the device lost here is never regained: the run would wait for it for ever");
  }
  return true;
}

// Each queue keeps the events in their parsed order.
recorded_input::recorded_input(std::vector<recorded_input_event> events) {
  for (recorded_input_event& e : events) (is_host_line(e) ? host_events_ : events_).push_back(std::move(e));
}

void recorded_input::add(recorded_input_event event) {
  // An added event's frame is raised to at least last_frame(), so events added late are never
  // ordered before those already queued.
  event.frame = std::max(event.frame, last_frame());
  (is_host_line(event) ? host_events_ : events_).push_back(std::move(event));
}

void recorded_input::deliver_key(const recorded_input_event& e, bool was_down) {
  if (!host_) return;
  // A key code with no scancode reaches no window, though advance_to has already written its state
  // into the replayed keyboard.
  const int scancode = platform::sdl_scancode_from_key_code(e.code);
  if (scancode < 0) return;
  // The modifiers are read after advance_to writes the key itself, so a Shift press carries shift
  // and a Shift release does not.
  auto held = [&](int a, int b) {
    return (keyboard_.keys[static_cast<std::size_t>(a)] | keyboard_.keys[static_cast<std::size_t>(b)]) != 0;
  };
  platform::window_event k;
  k.kind = e.down ? platform::window_event_kind::key_down : platform::window_event_kind::key_up;
  k.scancode = scancode;
  // A key pressed again before its release is the keyboard repeating it: the
  // window's chords act once a press.
  k.repeat = e.down && was_down;
  if (held(platform::key::left_shift, platform::key::right_shift)) k.modifiers |= platform::modifier::shift;
  if (held(platform::key::left_control, platform::key::right_control)) k.modifiers |= platform::modifier::control;
  if (held(platform::key::left_alt, platform::key::right_alt)) k.modifiers |= platform::modifier::alt;
  host_->deliver_window_event(k);
}

void recorded_input::deliver_to_host(const recorded_input_event& e) {
  if (!host_) return;
  if (e.what == recorded_input_event::kind::window) {
    host_->deliver_window_event(e.host_event);
  } else if (e.down) {
    host_->lose_device();
  } else {
    host_->regain_device();
  }
}

// Delivers every host event of the next due frame, whatever frame is current, and moves past them
// so advance_to skips them later; false when none remain.
bool recorded_input::wake_host() {
  if (next_host_ >= host_events_.size()) return false;
  const std::uint32_t frame = host_events_[next_host_].frame;
  for (; next_host_ < host_events_.size() && host_events_[next_host_].frame == frame; ++next_host_)
    deliver_to_host(host_events_[next_host_]);
  return true;
}

// Only the first matching line is removed, so two equal tool lines in one frame answer two asks.
bool recorded_input::take_tool_click(std::string_view label) {
  for (auto it = tool_lines_.begin(); it != tool_lines_.end(); ++it) {
    if (it->what == recorded_input_event::kind::tool_click && it->label == label) {
      tool_lines_.erase(it);
      return true;
    }
  }
  return false;
}

std::optional<std::string> recorded_input::take_tool_value(std::string_view label) {
  for (auto it = tool_lines_.begin(); it != tool_lines_.end(); ++it) {
    if (it->what == recorded_input_event::kind::tool_value && it->label == label) {
      std::string value = std::move(it->value);
      tool_lines_.erase(it);
      return value;
    }
  }
  return std::nullopt;
}

// Every event due at or before the frame is applied, so the events of skipped frames all land in
// one call, in file order.
void recorded_input::advance_to(std::uint32_t frame) {
  // A tool line lasts the frame it was due in, as a click does.
  tool_lines_.clear();
  for (; next_ < events_.size() && events_[next_].frame <= frame; ++next_) {
    const recorded_input_event& e = events_[next_];
    // 0x80 is the bit input_state::read_keyboard and read_mouse test for "down".
    const std::uint8_t state = e.down ? 0x80 : 0;
    switch (e.what) {
      case recorded_input_event::kind::key: {
        const bool was_down = keyboard_.keys[static_cast<std::size_t>(e.code)] != 0;
        keyboard_.keys[static_cast<std::size_t>(e.code)] = state;
        deliver_key(e, was_down);
        break;
      }
      case recorded_input_event::kind::button:
        // A button keeps its state until a later event changes it; read_state does not clear it.
        mouse_.pending.buttons[static_cast<std::size_t>(e.code)] = state;
        break;
      case recorded_input_event::kind::move:
        // Movement is bounded per event; a frame's total is kept within the
        // report's range however many events it has.
        mouse_.pending.x = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(std::int64_t{mouse_.pending.x} + e.dx, -max_move * 100, max_move * 100));
        mouse_.pending.y = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(std::int64_t{mouse_.pending.y} + e.dy, -max_move * 100, max_move * 100));
        break;
      case recorded_input_event::kind::wheel:
        // For wheel events dx holds notches; for example 2 notches add 2 * platform::wheel_notch
        // to the frame's total.
        mouse_.pending.z = static_cast<std::int32_t>(std::clamp<std::int64_t>(
            std::int64_t{mouse_.pending.z} + std::int64_t{e.dx} * platform::wheel_notch, -max_move * 100,
            max_move * 100));
        break;
      case recorded_input_event::kind::tool_click:
      case recorded_input_event::kind::tool_value:
        tool_lines_.push_back(e);
        break;
      case recorded_input_event::kind::text:
        // Each character reaches the window as the system hands over a
        // typed one, after the keys of the frame.
        if (host_) {
          for (const char ch : e.value) {
            platform::window_event t;
            t.kind = platform::window_event_kind::text;
            t.character = static_cast<std::uint32_t>(static_cast<unsigned char>(ch));
            host_->deliver_window_event(t);
          }
        }
        break;
      case recorded_input_event::kind::window:
      case recorded_input_event::kind::device:
        break;  // kept apart by the constructor
    }
  }
  // Host events come after the frame's input events, so a key and a resize in one frame reach the
  // host key first.
  for (; next_host_ < host_events_.size() && host_events_[next_host_].frame <= frame; ++next_host_)
    deliver_to_host(host_events_[next_host_]);
}

// Always ok, so input_state never calls acquire on a replayed keyboard.
platform::input_status recorded_input::replayed_keyboard::read_state(std::array<std::uint8_t, platform::key_code_count>& out) {
  out = keys;
  return platform::input_status::ok;
}

// The report carries the sums of every move and wheel event since the last read.
platform::input_status recorded_input::replayed_mouse::read_state(platform::mouse_report& report) {
  report = pending;
  // Movement is handed out once, like a relative device; buttons stay.
  pending.x = pending.y = pending.z = 0;
  return platform::input_status::ok;
}

}  // namespace hm
