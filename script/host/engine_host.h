#pragma once
// The engine's side of the script hosts: the log, settings, clocks, sound,
// keys and text tokens.
#include <cstdint>
#include <string_view>

#include "engine/core/math.h"
#include "engine/core/ruv_string.h"

namespace hm {

// Play flags bit 0: the sound plays flat, at the listener.
inline constexpr std::uint32_t sound_play_flat = 0x1;

// Engine foundation: the log, engine settings, clocks, sound, text tokens.
// Filled by script/state/default_engine_host.cpp.
class script_engine_host {
 public:
  virtual ~script_engine_host() = default;
  // Writes one line to the engine log.
  virtual void log_line(std::string_view text) = 0;
  // Engine settings of ruv_config.txt that the script engine reads.
  virtual bool enable_edit_mode() const = 0;
  virtual bool disable_sound() const = 0;
  virtual bool disable_music() const = 0;
  // Ticks (1e-5 s) of a clock of the clock table.
  virtual std::int64_t clock_ticks(int clock) const = 0;
  // A module sound: flags bit 0 plays it flat (at the listener), otherwise at
  // position.
  virtual void play_sound(int sound, std::uint32_t flags, const vec3& position) = 0;
  virtual void stop_all_sounds() = 0;
  // The module's sound mapped to an engine sound slot, flat at the listener.
  virtual void play_engine_sound(int slot) = 0;
  // Keys by key code (0 to 255): down now; down now and up in the previous
  // frame.
  virtual bool is_key_down(int key_code) const = 0;
  virtual bool is_key_clicked(int key_code) const = 0;
  // Key code `which` (0 or 1) bound to a game control (0 to 36); -1 for none.
  virtual int control_key(int control, int which) const = 0;
  // Expands the inside of one "{...}" token of a module text (register values,
  // string registers, the player's name...).
  virtual ruv_string expand_text_tokens(const ruv_string& token) = 0;
  // Appends that expansion to out; an expander that can write straight into
  // out saves the strings in between.
  virtual void append_expanded_token(std::string_view token, ruv_string& out) {
    out.append(expand_text_tokens(ruv_string(token)));
  }
};

// The engine's own host: the engine log and settings, the sound player, the
// keys and their bindings, the clock table, and text tokens expanded over the
// running script's state and the current hosts. It stands with that state,
// which it reads; set_script_host puts it wherever no engine host is given.
script_engine_host& default_engine_host();

}  // namespace hm
