/*
 * Runs the device-settings dialog over a device_enumeration's lists. Each list's items carry a
 * 64-bit value: a pointer to an adapter or device, a format, a packed size or a plain number.
 * Choosing an item queues that list's step, and run_pending works through the queue so that each
 * step refills the lists below it and writes the choice into the current half of a copy of the
 * settings. lay_out_device_settings_panel draws the lists through a dialog_ui, either on screen or
 * replayed from recorded tool lines. OK is accepted only when settings_half_problem finds nothing
 * wrong.
 */
#include "engine/app/device_settings_dialog.h"

#include "platform/window/window.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

#include "platform/window/dialog.h"
#include "platform/window/tool_window.h"

namespace hm {
namespace {

// Adapter and device items keep their object's address as the item value; pointer_of turns it
// back, so the enumeration must outlive the dialog.
std::uint64_t value_of(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
template <typename T>
T* pointer_of(std::uint64_t v) {
  return reinterpret_cast<T*>(static_cast<std::uintptr_t>(v));
}

// Packs a resolution into one item value, height above width: 1024 by 768 gives 768 * 65536 + 1024
// = 50332672. The resolution step unpacks the width from the low 16 bits.
std::uint64_t size_value(std::uint32_t width, std::uint32_t height) {
  return static_cast<std::uint64_t>(height) * 65536 + width;
}

std::string size_text(std::uint32_t width, std::uint32_t height) {
  char text[64];
  std::snprintf(text, sizeof text, "%u by %u", width, height);
  return text;
}

std::string rate_text(std::uint32_t rate) {
  // A refresh rate of 0 is shown as the default rate, not as "0 Hz".
  if (rate == 0) return "Default Rate";
  char text[32];
  std::snprintf(text, sizeof text, "%u Hz", rate);
  return text;
}

}  // namespace

const std::vector<std::pair<int, const char*>>& device_settings_dialog::layout() {
  // The order of this table sets both the order of lists_ and the order of the combos on the
  // panel; the adapter and device entries are drawn first in their own group.
  static const std::vector<std::pair<int, const char*>> lists = {
      {list_adapter, "&Adapter:"},
      {list_device, "&Device:"},
      {list_adapter_format, "Adapter format:"},
      {list_resolution, "Resolution:"},
      {list_refresh_rate, "Refresh rate:"},
      {list_back_buffer_format, "Back buffer format:"},
      {list_depth_stencil_format, "Depth/stencil format:"},
      {list_multisample_type, "&Multisample Type:"},
      {list_multisample_quality, "Multisample quality:"},
      {list_vertex_processing, "Vertex processing:"},
      {list_present_interval, "Present interval:"},
  };
  return lists;
}

device_settings_dialog::device_settings_dialog(const device_enumeration& enumeration, const device_settings& settings)
    : enumeration_(enumeration), settings_(settings) {
  // One list per layout entry, all empty and unselected until a step fills them.
  for (const auto& [id, label] : layout()) {
    list l;
    l.id = id;
    lists_.push_back(l);
  }
  std::vector<item> adapters;
  for (const auto& a : enumeration_.adapters) {
    // Descriptions are cut to 511 characters.
    std::string text = a->identifier.description.substr(0, 511);
    adapters.push_back({text, value_of(a.get())});
  }
  std::uint64_t current = 0;
  // The adapter preselected is the one whose ordinal matches the current half's combination; with
  // no combination the value 0 matches no adapter, so the first adapter is taken.
  if (const device_combination* c = half().combination)
    if (const adapter_info* a = enumeration_.find_adapter(c->adapter_ordinal)) current = value_of(a);
  fill(list_adapter, std::move(adapters), current);
  // The adapter selection cascades through every step below it, so the dialog opens with all lists
  // filled.
  run_pending();
}

device_settings_dialog::list& device_settings_dialog::at(int id) {
  for (auto& l : lists_)
    if (l.id == id) return l;
  // An unknown id falls back to the first list rather than failing.
  return lists_.front();
}

const device_settings_dialog::list& device_settings_dialog::get(int id) const {
  for (const auto& l : lists_)
    if (l.id == id) return l;
  return lists_.front();
}

// Replaces a list's items and selects the item whose value equals current, or the first item if
// none does. With once set, an item whose text is already present is dropped, keeping the first.
// An empty list stays unselected and queues no step, so the lists below it are not refilled.
void device_settings_dialog::fill(int id, std::vector<item> items, std::uint64_t current, bool once) {
  list& l = at(id);
  l.items.clear();
  l.selected = -1;
  for (auto& it : items) {
    if (once && std::any_of(l.items.begin(), l.items.end(), [&](const item& o) { return o.text == it.text; }))
      continue;
    l.items.push_back(std::move(it));
  }
  int chosen = -1;
  for (std::size_t i = 0; i < l.items.size(); ++i)
    if (l.items[i].value == current) {
      chosen = static_cast<int>(i);
      break;
    }
  if (chosen < 0 && !l.items.empty()) chosen = 0;
  if (chosen >= 0) select(id, chosen);
}

void device_settings_dialog::select(int id, int index) {
  list& l = at(id);
  // Out-of-range indexes are ignored, so nothing is queued for them.
  if (index < 0 || index >= static_cast<int>(l.items.size())) return;
  l.selected = index;
  pending_.push_back(id);
}

void device_settings_dialog::choose(int id, int index) {
  const list& l = at(id);
  // Choices on a disabled list, such as the mode lists in windowed mode, are ignored.
  if (!l.enabled) return;
  // Any earlier OK complaint is cleared as soon as the user changes something.
  message_.clear();
  select(id, index);
  run_pending();
}

void device_settings_dialog::choose_windowed(bool windowed) {
  // Switching to a mode the device has no combination for is ignored.
  if (windowed ? !window_enabled_ : !fullscreen_enabled_) return;
  message_.clear();
  window_checked_ = windowed;
  mode_step();
  run_pending();
}

bool device_settings_dialog::press_ok() {
  // A combination that does not belong to the chosen adapter and device would
  // hand the device creation a mismatch: the user is told instead of the
  // choice vanishing when the dialog closes.
  message_ = settings_half_problem(settings_.current(), enumeration_.uses_depth_buffer);
  // OK succeeds only when no problem text was produced; otherwise the text stays in message_ and
  // the panel shows it.
  return message_.empty();
}

void device_settings_dialog::run_pending() {
  // A selection made by a step runs its own step only after that step ended.
  while (!pending_.empty()) {
    const int id = pending_.front();
    pending_.pop_front();
    run_step(id);
  }
}

void device_settings_dialog::run_step(int id) {
  const list& l = at(id);
  // A list with no valid selection has nothing to apply.
  if (l.selected < 0 || l.selected >= static_cast<int>(l.items.size())) return;
  const std::uint64_t value = l.items[static_cast<std::size_t>(l.selected)].value;
  switch (id) {
    case list_adapter: {
      // A new adapter invalidates the device pointer until the device step runs.
      adapter_ = pointer_of<const adapter_info>(value);
      device_ = nullptr;
      std::vector<item> devices;
      for (const auto& d : adapter_->devices) devices.push_back({device_type_name(d->type), value_of(d.get())});
      std::uint64_t current = 0;
      // The device preselected has the same device type as the current combination; if several
      // match, the last one wins.
      if (const device_combination* c = half().combination)
        for (const auto& d : adapter_->devices)
          if (d->type == c->type) current = value_of(d.get());
      fill(list_device, std::move(devices), current);
      break;
    }
    case list_device:
      device_ = pointer_of<const device_info>(value);
      device_step();
      break;
    case list_adapter_format: {
      const auto fmt = static_cast<gpu::format>(value);
      // Only full screen takes the adapter format from this list; the windowed half keeps the
      // format of its own display mode.
      if (!settings_.is_windowed) {
        settings_.fullscreen.display_mode.fmt = fmt;
        std::vector<item> sizes;
        for (const auto& m : adapter_->display_modes)
          if (m.fmt == fmt) sizes.push_back({size_text(m.width, m.height), size_value(m.width, m.height)});
        const auto& mode = settings_.fullscreen.display_mode;
        fill(list_resolution, std::move(sizes), size_value(mode.width, mode.height), true);
      }
      // The back-buffer formats of the device's combinations of this kind.
      std::vector<item> formats;
      if (device_)
        for (const auto& c : device_->combinations)
          if (c->windowed == settings_.is_windowed && c->adapter_format == half().display_mode.fmt)
            formats.push_back({format_name(c->back_buffer_format), static_cast<std::uint64_t>(c->back_buffer_format)});
      const std::uint64_t current =
          half().combination ? static_cast<std::uint64_t>(half().combination->back_buffer_format) : 0;
      fill(list_back_buffer_format, std::move(formats), current, true);
      break;
    }
    case list_resolution: {
      // In windowed mode the resolution list holds only the window size and is disabled, so the
      // fullscreen mode is left alone.
      if (settings_.is_windowed) break;
      auto& mode = settings_.fullscreen.display_mode;
      // Unpacks what size_value packed: the low 16 bits are the width and the rest the height.
      mode.width = static_cast<std::uint32_t>(value & 0xFFFF);
      mode.height = static_cast<std::uint32_t>(value >> 16);
      std::vector<item> rates;
      for (const auto& m : adapter_->display_modes)
        if (m.fmt == mode.fmt && m.width == mode.width && m.height == mode.height)
          rates.push_back({rate_text(m.refresh_rate), m.refresh_rate});
      fill(list_refresh_rate, std::move(rates), mode.refresh_rate, true);
      break;
    }
    case list_refresh_rate:
      if (!settings_.is_windowed) settings_.fullscreen.display_mode.refresh_rate = static_cast<std::uint32_t>(value);
      break;
    case list_back_buffer_format: {
      if (!device_) break;
      device_combination* combo = find_combination(*device_, settings_.is_windowed, half().display_mode.fmt,
                                                   static_cast<gpu::format>(value));
      // Without a matching combination the lists below keep their earlier contents.
      if (!combo) break;
      half().combination = combo;
      std::vector<item> depth;
      if (enumeration_.uses_depth_buffer) {
        for (gpu::format f : combo->depth_stencil_formats) depth.push_back({format_name(f), static_cast<std::uint64_t>(f)});
        fill(list_depth_stencil_format, std::move(depth), static_cast<std::uint64_t>(half().depth_stencil_format));
        at(list_depth_stencil_format).enabled = true;
      } else {
        // Without a depth buffer a single disabled placeholder is still selected, so its step runs
        // and fills the multisample list.
        fill(list_depth_stencil_format, {{"(not used)", 0}}, 0);
        at(list_depth_stencil_format).enabled = false;
      }
      std::vector<item> processing;
      for (gpu::vertex_processing v : combo->vertex_processing_types)
        processing.push_back({vertex_processing_name(v), static_cast<std::uint64_t>(v)});
      fill(list_vertex_processing, std::move(processing), static_cast<std::uint64_t>(half().processing));
      std::vector<item> intervals;
      for (gpu::present_interval i : combo->present_intervals)
        intervals.push_back({present_interval_name(i), static_cast<std::uint64_t>(i)});
      fill(list_present_interval, std::move(intervals), static_cast<std::uint64_t>(half().interval));
      break;
    }
    // Runs after both a real depth format and the placeholder; only a real depth format is stored.
    case list_depth_stencil_format: {
      if (enumeration_.uses_depth_buffer) half().depth_stencil_format = static_cast<gpu::format>(value);
      // The multisample list is filled with or without a depth buffer, so that a
      // combination's multisample settings always come from that combination.
      const device_combination* combo = half().combination;
      if (!combo) break;
      std::vector<item> types;
      for (gpu::multisample_type t : combo->multisample_types) {
        // A multisample type is left out when the combination lists it as conflicting with the
        // chosen depth format; without a depth buffer none is left out.
        const bool conflict =
            enumeration_.uses_depth_buffer &&
            std::find(combo->depth_multisample_conflicts.begin(), combo->depth_multisample_conflicts.end(),
                      std::make_pair(half().depth_stencil_format, t)) != combo->depth_multisample_conflicts.end();
        if (!conflict) types.push_back({multisample_type_name(t), static_cast<std::uint64_t>(t)});
      }
      fill(list_multisample_type, std::move(types), static_cast<std::uint64_t>(half().multisample));
      break;
    }
    case list_multisample_type: {
      half().multisample = static_cast<gpu::multisample_type>(value);
      std::uint32_t levels = 0;
      if (const device_combination* combo = half().combination)
        for (std::size_t i = 0; i < combo->multisample_types.size(); ++i)
          if (combo->multisample_types[i] == half().multisample) levels = combo->multisample_qualities[i];
      std::vector<item> qualities;
      // Quality items run from 0 to levels minus one; with zero levels the list is empty and the
      // stored quality is kept.
      for (std::uint32_t q = 0; q < levels; ++q) qualities.push_back({std::to_string(q), q});
      fill(list_multisample_quality, std::move(qualities), half().multisample_quality);
      break;
    }
    case list_multisample_quality: half().multisample_quality = static_cast<std::uint32_t>(value); break;
    case list_vertex_processing: half().processing = static_cast<gpu::vertex_processing>(value); break;
    case list_present_interval: half().interval = static_cast<gpu::present_interval>(value); break;
    default: break;
  }
}

void device_settings_dialog::device_step() {
  bool has_windowed = false;
  bool has_fullscreen = false;
  // A device offers a mode if at least one of its combinations is of that kind.
  for (const auto& c : device_->combinations) (c->windowed ? has_windowed : has_fullscreen) = true;
  window_enabled_ = has_windowed;
  fullscreen_enabled_ = has_fullscreen;
  // Windowed stays checked only if the settings were windowed and the device allows it; otherwise
  // full screen is used.
  window_checked_ = settings_.is_windowed && has_windowed;
  mode_step();
}

void device_settings_dialog::mode_step() {
  // Runs only once both an adapter and a device are chosen.
  if (!adapter_ || !device_) return;
  const std::vector<int> mode_lists = {list_adapter_format, list_resolution, list_refresh_rate};
  // A half that changes adapter or device keeps no combination of the old one.
  auto take = [&](device_settings_half& h) {
    // Clears the combination when the device changes, so a combination of another device is never
    // kept; the adapter and device pointers then point at the new choice.
    if (h.device != device_) h.combination = nullptr;
    h.adapter = const_cast<adapter_info*>(adapter_);
    h.device = const_cast<device_info*>(device_);
  };
  if (window_checked_) {
    settings_.is_windowed = true;
    take(settings_.windowed);
    const auto& mode = settings_.windowed.display_mode;
    // Windowed mode shows the windowed half's own format, size and rate as single-item lists that
    // cannot be changed.
    fill(list_adapter_format, {{format_name(mode.fmt), static_cast<std::uint64_t>(mode.fmt)}},
         static_cast<std::uint64_t>(mode.fmt));
    fill(list_resolution, {{size_text(mode.width, mode.height), size_value(mode.width, mode.height)}},
         size_value(mode.width, mode.height));
    fill(list_refresh_rate, {{rate_text(mode.refresh_rate), mode.refresh_rate}}, mode.refresh_rate);
    for (int id : mode_lists) at(id).enabled = false;
  } else {
    settings_.is_windowed = false;
    take(settings_.fullscreen);
    std::vector<item> formats;
    // Full screen lists the adapter formats of every fullscreen combination, one item per format
    // because once is set.
    for (const auto& c : device_->combinations)
      if (!c->windowed) formats.push_back({format_name(c->adapter_format), static_cast<std::uint64_t>(c->adapter_format)});
    fill(list_adapter_format, std::move(formats), static_cast<std::uint64_t>(settings_.fullscreen.display_mode.fmt),
         true);
    for (int id : mode_lists) at(id).enabled = true;
  }
}

std::optional<platform::dialog_result> lay_out_device_settings_panel(device_settings_dialog& dialog,
                                                                     platform::dialog_ui& ui) {
  ui.group("Rendering device");
  // Draws the adapter and device combos first, in that order, using the labels from layout.
  for (int id : {device_settings_dialog::list_adapter, device_settings_dialog::list_device}) {
    for (const auto& [list_id, label] : device_settings_dialog::layout()) {
      if (list_id != id) continue;
      const auto& l = dialog.get(id);
      std::vector<std::string> texts;
      for (const auto& it : l.items) texts.push_back(it.text);
      int selected = l.selected;
      // A combo reports a change and the dialog applies it at once, so the lists below are
      // refilled before the next frame draws them.
      if (ui.combo(label, texts, selected, l.enabled)) dialog.choose(id, selected);
    }
  }
  ui.group("Rendering mode");
  if (ui.radio("Use desktop &window", dialog.window_button_checked(), dialog.window_button_enabled()))
    dialog.choose_windowed(true);
  if (ui.radio("&Fullscreen mode:", !dialog.window_button_checked(), dialog.fullscreen_button_enabled()))
    dialog.choose_windowed(false);
  // Draws the remaining lists in layout order and starts a Multisample group before the
  // multisample type list.
  for (const auto& [id, label] : device_settings_dialog::layout()) {
    if (id == device_settings_dialog::list_adapter || id == device_settings_dialog::list_device) continue;
    if (id == device_settings_dialog::list_multisample_type) ui.group("Multisample");
    const auto& l = dialog.get(id);
    std::vector<std::string> texts;
    for (const auto& it : l.items) texts.push_back(it.text);
    int selected = l.selected;
    if (ui.combo(label, texts, selected, l.enabled)) dialog.choose(id, selected);
  }
  ui.separator();
  if (!dialog.message().empty()) ui.note(dialog.message());
  // A rejected OK returns nothing, so the panel stays open and shows the message on the next pass.
  if (ui.button("OK") && dialog.press_ok()) return platform::dialog_result::ok;
  ui.same_line();
  if (ui.button("Cancel")) return platform::dialog_result::cancel;
  return std::nullopt;
}

namespace {

// The panel's controls answering from a recording's tool lines, by their
// labels as shown ("Fullscreen mode:", "Resolution:", "OK"): a click for the
// buttons and radio buttons, a value (an item's text or number) for the
// lists and fields. Counts what it took, so that a pass that took nothing
// tells the player is gone.
class replayed_dialog_ui final : public platform::dialog_ui {
 public:
  explicit replayed_dialog_ui(platform::tool_input_source& source) : source_(source) {}
  int taken = 0;

