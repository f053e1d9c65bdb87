#pragma once
// The launcher's configuration of the engine settings (ruv_config.txt): a
// copy of the settings of its own, filled from the file, edited and written
// back on OK; the running settings are not touched. Also the defaults the
// amount of display memory gives.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/settings/ruv_config.h"
#include "platform/gpu/gl_system.h"

namespace hm {

// Lowers the settings for a small display memory (megabytes; 0 when the
// platform cannot tell). 4, 8 and 16 always turn off texture detail,
// antialiasing, the shader path and shadows; with force, 32 and 64 give
// texture detail 20 and 60 without the shader path and with low shadows, 128
// gives 80 with high shadows, and anything else (256 and more) 100 with high
// shadows. Unknown memory changes nothing.
void probe_display_memory(ruv_config& config, bool force, std::int32_t megabytes);

// The display memory the driver told, in megabytes (0 when it could not be
// read), after a line in the log that says how much and where it was read,
// or why it could not be and that the graphics settings then keep their
// values.
std::int32_t take_display_memory(const platform::gpu::display_memory_report& report);

// The copy the dialog starts from: the defaults, then the file when it exists
// (texture detail 70 when it does not), then the unforced probe.
ruv_config load_configuration_copy(std::int32_t display_memory_megabytes);

// The launcher's own start: the defaults read over by the file; on the first
// run (first_time set) the forced probe, and the file written with first_time
// cleared so that the player's later choices are not probed away. False when
// the file had to be written and could not be. Without `store` the probe
// stays in `config` and the file is left as it was.
bool prepare_launcher_settings(ruv_config& config, std::int32_t display_memory_megabytes, bool store = true);

// A typed frame rate is taken only from 10 to 999.
bool frame_rate_acceptable(std::int32_t typed);

// The sample counts the full-screen modes of each colour depth offer (the
// first adapter's hardware device), ascending.
struct display_sample_counts {
  std::vector<std::int32_t> bits16;
  std::vector<std::int32_t> bits32;
};

// What the dialog edits on its copy.
struct configuration_dialog {
  ruv_config copy;
  std::int32_t display_memory_megabytes = 0;
  // The display modes as "<width>x<height> 16 bits" or "... 32 bits"; the
  // screen list shows the desktop first, then these.
  std::vector<std::string> modes;
  // What the chosen mode's depth offers decides the antialiasing list.
  display_sample_counts sample_counts;
  std::int32_t frame_rate_field = 100;
  // Set when OK could not write the file: the dialog stays open and says so.
  std::string failure;
};

// The screen list's index for the copy (0: the desktop).
int screen_choice(const configuration_dialog& d);
// Stores a choice of the screen list (0: the desktop, 32 bits).
void choose_screen(configuration_dialog& d, int index);

// The antialiasing counts the full-screen mode's choice takes as they are
// (any other count would get the mode's first multisample kind instead);
// the list offers "off" (0) and those of them the chosen mode supports.
inline constexpr std::int32_t antialiasing_choices[] = {0, 2, 4};
// The list's counts for the screen list's choice (0: the desktop, 32 bits),
// "off" first.
std::vector<std::int32_t> antialiasing_list(const configuration_dialog& d, int screen_index);

}  // namespace hm
