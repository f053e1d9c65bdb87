/*
 * Builds and runs the video options screen. build() seeds each control from g_game_options or
 * g_ruv_config, clamping stored values into each control's range, and fills the resolution list
 * from the host's display modes. frame() writes each changed control back, refreshes the
 * performance estimate, and marks changes that need the explanation notice. Display modes, gamma,
 * device reset, texture reload and shader state come through a video_options_host set from
 * outside. With no host, those steps are skipped and the resolution list holds only the desktop
 * entry. On Done the config is saved and any notice is pushed; the window closes once no message
 * box is on top.
 */
#include "screens/options/video_options_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/app/device_enumeration.h"
#include "engine/core/text/text_format.h"
#include "engine/settings/game_options.h"
#include "engine/settings/ruv_config.h"
#include "module/text/translation_table.h"
#include "widgets/layout/layout_variables.h"
#include "widgets/widget/ui_manager.h"
#include "screens/menus/front_menus.h"
#include "screens/options/option_makers.h"
#include "screens/options/options_window.h"
#include "screens/options/settings_notice.h"
#include "widgets/widget/container.h"
#include "widgets/widget/widget_kinds.h"
#include "widgets/windows/window_manager.h"
#include "engine/resource/mesh.h"

namespace hm {

namespace {

constexpr std::uint32_t kTextColour = 0xFFDFCFBFu;

// File-wide host shared by build, frame and the estimate; null until set_video_options_host gives
// one.
video_options_host* g_host = nullptr;

ruv_string tr(const char* key) { return g_translation_table.get_string_by_id(key); }

bool changed(widget* w) { return w && w->take_event(ui_event::clicked); }

ruv_string percentage_text(std::int32_t value) {
  return ruv_string(format_text(tr("ui_percentage_value").view(), {value}));
}

combobox* make_choice(container& parent, const char* name, float x, float y, std::initializer_list<const char*> items,
                      std::int32_t value) {
  combobox* box = make_combobox(parent, ruv_string(name), x, y);
  // Items starting with "ui" are translation keys. Others, such as "40", are shown as written.
  for (const char* item : items) box->add_item(item[0] == 'u' && item[1] == 'i' ? tr(item) : ruv_string(item));
  box->set_value(value);
  return box;
}

slider* make_range_slider(container& parent, float y, float low, float high, float value) {
  slider* s = make_slider(parent, 0.56f, y, 1.0f);
  s->float_min = low;
  s->float_max = high;
  s->set_float_value(std::clamp(value, low, high));
  return s;
}

}  // namespace

video_options_host* current_video_options_host() { return g_host; }

// Returns the previous host so a caller can put it back afterwards.
video_options_host* set_video_options_host(video_options_host* host) {
  video_options_host* previous = g_host;
  g_host = host;
  return previous;
}

// Sums the per-option costs, scales them by shader and texture factors and by screen size, then
// inverts the total. For example, with all options 0 or off, no pixel shaders, texture detail 100
// and width 0: a = 100, times 1.0, at 1280 by 1024 gives 100 × 1580/1100 × 1274/850 ≈ 215.3, and
// 30000 / 215.3 gives 139.
std::int32_t estimate_performance(const game_options& o, const ruv_config& c, bool pixel_shaders, bool device_flag) {
  double a = o.character_shadows == 0 ? 100.0 : 100.0 + 5.0 * o.character_shadow_detail;
  a += 5.0 * o.blood_stains + 6.0 * o.particle_systems + 0.2 * std::min(o.corpse_limit, 100) +
       std::min(o.ragdoll_limit, 5) + 0.1 * o.grass_density + 10.0 * o.character_detail;
  if (o.environment_shadows != 0) {
    if (c.active_shadowmap_quality >= 2) a += 3.0;
    if (pixel_shaders)
      a *= device_flag ? 1.1 : 1.25;
    else
      a += 4.0;
  }
  if (o.plant_shadows == 2 && pixel_shaders) a *= device_flag ? 1.1 : 1.2;
  // With fake reflections off (0), pixel shaders multiply the cost by 1.65; with them on (1), the
  // factor is 1.
  if (pixel_shaders) a *= 1.0 + 0.65 * (1 - c.fake_reflections);
  a *= 1.0 + 0.03 * o.anisotropic_filtering;
  a *= (c.texture_detail + 400) * 0.002;
  double w = c.display_width, h = c.display_height;
  // A width of 0 or less is costed as 1280 by 1024. Width 0 is what selects the desktop entry in
  // the resolution list.
  if (c.display_width <= 0) {
    w = 1280.0;
    h = 1024.0;
  }
  const double cost = a * (w + 300.0) / 1100.0 * (h + 250.0) / 850.0;
  // A cost that is not positive, including NaN, yields 0. A huge figure is capped at the int32
  // maximum instead of overflowing the cast.
  if (!(cost > 0.0)) return 0;
  const double figure = 30000.0 / cost;
  return figure >= 2147483647.0 ? 2147483647 : static_cast<std::int32_t>(figure);
}

std::string gamma_text(float gamma) {
  // Truncates to hundredths and puts a point after the first digit. For example, 1.857 gives 185,
  // which becomes "1.85". The slider's 1.5..2.5 range keeps this at three digits.
  const std::string digits = std::to_string(static_cast<std::int32_t>(gamma * 100.0f));
  const std::string text = digits.substr(0, 1) + "." + digits.substr(1);
  // The value 2.20 returns empty, which show_gamma() displays as the translated default.
  return text == "2.20" ? std::string() : text;
}

// The drawing path the game takes, in the player's language (the names of
// another graphics interface's versions would tell the player something
// untrue), short enough to stand clear of the Change button.
ruv_string renderer_name(bool vertex_shaders) {
  return tr(vertex_shaders ? "ui_renderer_shaders" : "ui_renderer_no_shaders");
}

void video_options_window::build() {
  // frame() switches away whenever closing is set, so a rebuild must clear it along with the
  // pending notice.
  closing = false;
  settings_notice_pending = false;
  // Kept so Done reloads textures only when texture detail actually changed during this visit.
  initial_texture_detail = g_ruv_config.texture_detail;
  window_container* r = make_options_root(kTextColour);
  root = r;
  game_options& o = g_game_options;
  ruv_config& c = g_ruv_config;

  done_button = make_medium_button(*r, tr("ui_done"), 0.75f, 0.02f, 0.05f);
  renderer_text = make_text_label(*r, renderer_name(c.use_vertex_shaders != 0), 0.52f, 0.7f, 0.3f, 0.035f);
  renderer_text->set_text_flags(ui_text_flag::align_left);
  renderer_text->set_colour(kTextColour);

  auto label = [&](const char* key, float y) { return make_option_label(*r, key, 0.2f, y, 0.3f, 0.035f); };
  auto value_text = [&](float y) {
    widget* t = make_text_label(*r, ruv_string(), 0.823f, y, 0.3f, 0.035f);
    t->set_text_flags(ui_text_flag::align_left);
    t->set_colour(kTextColour);
    return t;
  };
  label("ui_enable_vertex_shaders2", 0.7f);
  label("ui_screen_size2", 0.66f);
  gamma_label = label("ui_gamma", 0.62f);
  gamma_value_text = value_text(0.615f);
  label("ui_shadow_quality2", 0.58f);
  label("ui_texture_detail", 0.54f);
  texture_detail_text = value_text(0.535f);
  // Shows the stored value, which can lie outside the slider's 10..100 range until the slider is
  // moved.
  texture_detail_text->set_text(percentage_text(c.texture_detail));
  label("ui_grass_density", 0.5f);
  grass_density_text = value_text(0.495f);
  grass_density_text->set_text(percentage_text(o.grass_density));
  label("ui_character_detail", 0.46f);
  make_option_label(*r, "ui_low", 0.52f, 0.45f, 0.03f, 0.05f);
  make_option_label(*r, "ui_high", 0.823f, 0.45f, 0.03f, 0.05f);
  label("ui_character_shadow_detail", 0.42f);
  make_option_label(*r, "ui_low", 0.52f, 0.41f, 0.03f, 0.05f);
  make_option_label(*r, "ui_high", 0.823f, 0.41f, 0.03f, 0.05f);
  const struct {
    const char* key;
    float y;
  } rows[] = {{"ui_number_of_corpses", 0.38f},   {"ui_number_of_ragdolls", 0.34f},
              {"ui_blood_stains", 0.3f},         {"ui_dynamic_lighting", 0.26f},
              {"ui_character_shadows", 0.22f},   {"ui_environment_shadows", 0.18f},
              {"ui_realistic_shadows_on_plants", 0.14f}, {"ui_particle_systems", 0.1f},
              {"ui_anisotropic_filtering", 0.06f}, {"ui_fast_water_reflection", 0.02f}};
  for (const auto& row : rows) label(row.key, row.y);

  performance_text = make_text_label(*r, ruv_string(), 0.68f, 0.08f, 0.3f, 0.035f);
  performance_text->set_text_flags(ui_text_flag::centre);
  performance_text->set_colour(kTextColour);

  change_button = make_medium_button(*r, tr("ui_change"), 0.65f, 0.705f, 0.035f);

  resolution_box = make_combobox(*r, ruv_string("Resolution"), 0.52f, 0.665f);
  // Slots without a mesh are skipped; the others shrink to 70% in width and height.
  for (int slot : {slot_up, slot_down, slot_hover}) {
    if (mesh* m = resolution_box->get_mesh(slot)) m->scale(0.7f, 0.7f, 1.0f);
  }
  // The box is as large as its smaller looks: clicks and its text keep to
  // what is drawn.
  resolution_box->update_bounds();
  resolution_box->set_text_size({0.014f, 0.014f});
  resolution_box->set_text_position({0.014f, 0.00805f});
  // A smaller list to match the smaller box.
  for (float& v : resolution_box->layout) v *= 0.7f;
  // Modes are walked from last to first. Only 32-bit modes are listed, plus 16-bit ones when the
  // config uses 16 bits.
  const std::vector<std::string> modes = g_host ? g_host->display_modes() : std::vector<std::string>();
  char current[32];
  std::snprintf(current, sizeof current, "%dx%d", c.display_width, c.display_height);
  for (auto it = modes.rbegin(); it != modes.rend(); ++it) {
    const bool wanted = it->find("32 bits") != std::string::npos ||
                        (c.display_bits == 16 && it->find("16 bits") != std::string::npos);
    if (!wanted) continue;
    resolution_box->add_item(ruv_string(*it));
    // The selection is a substring match on "WxH". Each match overwrites the last, so the latest
    // matching item added stays selected.
    if (it->find(current) != std::string::npos)
      resolution_box->set_value(static_cast<std::int32_t>(resolution_box->items.size()) - 1);
  }
  // The desktop entry is always last and is chosen when the configured width is 0.
  resolution_box->add_item(tr("ui_use_desktop_resolution2"));
  if (c.display_width == 0) resolution_box->set_value(static_cast<std::int32_t>(resolution_box->items.size()) - 1);

  gamma_slider = make_range_slider(*r, 0.625f, 1.5f, 2.5f, o.gamma);
  show_gamma();
  // The index runs opposite to the quality: quality 2 is item 0 (ultra high), and quality 0 is
  // item 2 (low).
  shadow_quality_box = make_choice(*r, "ShadowQ", 0.52f, 0.585f, {"ui_m_ultra_high2", "ui_m_high2", "ui_m_low2"},
                                   2 - std::clamp(c.active_shadowmap_quality, 0, 2));
  // The screen's range is 10..100; the stored value keeps its own until moved.
  texture_detail_slider = make_range_slider(*r, 0.545f, 10.0f, 100.0f, static_cast<float>(c.texture_detail));
  grass_density_slider = make_range_slider(*r, 0.505f, 0.0f, 100.0f, static_cast<float>(o.grass_density));
  character_detail_slider = make_range_slider(*r, 0.465f, 0.0f, 1.0f, o.character_detail);
  character_shadow_detail_slider = make_range_slider(*r, 0.425f, 0.0f, 1.0f, o.character_shadow_detail);
  // Level 5 maps to item 0 (unlimited) and level 0 to item 5 ("0"); frame() reverses this with 5
  // minus the index.
  corpses_box = make_choice(*r, "Corpses", 0.52f, 0.385f, {"ui_unlimited", "40", "20", "10", "5", "0"},
                            5 - std::clamp(o.corpses_level, 0, 5));
  ragdolls_box = make_choice(*r, "Ragdolls", 0.52f, 0.345f, {"ui_unlimited", "10", "5", "3", "1", "0"},
                             5 - std::clamp(o.ragdolls_level, 0, 5));
  blood_box = make_choice(*r, "Blood", 0.52f, 0.305f, {"ui_off2", "ui_near_player_only", "ui_on"},
                          std::clamp(o.blood_stains, 0, 2));
  dynamic_lighting_toggle = make_option_toggle(*r, 0.52f, 0.265f, 0.035f, o.dynamic_lighting);
  character_shadows_toggle = make_option_toggle(*r, 0.52f, 0.225f, 0.035f, o.character_shadows);
  environment_shadows_toggle = make_option_toggle(*r, 0.52f, 0.185f, 0.035f, o.environment_shadows);
  plant_shadows_box = make_choice(*r, "PlantShadows", 0.52f, 0.145f, {"ui_none", "ui_quick", "ui_full"},
                                  std::clamp(o.plant_shadows, 0, 2));
  particle_systems_toggle = make_option_toggle(*r, 0.52f, 0.105f, 0.035f, o.particle_systems);
  anisotropic_toggle = make_option_toggle(*r, 0.52f, 0.065f, 0.035f, o.anisotropic_filtering);
  water_reflection_toggle = make_option_toggle(*r, 0.52f, 0.025f, 0.035f, c.fake_reflections);
  show_estimate();
  g_ui_manager.redraw = 1;
  // Without a host reporting pixel shaders, the gamma row is built but hidden.
  if (!(g_host && g_host->pixel_shaders_on())) {
    gamma_slider->hide();
    gamma_label->hide();
    gamma_value_text->hide();
  }
}

void video_options_window::show_estimate() {
  const bool pixel = g_host && g_host->pixel_shaders_on();
  const bool flag = g_host && g_host->device_flag();
  const std::int32_t figure = estimate_performance(g_game_options, g_ruv_config, pixel, flag);
  performance_text->set_text(ruv_string(format_text(tr("ui_estimated_performance").view(), {figure})));
}

void video_options_window::show_gamma() {
  const std::string text = gamma_text(g_game_options.gamma);
  gamma_value_text->set_text(text.empty() ? tr("ui_default") : ruv_string(text));
}

void video_options_window::frame(float /*seconds*/) {
  game_options& o = g_game_options;
  ruv_config& c = g_ruv_config;
  // Changes to settings passed with notice true add the graphics explanation to Done's notice.
  // Every change refreshes the estimate.
  auto toggle = [&](widget* t, std::int32_t& setting, bool notice) {
    if (!changed(t)) return;
    setting = t->get_value() != 0 ? 1 : 0;
    label_toggle(*t);
    if (notice) settings_notice_pending = true;
    show_estimate();
  };
  if (changed(blood_box)) {
    o.blood_stains = blood_box->get_value();
    show_estimate();
  }
  // The notice is titled with the row's own label ("Renderer"), for the
  // reason the renderer's name is shown as it is.
  if (changed(change_button)) push_notice(tr("ui_enable_vertex_shaders"), tr("ui_change_directx_explanation"));
  toggle(dynamic_lighting_toggle, o.dynamic_lighting, false);
  toggle(character_shadows_toggle, o.character_shadows, false);
  toggle(environment_shadows_toggle, o.environment_shadows, true);
  if (changed(plant_shadows_box)) {
    o.plant_shadows = plant_shadows_box->get_value();
    settings_notice_pending = true;
    show_estimate();
  }
  toggle(particle_systems_toggle, o.particle_systems, false);
  toggle(anisotropic_toggle, o.anisotropic_filtering, false);
  toggle(water_reflection_toggle, c.fake_reflections, true);
  if (changed(shadow_quality_box)) {
    // The configured quality too: the shadow pass puts the one in force back
    // to the configured one on the next frame, and only the configured one is
    // saved, so setting the one in force alone would undo the choice.
    c.shadowmap_quality = c.active_shadowmap_quality = 2 - shadow_quality_box->get_value();
    settings_notice_pending = true;
    show_estimate();
  }
  if (changed(corpses_box)) {
    o.set_corpses_level(5 - corpses_box->get_value());
    show_estimate();
  }
  if (changed(ragdolls_box)) {
    o.set_ragdolls_level(5 - ragdolls_box->get_value());
    show_estimate();
  }
  if (changed(gamma_slider)) {
    o.gamma = gamma_slider->get_float_value();
    // Gamma is applied at once through the host, so the player sees the effect while dragging.
    if (g_host) g_host->apply_gamma(o.gamma);
    show_gamma();
  }
  if (changed(grass_density_slider)) {
    // The slider value is truncated, so 49.8 is stored as 49 percent.
    o.grass_density = static_cast<std::int32_t>(grass_density_slider->get_float_value());
    grass_density_text->set_text(percentage_text(o.grass_density));
    settings_notice_pending = true;
    show_estimate();
  }
  if (changed(character_detail_slider)) {
    o.character_detail = character_detail_slider->get_float_value();
    show_estimate();
  }
  if (changed(character_shadow_detail_slider)) {
    o.character_shadow_detail = character_shadow_detail_slider->get_float_value();
    show_estimate();
  }
  if (changed(texture_detail_slider)) {
    c.texture_detail = static_cast<std::int32_t>(texture_detail_slider->get_float_value());
    texture_detail_text->set_text(percentage_text(c.texture_detail));
    show_estimate();
  }
  if (changed(resolution_box)) {
    const auto index = static_cast<std::size_t>(resolution_box->get_value());
    // An index outside the list hands parse_resolution an empty string.
    const std::string item = index < resolution_box->items.size() ? std::string(resolution_box->items[index].view()) : "";
    parse_resolution(item, c.display_width, c.display_height);
    // Each resolution choice resets the graphics device straight away.
    if (g_host) g_host->reset_graphics_device();
    show_estimate();
  }
  if (changed(done_button)) {
    closing = true;
    if (c.texture_detail != initial_texture_detail && g_host) g_host->reload_file_textures();
    std::string text;
    // A file that cannot be written leaves this run's settings as they are.
    if (!save_ruv_config(c)) text = unable_to_save_text("ruv_config.txt");
    if (settings_notice_pending) {
      // When both messages apply, they are joined by a blank line into one notice.
      if (!text.empty()) text += "\n\n";
      text += tr("ui_change_graphics_settings_explanation").view();
    }
    // A notice is pushed only when there is something to say; otherwise the window closes on this
    // same frame.
    if (!text.empty()) push_notice(ruv_string(), ruv_string(text));
  }
  // closing stays set across frames, so the window waits until the notice is dismissed and then
  // returns.
  if (closing && g_window_manager.top_id() != window_id::message_box) g_window_manager.set_window(return_window);
}

}  // namespace hm
