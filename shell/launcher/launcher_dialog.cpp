/*
 * Builds and draws the launcher (module picker, Play, Configure, version check, web pages, Cancel)
 * and its nested settings page. run_launcher makes the launcher_dialog state, prepares the
 * settings, then runs a modal dialog whose layout is lay_out_launcher. That function returns a
 * result only on Play or Cancel. While `configuring` holds a configuration_dialog, it draws
 * lay_out_configuration instead and drops the page once the page returns OK or Cancel. Every
 * visible text is looked up in the translation table by key. Play writes the chosen module as the
 * last one and hands it to run_launcher's caller.
 */
#include "shell/launcher/launcher_dialog.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/text/text_format.h"
#include "platform/process.h"
#include "module/text/translation_table.h"
#include "shell/launcher/launcher_model.h"

namespace hm {

namespace {

// The translation's view is copied into an owned string.
std::string tr(const char* key) { return std::string(g_translation_table.get_string_by_id(key).view()); }

std::string version_text() {
  char number[16];
  // The minor part is padded to three digits: 1234 gives "1.234", 1005 gives "1.005".
  std::snprintf(number, sizeof number, "%d.%03d", program_version / 1000, program_version % 1000);
  return format_text(tr("ui_version_value"), {number});
}

// A language file writes a line break in the new-version notice as "\n"
// (and "\r"): the notice shows them as breaks, not as the two letters.
std::string unescape_dialog_text(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a backslash followed by n or r is converted; a trailing backslash or any other escape
    // stays as written.
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 'r')) {
      // The pre-increment skips the letter so that it is not copied as well.
      out += text[++i] == 'n' ? '\n' : '\r';
      continue;
    }
    out += text[i];
  }
  return out;
}

std::string version_message(std::int32_t latest) {
  // unable_to_retrieve falls through to the final return, so every result yields a message.
  switch (judge_version(latest)) {
    case version_check_result::new_version:
      return tr("ui_new_version_found") + "\n" +
             format_text(unescape_dialog_text(tr("ui_notification_new_version")), {latest});
    case version_check_result::up_to_date:
      return tr("ui_hoofmarch_is_up_to_date") + "\n" + tr("ui_notification_latest_version");
    case version_check_result::unable_to_retrieve:
      break;
  }
  return tr("ui_new_version") + "\n" + tr("ui_notification_unable_to_retreive_new_version");
}

bool checkbox(platform::dialog_ui& ui, const char* key, std::int32_t& setting, bool inverted) {
  // An inverted box shows the opposite of the setting: enable_blood 1 shows "disable blood"
  // unchecked.
  bool checked = inverted ? setting == 0 : setting != 0;
  if (!ui.checkbox(tr(key).c_str(), checked)) return false;
  // Example: inverted and newly checked gives true != true, so the setting becomes 0. The function
  // returns true only when the box changed.
  setting = (checked != inverted) ? 1 : 0;
  return true;
}

// Opens one of the maker's pages; a desktop without an opener only loses the
// page, which the log tells.
void open_page(const char* address) {
  if (!platform::open_web_page(address)) log_line(std::string("Unable to open ") + address + "\n");
}

}  // namespace

void select_launcher_module(launcher_dialog& d, int index) {
  // With no modules, the selection, note and picture stay as they are.
  if (d.modules.empty()) return;
  // Clamped: index 5 with 3 modules selects 2, and -1 selects 0.
  index = std::clamp(index, 0, static_cast<int>(d.modules.size()) - 1);
  d.selected = index;
  // The note is set only when the module's versions differ from the application's and is cleared
  // when they fit.
  switch (judge_module_versions(read_module_versions(d.modules[static_cast<std::size_t>(index)]))) {
    case module_age::newer: d.module_note = tr("ui_module_newer_than_application"); break;
    case module_age::older: d.module_note = tr("ui_module_older_than_application"); break;
    case module_age::fits: d.module_note.clear(); break;
  }
  // The picture is reloaded on every selection, including the initial one.
  d.picture = load_launcher_picture(d.modules[static_cast<std::size_t>(index)]);
}

launcher_dialog make_launcher_dialog(std::int32_t display_memory_megabytes, std::vector<std::string> display_modes,
                                     display_sample_counts sample_counts) {
  launcher_dialog d;
  d.modules = launcher_modules();
  d.selected = launcher_selection(d.modules, read_last_module());
  d.version_address = read_version_address();
  d.display_memory_megabytes = display_memory_megabytes;
  d.display_modes = std::move(display_modes);
  d.sample_counts = std::move(sample_counts);
  // Play needs a module, so this message stands alone under buttons without Play.
  if (d.modules.empty()) d.message = tr("ui_there_are_no_modules_installed");
  // The module chosen at the start is checked as a choice in the list is.
  select_launcher_module(d, d.selected);
  return d;
}

