/*
 * Turns a display-memory report into graphics defaults and supports the launcher's settings page.
 * take_display_memory reduces the platform report to megabytes, with 0 meaning unknown.
 * load_configuration_copy and prepare_launcher_settings pass that number to probe_display_memory,
 * unforced and forced respectively. The screen-list helpers map between the copy's width, height
 * and bits and an index into the dialog's mode strings, where index 0 is the desktop and modes[i]
 * sits at index i+1. antialiasing_list uses the same index convention.
 */
#include "shell/launcher/configuration.h"

#include <algorithm>

#include <cstdio>
#include <cstdlib>

#include "engine/app/device_enumeration.h"
#include "engine/core/log.h"
#include "engine/core/user_files.h"
#include "platform/fs.h"

namespace hm {

void probe_display_memory(ruv_config& config, bool force, std::int32_t megabytes) {
  // A display whose memory could not be read leaves the settings as they
  // are: guessing the most would give a small card the highest detail.
  if (megabytes <= 0) return;
  // These smallest sizes are lowered even without force, so the unforced probe in
  // load_configuration_copy still acts on them.
  if (megabytes == 4 || megabytes == 8 || megabytes == 16) {
    config.texture_detail = 0;
    config.antialiasing = 0;
    config.use_vertex_shaders = 0;
    config.shadowmap_quality = 0;
    return;
  }
  // Without force, 32 MB and more leave the file's values alone; only the first run and the page's
  // auto-adjust pass force.
  if (!force) return;
  switch (megabytes) {
    case 32:
    case 64:
      // 32 gives 20 and 64 gives 60; antialiasing keeps its value for these sizes.
      config.texture_detail = megabytes == 32 ? 20 : 60;
      config.use_vertex_shaders = 0;
      config.shadowmap_quality = 0;
      break;
    case 128:
      config.texture_detail = 80;
      config.shadowmap_quality = 1;
      break;
    default:
      config.texture_detail = 100;
      config.shadowmap_quality = 1;
      break;
  }
}

std::int32_t take_display_memory(const platform::gpu::display_memory_report& report) {
  // Returning 0 makes probe_display_memory leave the settings unchanged.
  if (report.megabytes == 0) {
    log_line("Display memory cannot be read: " + report.source +
             "; the graphics settings keep their values.\n");
    return 0;
  }
  log_line("Display memory: " + std::to_string(report.megabytes) + " MB (" + report.source + ").\n");
  return static_cast<std::int32_t>(report.megabytes);
}

ruv_config load_configuration_copy(std::int32_t display_memory_megabytes) {
  ruv_config copy;
  // The file, when present, is read over the default-constructed copy.
  if (platform::file_exists(get_user_file_path("ruv_config.txt")))
    load_ruv_config(copy);
  else
    copy.texture_detail = 70;
  probe_display_memory(copy, false, display_memory_megabytes);
  return copy;
}

bool prepare_launcher_settings(ruv_config& config, std::int32_t display_memory_megabytes, bool store) {
  set_ruv_config_defaults(config);
  load_ruv_config(config);
  // Past the first run the file's values stand: nothing is probed or written, and the result is
  // true.
  if (config.first_time == 0) return true;
  probe_display_memory(config, true, display_memory_megabytes);
  config.first_time = 0;
  // With store false no write is tried and true is returned, although the probe has already
  // changed config.
  return !store || save_ruv_config(config);
}

bool frame_rate_acceptable(std::int32_t typed) { return typed >= 10 && typed <= 999; }

int screen_choice(const configuration_dialog& d) {
  // A zero width marks the desktop, which is index 0 whatever the height or bits.
  if (d.copy.display_width == 0) return 0;
  for (std::size_t i = 0; i < d.modes.size(); ++i) {
    std::int32_t w = 0, h = 0;
    parse_resolution(d.modes[i], w, h);
    // Any mode string that does not name 16 bits counts as 32.
    const bool bits16 = d.modes[i].find("16 bits") != std::string::npos;
    // Example: a copy at 1024x768, 32 bits, that matches modes[2] gives 3. When no mode matches,
    // the loop ends and the desktop (0) is chosen.
    if (w == d.copy.display_width && h == d.copy.display_height && (bits16 ? 16 : 32) == d.copy.display_bits)
      return static_cast<int>(i) + 1;
  }
  return 0;
}

std::vector<std::int32_t> antialiasing_list(const configuration_dialog& d, int screen_index) {
  bool bits16 = false;
  // An index out of range, including the desktop's 0, takes the 32-bit counts.
  if (screen_index > 0 && static_cast<std::size_t>(screen_index) <= d.modes.size())
    bits16 = d.modes[static_cast<std::size_t>(screen_index) - 1].find("16 bits") != std::string::npos;
  const std::vector<std::int32_t>& offered = bits16 ? d.sample_counts.bits16 : d.sample_counts.bits32;
  // Off always comes first; 2 and 4 follow only when the depth offers them, in the order of
  // antialiasing_choices. For example, bits32 {2, 8} gives {0, 2}.
  std::vector<std::int32_t> list{antialiasing_choices[0]};
  for (std::size_t i = 1; i < std::size(antialiasing_choices); ++i)
    if (std::find(offered.begin(), offered.end(), antialiasing_choices[i]) != offered.end())
      list.push_back(antialiasing_choices[i]);
  return list;
}

void choose_screen(configuration_dialog& d, int index) {
  // Any index outside 1..modes.size() falls back to the desktop: zero size, 32 bits.
  if (index <= 0 || static_cast<std::size_t>(index) > d.modes.size()) {
    d.copy.display_width = 0;
    d.copy.display_height = 0;
    d.copy.display_bits = 32;
    return;
  }
  const std::string& item = d.modes[static_cast<std::size_t>(index) - 1];
  parse_resolution(item, d.copy.display_width, d.copy.display_height);
  d.copy.display_bits = item.find("16 bits") != std::string::npos ? 16 : 32;
}

}  // namespace hm
