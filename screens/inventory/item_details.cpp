/*
 * Builds the hover text of an item as a list of lines, each with its text, size and colour. The
 * inputs are the item's kind and modifier, the price data that the inventory window passes, the
 * player's requirement value and up to eight lines from the module's script.
 * make_item_details_lines builds the list in a fixed order: name, class, amount, price, weight,
 * armour, weapon stats, horse stats, requirement, flags and script lines. make_item_details_text
 * clears the UI manager's overlay, places it and adds each line. Every text comes from a
 * translation key, with numbers formatted into it.
 */
#include "screens/inventory/item_details.h"

#include <string>

#include "engine/core/text/text_format.h"
#include "module/base/module_settings.h"
#include "module/data/data_files.h"
#include "module/loading/game.h"
#include "module/records/world_records.h"
#include "module/text/translation_table.h"
#include "script/hooks/game_hooks.h"
#include "script/state/script_state.h"
#include "widgets/widget/ui_manager.h"

namespace hm {

namespace {

// The line colours are chosen by each line's role. The requirement line takes the met or unmet
// colour by comparing the player's value with the difficulty.
constexpr std::uint32_t white = 0xFFFFFFFFu;
constexpr std::uint32_t title_colour = 0xFFF0E0D0u;
constexpr std::uint32_t class_colour = 0xFFC0B0E0u;
constexpr std::uint32_t price_colour = 0xFFFFFDF0u;
constexpr std::uint32_t damage_colour = 0xFFFFB0A0u;
constexpr std::uint32_t accuracy_colour = 0xFFEEBBFEu;
constexpr std::uint32_t morale_colour = 0xFFA0F0B0u;
constexpr std::uint32_t horse_armour_colour = 0xFFDDDDFFu;
constexpr std::uint32_t requirement_met_colour = 0xFF66FF44u;
constexpr std::uint32_t requirement_unmet_colour = 0xFFEE4444u;
constexpr std::uint32_t bonus_colour = 0xFFBBFF22u;
constexpr std::uint32_t drawback_colour = 0xFFCCBB33u;

// Either flag alone is enough to show the "cannot be used on horseback" line.
constexpr std::uint32_t not_on_horseback = item_flag::not_mounted | item_flag::no_reload_mounted;

// Lines the module may add per item.
constexpr int script_line_count = 8;

// The translation of a key (its own text when untranslated).
std::string tr(const char* key) { return std::string(g_translation_table.get_string_by_id(key).view()); }

ruv_string formatted(const char* key, std::initializer_list<format_value> values) {
  return ruv_string(format_text(tr(key), values));
}

// A record's shown name: the translation of its id, else its own name, with
// blanks for underscores.
std::string shown_name(const ruv_string& id, const ruv_string& own) {
  // An empty id is never looked up. For example, an untranslated own name "long_bow" shows as
  // "long bow".
  const ruv_string* t = id.empty() ? nullptr : g_translation_table.find_translation(id.view());
  std::string s(t ? t->view() : own.view());
  for (char& c : s)
    if (c == '_') c = ' ';
  return s;
}

// Bits 8-9 of a damage field: cut, pierce or blunt.
std::string damage_type_text(std::int32_t field) {
  // A value of 2 or 3 in those bits both show as blunt.
  switch ((field >> 8) & 3) {
    case 0:
      return tr("ui_cut_short");
    case 1:
      return tr("ui_pierce_short");
    default:
      return tr("ui_blunt_short");
  }
}

bool is_one_of(int type, std::initializer_list<int> types) {
  for (int t : types)
    if (t == type) return true;
  return false;
}

// Floor, plus one only when the fraction is above one half.
int round_reach(float value) {
  // For example, 75.5 gives 75, because a fraction of exactly one half is not above it, while 75.6
  // gives 76.
  const float whole = std::floor(value);
  return static_cast<int>(whole) + (value - whole > 0.5f ? 1 : 0);
}

}  // namespace

ruv_string get_item_name_text(const item& it) {
  const item_kind* k = it.get_kind();
  // An invalid item gets a fixed error text instead of a name.
  if (it.kind < 0 || !k) return ruv_string("ERROR: INVALID ITEM");
  const std::string name = shown_name(k->id, k->name);
  const int m = it.modifier();
  // Modifier 0, a negative modifier or one not below item_modifier_count gives the plain name.
  // Otherwise the modifier's translated text is used as a pattern that receives the name.
  if (m == 0 || m < 0 || m >= item_modifier_count) return ruv_string(name);
  const item_modifier& mod = g_item_modifiers[static_cast<std::size_t>(m)];
  const ruv_string* t = mod.id.empty() ? nullptr : g_translation_table.find_translation(mod.id.view());
  const std::string pattern(t ? t->view() : mod.name.view());
  return ruv_string(format_text(pattern, {name}));
}

ruv_string get_attribute_name_text(int attribute) {
  // Attributes 0-2 have their own names. Any other number, negative ones included, is named as
  // charisma.
  switch (attribute) {
    case 0:
      return ruv_string(tr("ui_strength"));
    case 1:
      return ruv_string(tr("ui_agility"));
    case 2:
      return ruv_string(tr("ui_intelligence"));
    default:
      return ruv_string(tr("ui_charisma"));
  }
}

std::vector<item_details_line> make_item_details_lines(const item& it, const item_details_price& price) {
  std::vector<item_details_line> out;
  const item_kind* k = it.get_kind();
  // An item without a valid kind gets an empty list, so the overlay stays empty.
  if (it.kind < 0 || !k) return out;
  const int type = k->type();
  auto line = [&out](ruv_string text, float size, std::uint32_t colour) {
    out.push_back({std::move(text), size, colour});
  };

  line(get_item_name_text(it), 0.025f, title_colour);

  if (type == item_type::one_handed) {
    line(ruv_string(tr("ui_one_handed")), 0.021f, class_colour);
  } else if (type == item_type::two_handed) {
    // A two-handed weapon without the no-shield flag is labelled as usable one-handed too.
    line(ruv_string(tr((k->flags & item_flag::no_shield) ? "ui_two_handed" : "ui_two_handed_one_handed")), 0.021f,
         class_colour);
  } else if (type == item_type::polearm) {
    line(ruv_string(tr((k->flags & item_flag::no_shield) ? "ui_polearm_no_shield" : "ui_polearm")), 0.021f,
         class_colour);
  }

  // Ammunition and consumable goods show what is left over the maximum. For example, 12 used of 30
  // shows "(18 / 30)". Shields show their hit points the same way.
  if (is_one_of(type, {item_type::arrows, item_type::bolts, item_type::thrown, item_type::bullets}) ||
      (type == item_type::goods && (k->flags & item_flag::consumable_amount))) {
    const int maximum = it.get_max_ammo();
    line(ruv_string(format_text("(%d / %d)", {maximum - it.used_shots(), maximum})), 0.024f, white);
  } else if (type == item_type::shield) {
    line(ruv_string(format_text("(%d / %d)", {it.hit_points(), it.get_max_hit_points()})), 0.024f, white);
  }

  // The other side's items show the reclaim or buying price, and the player's show the return or
  // sell price. A traded slot shows the price recorded at the trade; only an untraded one uses the
  // price just computed.
  if (price.other_side)
    line(price.traded ? formatted("ui_reclaim_price", {price.recorded_price})
                      : formatted("ui_buying_price", {price.price}),
         0.024f, price_colour);
  else
    line(price.traded ? formatted("ui_return_price", {price.recorded_price}) : formatted("ui_sell_price", {price.price}),
         0.024f, price_colour);

  // The weight and the food's morale reach the translated text as numbers:
  // the language file decides how many decimals it shows ("%.1f").
  if (k->weight > 0.00001f) line(formatted("ui_weight", {static_cast<double>(k->weight)}), 0.022f, white);

  // The range check relies on head_armor through hand_armor being consecutive type numbers. An
  // armour value of 0 shows no line.
  if (type >= item_type::head_armor && type <= item_type::hand_armor) {
    if (const int v = it.get_head_armor()) line(formatted("ui_plus_value_to_head_armor", {v}), 0.024f, white);
    if (const int v = it.get_body_armor()) line(formatted("ui_plus_value_to_body_armor", {v}), 0.024f, white);
    if (const int v = it.get_leg_armor()) line(formatted("ui_plus_value_to_leg_armor", {v}), 0.024f, white);
  }

  const bool ranged = is_one_of(type, {item_type::bow, item_type::crossbow, item_type::thrown, item_type::pistol,
                                       item_type::musket});
  const bool melee = is_one_of(type, {item_type::one_handed, item_type::two_handed, item_type::polearm});
  if (ranged || melee) {
    // Swing and thrust lines show only when non-zero. A ranged weapon's thrust is labelled as
    // damage. The damage type comes from bits of the kind's raw damage fields.
    if (const int swing = it.get_damage(0))
      line(formatted("ui_swing", {swing, damage_type_text(k->swing_damage)}), 0.024f, damage_colour);
    if (const int thrust = it.get_damage(1))
      line(formatted(ranged ? "ui_damage" : "ui_thrust", {thrust, damage_type_text(k->thrust_damage)}), 0.024f,
           damage_colour);
    if (type != item_type::thrown && ranged) {
      // The accuracy of a non-thrown ranged weapon is read from the kind's leg_armor field: 0
      // shows 99, and anything above 100 shows 100.
      int accuracy = k->leg_armor == 0 ? 99 : k->leg_armor;
      if (accuracy > 100) accuracy = 100;
      line(formatted("ui_accuracy", {accuracy}), 0.024f, accuracy_colour);
    }
    if (const int speed = it.get_speed_rating()) line(formatted("ui_speed_rating", {speed}), 0.024f, white);
  }

  // Ammunition shows its thrust damage as a bonus. A positive value gets a "+", and a negative one
  // gets a blank and keeps its own minus sign, so 3 shows with "+" and -2 with " ".
  if (is_one_of(type, {item_type::arrows, item_type::bolts, item_type::bullets})) {
    const int thrust = it.get_damage(1);
    if (thrust != 0)
      line(formatted("ui_value_to_damage", {std::string(thrust > 0 ? "+" : " "), thrust}), 0.024f, damage_colour);
  }

  // Morale is head_armor × 0.02, so 50 shows 1.0. No line is shown when the module disables the
  // food slot.
  if (type == item_type::goods && g_module_settings.disable_food_slot == 0 && k->head_armor > 0)
    line(formatted("ui_value_to_morale", {static_cast<double>(static_cast<float>(k->head_armor) * 0.02f)}), 0.024f,
         morale_colour);

  if (type == item_type::shield) {
    line(formatted("ui_resistance", {it.get_body_armor()}), 0.024f, white);
    line(formatted("ui_size", {k->weapon_length}), 0.024f, white);
    line(formatted("ui_speed_rating", {it.get_speed_rating()}), 0.024f, white);
  }

  // Reach is rounded by round_reach before it is shown.
  if (melee) line(formatted("ui_weapon_reach", {round_reach(static_cast<float>(k->weapon_length))}), 0.024f, white);

  if (type == item_type::horse) {
    line(formatted("ui_armor", {it.get_body_armor()}), 0.024f, horse_armour_colour);
    line(formatted("ui_speed", {it.get_horse_speed()}), 0.024f, white);
    line(formatted("ui_maneuver", {it.get_horse_maneuver()}), 0.024f, white);
    line(formatted("ui_charge", {it.get_horse_charge()}), 0.024f, white);
    line(formatted("ui_hit_points", {it.get_max_hit_points()}), 0.024f, white);
  }

  if (const int difficulty = it.get_difficulty()) {
    int attribute = -1;
    int skill_number = -1;
    // Melee weapons, crossbows and armour require attribute 0, while horses, bows, thrown weapons
    // and shields require a numbered skill. Any other type with a difficulty shows no requirement
    // line.
    if (is_one_of(type, {item_type::one_handed, item_type::two_handed, item_type::polearm, item_type::crossbow}) ||
        (type >= item_type::head_armor && type <= item_type::hand_armor))
      attribute = 0;
    else if (type == item_type::horse)
      skill_number = 24;
    else if (type == item_type::bow)
      skill_number = 33;
    else if (type == item_type::thrown)
      skill_number = 34;
    else if (type == item_type::shield)
      skill_number = 26;
    if (attribute >= 0 || skill_number >= 0) {
      std::string name;
      if (attribute >= 0) {
        name = std::string(get_attribute_name_text(attribute).view());
      } else {
        const skill& s = g_skills[static_cast<std::size_t>(skill_number)];
        name = shown_name(s.id, s.name);
      }
      int have = 0;
      // Without a running game, or without the player troop, the player's value counts as 0.
      if (g_game)
        if (const troop* p = g_game->find_troop(g_game->player_troop)) have = p->get_requirement_value_for_item(*k);
      line(formatted("ui_requires_value_difficulty", {name, difficulty}), 0.024f,
           have >= difficulty ? requirement_met_colour : requirement_unmet_colour);
    }
  }

  if (k->flags & item_flag::bonus_against_shields) line(ruv_string(tr("ui_bonus_against_shields")), 0.024f, bonus_colour);
  if (k->flags & item_flag::cannot_block) line(ruv_string(tr("ui_cant_be_used_to_block")), 0.024f, drawback_colour);
  if (k->flags & not_on_horseback)
    line(ruv_string(tr("ui_cannot_be_used_on_horseback")), 0.024f, drawback_colour);

  // For each of the eight indices, the script result is cleared before the call, so a call that
  // sets nothing gives an empty string and is skipped. A non-zero result becomes the colour with
  // its top byte forced to 0xFF. For example, 0x00FF00 becomes 0xFF00FF00.
  for (int i = 0; i < script_line_count; ++i) {
    g_script_state.trigger_result = 0;
    g_script_state.result_string = ruv_string();
    call_game_script_3_params(game_hook_code::game_get_item_extra_text, it.kind, i, it.modifier());
    if (g_script_state.result_string.empty()) continue;
    const std::int64_t r = g_script_state.trigger_result;
    const std::uint32_t colour = r == 0 ? white : (static_cast<std::uint32_t>(r) | 0xFF000000u);
    line(g_script_state.result_string, 0.024f, colour);
  }
  return out;
}

void make_item_details_text(const item& it, const ui_vec2& position, const item_details_price& price) {
  // Clearing first removes the lines of whatever item was shown before.
  g_ui_manager.reset_overlay_texts(nullptr, true);
  g_ui_manager.set_overlay_position(position);
  for (const item_details_line& l : make_item_details_lines(it, price))
    g_ui_manager.add_overlay_text_line(l.text, l.size, l.colour, true);
}

}  // namespace hm
