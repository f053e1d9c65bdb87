#pragma once
// The launcher panel shown before the game's window: the module to play (its
// picture, and a warning when its versions do not fit the program's), Play,
// Configure (the engine settings on a page of the same panel), the version
// check, the maker's Website and Download New Settings pages, Exit, and the
// version line. Laid out by functions over the panel's controls, so that tests
// can press its buttons.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/dialog.h"
#include "shell/launcher/configuration.h"
#include "shell/launcher/launcher_picture.h"

namespace hm {

// The panel's size in pixels. Tall enough for the configuration page, the
// longer of its two pages, to show its last row (OK, Cancel and Auto adjust)
// without scrolling, on a display 800 pixels high as on larger ones; a
// smaller display holds the panel to itself and the page then scrolls.
inline constexpr int launcher_window_width = 560;
inline constexpr int launcher_window_height = 640;

struct launcher_dialog {
  std::vector<std::string> modules;
  int selected = -1;
  std::string version_address;
  std::int32_t timeout_ms = 5000;
  // Lines the panel shows under its buttons (results of the last action).
  std::string message;
  // The chosen module's warning about its versions (empty when they fit).
  std::string module_note;
  // The chosen module's picture (its main.bmp, else the working folder's).
  launcher_picture picture;
  // While set, the panel shows the configuration page.
  std::optional<configuration_dialog> configuring;
  std::int32_t display_memory_megabytes = 0;
  std::vector<std::string> display_modes;
  display_sample_counts sample_counts;
  // Set by Play.
  std::string chosen_module;
};

// Makes the module at `index` the selected one, reads its versions into
// module_note and loads its picture.
void select_launcher_module(launcher_dialog& d, int index);

// Fills the launcher from the data folder and the settings store.
launcher_dialog make_launcher_dialog(std::int32_t display_memory_megabytes, std::vector<std::string> display_modes,
                                     display_sample_counts sample_counts = {});

// One frame of the launcher panel: ok with chosen_module set when Play was
// pressed (and last_module written), cancel for Exit; nothing while it stays.
std::optional<platform::dialog_result> lay_out_launcher(launcher_dialog& d, platform::dialog_ui& ui);

// One frame of the configuration page: ok when OK wrote the file, cancel for
// Cancel; nothing while it stays (also when the file could not be written).
std::optional<platform::dialog_result> lay_out_configuration(configuration_dialog& d, platform::dialog_ui& ui);

// Runs the launcher in its window; the module to play, or nothing when the
// player left it. With hands (a run without a person) the panel is played by
// them, and the first run's probe is not stored: it measured the run's own
// drawing surface, not the player's display.
std::optional<std::string> run_launcher(std::int32_t display_memory_megabytes,
                                        std::vector<std::string> display_modes,
                                        display_sample_counts sample_counts = {},
                                        platform::dialog_hands* hands = nullptr);

}  // namespace hm
