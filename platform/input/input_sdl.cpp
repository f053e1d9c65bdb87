#include "platform/input/input_sdl.h"

#include "platform/input/input_keymap.h"

namespace hm::platform {

namespace {

// What a read says of a key or button whose presses may wait: a press not yet
// read reads as down once, even when the key is up again by then, and a key
// down at the last read reads as up first, so that each waiting press is a
// press of its own.
std::uint8_t read_with_waiting_presses(std::uint8_t now, std::uint8_t& waiting, std::uint8_t& last_read) {
  std::uint8_t state = now;
  if (waiting != 0) {
    if (last_read != 0) {
      state = 0;
    } else {
      state = 0x80;
      --waiting;
    }
  }
  last_read = state;
  return state;
}

}  // namespace

window_input_devices::window_input_devices() : keyboard_(*this), mouse_(*this) {}

void window_input_devices::on_input_event(const window_event& event) {
  switch (event.kind) {
    case window_event_kind::key_down:
    case window_event_kind::key_up: {
      const int code = key_code_from_sdl_scancode(event.scancode);
      if (code < 0 || code >= keyboard_key_count) return;
      // A release always counts, so that no key stays held after the focus moves.
      if (event.kind == window_event_kind::key_up) {
        keys_[code] = 0;
      } else if (focused_) {
        keys_[code] = 0x80;
        // The system's repeats of a held key are no new presses.
        std::uint8_t& waiting = key_presses_waiting_[static_cast<std::size_t>(code)];
        if (!event.repeat && waiting < 255) ++waiting;
      }
      return;
    }
    case window_event_kind::mouse_button_down:
    case window_event_kind::mouse_button_up:
      if (event.button < 0 || event.button >= mouse_button_count) return;
      if (event.kind == window_event_kind::mouse_button_up) {
        pending_.buttons[event.button] = 0;
      } else if (focused_) {
        pending_.buttons[event.button] = 0x80;
        std::uint8_t& waiting = button_presses_waiting_[static_cast<std::size_t>(event.button)];
        if (waiting < 255) ++waiting;
      } else {
        return;
      }
      // The order of the changes goes to the interface, which reads every
      // click, also two between two frames.
      if (pending_.change_count < mouse_change_buffer_size)
        pending_.changes[static_cast<std::size_t>(pending_.change_count++)] = {
            static_cast<std::uint8_t>(event.button), event.kind == window_event_kind::mouse_button_down};
      return;
    case window_event_kind::mouse_move:
      if (!focused_) return;
      pending_.x += event.dx;
      pending_.y += event.dy;
      return;
    case window_event_kind::mouse_wheel:
      if (!focused_) return;
      pending_.z += event.dy * wheel_notch;
      return;
    case window_event_kind::activated:
      set_focus(true);
      return;
    case window_event_kind::deactivated:
      set_focus(false);
      return;
    default:
      return;
  }
}

void window_input_devices::set_focus(bool focused) {
  if (focused == focused_) return;
  focused_ = focused;
  if (!focused) {
    keys_.fill(0);
    pending_ = mouse_report{};
    key_presses_waiting_.fill(0);
    keys_read_.fill(0);
    button_presses_waiting_.fill(0);
    buttons_read_.fill(0);
    keyboard_lost_ = true;
    mouse_lost_ = true;
  }
}

input_status window_input_devices::keyboard_part::read_state(
    std::array<std::uint8_t, key_code_count>& keys) {
  if (owner_.keyboard_lost_) return input_status::lost;
  for (std::size_t k = 0; k < keys.size(); ++k)
    keys[k] = read_with_waiting_presses(owner_.keys_[k], owner_.key_presses_waiting_[k], owner_.keys_read_[k]);
  return input_status::ok;
}

input_status window_input_devices::keyboard_part::acquire() {
  if (!owner_.focused_) return input_status::not_acquired;
  owner_.keyboard_lost_ = false;
  return input_status::ok;
}

input_status window_input_devices::mouse_part::read_state(mouse_report& report) {
  if (owner_.mouse_lost_) return input_status::lost;
  report = owner_.pending_;
  report.buffered = true;
  for (std::size_t b = 0; b < report.buttons.size(); ++b)
    report.buttons[b] =
        read_with_waiting_presses(owner_.pending_.buttons[b], owner_.button_presses_waiting_[b], owner_.buttons_read_[b]);
  owner_.pending_.x = owner_.pending_.y = owner_.pending_.z = 0;
  owner_.pending_.change_count = 0;
  return input_status::ok;
}

input_status window_input_devices::mouse_part::acquire() {
  if (!owner_.focused_) return input_status::not_acquired;
  owner_.mouse_lost_ = false;
  return input_status::ok;
}

window_input_devices& window_input() {
  static window_input_devices devices;
  return devices;
}

}  // namespace hm::platform