std::optional<platform::dialog_result> lay_out_launcher(launcher_dialog& d, platform::dialog_ui& ui) {
  if (d.configuring) {
    // While the page is open the launcher's widgets are not drawn. OK or Cancel closes only the
    // page and the launcher stays, so nothing is returned either way.
    const auto result = lay_out_configuration(*d.configuring, ui);
    if (result) d.configuring.reset();
    return std::nullopt;
  }
  if (!d.modules.empty()) {
    // A negative selection shows the first entry.
    int chosen = d.selected < 0 ? 0 : d.selected;
    // The combo is enabled only with more than one module; a change runs select_launcher_module
    // again, so the note and picture follow it.
    if (ui.combo(tr("ui_current_setting").c_str(), d.modules, chosen, d.modules.size() > 1))
      select_launcher_module(d, chosen);
    if (!d.module_note.empty()) ui.note(d.module_note);
    if (!d.picture.empty()) ui.picture(d.picture.pixels, d.picture.width, d.picture.height);
  }
  ui.separator();
  if (!d.modules.empty() && ui.button(tr("ui_play").c_str())) {
    // With one module the list is not consulted; a selection outside the list
    // is held to it.
    int index = d.modules.size() > 1 ? d.selected : 0;
    if (index < 0 || static_cast<std::size_t>(index) >= d.modules.size()) index = 0;
    d.chosen_module = d.modules[static_cast<std::size_t>(index)];
    // A settings store that cannot be written loses only the remembered choice.
    write_last_module(d.chosen_module);
    // OK ends the modal dialog, and run_launcher returns chosen_module.
    return platform::dialog_result::ok;
  }
  ui.same_line();
  if (ui.button(tr("ui_configure").c_str())) {
    configuration_dialog c;
    // Each press builds a fresh page from the file, so edits on an earlier cancelled page are
    // gone.
    c.copy = load_configuration_copy(d.display_memory_megabytes);
    c.display_memory_megabytes = d.display_memory_megabytes;
    c.modes = d.display_modes;
    c.sample_counts = d.sample_counts;
    c.frame_rate_field = c.copy.max_framerate;
    d.configuring = std::move(c);
    return std::nullopt;
  }
  ui.same_line();
  // Without an address to ask the check answers that it could not ask.
  if (ui.button(tr("ui_check_for_new_version").c_str()))
    d.message = version_message(get_latest_version(d.version_address, d.timeout_ms));
  if (ui.button(tr("ui_download_new_settings").c_str())) open_page(settings_page_address);
  ui.same_line();
  if (ui.button(tr("ui_website").c_str())) open_page(website_address);
  ui.same_line();
  if (ui.button(tr("ui_cancel2").c_str())) return platform::dialog_result::cancel;
  ui.text(version_text());
  if (!d.message.empty()) ui.note(d.message);
  return std::nullopt;
}

