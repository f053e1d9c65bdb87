#pragma once
// Keyboard and mouse devices as the engine's input state reads them: a
// 256-entry key table indexed by the engine's key codes (the numbering that
// controls.dat stores), relative mouse counts, eight buttons and the wheel.
#include <array>
#include <cstdint>

#include "platform/input/key_codes.h"

namespace hm::platform {

// Result of a device read or acquire. `lost` means the device was taken away
// (the window lost the focus) and must be acquired again; `not_acquired` means
// an acquire attempt did not succeed yet.
enum class input_status { ok, lost, not_acquired };

// A button going down or up, as a buffered mouse hands them out.
struct mouse_button_change {
  std::uint8_t button = 0;  // 0 left, 1 right, 2 middle, 3.. extra buttons
  bool down = false;
};

// How many button changes a buffered mouse keeps between two reads; later
// ones are dropped.
inline constexpr int mouse_change_buffer_size = 16;

// One frame's mouse report: movement since the previous read in relative
// counts (z is the wheel, wheel_notch per notch, positive away from the user)
// and the eight buttons (0x80 down). A buffered device also hands out every
// button change since the previous read, in order, so that two clicks between
// two reads are two clicks; a device that keeps only the state leaves
// `buffered` false.
struct mouse_report {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  std::array<std::uint8_t, mouse_button_count> buttons{};
  bool buffered = false;
  int change_count = 0;
  std::array<mouse_button_change, mouse_change_buffer_size> changes{};
};

class keyboard_device {
 public:
  virtual ~keyboard_device() = default;
  // Fills all 256 bytes by key code (0x80 down); codes 224..255 stay 0.
  virtual input_status read_state(std::array<std::uint8_t, key_code_count>& keys) = 0;
  virtual input_status acquire() = 0;
};

class mouse_device {
 public:
  virtual ~mouse_device() = default;
  // Movement accumulated since the previous successful read, and the buttons.
  virtual input_status read_state(mouse_report& report) = 0;
  virtual input_status acquire() = 0;
};

}  // namespace hm::platform
