/*
 * Resolves string references and UI texts, falling back to the record's own text or a marker when
 * no translation exists, and formats data-driven templates only after checking each specifier
 * against its argument. It also works out game values: the money text, wages, join costs, whether
 * one party can join another, the difficulty rating and its running average, template member draws
 * and label scales. Routines with a module hook first reset the trigger result or the result
 * string in g_script_state, then call the hook, and compute their own answer only when the hook is
 * unmapped or fails. Every routine reads the current script host's module or campaign.
 */
#include "script/hooks/shared_routines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/audio/sound_manager.h"
#include "engine/settings/game_options.h"
#include "engine/core/random.h"
#include "script/hooks/game_hooks.h"
#include "script/program/operand.h"
#include "script/host/party_flags.h"
#include "script/host/script_host.h"
#include "script/host/troop_flags.h"
#include "script/state/script_state.h"

namespace hm {

ruv_string get_string_by_reference(std::int64_t index, int tag) {
  const script_module_host& module = *current_script_host().module;
  auto translated = [](const ruv_string& key, const ruv_string& text) {
    return translate_string_record(key.view(), text);
  };
  // String registers are returned as stored, with no translation; only quick and module strings go
  // through their key.
  if (tag == operand_tag::constant) {
    if (index >= 0 && index < script_register_count) {
      return g_script_state.string_registers[static_cast<std::size_t>(index)];
    }
    return ruv_string("Invalid String-register!");
  }
  if (tag == operand_tag::quick_string) {
    // The 64-bit index is range-checked before it is narrowed to int, so a huge index cannot wrap
    // into a valid slot.
    if (index >= 0 && index < module.quick_string_count()) {
      const int i = static_cast<int>(index);
      return translated(module.quick_string_key(i), module.quick_string_text(i));
    }
    return ruv_string("Invalid Quick-String!");
  }
  if (index >= 0 && index < module.module_string_count()) {
    const int i = static_cast<int>(index);
    return translated(module.module_string_key(i), module.module_string_text(i));
  }
  return ruv_string("Unexisting String!");
}

ruv_string get_ui_text(std::string_view key) {
  ruv_string out;
  if (current_script_host().module->find_translation(key, out)) return out;
  std::string missing = "STR NOT FOUND: ";
  missing += key;
  return ruv_string(std::string_view(missing));
}

ruv_string translate_string_record(std::string_view key, const ruv_string& text) {
  ruv_string out;
  // An empty key skips the lookup, so a record without a key always keeps its own text.
  if (!key.empty() && current_script_host().module->find_translation(key, out)) return out;
  return text;
}

ruv_string get_translated_quest_name(std::string_view quest_id, const ruv_string& name) {
  return translate_string_record(quest_id, name);
}

ruv_string get_translated_text_field(std::string_view quest_id, const ruv_string& text) {
  std::string key(quest_id);
  key += "_text";
  return translate_string_record(key, text);
}

bool format_checked(std::string_view format, std::initializer_list<format_arg> args, ruv_string& out) {
  std::string result;
  const format_arg* next = args.begin();
  std::size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c != '%') {
      result += c;
      ++i;
      continue;
    }
    // "%%" consumes two characters and no argument.
    if (i + 1 < format.size() && format[i + 1] == '%') {
      result += '%';
      i += 2;
      continue;
    }
    // One specifier: flags, width, precision, length, conversion.
    const std::size_t start = i++;
    while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos) ++i;
    int digits = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9' && ++digits <= 3) ++i;
    if (i < format.size() && format[i] == '.') {
      ++i;
      int precision_digits = 0;
      while (i < format.size() && format[i] >= '0' && format[i] <= '9' && ++precision_digits <= 3) ++i;
    }
    while (i < format.size() && (format[i] == 'l' || format[i] == 'h')) ++i;
    // Rejects a format that ends inside a specifier, and a specifier with no argument left.
    if (i >= format.size() || next == args.end()) return false;
    const char conversion = format[i++];
    // The directive runs from '%' to just before the conversion letter. For example, "%-5ld" gives
    // "%-5l", then clean "%-5", which is rebuilt below as "%-5lld".
    std::string directive(format.substr(start, i - 1 - start));
    // Length letters are dropped: every integer goes through as long long.
    std::string clean;
    for (char s : directive) {
      if (s != 'l' && s != 'h') clean += s;
    }
    char chunk[4096];
    int written = 0;
    // The argument's kind must match the conversion: a text for %s, an integer for every other
    // accepted letter.
    switch (conversion) {
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X':
        if (next->is_text) return false;
        clean += "ll";
        clean += conversion;
        written = std::snprintf(chunk, sizeof chunk, clean.c_str(), static_cast<long long>(next->integer));
        break;
      case 'c':
        if (next->is_text) return false;
        clean += 'c';
        written = std::snprintf(chunk, sizeof chunk, clean.c_str(), static_cast<int>(next->integer));
        break;
      case 's': {
        if (!next->is_text) return false;
        clean += 's';
        const std::string text(next->text);
        written = std::snprintf(chunk, sizeof chunk, clean.c_str(), text.c_str());
        break;
      }
      default:
        return false;
    }
    if (written < 0) return false;
    // snprintf reports the full length even when it truncates, so only what fits in the chunk,
    // less its terminator, is appended.
    result.append(chunk, std::min<std::size_t>(static_cast<std::size_t>(written), sizeof chunk - 1));
    ++next;
  }
  // Arguments past the last specifier are left unused, as printf leaves them:
  // a text without the amount (a missing translation's "STR NOT FOUND: key")
  // is shown as it stands.
  out = ruv_string(std::string_view(result));
  return true;
}

