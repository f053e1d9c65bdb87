#include "platform/input/input_sdl.h"

#include "platform/input/input_keymap.h"

namespace hm::platform {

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
        buttons_pressed_[static_cast<std::size_t>(event.button)] = true;
      }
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
    buttons_pressed_.fill(false);
    keyboard_lost_ = true;
    mouse_lost_ = true;
  }
}

input_status window_input_devices::keyboard_part::read_state(
    std::array<std::uint8_t, key_code_count>& keys) {
  if (owner_.keyboard_lost_) return input_status::lost;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    std::uint8_t& waiting = owner_.key_presses_waiting_[k];
    if (waiting == 0) {
      keys[k] = owner_.keys_[k];
    } else if (owner_.keys_read_[k] != 0) {
      // Down at the last read: up now, so the waiting press reads as one.
      keys[k] = 0;
    } else {
      keys[k] = 0x80;
      --waiting;
    }
    owner_.keys_read_[k] = keys[k];
  }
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
  for (std::size_t b = 0; b < owner_.buttons_pressed_.size(); ++b)
    if (owner_.buttons_pressed_[b]) report.buttons[b] = 0x80;
  owner_.buttons_pressed_.fill(false);
  owner_.pending_.x = owner_.pending_.y = owner_.pending_.z = 0;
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
