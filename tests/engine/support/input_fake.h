#pragma once
// Scriptable keyboard and mouse for the input state's tests: a test presses
// keys, moves the mouse and can take the device away, and counts the reads and
// acquire attempts the input state makes.
#include <array>
#include <cstdint>

#include "platform/input/input.h"

namespace hm::test {

class fake_keyboard final : public platform::keyboard_device {
 public:
  void press(int key_code) { keys[key_code] = 0x80; }
  void release(int key_code) { keys[key_code] = 0; }

  platform::input_status read_state(std::array<std::uint8_t, platform::key_code_count>& out) override {
    ++read_calls;
    if (lost) return platform::input_status::lost;
    out = keys;
    return platform::input_status::ok;
  }
  platform::input_status acquire() override {
    ++acquire_calls;
    if (!can_acquire) return platform::input_status::lost;
    lost = false;
    return platform::input_status::ok;
  }

  std::array<std::uint8_t, platform::key_code_count> keys{};
  // While true, reads report `lost`; acquire() succeeds only when `can_acquire`.
  bool lost = false;
  bool can_acquire = true;
  int read_calls = 0;
  int acquire_calls = 0;
};

class fake_mouse final : public platform::mouse_device {
 public:
  void move(int dx, int dy) {
    pending.x += dx;
    pending.y += dy;
  }
  void turn_wheel(int notches) { pending.z += notches * platform::wheel_notch; }
  void press(int button) { pending.buttons[button] = 0x80; }
  void release(int button) { pending.buttons[button] = 0; }

  // Hands out the pending movement and clears it, like a relative device.
  platform::input_status read_state(platform::mouse_report& report) override {
    ++read_calls;
    if (lost) return platform::input_status::lost;
    report = pending;
    pending.x = pending.y = pending.z = 0;
    return platform::input_status::ok;
  }
  platform::input_status acquire() override {
    ++acquire_calls;
    if (!can_acquire) return platform::input_status::lost;
    lost = false;
    return platform::input_status::ok;
  }

  platform::mouse_report pending{};
  bool lost = false;
  bool can_acquire = true;
  int read_calls = 0;
  int acquire_calls = 0;
};

}  // namespace hm::test