  void group(const char*) override {}
  // A recorded value first names an item's text; if no item has that text, it is read as a whole
  // decimal index. Anything else is treated as no change, though the recorded line is still used
  // up.
  bool combo(const char* label, const std::vector<std::string>& items, int& selected, bool enabled) override {
    const std::optional<std::string> v = value(label);
    if (!v || !enabled) return false;
    const auto it = std::find(items.begin(), items.end(), *v);
    int index = -1;
    if (it != items.end()) {
      index = static_cast<int>(it - items.begin());
    } else {
      const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), index);
      if (ec != std::errc() || end != v->data() + v->size() || index < 0 || index >= static_cast<int>(items.size()))
        return false;
    }
    selected = index;
    return true;
  }
  // The click is taken even when the radio button is disabled, and it still counts toward taken.
  bool radio(const char* label, bool, bool enabled) override { return click(label) && enabled; }
  bool button(const char* label) override { return click(label); }
  void same_line() override {}
  void separator() override {}
  void note(const std::string&) override {}
  void text(const std::string&) override {}
  // A replayed panel shows nothing.
  void picture(const std::vector<std::uint32_t>&, int, int) override {}
  bool checkbox(const char* label, bool& checked) override {
    if (!click(label)) return false;
    // Each recorded click flips the box.
    checked = !checked;
    return true;
  }
  // Recorded numbers are held to the control's range: 150 on a 0 to 100 slider becomes 100.
  bool slider_int(const char* label, int& v, int low, int high) override { return number(label, v, low, high); }
  bool input_int(const char* label, int& v) override {
    return number(label, v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  }
  bool input_text(const char* label, std::string& text, std::size_t max_length) override {
    const std::optional<std::string> v = value(label);
    if (!v) return false;
    // Text longer than max_length is cut to fit.
    text = v->substr(0, max_length);
    return true;
  }

 private:
  bool click(const char* label) {
    // Lines are matched by the label's display text, which platform::dialog_label_text makes from
    // the label.
    if (!source_.take_tool_click(platform::dialog_label_text(label))) return false;
    ++taken;
    return true;
  }
  std::optional<std::string> value(const char* label) {
    std::optional<std::string> v = source_.take_tool_value(platform::dialog_label_text(label));
    if (v) ++taken;
    return v;
  }
  bool number(const char* label, int& out, int low, int high) {
    const std::optional<std::string> v = value(label);
    int n = 0;
    if (!v) return false;
    const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
    if (ec != std::errc() || end != v->data() + v->size()) return false;
    out = std::clamp(n, low, high);
    return true;
  }

  platform::tool_input_source& source_;
};

// The panel played from a recording: passes over its controls while they
// take lines (a choice may enable a list below it), until OK is taken on
// choices that fit together or Cancel is. A pass that takes nothing ends it
// as Cancel: nobody is left to press a button.
platform::dialog_result run_replayed_panel(device_settings_dialog& dialog, platform::tool_input_source& source) {
  for (;;) {
    // A fresh ui each pass resets taken, so each pass is judged only on the lines it used.
    replayed_dialog_ui ui(source);
    if (const std::optional<platform::dialog_result> r = lay_out_device_settings_panel(dialog, ui)) return *r;
    // A pass that took no lines ends as Cancel, since no later pass could take more.
    if (ui.taken == 0) return platform::dialog_result::cancel;
  }
}

}  // namespace

bool run_device_settings_panel(const device_enumeration& enumeration, device_settings& settings,
                               platform::window* owner) {
  // With a tool input source present, the panel is replayed from it and no window is shown.
  if (platform::tool_input_source* source = platform::tool_input()) {
    // A recorded player opens it without a display, as the tool windows.
    device_settings_dialog dialog(enumeration, settings);
    if (run_replayed_panel(dialog, *source) != platform::dialog_result::ok) return false;
    // The caller's settings change only when OK is accepted; Cancel or a replay that runs out
    // leaves them as they were.
    settings = dialog.result();
    return true;
  }
  // With dialogs disabled and no replay, the settings are left as they were and false is returned.
  if (!platform::dialogs_enabled()) return false;
  device_settings_dialog dialog(enumeration, settings);
  const platform::dialog_result r = platform::run_modal_dialog(
      "Select Device", 520, 560,
      [&](platform::dialog_ui& ui) { return lay_out_device_settings_panel(dialog, ui); });
  // The panel had the focus; without a window manager to hand it back, the game
  // would stay paused as an inactive window.
  if (owner) owner->raise_and_focus();
  if (r != platform::dialog_result::ok) return false;
  settings = dialog.result();
  return true;
}

}  // namespace hm
