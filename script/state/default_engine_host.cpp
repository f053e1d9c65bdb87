// The engine's own script host. It stands beside the script state because its
// text tokens read that state; the hosts below only name it.
#include <string>

#include "engine/app/input_state.h"
#include "engine/audio/sound_manager.h"
#include "engine/core/log.h"
#include "engine/core/timer.h"
#include "engine/settings/key_bindings.h"
#include "engine/settings/ruv_config.h"
#include "script/host/engine_host.h"
#include "script/state/script_text_source.h"

namespace hm {
namespace {

// The engine's log, settings, sound player, keys and key bindings, and the
// text token expander, and the clock table.
class engine_own_host final : public script_engine_host {
 public:
  void log_line(std::string_view text) override {
    std::string line(text);
    line += '\n';
    hm::log_line(line);
  }
  bool enable_edit_mode() const override { return g_ruv_config.enable_edit_mode != 0; }
  bool disable_sound() const override { return g_ruv_config.disable_sound != 0; }
  bool disable_music() const override { return g_ruv_config.disable_music != 0; }
  std::int64_t clock_ticks(int clock) const override {
    return clock >= 0 && clock < clock_count ? hm::clock_ticks(clock) : 0;
  }
  void play_sound(int sound, std::uint32_t flags, const vec3& position) override {
    const sound_random_scope kept;
    g_sound_manager.play_sound(sound, flags, position);
  }
  void stop_all_sounds() override { g_sound_manager.stop_all_sounds(); }
  void play_engine_sound(int slot) override {
    const sound_random_scope kept;
    g_sound_manager.play_sound_in_slot(slot, sound_play_flat, vec3());
  }
  bool is_key_down(int key_code) const override { return g_input_state.is_key_down(key_code); }
  bool is_key_clicked(int key_code) const override { return g_input_state.is_key_clicked(key_code); }
  int control_key(int control, int which) const override {
    if (control < 0 || control >= key_bindings::control_count || which < 0 || which > 1) return -1;
    return g_key_bindings.keys[control][which];
  }
  ruv_string expand_text_tokens(const ruv_string& token) override { return hm::expand_text_tokens(token); }
  void append_expanded_token(std::string_view token, ruv_string& out) override {
    append_text_token(token, script_text_token_source(), out);
  }
};

}  // namespace

script_engine_host& default_engine_host() {
  // Made on first use: the current host set is filled with it while the
  // program's globals are still being made.
  static engine_own_host host;
  return host;
}

}  // namespace hm
