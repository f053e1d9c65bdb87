/*
 * Implements script_text_token_source over g_script_state and the current script hosts. Registers
 * come from the script state, the player troop from the campaign host, and troop flags and
 * translations from the module host. Troop names come from a file-level source set with
 * set_troop_name_source. expand_text_tokens without a source builds a default one per call.
 */
#include "script/state/script_text_source.h"

#include "script/host/script_host.h"
#include "script/host/troop_flags.h"
#include "script/program/operand.h"
#include "script/state/script_state.h"

namespace hm {
namespace {

// While this is null, player_name reads empty.
const troop_name_source* g_troop_names = nullptr;

}  // namespace

ruv_string expand_text_tokens(const ruv_string& token) {
  const script_text_token_source source;
  return expand_text_tokens(token, source);
}

void set_troop_name_source(const troop_name_source* source) { g_troop_names = source; }

std::int64_t script_text_token_source::register_value(int n) const {
  // Out-of-range register numbers read 0; string_register gives an empty string and
  // append_string_register adds nothing.
  return n >= 0 && n < script_register_count ? g_script_state.registers[static_cast<std::size_t>(n)] : 0;
}

ruv_string script_text_token_source::string_register(int n) const {
  return n >= 0 && n < script_register_count ? g_script_state.string_registers[static_cast<std::size_t>(n)]
                                             : ruv_string();
}

void script_text_token_source::append_string_register(int n, ruv_string& out) const {
  if (n >= 0 && n < script_register_count) out.append(g_script_state.string_registers[static_cast<std::size_t>(n)]);
}

ruv_string script_text_token_source::player_name() const {
  const script_host& host = current_script_host();
  const int troop = host.campaign->player_troop();
  ruv_string name;
  ruv_string identifier;
  // The result is empty with no player troop, no installed source, or a troop the source does not
  // know.
  if (troop < 0 || !g_troop_names || !g_troop_names->troop_names(troop, name, identifier)) return {};
  ruv_string translated;
  // A non-empty identifier with a module translation wins over the stored name.
  if (!identifier.empty() && host.module->find_translation(identifier.view(), translated)) return translated;
  return name;
}

int script_text_token_source::player_troop_type() const {
  const script_host& host = current_script_host();
  const int troop = host.campaign->player_troop();
  if (troop < 0) return 0;
  // With no player troop the type is 0; otherwise only the skin_mask bits of the troop flags are
  // kept.
  return static_cast<int>(host.module->troop_flags(troop) & troop_flag::skin_mask);
}

}  // namespace hm