ruv_string format_ui_text(std::string_view key, std::initializer_list<format_arg> args) {
  ruv_string out;
  // With a money argument of "12 denars" and a template that does not fit, the result is "12
  // denars". Integers are written in decimal and joined by single blanks.
  if (format_checked(get_ui_text(key).view(), args, out)) return out;
  std::string plain;
  for (const format_arg& a : args) {
    if (!plain.empty()) plain += ' ';
    if (a.is_text) {
      plain += a.text;
    } else {
      plain += std::to_string(a.integer);
    }
  }
  return ruv_string(std::string_view(plain));
}

ruv_string get_money_text(std::int32_t amount) {
  // Cleared first, so a hook that succeeds without writing leaves an empty text rather than an
  // earlier result.
  g_script_state.result_string.clear();
  if (!call_game_script(game_hook_code::game_get_money_text, amount, 0)) {
    g_script_state.result_string = format_ui_text("ui_value_money", {amount});
  }
  return ruv_string(g_script_state.result_string);
}

void tell_player_money(bool received, std::int64_t amount) {
  const script_host& host = current_script_host();
  if (amount == 0 || !host.module || !host.ui || !host.module->money_and_item_messages()) return;
  // The amount is clamped to 32 bits before the hook sees it; 5,000,000,000 is shown as
  // 2147483647.
  const ruv_string money = get_money_text(clamp32(amount, INT32_MIN, INT32_MAX));
  host.ui->add_message_line(
      format_ui_text(received ? "ui_you_got_value" : "ui_you_lost_value", {money.view()}).view(), 0xFFFFFFFFu);
  host.engine->play_engine_sound(received ? sound_slot::money_received : sound_slot::money_paid);
}

std::int32_t get_troop_wage(std::int32_t troop) {
  if (troop < 0) return 0;
  const script_host& host = current_script_host();
  // Reset first, so a hook that succeeds without setting a result gives a wage of 0.
  g_script_state.trigger_result = 0;
  if (call_game_script(game_hook_code::game_get_troop_wage, troop, host.campaign->player_party())) {
    return static_cast<std::int32_t>(g_script_state.trigger_result);
  }
  if (host.module->troop_flags(troop) & troop_flag::hero) return 0;
  // Level is squared in 64 bits. For level 10: 100 / 20 + 25 = 30.
  const std::int64_t level = host.module->troop_level(troop);
  return static_cast<std::int32_t>(level * level / 20 + 25);
}

std::int32_t get_troop_join_cost(std::int32_t troop) {
  g_script_state.trigger_result = 0;
  // The hook is called even for a negative troop. Without the hook, that troop's wage is 0, so its
  // cost is 2. A wage of 30 gives 152.
  if (call_game_script(game_hook_code::game_get_join_cost, troop, 0)) {
    return static_cast<std::int32_t>(g_script_state.trigger_result);
  }
  return get_troop_wage(troop) * 5 + 2;
}

bool is_party_active(std::int32_t party_id) {
  const script_campaign_host& campaign = *current_script_host().campaign;
  const int end_id = campaign.party_end_id();
  // The id is range-checked before the slot lookup; only slot state 1 counts as active.
  if (party_id < 0 || party_id >= end_id) return false;
  const int slot = campaign.find_party_slot(party_id);
  return slot >= 0 && campaign.party_slot_state(slot) == 1;
}

