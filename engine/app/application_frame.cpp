/*
 * Runs the application's whole life. It attaches the graphics system and enumerates its devices,
 * chooses windowed and full-screen settings, creates the device and the application's device
 * objects, and runs a loop that turns window events into frame messages and renders a frame
 * whenever no event is waiting. It also handles lost devices, resets, resizes, full-screen toggles
 * and device changes. g_application lets the static enumeration filter reach the live frame's
 * virtual confirm_device. A nesting pause count decides both `active` and whether the timer runs.
 * Recorded input is queued and drained before the window's own events. attach_graphics must come
 * before initialise: without graphics neither settings search finds anything, and initialise fails
 * with no compatible devices.
 */
#include "engine/app/application_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/app/device_settings_dialog.h"
#include "engine/core/log.h"
#include "engine/settings/ruv_config.h"
#include "engine/core/timer.h"
#include "platform/clock.h"
#include "platform/gpu/null_device.h"
#include "platform/window/message_box.h"

namespace hm {

// Set by the constructor and cleared by the destructor only while it still points at that frame.
// With no frame registered, the enumeration filter accepts every device.
application_frame* g_application = nullptr;

namespace {

// Appended to the message text when the error kind is error_reference_fallback, that is, when a
// failed hardware device is retried on the reference device.
constexpr const char* kReferenceNotice =
    "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\n"
    "Direct3D feature set, but runs very slowly.";
// Appended only to fatal messages, whose box is followed by closing the window.
constexpr const char* kExitNotice = "\n\nThis sample will now exit.";

}  // namespace

// Maps each gpu result onto the frame code of the same meaning. A value outside the enumeration
// falls through to failed.
hresult to_hresult(gpu::result r) {
  switch (r) {
    case gpu::result::ok: return frame_code::ok;
    case gpu::result::device_lost: return frame_code::device_lost;
    case gpu::result::device_not_reset: return frame_code::device_not_reset;
    case gpu::result::out_of_video_memory: return frame_code::out_of_video_memory;
    case gpu::result::out_of_memory: return frame_code::out_of_memory;
    case gpu::result::invalid_call: return frame_code::invalid_call;
    case gpu::result::not_available: return frame_code::not_available;
    case gpu::result::driver_internal_error: return frame_code::driver_internal_error;
    case gpu::result::failed: return frame_code::failed;
  }
  return frame_code::failed;
}

// pure_hardware sets both the hardware and the pure bits, and update_device_stats tests that pair
// together. A value outside the enumeration gives no flags.
std::uint32_t creation_flags_for(gpu::vertex_processing processing) {
  switch (processing) {
    case gpu::vertex_processing::software: return create_software_vertex_processing;
    case gpu::vertex_processing::mixed: return create_mixed_vertex_processing;
    case gpu::vertex_processing::hardware: return create_hardware_vertex_processing;
    case gpu::vertex_processing::pure_hardware: return create_hardware_vertex_processing | create_pure_device;
  }
  return 0;
}

// For example, a cap of 60 gives 1/60, about 0.0167 s per frame. A cap of 0 or below gives 0,
// which render_3d_environment reads as no limit.
float min_frame_time_for(int max_framerate) {
  if (max_framerate <= 0) return 0.0f;
  return 1.0f / static_cast<float>(max_framerate);
}

// `out` is reset first so that no field of an earlier message leaks into this one. The result is
// false only for the none kind (or a kind outside the enumeration), and then the caller does not
// call window_procedure.
bool translate_window_event(const platform::window_event& event, frame_message& out) {
  using platform::window_event_kind;
  namespace mod = platform::modifier;
  out = frame_message{};
  out.event = event;
  switch (event.kind) {
    case window_event_kind::close: out.kind = frame_message_kind::close; return true;
    case window_event_kind::activated:
    case window_event_kind::deactivated:
      out.kind = frame_message_kind::activate;
      out.active = event.kind == window_event_kind::activated;
      return true;
    case window_event_kind::minimized:
      out.kind = frame_message_kind::size;
      out.size = size_state::minimized;
      return true;
    case window_event_kind::maximized:
      out.kind = frame_message_kind::size;
      out.size = size_state::maximized;
      return true;
    case window_event_kind::restored:
      out.kind = frame_message_kind::size;
      out.size = size_state::restored;
      return true;
    case window_event_kind::resized: out.kind = frame_message_kind::resized; return true;
    case window_event_kind::exposed: out.kind = frame_message_kind::paint; return true;
    case window_event_kind::mouse_entered: out.kind = frame_message_kind::set_cursor; return true;
    case window_event_kind::key_down: {
      // Only Shift, Ctrl and Alt take part in the match, so any other modifier bit the event
      // carries does not stop a shortcut from being recognised.
      const std::uint32_t m = event.modifiers & (mod::shift | mod::control | mod::alt);
      const std::uint32_t all = mod::shift | mod::control | mod::alt;
      std::uint32_t command = 0;
      // Each test needs the exact modifier set. Alt+Enter toggles full screen, Alt+X exits, and
      // Ctrl+Shift+Alt with F2 changes the device. With F23 it yields command_unhandled, which
      // window_procedure ignores.
      if (m == mod::alt && event.scancode == platform::scancode::enter) command = command_toggle_fullscreen;
      if (m == mod::alt && event.scancode == platform::scancode::x) command = command_exit;
      if (m == all && event.scancode == platform::scancode::f2) command = command_change_device;
      if (m == all && event.scancode == platform::scancode::f23) command = command_unhandled;
      // An auto-repeat of a shortcut becomes a plain key_down, so holding Alt+Enter toggles full
      // screen only once.
      if (command != 0 && !event.repeat) {
        out.kind = frame_message_kind::command;
        out.command = command;
        return true;
      }
      out.kind = frame_message_kind::key_down;
      return true;
    }
    case window_event_kind::key_up: out.kind = frame_message_kind::key_up; return true;
    case window_event_kind::text: out.kind = frame_message_kind::character; return true;
    case window_event_kind::mouse_move: out.kind = frame_message_kind::mouse_move; return true;
    case window_event_kind::mouse_button_down: out.kind = frame_message_kind::mouse_button_down; return true;
    case window_event_kind::mouse_button_up: out.kind = frame_message_kind::mouse_button_up; return true;
    case window_event_kind::mouse_wheel: out.kind = frame_message_kind::mouse_wheel; return true;
    case window_event_kind::none: return false;
  }
  return false;
}

// --- construction ---

application_frame::application_frame() {
  g_application = this;
  enumeration.filter = &application_frame::confirm_device_for_processing;
  windowed = true;
  // frame_moving has to be true before the pause below, because pause stops the timer only while
  // frame moving is on.
  frame_moving = true;
  clip_cursor_when_fullscreen = true;
  show_cursor_when_fullscreen = false;
  start_fullscreen = false;
  // Constructed paused: the timer stands until initialise ends the pause.
  pause(true);
}

application_frame::~application_frame() {
  // The device refers to the window: it goes first.
  device.reset();
  // The graphics system is released after the device it created. Clearing the enumeration
  // afterwards drops its adapter and device lists.
  graphics.reset();
  enumeration.clear();
  // The global is cleared only if it still names this frame, so a frame constructed later stays
  // registered.
  if (g_application == this) g_application = nullptr;
}

// Takes ownership of the window, but `window` stays null until create_window takes it from
// owned_window_. null_window_ holds the same pointer only when it is a null window, which marks
// recorded play without a host window.
void application_frame::set_window(std::unique_ptr<platform::window> w) {
  owned_window_ = std::move(w);
  window = nullptr;
  null_window_ = dynamic_cast<platform::null_window*>(owned_window_.get());
}

// An empty system is a fatal error. For a null system, its control is kept so that lose_device and
// regain_device can act on it. When enumeration fails, graphics is dropped, so every later
// settings search finds nothing.
hresult application_frame::attach_graphics(std::unique_ptr<gpu::gpu_system> system) {
  graphics = std::move(system);
  if (!graphics) return display_error_message(frame_code::no_graphics, error_fatal);
  if (auto* null_system = dynamic_cast<gpu::null_system*>(graphics.get())) null_gpu_ = null_system->control();
  enumeration.system = graphics.get();
  const gpu::result r = enumeration.enumerate();
  if (r != gpu::result::ok) {
    graphics.reset();
    return display_error_message(to_hresult(r), error_fatal);
  }
  return frame_code::ok;
}

// Turns the processing kind into creation flags and asks the frame's virtual confirm_device. A
// negative answer refuses the combination.
bool application_frame::confirm_device_for_processing(const gpu::device_caps& caps,
                                                      gpu::vertex_processing processing,
                                                      gpu::format adapter_format, gpu::format back_buffer_format) {
  if (!g_application) return true;
  return g_application->confirm_device(caps, creation_flags_for(processing), adapter_format, back_buffer_format) >= 0;
}

// The default accepts every combination. A derived frame returns a negative code to refuse one.
hresult application_frame::confirm_device(const gpu::device_caps&, std::uint32_t, gpu::format, gpu::format) {
  return 0;
}

// Pauses nest. For example, pause(true), pause(true), pause(false) leaves the count at 1: still
// inactive, timer still stopped. One more pause(false) brings it to 0, which makes the frame
// active and starts the timer.
void application_frame::pause(bool paused) {
  if (paused) {
    ++pause_count_;
  } else if (pause_count_ > 0) {
    // An unpause without its pause must not leave the count below zero, where
    // the window would never be active again.
    --pause_count_;
  }
  active = pause_count_ == 0;
  // The timer stops only on the step from 0 to 1, so nested pauses do not stop it again.
  if (paused && pause_count_ == 1 && frame_moving) app_timer(app_timer_stop);
  if (pause_count_ == 0 && frame_moving) app_timer(app_timer_start);
}

// --- window ---

hresult application_frame::create_window() {
  // A window given by set_window is used as it is. Only when none was given is a new SDL window
  // made.
  if (!owned_window_) owned_window_ = platform::make_sdl_window();
  window = owned_window_.get();
  // A window that already exists is kept with its size. Only a new one is created, sized from the
  // configuration.
  if (!window->exists()) {
    int width = g_ruv_config.display_width;
    int height = g_ruv_config.display_height;
    if (width < 1) {
      // The maximised area less room for the frame and the caption.
      const platform::rect area = window->usable_desktop_area();
      // For example, a usable area of 1920 by 1040 gives a client area of 1904 by 1000.
      width = area.width() - 16;
      height = area.height() - 40;
    }
    // A missing height follows from the width at 4:3, so a width of 1024 gives 768.
    if (height < 1) height = width * 3 / 4;
    // Both sides are at least 100 pixels, whatever the configuration or the desktop gave.
    width = std::max(width, 100);
    height = std::max(height, 100);
    platform::window_create_params params;
    params.caption = caption;
    params.client_width = width;
    params.client_height = height;
    params.fullscreen = false;
    if (!window->create(params)) return frame_code::failed;
  }
  // The focus window, which create_device receives, defaults to this window unless one was set
  // before.
  if (!focus_window) focus_window = window;
  // The outer bounds recorded here are where the window returns after full screen or after a
  // device change.
  window_bounds = window->bounds();
  client_rect = window->client_bounds();
  return frame_code::ok;
}

// Full screen is not left here unless the frame is meant to be windowed and the window is full
// screen, so calling this in windowed mode with a windowed window does nothing.
void application_frame::adjust_window_for_change() {
  // The device switches the screen mode; the window loses its frame with it
  // and gets it back when the game goes back to a window.
  if (windowed && window && window->is_fullscreen()) window->set_fullscreen(false, nullptr);
}

// --- settings ---

bool application_frame::find_best_windowed_mode(bool require_hal, bool require_ref) {
  if (!graphics) return false;
  gpu::display_mode desktop;
  graphics->adapter_display_mode(0, desktop);
  adapter_info* best_adapter = nullptr;
  device_info* best_device = nullptr;
  device_combination* best = nullptr;
  for (const auto& adapter : enumeration.adapters) {
    for (const auto& dev : adapter->devices) {
      if (require_hal && dev->type != gpu::device_type::hal) continue;
      if (require_ref && dev->type != gpu::device_type::ref) continue;
      for (const auto& combo : dev->combinations) {
        if (!combo->windowed || combo->adapter_format != desktop.fmt) continue;
        const bool hal = combo->type == gpu::device_type::hal;
        const bool same_formats = combo->back_buffer_format == combo->adapter_format;
        if (!best || (best->type != gpu::device_type::hal && hal) || (hal && same_formats)) {
          best_adapter = adapter.get();
          best_device = dev.get();
          best = combo.get();
          if (hal && same_formats) goto found;
        }
      }
    }
  }
found:
  if (!best) return false;
  device_settings_half& half = settings.windowed;
  half.adapter = best_adapter;
  half.device = best_device;
  half.combination = best;
  half.display_mode = desktop;
  // The back buffer takes the current client size, at least 1 by 1.
  settings.windowed_width = static_cast<std::uint32_t>(std::max(client_rect.width(), 1));
  settings.windowed_height = static_cast<std::uint32_t>(std::max(client_rect.height(), 1));
  // A depth-stencil format is chosen only when the enumeration asks for a depth buffer. Otherwise
  // it is unknown.
  half.depth_stencil_format = enumeration.uses_depth_buffer ? best_depth_format(best->depth_stencil_formats) : gpu::format::unknown;
  // The first entry of the multisample list and of the processing list is taken, and quality is
  // reset to 0.
  half.multisample = best->multisample_types.front();
  half.multisample_quality = 0;
  half.processing = best->vertex_processing_types.front();
  // With no present intervals listed, the default interval is used.
  half.interval = best->present_intervals.empty() ? gpu::present_interval::default_interval
                                                  : best->present_intervals.front();
  // Choosing a windowed mode also selects windowed play. choose_initial_settings may then switch
  // to full screen.
  settings.is_windowed = true;
  return true;
}

// Each adapter is compared with its own desktop mode. In rising order of preference, the
// candidates are: any full-screen combination; a HAL over a best that is not HAL; a HAL matching
// its desktop format over a best that does not match; and a HAL that matches its desktop and has
// equal back buffer and adapter formats, which ends the search.
bool application_frame::find_best_fullscreen_mode(bool require_hal, bool require_ref) {
  if (!graphics) return false;
  gpu::display_mode best_desktop;
  adapter_info* best_adapter = nullptr;
  device_info* best_device = nullptr;
  device_combination* best = nullptr;
  for (const auto& adapter : enumeration.adapters) {
    gpu::display_mode desktop;
    graphics->adapter_display_mode(adapter->ordinal, desktop);
    for (const auto& dev : adapter->devices) {
      if (require_hal && dev->type != gpu::device_type::hal) continue;
      if (require_ref && dev->type != gpu::device_type::ref) continue;
      for (const auto& combo : dev->combinations) {
        if (combo->windowed) continue;
        const bool hal = dev->type == gpu::device_type::hal;
        const bool matches_desktop = combo->adapter_format == desktop.fmt;
        const bool same_formats = combo->back_buffer_format == combo->adapter_format;
        if (!best || (best->type != gpu::device_type::hal && hal) ||
            (hal && best->adapter_format != best_desktop.fmt && matches_desktop) ||
            (hal && matches_desktop && same_formats)) {
          best_desktop = desktop;
          best_adapter = adapter.get();
          best_device = dev.get();
          best = combo.get();
          if (hal && matches_desktop && same_formats) goto found;
        }
      }
    }
  }
found:
  if (!best) return false;
  // The desktop's own mode if the adapter has it, else one of the desktop's
  // width, else the first of the format.
  const gpu::display_mode* chosen = nullptr;
  for (const auto& mode : best_adapter->display_modes) {
    if (mode.fmt != best->adapter_format) continue;
    if (mode.width == best_desktop.width && mode.height == best_desktop.height &&
        mode.refresh_rate == best_desktop.refresh_rate) {
      chosen = &mode;
      break;
    }
    // A mode of the desktop's width replaces the earlier choice, so among those the last one wins
    // unless an exact match breaks the loop. For example, with a desktop of 1920x1080 at 60 and
    // modes 800x600, then 1920x1200, then 1920x1080 at 60: the first is taken, the second replaces
    // it, and the third is an exact match.
    if (mode.width == best_desktop.width || !chosen) chosen = &mode;
  }
  // If the adapter lists no mode in the chosen format, no full-screen settings are made.
  if (!chosen) return false;
  device_settings_half& half = settings.fullscreen;
  half.adapter = best_adapter;
  half.device = best_device;
  half.combination = best;
  half.display_mode = *chosen;
  half.depth_stencil_format = enumeration.uses_depth_buffer ? best_depth_format(best->depth_stencil_formats) : gpu::format::unknown;
  half.multisample = best->multisample_types.front();
  half.multisample_quality = 0;
  half.processing = best->vertex_processing_types.front();
  // Full screen always presents at the default interval. Unlike the windowed search, this one does
  // not change is_windowed.
  half.interval = gpu::present_interval::default_interval;
  return true;
}

hresult application_frame::choose_initial_settings() {
  // Both searches run, and the windowed one sets windowed play. Full screen is then chosen either
  // when it was asked for and found, or when it is the only mode found.
  const bool fullscreen_found = find_best_fullscreen_mode(false, false);
  const bool windowed_found = find_best_windowed_mode(false, false);
  if ((start_fullscreen && fullscreen_found) || (fullscreen_found && !windowed_found)) settings.is_windowed = false;
  if (!fullscreen_found && !windowed_found) return frame_code::no_compatible_devices;
  return frame_code::ok;
}

void application_frame::build_present_parameters() {
  // Everything is built from the current half. The structure is reset first, so no field of an
  // earlier mode is carried over.
  const device_settings_half& half = settings.current();
  gpu::present_parameters& p = present_params;
  p = gpu::present_parameters{};
  p.windowed = settings.is_windowed;
  p.multisample = half.multisample;
  p.multisample_quality = half.multisample_quality;
  p.device_window = window;
  p.enable_auto_depth_stencil = enumeration.uses_depth_buffer;
  if (enumeration.uses_depth_buffer) {
    p.discard_depth_stencil = true;
    p.auto_depth_stencil_format = half.depth_stencil_format;
  }
  const gpu::format back_buffer_format =
      half.combination ? half.combination->back_buffer_format : gpu::format::unknown;
  if (settings.is_windowed) {
    // Windowed play uses the stored windowed size and refresh rate 0. Full screen uses the chosen
    // display mode's size and refresh rate.
    p.back_buffer_width = settings.windowed_width;
    p.back_buffer_height = settings.windowed_height;
    p.back_buffer_format = back_buffer_format;
    p.refresh_rate = 0;
  } else {
    p.back_buffer_width = half.display_mode.width;
    p.back_buffer_height = half.display_mode.height;
    p.back_buffer_format = back_buffer_format;
    p.refresh_rate = half.display_mode.refresh_rate;
  }
  p.interval = half.interval;
  // Immediate presentation gets one back buffer. Every other interval gets two.
  p.back_buffer_count = half.interval == gpu::present_interval::immediate ? 1 : 2;
}

// --- device ---

void application_frame::update_device_stats(gpu::device_type type, const std::string& description) {
  const bool hal = type == gpu::device_type::hal;
  std::string text = type == gpu::device_type::hal ? "HAL" : type == gpu::device_type::ref ? "REF" : "SW";
  const bool hardware = behavior_flags & create_hardware_vertex_processing;
  const bool pure = behavior_flags & create_pure_device;
  if (hardware && pure)
    text += hal ? " (pure hw vp)" : " (simulated pure hw vp)";
  else if (hardware)
    text += hal ? " (hw vp)" : " (simulated hw vp)";
  else if (behavior_flags & create_mixed_vertex_processing)
    text += hal ? " (mixed vp)" : " (simulated mixed vp)";
  else if (behavior_flags & create_software_vertex_processing)
    text += " (sw vp)";
  if (hal) {
    text += ": ";
    text += description;
  }
  if (text.size() > 89) text.resize(89);
  device_stats = text;
}

// The device cursor is shown only in full screen, and only when the application asks for it.
// Clipping is managed only when clip_cursor_when_fullscreen is set: the cursor is clipped in full
// screen and released in a window.
void application_frame::apply_cursor_settings() {
  const bool fullscreen = !windowed;
  if (device) device->show_cursor(show_cursor_when_fullscreen && fullscreen);
  if (window) {
    // The host pointer stands in for the device cursor: hidden in full screen
    // unless the application wants it.
    window->show_cursor(!fullscreen || show_cursor_when_fullscreen);
    if (clip_cursor_when_fullscreen) window->clip_cursor(fullscreen);
  }
}

hresult application_frame::initialise_3d_environment() {
  // The present parameters are built before the settings are checked, so they always reflect the
  // current half, even when creation is refused.
  windowed = settings.is_windowed;
  adjust_window_for_change();
  build_present_parameters();
  const device_settings_half& half = settings.current();
  if (!graphics || !half.adapter || !half.device || !half.combination) return frame_code::no_compatible_devices;
  // A device with only a reduced reference implementation gets a warning, and creation goes on
  // anyway.
  if (half.device->caps.null_reference) display_error_message(frame_code::null_reference_device, error_warning);

  std::unique_ptr<gpu::device> created;
  const gpu::result r = graphics->create_device(half.adapter->ordinal, half.device->type, focus_window,
                                                half.processing, present_params, created);
  hresult hr = to_hresult(r);
  if (r == gpu::result::ok) {
    device = std::move(created);
    if (windowed && window) {
      // After creation the window gets back its recorded bounds and is shown, since the device may
      // have changed them.
      window->set_bounds(window_bounds);
      window->show();
    }
    device_caps = device->caps();
    behavior_flags = creation_flags_for(half.processing);
    update_device_stats(half.device->type, half.adapter->identifier.description);
    back_buffer_desc = device->back_buffer_desc();
    apply_cursor_settings();

    // Objects are initialised and then restored. If restoring fails, the restored objects are
    // invalidated. If initialising fails, its objects are deleted at once. Either way,
    // cleanup_3d_environment then releases the device and whatever its flags still mark.
    hr = init_device_objects();
    if (hr >= 0) {
      device_objects_inited = true;
      hr = restore_device_objects();
      if (hr >= 0) {
        device_objects_restored = true;
        return frame_code::ok;
      }
      invalidate_device_objects();
    } else {
      delete_device_objects();
    }
    cleanup_3d_environment();
  }
  // A hardware device that failed may still have a reference device beside it.
  if (hr != frame_code::media_not_found && hr != frame_code::file_not_found &&
      half.device->type == gpu::device_type::hal && find_best_windowed_mode(false, true)) {
    windowed = true;
    adjust_window_for_change();
    if (window) window->set_bounds(window_bounds);
    display_error_message(hr, error_reference_fallback);
    return initialise_3d_environment();
  }
  return hr;
}

// Undoes initialise_3d_environment in reverse. The device's outstanding resources are counted
// before it is released. Resources left over are a fatal error, unless an error was already
// reported.
void application_frame::cleanup_3d_environment() {
  if (!device) return;
  if (device_objects_restored) {
    device_objects_restored = false;
    invalidate_device_objects();
  }
  if (device_objects_inited) {
    device_objects_inited = false;
    delete_device_objects();
  }
  const std::uint32_t left = device->outstanding_resources();
  device.reset();
  if (left > 0 && !error_reported_) display_error_message(frame_code::resources_left, error_fatal);
}

hresult application_frame::reset_3d_environment() {
  if (!device) return frame_code::invalid_call;
  // Restored objects are invalidated before the reset, as the device needs.
  if (device_objects_restored) {
    device_objects_restored = false;
    invalidate_device_objects();
  }
  // While the device is still lost, the reset is put off and reported as success. The loop tries
  // again on later idle passes.
  if (device->test_cooperative_level() == gpu::result::device_lost) {
    if (!device_lost) log_line("Device lost.\n");
    device_lost = true;
    return frame_code::ok;
  }
  const gpu::result r = device->reset(present_params);
  if (r != gpu::result::ok) return to_hresult(r);
  // The back buffer description and cursor are refreshed, because the reset can change both.
  back_buffer_desc = device->back_buffer_desc();
  apply_cursor_settings();
  const hresult hr = restore_device_objects();
  if (hr < 0) {
    invalidate_device_objects();
    return hr;
  }
  device_objects_restored = true;
  if (!frame_moving) {
    // One frame move follows, so the scene matches the new device.
    single_step = true;
    app_timer(app_timer_start);
    app_timer(app_timer_stop);
  }
  return frame_code::ok;
}

hresult application_frame::render_3d_environment() {
  if (!device) return frame_code::ok;
  if (device_lost) {
    const gpu::result r = device->test_cooperative_level();
    if (r == gpu::result::device_lost) return frame_code::ok;  // try again at the next idle time
    if (r == gpu::result::device_not_reset) {
      // While the device was lost, the desktop format may have changed. In a window, the back
      // buffer follows the adapter's current format before the reset.
      if (windowed && settings.windowed.adapter) {
        gpu::display_mode desktop;
        if (graphics && graphics->adapter_display_mode(settings.windowed.adapter->ordinal, desktop) ==
                            gpu::result::ok) {
          settings.windowed.display_mode = desktop;
          present_params.back_buffer_format = desktop.fmt;
        }
      }
      // A device that cannot be reset ends the game with its reason, never
      // as a frame that went well.
      hresult hr = reset_3d_environment();
      if (hr < 0) {
        // Every failure except out of video memory is reported as a failed reset.
        if (hr != frame_code::out_of_video_memory) hr = frame_code::reset_failed;
        return display_error_message(hr, error_fatal);
      }
      // device_lost stays set after a good reset. The next call finds the device usable, clears
      // the flag, and only then renders.
      if (device && device->test_cooperative_level() == gpu::result::ok)
        log_line("Device reset: " + mode_text() + ".\n");
      return hr;
    }
    if (r != gpu::result::ok) return to_hresult(r);
    device_lost = false;
  }

  const float t = static_cast<float>(app_timer(app_timer_application));
  float dt = static_cast<float>(app_timer(app_timer_elapsed));
  // When frame moving is on and no time has passed, no frame is drawn.
  if (dt == 0.0f && frame_moving) return frame_code::ok;

  // The limiter. While frame moving is off the timer stands still and its
  // elapsed time stays 0: waiting would never end, so the frame renders at once.
  // A cap of 0 or below (or nonsense) means no limit; the wait is bounded too.
  const float limit = std::isfinite(min_frame_time) ? std::min(min_frame_time, 1.0f) : 0.0f;
  // For example, with a cap of 60 and dt at 0.005, elapsed time is added on each spin until dt
  // reaches about 0.0167. Every 1024 spins, the wait gives up once more than the limit plus half a
  // second has passed, and max_limiter_spins bounds the spins as well.
  if (frame_moving && limit > 0.0f) {
    const double started = app_timer(app_timer_absolute);
    for (int spins = 0; dt < limit && spins < max_limiter_spins; ++spins) {
      dt += static_cast<float>(app_timer(app_timer_elapsed));
      if ((spins & 1023) == 1023 && app_timer(app_timer_absolute) - started > limit + 0.5) break;
    }
  }

  // single_step is cleared only after frame_move succeeds, so a failed single step is tried again.
  if (frame_moving || single_step) {
    time = t;
    elapsed_time = dt;
    const hresult hr = frame_move();
    if (hr < 0) return hr;
    single_step = false;
  }
  if (!device) return frame_code::ok;  // a hook closed the window
  const hresult hr = render();
  if (hr < 0) return hr;
  // Frame statistics count only frames that rendered without error.
  update_frame_stats();
  if (!device) return frame_code::ok;
  // A device lost during present is logged once. From then on the lost branch at the top takes
  // over.
  if (device->present() == gpu::result::device_lost && !device_lost) {
    device_lost = true;
    log_line("Device lost.\n");
  }
  return frame_code::ok;
}

std::string application_frame::mode_text() const {
  // For example, "windowed 1024 x 768", built from the present parameters rather than the window.
  return std::string(windowed ? "windowed " : "full screen ") + std::to_string(present_params.back_buffer_width) +
         " x " + std::to_string(present_params.back_buffer_height);
}

void application_frame::update_frame_stats() {
  const double now = app_timer(app_timer_absolute);
  // The absolute time counts from the machine's start: the first frame only
  // starts the measure, or the first second would read as nearly 0 fps.
  if (!stats_started_) {
    stats_started_ = true;
    stats_last_time_ = now;
    return;
  }
  // Once more than a second has passed, fps is frames divided by the interval. For example, 61
  // frames over 1.01 s gives 60.40 fps, and the counters restart.
  ++stats_frames_;
  if (now - stats_last_time_ > 1.0) {
    fps = static_cast<float>(stats_frames_ / (now - stats_last_time_));
    stats_last_time_ = now;
    stats_frames_ = 0;
    char text[90];
    std::snprintf(text, sizeof text, "%.02f fps", fps);
    frame_stats = text;
  }
}

hresult application_frame::handle_possible_size_change() {
  // ignore_size_change is raised while a toggle is in progress, so the switch's own size changes
  // do not reset the device a second time.
  if (ignore_size_change || !window) return frame_code::ok;
  const platform::rect old_client = client_rect;
  // In full screen the window's rectangle is the screen's, which a windowing
  // system may report after the toggle: the place to go back to stays the
  // windowed one.
  if (windowed) window_bounds = window->bounds();
  client_rect = window->client_bounds();
  if (client_rect.width() == old_client.width() && client_rect.height() == old_client.height())
    return frame_code::ok;
  // A size of zero or below, as with a minimised window, keeps the old back buffer.
  if (client_rect.width() <= 0 || client_rect.height() <= 0) return frame_code::ok;
  hresult hr = frame_code::ok;
  // The frame stays paused for the whole reset, so the timer does not count time spent resizing.
  pause(true);
  present_params.back_buffer_width = static_cast<std::uint32_t>(client_rect.width());
  present_params.back_buffer_height = static_cast<std::uint32_t>(client_rect.height());
  // In a window, the new size is also written to the settings, so a later build_present_parameters
  // keeps it instead of the old size.
  if (windowed) {
    settings.windowed_width = present_params.back_buffer_width;
    settings.windowed_height = present_params.back_buffer_height;
  }
  if (device) {
    hr = reset_3d_environment();
    if (hr < 0) {
      if (hr != frame_code::out_of_video_memory) hr = frame_code::reset_failed;
      display_error_message(hr, error_fatal);
    } else {
      log_line("Window resized: " + mode_text() + ".\n");
    }
  }
  pause(false);
  return hr;
}

// After a failed switch, the frame goes back to windowed play in the recorded bounds.
void application_frame::restore_windowed_after_failure() {
  if (windowed) return;
  windowed = true;
  settings.is_windowed = true;
  adjust_window_for_change();
  if (window) window->set_bounds(window_bounds);
}

hresult application_frame::toggle_fullscreen() {
  // The adapter and device type before the switch decide whether a reset is enough. A different
  // adapter or type needs a full rebuild.
  const device_combination* before = settings.current().combination;
  if (!before || !device) return frame_code::invalid_call;
  const std::uint32_t adapter_before = before->adapter_ordinal;
  const gpu::device_type type_before = before->type;
  // The windowed bounds are saved before leaving the window. handle_possible_size_change does not
  // update them in full screen.
  if (windowed && window) window_bounds = window->bounds();

  pause(true);
  ignore_size_change = true;
  windowed = !windowed;
  settings.is_windowed = windowed;
  adjust_window_for_change();

  hresult hr = frame_code::ok;
  const device_combination* after = settings.current().combination;
  if (!after) {
    hr = frame_code::no_compatible_devices;
  } else if (after->adapter_ordinal == adapter_before && after->type == type_before) {
    build_present_parameters();
    hr = reset_3d_environment();
  } else {
    cleanup_3d_environment();
    hr = initialise_3d_environment();
  }
  ignore_size_change = false;
  if (hr >= 0) {
    if (windowed && window) {
      window->set_bounds(window_bounds);
      window->show();
    }
    // The client rectangle is refreshed, so the next size check compares against the new mode and
    // does not reset again.
    if (window) client_rect = window->client_bounds();
    pause(false);
    log_line("Display mode switched: " + mode_text() + ".\n");
    return frame_code::ok;
  }
  restore_windowed_after_failure();
  pause(false);
  // Any failure other than out of video memory is reported as a failed reset. This is fatal and
  // closes the window.
  return display_error_message(hr == frame_code::out_of_video_memory ? hr : frame_code::reset_failed, error_fatal);
}

bool application_frame::run_device_settings_dialog(device_settings& copy) {
  return run_device_settings_panel(enumeration, copy, window);
}

hresult application_frame::user_select_new_device() {
  // The dialog runs only in a window. Full screen is left first, and if that fails the attempt
  // ends as a failure.
  if (!windowed) {
    const hresult hr = toggle_fullscreen();
    if (hr < 0) {
      if (!error_reported_) display_error_message(frame_code::reset_failed, error_fatal);
      return frame_code::failed;
    }
  }
  // The dialog edits a copy. Cancelling leaves the live settings as they were.
  device_settings copy = settings;
  if (!run_device_settings_dialog(copy)) {
    log_line("Device settings left as they were.\n");
    return frame_code::ok;
  }
  // The dialog's OK already refuses, with its reason, a combination that does
  // not belong to the chosen adapter and device; a mismatch must still never
  // reach the device creation.
  if (!settings_half_consistent(copy.current(), enumeration.uses_depth_buffer)) return frame_code::ok;
  settings = copy;
  windowed = settings.is_windowed;
  cleanup_3d_environment();
  hresult hr = initialise_3d_environment();
  if (hr < 0) {
    if (hr != frame_code::out_of_video_memory) hr = frame_code::reset_failed;
    restore_windowed_after_failure();
    return display_error_message(hr, error_fatal);
  }
  log_line("Device changed: " + mode_text() + ", " + device_stats + ".\n");
  // As after a reset, a stopped frame gets one frame move so the scene matches the new device.
  if (!frame_moving) {
    single_step = true;
    app_timer(app_timer_start);
    app_timer(app_timer_stop);
  }
  return frame_code::ok;
}

// --- recorded play ---

void application_frame::attach_recording(recorded_input* recording) {
  // The recording before is forgotten, never touched: its owner may have
  // let it go already.
  recording_ = recording;
  // Events queued from the previous recording are dropped with it.
  recorded_events_.clear();
  // The recording gets this frame as its host, so it can deliver events and lose or regain the
  // device.
  if (recording_) recording_->set_host(this);
}

void application_frame::deliver_window_event(const platform::window_event& event) {
  if (null_window_ && window == null_window_) {
    // The window without a host keeps its own size: a resize or a maximize
    // changes it before its event is pumped, as a windowing system's does.
    switch (event.kind) {
      case platform::window_event_kind::resized: null_window_->user_resize(event.width, event.height); break;
      case platform::window_event_kind::maximized: null_window_->user_maximize(); break;
      case platform::window_event_kind::restored: null_window_->user_restore(); break;
      default: null_window_->push_event(event); break;
    }
    return;
  }
  if (!window) return;
  // A recorded resize sets the outer bounds to the event's width and height, keeping the top-left
  // corner, before the event is queued.
  if (event.kind == platform::window_event_kind::resized) {
    platform::rect outer = window->bounds();
    outer.right = outer.left + event.width;
    outer.bottom = outer.top + event.height;
    window->set_bounds(outer);
  }
  // Handled by the loop, never inside the frame that played it: a mode
  // change replaces the device the frame draws with.
  recorded_events_.push_back(event);
}

// Only the null graphics system can lose its device on request. With real hardware, the request is
// only logged.
void application_frame::lose_device() {
  if (!null_gpu_) {
    log_line("A hardware device is not lost on request: the recording's device lines do nothing.\n");
    return;
  }
  null_gpu_->lose_device();
}

// Makes the null device resettable, so the next reset check succeeds. It does nothing with real
// hardware.
void application_frame::regain_device() {
  if (null_gpu_) null_gpu_->make_resettable();
}

// Returns true when nothing needs waking, that is, when events are already queued in the recording
// queue or the null window. Otherwise it asks the recording to wake its host.
bool application_frame::wake_recording() {
  if (!recording_) return false;
  // What is queued already wakes the loop by itself.
  if (!recorded_events_.empty() || (null_window_ && window == null_window_ && null_window_->pending_events() > 0))
    return true;
  return recording_->wake_host();
}

// --- start-up and the loop ---

hresult application_frame::initialise() {
  // Each failure drops the graphics system and is reported as fatal. The constructor's pause then
  // stays, so the frame never becomes active.
  if (choose_initial_settings() < 0) {
    graphics.reset();
    return display_error_message(frame_code::no_compatible_devices, error_fatal);
  }
  app_timer(app_timer_start);
  hresult hr = one_time_init();
  if (hr < 0) {
    graphics.reset();
    return display_error_message(hr, error_fatal);
  }
  hr = initialise_3d_environment();
  if (hr < 0) {
    graphics.reset();
    return display_error_message(hr, error_fatal);
  }
  // This ends the constructor's pause, which makes the frame active and starts the timer.
  pause(false);
  if (window) window->show();
  return frame_code::ok;
}

// Only sets flags: run_main_loop checks quit_posted_ and returns the code.
void application_frame::post_quit(int exit_code) {
  quit_posted_ = true;
  exit_code_ = exit_code;
}

// A close goes through window_procedure, so its cleanup runs in one place and only once.
void application_frame::send_close() {
  frame_message m;
  m.kind = frame_message_kind::close;
  window_procedure(m);
}

bool application_frame::pump_one_event(bool wait) {
  if (!window) return false;
  platform::window_event event;
  bool got = false;
  // Recorded events come first. An event of a listener kind is also handed to the window's
  // listener, because it never passed through the window's own input path.
  if (!recorded_events_.empty()) {
    event = recorded_events_.front();
    recorded_events_.pop_front();
    if (window->listener() && platform::is_listener_event(event.kind)) window->listener()->on_input_event(event);
    got = true;
  } else {
    got = wait ? window->wait_event(event) : window->poll_event(event);
  }
  if (!got) {
    // If a blocking wait returns nothing, no event can ever come, so the window is closed. The
    // result is true in that case, so the loop does not render.
    if (wait) send_close();  // nothing can ever arrive
    return wait;
  }
  frame_message message;
  if (translate_window_event(event, message)) window_procedure(message);
  return true;
}

int application_frame::run_main_loop() {
  while (!quit_posted_) {
    // A program that sleeps counts no frames: a recorded player's next action
    // on the window or the device is what wakes it.
    if (!active || (device_lost && device && device->test_cooperative_level() == gpu::result::device_lost))
      wake_recording();
    // An inactive frame blocks for its next event. An active one polls and renders when nothing is
    // waiting.
    const bool took = pump_one_event(!active);
    if (quit_posted_) break;
    if (!took) {
      // While the device is lost, each idle pass sleeps 100 ms so that the retry does not spin.
      if (device_lost) platform::sleep_milliseconds(100);
      if (!active) continue;
      // A failed frame closes the window.
      if (render_3d_environment() < 0) send_close();
    }
    // A quit request is honoured after an idle frame too: a window that gets no
    // events would otherwise never close.
    if (quit_request != 0 && !quit_posted_) send_close();
  }
  return exit_code_;
}

// --- the window procedure ---

std::int64_t application_frame::window_procedure(const frame_message& message) {
  switch (message.kind) {
    case frame_message_kind::mouse_move:
      // The mouse position is forwarded to the device cursor only while the frame is active and
      // has a device.
      if (active && device) device->set_cursor_position(message.event.x, message.event.y);
      break;
    case frame_message_kind::size:
      switch (message.size) {
        case size_state::minimized:
          if (clip_cursor_when_fullscreen && !windowed && window) window->clip_cursor(false);
          // The minimized flag keeps repeated minimise events from pausing more than once.
          if (!minimized) {
            pause(true);
            log_line("Window minimized: the game waits.\n");
          }
          minimized = true;
          maximized = false;
          break;
        case size_state::maximized:
          // A window maximised straight from minimised ends the minimise pause before resizing.
          if (minimized) pause(false);
          minimized = false;
          maximized = true;
          handle_possible_size_change();
          break;
        case size_state::restored:
          if (maximized) {
            maximized = false;
            handle_possible_size_change();
          } else if (minimized) {
            pause(false);
            minimized = false;
            log_line("Window restored.\n");
            handle_possible_size_change();
          }
          break;
      }
      break;
    case frame_message_kind::resized:
      handle_possible_size_change();
      break;
    case frame_message_kind::paint:
      // Only a paused windowed frame with device objects ready redraws here. An active frame is
      // drawn by the loop.
      if (device && !active && windowed && device_objects_inited && device_objects_restored) {
        render();
        device->present();
      }
      break;
    case frame_message_kind::close:
      // closing_ keeps a close that arrives during cleanup from running it again. Cleanup goes
      // from the application's objects to the device, then the graphics system, then the window. A
      // null window makes pump_one_event return false from then on.
      if (closing_) return 0;
      closing_ = true;
      final_cleanup();
      cleanup_3d_environment();
      graphics.reset();
      enumeration.system = nullptr;
      if (window) window->destroy();
      post_quit(0);
      window = nullptr;
      return 0;
    case frame_message_kind::set_cursor:
      if (active && !windowed) {
        if (window) window->show_cursor(show_cursor_when_fullscreen);
        if (show_cursor_when_fullscreen && device) device->show_cursor(true);
      }
      // Returning 1 marks the cursor as handled.
      return 1;
    case frame_message_kind::activate:
      // A window without the focus goes on running and drawing: only a
      // minimised window, a menu loop and a move or resize pause the game.
      break;
    case frame_message_kind::enter_menu_loop:
    case frame_message_kind::enter_size_move:
      pause(true);
      break;
    case frame_message_kind::exit_menu_loop:
      pause(false);
      break;
    case frame_message_kind::exit_size_move:
      pause(false);
      handle_possible_size_change();
      break;
    case frame_message_kind::command:
      switch (message.command) {
        case command_change_device:
          pause(true);
          user_select_new_device();
          pause(false);
          return 0;
        case command_toggle_fullscreen: {
          pause(true);
          if (toggle_fullscreen() < 0) display_error_message(frame_code::reset_failed, error_fatal);
          pause(false);
          return 0;
        }
        case command_go_stop:
          // Go/stop flips frame moving and starts or stops the timer to match.
          frame_moving = !frame_moving;
          app_timer(frame_moving ? app_timer_start : app_timer_stop);
          break;
        case command_single_step:
          // A stopped frame advances its timer by one step, and a running one is stopped. Either
          // way exactly one frame move follows.
          if (!frame_moving)
            app_timer(app_timer_advance);
          else
            app_timer(app_timer_stop);
          frame_moving = false;
          single_step = true;
          break;
        case command_exit:
          send_close();
          return 0;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return 0;
}

// --- errors ---

std::string application_frame::error_text(hresult code) {
  // Unknown codes get the generic text. Two codes share the text about missing media.
  switch (static_cast<std::uint32_t>(code)) {
    case 0x82000001:
      return "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX is "
             "correctly installed on your\nsystem.  Also make sure that this program\nwas compiled with header "
             "files that match\nthe installed DirectX DLLs.";
    case 0x82000003: return "Could not find any compatible Direct3D\ndevices.";
    case 0x82000004:
      return "This sample cannot run in a desktop\nwindow with the current display settings.\nPlease change your "
             "desktop settings to a\n16- or 32-bit display mode and re-run this\nsample.";
    case 0x82000005: return "No hardware-accelerated Direct3D devices\nwere found.";
    case 0x82000006:
      return "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator.";
    case 0x82000007:
      return "Your Direct3D hardware accelerator cannot\nrender into a window.\nPress F2 while the app is running "
             "to see a\nlist of available devices and modes.";
    case 0x82000008:
      return "Your Direct3D hardware accelerator cannot\nrender into a window with the current\ndesktop display "
             "settings.\nPress F2 while the app is running to see a\nlist of available devices and modes.";
    case 0x82000009:
      return "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator "
             "with the current desktop display\nsettings.\nPress F2 while the app is running to see a\nlist of "
             "available devices and modes.";
    case 0x8200000a:
      return "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up).";
    case 0x8200000b:
    case 0x80070002: return "Could not load required media.";
    case 0x8200000c: return "Could not reset the Direct3D device.";
    case 0x8200000d:
      return "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but your\ncomputer "
             "only has a reduced-functionality reference device\ninstalled.  Install the DirectX SDK to get the "
             "full\nreference device.\n";
    case 0x8007000e: return "Not enough memory.";
    case 0x8876017c: return "Not enough video memory.";
    case 0x88760827: return "A serious problem occured inside the display driver.";
    default: return "Generic application error. Enable\ndebug output for detailed information.";
  }
}

hresult application_frame::display_error_message(hresult code, int kind) {
  // Once a fatal error has been shown, every later message is silent and only returns its code.
  if (error_reported_) return code;
  std::string text = error_text(code);
  if (kind == error_reference_fallback) text += kReferenceNotice;
  // A driver internal error is always fatal, whatever kind was asked for. A fatal error closes the
  // window if it exists.
  const bool fatal = kind == error_fatal || code == frame_code::driver_internal_error;
  if (fatal) {
    text += kExitNotice;
    error_reported_ = true;
    platform::show_message_box(caption, text, platform::message_box_icon::error);
    if (window && window->exists()) send_close();
  } else if (kind == error_warning || kind == error_reference_fallback) {
    platform::show_message_box(caption, text, platform::message_box_icon::warning);
  }
  return code;
}

}  // namespace hm
