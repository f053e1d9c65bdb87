#pragma once
// Text tokens over the running game: the registers and string registers of the
// script state, and the player troop as the current hosts and the game
// database know it. The engine's own host expands module texts with it.
#include <cstdint>

#include "engine/core/ruv_string.h"
#include "script/text/text_tokens.h"

namespace hm {

// The stored name and the identifier of a troop of the running game, as the
// game database holds them; the identifier is also the translation key of the
// name. Until one is installed the player's name reads empty.
// Filled by module/loading/module_script_host.cpp (game_troop_names).
class troop_name_source {
 public:
  virtual ~troop_name_source() = default;
  // False for a troop the game does not have.
  virtual bool troop_names(int troop, ruv_string& name, ruv_string& identifier) const = 0;
};
// Installs the game database's troop names (null removes them). The source
// must outlive its installation.
void set_troop_name_source(const troop_name_source* source);

// The source the default expansion reads: registers and string registers of
// g_script_state, the player troop of the campaign host, its flags and
// translation from the module host, its names from the troop name source.
class script_text_token_source final : public text_token_source {
 public:
  std::int64_t register_value(int n) const override;
  ruv_string string_register(int n) const override;
  void append_string_register(int n, ruv_string& out) const override;
  ruv_string player_name() const override;
  int player_troop_type() const override;
};

// The replacement of one token over the script state (g_script_state) and the
// current script hosts.
ruv_string expand_text_tokens(const ruv_string& token);

}  // namespace hm