bool can_party_join(std::int32_t party_a, std::int32_t party_b, bool as_prisoners) {
  if (!is_party_active(party_a) || !is_party_active(party_b)) return false;
  const script_campaign_host& campaign = *current_script_host().campaign;
  // Without flag 0x100000 on b, any two active parties may join, whatever the limits.
  if ((campaign.party_flags(party_b) & 0x100000u) == 0) return true;
  const std::int64_t a_members = campaign.party_member_count(party_a);
  const std::int64_t a_prisoners = campaign.party_prisoner_count(party_a);
  const std::int64_t b_members = campaign.party_member_count(party_b);
  const std::int64_t b_prisoners = campaign.party_prisoner_count(party_b);
  // Example: a has 10 members and 2 prisoners, b has 50 and 5. As prisoners, b would hold 52
  // members and 15 prisoners. The counts are summed in 64 bits.
  const std::int64_t new_members = b_members + (as_prisoners ? a_prisoners : a_members);
  const std::int64_t new_prisoners = b_prisoners + (as_prisoners ? a_members : a_prisoners);
  return new_members <= campaign.party_companion_limit(party_b) &&
         new_prisoners <= campaign.party_prisoner_limit(party_b);
}

std::int32_t compute_difficulty_rating(const game_options& options, bool rating_reduction) {
  const float k = rating_reduction ? 0.75f : 1.0f;
  // Each option scales the rating around a neutral value. With combat_ai 0, battle_size 0.5, both
  // damage options at 2 and combat_speed 2, r is 1 and the rating is 1.05 × 100.01, which gives
  // 105.
  float r = (1.0f - static_cast<float>(options.combat_ai) * 0.09f) *
            ((options.battle_size - 0.5f) * 0.15f + 1.0f) * k *
            (static_cast<float>(options.damage_to_player - 2) * 0.15f + 1.0f) *
            (static_cast<float>(options.damage_to_friends - 2) * 0.2f + 1.0f);
  if (options.control_block_direction == 1) r *= 1.2f;
  const float rating = (static_cast<float>(options.combat_speed - 2) * 0.05f + 1.05f) * r * 100.01f;
  // Non-finite results give 0. Finite ones are clamped to ±2e9 before the cast so they stay within
  // int32.
  if (!std::isfinite(rating)) return 0;
  return static_cast<std::int32_t>(std::fmax(std::fmin(rating, 2.0e9f), -2.0e9f));
}

std::int32_t compute_difficulty_rating() {
  return compute_difficulty_rating(g_game_options, current_script_host().campaign->rating_reduction());
}

void update_difficulty_average(game_script_words& w, float now) {
  // The timestamp moves to now even when the average is left alone below.
  const float dt = now - w.difficulty_updated_at;
  const float rating = static_cast<float>(compute_difficulty_rating());
  w.difficulty_updated_at = now;
  // A time-weighted mean. Average 100 with weight 10, followed by 5 seconds at rating 130, gives
  // (1000 + 650) / 15 = 110 with weight 15. A total weight of 0 or less skips the update.
  if (w.difficulty_weight + dt > 0.0f) {
    w.difficulty_average = (w.difficulty_average * w.difficulty_weight + rating * dt) / (w.difficulty_weight + dt);
    w.difficulty_weight += dt;
  }
}

std::int32_t draw_member_count(float strength_lo, float strength_hi, std::int32_t entry_minimum,
                               std::int32_t entry_maximum) {
  const float p = strength_lo + (strength_hi - strength_lo) * random_unit_float();
  // Example: lo = hi = 50, minimum 2, maximum 12. Then f = 50 × 10 × 0.01 = 5, and the count is 7.
  const float f = p * static_cast<float>(entry_maximum - entry_minimum) * 0.01f;
  const float rounded = std::floor(f + 0.5f);
  // A non-finite draw gives the entry minimum; a finite one is clamped before the cast.
  if (!std::isfinite(rounded)) return entry_minimum;
  return entry_minimum + static_cast<std::int32_t>(std::fmax(std::fmin(rounded, 2.0e9f), -2.0e9f));
}

float get_label_scale(std::uint64_t party_flags) {
  // Only the label-scale bits are compared, so the other flags do not affect the scale.
  switch (party_flags & party_flag_label_scale) {
    case 0:
      return 0.5f;
    case 0x1000:
      return 0.75f;
    default:
      return 1.0f;
  }
}

}  // namespace hm
