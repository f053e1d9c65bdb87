/*
 * Answers the video options screen. The first adapter's display modes are listed as unique texts,
 * and its full-screen multisample counts are collected per colour depth. Host calls are forwarded
 * to the application frame, the device resources, the scene view cache and the resource manager.
 */
#include "shell/windows/video_options_host.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "engine/app/application_frame.h"
#include "engine/app/device_enumeration.h"
#include "engine/device/device_resources.h"
#include "engine/device/effect.h"
#include "engine/resource/resource_manager.h"
#include "render/view/scene_view.h"

namespace hm {

// Texts are compared against the list built so far, so the first mode's order is kept and any
// repeat is dropped. There is no list when there are no adapters or the first adapter is null.
std::vector<std::string> enum_display_modes(const device_enumeration& enumeration) {
  std::vector<std::string> modes;
  if (enumeration.adapters.empty() || !enumeration.adapters.front()) return modes;
  for (const gpu::display_mode& m : enumeration.adapters.front()->display_modes) {
    const std::string text = display_mode_text(m);
    bool known = false;
    for (const std::string& t : modes) known = known || t == text;
    if (!known) modes.emplace_back(text);
  }
  return modes;
}

display_sample_counts enum_sample_counts(const device_enumeration& enumeration) {
  display_sample_counts out;
  if (enumeration.adapters.empty() || !enumeration.adapters.front()) return out;
  const adapter_info& adapter = *enumeration.adapters.front();
  for (const gpu::display_mode& m : adapter.display_modes) {
    // Formats with at most 5 bits per colour channel count as 16-bit; all others count as 32-bit.
    std::vector<std::int32_t>& counts = color_channel_bits(m.fmt) <= 5 ? out.bits16 : out.bits32;
    for (const auto& dev : adapter.devices) {
      if (!dev || dev->type != gpu::device_type::hal) continue;
      for (const auto& combo : dev->combinations) {
        // Only full-screen combinations whose adapter format matches this mode add counts, and
        // each count is added once per depth before the lists are sorted ascending.
        if (!combo || combo->windowed || combo->adapter_format != m.fmt) continue;
        for (const gpu::multisample_type t : combo->multisample_types)
          if (t >= 2 && std::find(counts.begin(), counts.end(), t) == counts.end()) counts.push_back(t);
      }
    }
  }
  std::sort(out.bits16.begin(), out.bits16.end());
  std::sort(out.bits32.begin(), out.bits32.end());
  return out;
}

std::vector<std::string> application_video_host::display_modes() { return enum_display_modes(frame_.enumeration); }

void application_video_host::reset_graphics_device() {
  if (frame_.windowed || !frame_.device) return;
  // The pause is lifted at the end whether or not the reset succeeded.
  frame_.pause(true);
  // Marked windowed only to be switched to full screen again in the new
  // mode: the settings and the toggle would take the screen for the window's
  // own size and place, and the way back to the window would lose them.
  const platform::rect window_place = frame_.window_bounds;
  const std::uint32_t window_width = frame_.settings.windowed_width;
  const std::uint32_t window_height = frame_.settings.windowed_height;
  frame_.windowed = true;
  frame_.settings.is_windowed = true;
  hresult hr = frame_.choose_initial_settings();
  // The windowed size is put back after the settings are chosen again, since choosing them may
  // overwrite it.
  frame_.settings.windowed_width = window_width;
  frame_.settings.windowed_height = window_height;
  // Full screen is toggled only if the settings were chosen. The window's place is restored either
  // way, and a failure shows the reset error.
  if (hr >= 0) hr = frame_.toggle_fullscreen();
  frame_.window_bounds = window_place;
  if (hr < 0) frame_.display_error_message(frame_code::reset_failed, 0);
  frame_.pause(false);
}

bool application_video_host::pixel_shaders_on() { return g_device_resources.hooks.caps.pixel_shaders_in_use; }

bool application_video_host::device_flag() { return g_scene_view.cache.hardware_shadows; }

void application_video_host::apply_gamma(float gamma) {
  if (!g_device_resources.effect) return;
  gpu::effect& e = g_device_resources.effect->get();
  const float g[4] = {gamma, gamma, gamma, gamma};
  // A gamma of 0 gets an inverse of 1 rather than a division by zero.
  const float inv = gamma != 0.0f ? 1.0f / gamma : 1.0f;
  const float gi[4] = {inv, inv, inv, inv};
  e.set_vector(e.get_parameter_by_name("output_gamma"), g);
  e.set_vector(e.get_parameter_by_name("output_gamma_inv"), gi);
}

void application_video_host::reload_file_textures() {
  // File textures are released before they are reloaded.
  g_resource_manager.release_file_textures();
  g_resource_manager.reload_file_textures();
}

}  // namespace hm