std::optional<platform::dialog_result> lay_out_configuration(configuration_dialog& d, platform::dialog_ui& ui) {
  ruv_config& c = d.copy;
  // The page takes the launcher's own window, whose title stays; its
  // caption heads the page instead.
  ui.text(tr("ui_configure_caption"));
  ui.group(tr("ui_video").c_str());
  ui.slider_int(tr("ui_texture_detail").c_str(), c.texture_detail, 0, 100);
  checkbox(ui, "ui_enable_pixel_shaders", c.use_pixel_shaders, false);
  {
    // Any nonzero vertex-shader setting maps to the second entry.
    int path = c.use_vertex_shaders != 0 ? 1 : 0;
    // The pixel shaders draw only on the shader path: choosing the renderer
    // ticks or clears their box with it, so the page never offers pixel
    // shaders to the fixed-function path.
    if (ui.combo(tr("ui_enable_vertex_shaders").c_str(), {tr("ui_directx_7"), tr("ui_directx_9")}, path, true)) {
      c.use_vertex_shaders = path;
      c.use_pixel_shaders = path;
    }
  }
  checkbox(ui, "ui_start_windowed", c.start_windowed, false);
  {
    std::int32_t typed = d.frame_rate_field;
    if (ui.input_int(tr("ui_max_frame_rate").c_str(), typed)) {
      // A rate outside 10..999 is refused in place: the field shows the copy's.
      if (frame_rate_acceptable(typed)) c.max_framerate = typed;
      // After a change the field shows the copy's rate, so a rejected value vanishes at once.
      d.frame_rate_field = c.max_framerate;
    } else {
      // Without a change the field keeps whatever input_int left in typed.
      d.frame_rate_field = typed;
    }
  }
  checkbox(ui, "ui_show_framerate", c.show_framerate, false);
  checkbox(ui, "ui_force_vsync", c.force_vsync, false);
  {
    std::vector<std::string> screens{tr("ui_use_desktop_resolution")};
    screens.insert(screens.end(), d.modes.begin(), d.modes.end());
    // Recomputed from the copy on every layout; a size no longer among the modes shows as the
    // desktop.
    int index = screen_choice(d);
    if (ui.combo(tr("ui_screen_size").c_str(), screens, index, true)) choose_screen(d, index);
  }
  {
    // Rebuilt for the mode chosen: a count it does not offer reads as off.
    const std::vector<std::int32_t> list = antialiasing_list(d, screen_choice(d));
    std::vector<std::string> counts{tr("ui_off")};
    int index = 0;
    for (std::size_t i = 1; i < list.size(); ++i) {
      counts.push_back(std::to_string(list[i]));
      if (c.antialiasing == list[i]) index = static_cast<int>(i);
    }
    // A count the chosen mode lacks (4 when a 16-bit mode offers only 2) is written as 0, so it is
    // saved as off.
    if (index == 0) c.antialiasing = 0;
    if (ui.combo(tr("ui_antialiasing").c_str(), counts, index, true))
      c.antialiasing = list[static_cast<std::size_t>(index)];
  }
  {
    // Clamped only for display; 5 shows ultra high, and the copy changes only when the combo does.
    int quality = c.shadowmap_quality < 0 ? 0 : (c.shadowmap_quality > 2 ? 2 : c.shadowmap_quality);
    if (ui.combo(tr("ui_shadow_quality").c_str(), {tr("ui_m_low"), tr("ui_m_high"), tr("ui_m_ultra_high")}, quality,
                 true))
      c.shadowmap_quality = quality;
  }
  ui.group(tr("ui_audio").c_str());
  checkbox(ui, "ui_disable_sound", c.disable_sound, false);
  checkbox(ui, "ui_disable_music", c.disable_music, false);
  // Checking "enable variation" sets disable_frequency_variation to 0.
  checkbox(ui, "ui_enable_sound_variation", c.disable_frequency_variation, true);
  ui.group(tr("ui_game").c_str());
  // Checking "disable blood" sets enable_blood to 0.
  checkbox(ui, "ui_disable_blood", c.enable_blood, true);
  checkbox(ui, "ui_enable_cheats", c.cheat_mode, false);
  checkbox(ui, "ui_enable_edit_mode", c.enable_edit_mode, false);
  ui.group(tr("ui_advanced").c_str());
  checkbox(ui, "ui_force_single_threading", c.force_single_threading, false);
  ui.separator();
  if (ui.button(tr("ui_ok2").c_str())) {
    // The field is used only when acceptable; the result is then clamped to 10..999, so a rate of
    // 5 read from the file is saved as 10.
    if (frame_rate_acceptable(d.frame_rate_field)) c.max_framerate = d.frame_rate_field;
    c.max_framerate = c.max_framerate < 10 ? 10 : (c.max_framerate > 999 ? 999 : c.max_framerate);
    // When saving fails, the page stays open and shows the failure message below its buttons.
    if (save_ruv_config(c)) return platform::dialog_result::ok;
    d.failure = format_text(tr("ui_unable_to_save_settings"), {std::string("ruv_config.txt")});
  }
  ui.same_line();
  if (ui.button(tr("ui_cancel2").c_str())) return platform::dialog_result::cancel;
  ui.same_line();
  if (ui.button(tr("ui_auto_adjust").c_str())) {
    // Clearing first_time keeps the next launcher start from probing the saved choices away; with
    // unknown memory (0) the probe changes nothing.
    c.first_time = 0;
    probe_display_memory(c, true, d.display_memory_megabytes);
  }
  if (!d.failure.empty()) ui.note(d.failure);
  return std::nullopt;
}

std::optional<std::string> run_launcher(std::int32_t display_memory_megabytes,
                                        std::vector<std::string> display_modes, display_sample_counts sample_counts,
                                        platform::dialog_hands* hands) {
  launcher_dialog d = make_launcher_dialog(display_memory_megabytes, std::move(display_modes), std::move(sample_counts));
  ruv_config start;
  // With hands given, store is false and the file is not written at start.
  if (!prepare_launcher_settings(start, display_memory_megabytes, hands == nullptr))
    d.message = format_text(tr("ui_unable_to_save_settings"), {std::string("ruv_config.txt")});
  // The lambda captures d by reference, so selections and the open page persist between layouts
  // until a result comes back.
  const platform::dialog_result result = platform::run_modal_dialog(
      "Hoofmarch", launcher_window_width, launcher_window_height,
      [&](platform::dialog_ui& ui) { return lay_out_launcher(d, ui); }, hands);
  // Any result but OK, or an empty chosen module, yields no module.
  if (result != platform::dialog_result::ok || d.chosen_module.empty()) return std::nullopt;
  return d.chosen_module;
}

}  // namespace hm
