/*
 * Runs a window with no host: it keeps its geometry and flags as plain fields and hands out a
 * queue of events that a test pushes in directly or through the user_* helpers. poll_event passes
 * listener events to the input listener as they are taken. wait_event turns an empty queue into a
 * close.
 */
#include "platform/window/window.h"

namespace hm::platform {

null_window::null_window() = default;

bool null_window::create(const window_create_params& params) {
  caption_ = params.caption;
  fullscreen_ = params.fullscreen;
  // Centres the client area in the usable area; with 1920x1050 usable and an 800x600 client, x is
  // 560 and y is 225.
  const int x = usable_area_.left + (usable_area_.width() - params.client_width) / 2;
  const int y = usable_area_.top + (usable_area_.height() - params.client_height) / 2;
  bounds_ = {x, y, x + params.client_width, y + params.client_height};
  windowed_bounds_ = bounds_;
  exists_ = true;
  ++create_count_;
  return true;
}

bool null_window::set_fullscreen(bool fullscreen, const screen_mode* mode) {
  if (fullscreen) {
    // A new mode while in full screen changes the screen's size as a display
    // does; the place to go back to stays the window's.
    if (!fullscreen_) windowed_bounds_ = bounds_;
    else if (!mode) return true;
    const screen_mode m = mode ? *mode : desktop_;
    bounds_ = {0, 0, m.width, m.height};
  } else if (fullscreen_) {
    // Leaving full screen returns to the bounds saved on entry; a window that was already windowed
    // keeps its place.
    bounds_ = windowed_bounds_;
  }
  fullscreen_ = fullscreen;
  return true;
}

void null_window::client_size(int& width, int& height) const {
  width = bounds_.width();
  height = bounds_.height();
}

void null_window::user_resize(int width, int height) {
  bounds_.right = bounds_.left + width;
  bounds_.bottom = bounds_.top + height;
  window_event event;
  event.kind = window_event_kind::resized;
  event.width = width;
  event.height = height;
  events_.push_back(event);
}

void null_window::user_maximize() {
  // The place is saved only on the first maximize, so repeated maximizes still restore to the
  // original bounds.
  if (!maximized_) restored_bounds_ = bounds_;
  maximized_ = true;
  bounds_ = usable_area_;
  window_event event;
  event.kind = window_event_kind::maximized;
  event.width = bounds_.width();
  event.height = bounds_.height();
  events_.push_back(event);
}

void null_window::user_restore() {
  if (maximized_) bounds_ = restored_bounds_;
  maximized_ = false;
  window_event event;
  event.kind = window_event_kind::restored;
  event.width = bounds_.width();
  event.height = bounds_.height();
  events_.push_back(event);
}

bool null_window::poll_event(window_event& event) {
  if (events_.empty()) return false;
  event = events_.front();
  events_.pop_front();
  // The listener sees each input, activation and deactivation event once, before the caller does.
  if (listener_ && is_listener_event(event.kind)) listener_->on_input_event(event);
  return true;
}

bool null_window::wait_event(window_event& event) {
  if (poll_event(event)) return true;
  event = window_event{};
  event.kind = window_event_kind::close;
  return true;
}

}  // namespace hm::platform
