/*
 * Implements every script_module_host call inline, ignoring its arguments. Counts give 0, while
 * text, item, scene-entry and quest-text lookups give a default-constructed value. Pointer lookups
 * give null, and numeric lookups give 0, 1.0 or -1. Setters and adders have empty bodies and the
 * class holds no fields, so no call changes what a later call returns, and calls may come in any
 * order. A derived fake swaps in only the members it records; every other member keeps the answers
 * here.
 */
#pragma once
// The module neighbour of a test that starts no module: tables of 0 entries,
// so every id is out of range. The program never runs without a module (a
// module's start puts its script host in place); the fakes build on this one
// and override only what they record.
#include <cstdint>
#include <string_view>

#include "script/host/script_host.h"

namespace hm::test {

class stand_in_module_host : public script_module_host {
 public:
  int script_count() const override { return 0; }
  // With script_count at 0 no index names a script, so the block lookup answers null for any
  // argument, negative ones included.
  statement_block* script_block(int) override { return nullptr; }
  int presentation_count() const override { return 0; }
  int module_string_count() const override { return 0; }
  int quick_string_count() const override { return 0; }
  int mesh_count() const override { return 0; }
  int menu_count() const override { return 0; }
  int item_kind_count() const override { return 0; }
  int mission_template_count() const override { return 0; }
  int party_template_count() const override { return 0; }
  int map_icon_count() const override { return 0; }
  int particle_system_count() const override { return 0; }
  int scene_prop_kind_count() const override { return 0; }
  int sound_count() const override { return 0; }
  int music_track_count() const override { return 0; }
  int animation_count() const override { return 0; }
  int troop_count() const override { return 0; }
  int faction_count() const override { return 0; }
  int quest_count() const override { return 0; }
  int scene_count() const override { return 0; }
  // Name and text lookups return a default ruv_string for any id, matching the zero counts of the
  // tables they would read.
  ruv_string script_name(int) const override { return {}; }
  std::uint64_t troop_flags(int) const override { return 0; }
  int troop_level(int) const override { return 0; }
  // This lookup, and the ones at 41 and 111, answer -1 rather than 0, a value outside any index
  // range, where 0 could be read as a first entry.
  int troop_placement(int) const override { return -1; }
  int troop_inventory_slot_count(int) const override { return 0; }
  int troop_inventory_item(int, int) const override { return -1; }
  std::uint32_t quest_status(int) const override { return 0; }
  float faction_relation(int, int) const override { return 0.0f; }
  ruv_string module_string_text(int) const override { return {}; }
  ruv_string module_string_key(int) const override { return {}; }
  ruv_string quick_string_text(int) const override { return {}; }
  ruv_string quick_string_key(int) const override { return {}; }
  // Returns false without touching the output string, so a caller sees whatever it held before the
  // call.
  bool find_translation(std::string_view, ruv_string&) const override { return false; }
  script_record_data* record_data(script_record_kind, int) override { return nullptr; }
  ruv_string troop_name(int) const override { return {}; }
  int troop_gold(int) const override { return 0; }
  int troop_faction(int) const override { return 0; }
  int troop_attribute(int, int) const override { return 0; }
  float troop_hit_points(int) const override { return 0.0f; }
  std::int64_t troop_max_hit_points(int) const override { return 0; }
  int troop_proficiency(int, int) const override { return 0; }
  int troop_effective_skill_level(int, int) const override { return 0; }
  int count_troop_items(int, int, int) const override { return 0; }
  // Every setter, adder and remover from here on has an empty body, so a later read still gives
  // the constant here, whatever was written before.
  void set_troop_flags(int, std::uint64_t) override {}
  int skin_count() const override { return 0; }
  bool troop_is_wounded(int) const override { return false; }
  std::int64_t troop_word(int, script_troop_word) const override { return 0; }
  void set_troop_word(int, script_troop_word, std::int64_t) override {}
  void place_troop(int, std::int64_t, std::int64_t) override {}
  void set_troop_hit_points(int, float) override {}
  void raise_troop_attribute(int, int, int) override {}
  void raise_troop_skill(int, int, int) override {}
  void add_troop_proficiency_points(int, int, float) override {}
  void raise_troop_proficiency(int, int, int) override {}
  void add_troop_gold(int, std::int64_t) override {}
  void take_troop_gold(int, std::int64_t) override {}
  script_item troop_item(int, int) const override { return {}; }
  void set_troop_item(int, int, script_item) override {}
  script_item make_item(int, int) const override { return {}; }
  int item_max_ammo(script_item) const override { return 0; }
  void clear_troop_inventory(int) override {}
  void sort_troop_inventory(int) override {}
  void free_troop_inventory_slots(int, int) override {}
  void add_troop_merchandise(int, int, int) override {}
  void copy_troop_merchandise(int, int, int) override {}
  void auto_equip_troop(int) override {}
  // Removing items reports 0 and putting one reports false, consistent with
  // troop_inventory_slot_count giving 0 slots.
  std::int32_t remove_troop_items(int, int, int) override { return 0; }
  bool put_troop_item(int, int, int) override { return false; }
  // An added item is reported as dropped for every troop and kind, since no inventory slot exists
  // to take it.
  script_item_placement add_troop_item(int, int, int) override { return script_item_placement::dropped; }
  std::uint32_t item_kind_flags(int) const override { return 0; }
  ruv_string item_kind_name(int) const override { return {}; }
  void set_item_stock_multiplier(int, float) override {}
  // Quality reads 1.0 rather than 0 and set_merchandise_quality below does not store, so a script
  // that sets 0.5 and reads back still gets 1.0.
  float merchandise_quality() const override { return 1.0f; }
  void set_merchandise_quality(float) override {}
  bool money_and_item_messages() const override { return false; }
  // Relations are not stored: after setting faction 2's view of faction 3 to 0.5,
  // faction_relation(2, 3) still gives 0.0.
  void set_faction_relation(int, int, float) override {}
  ruv_string faction_name(int) const override { return {}; }
  void set_faction_name(int, const ruv_string&) override {}
  void set_faction_colour(int, std::uint32_t) override {}
  script_scene_entry scene_entry(int, int) const override { return {}; }
  void set_scene_entry(int, int, const script_scene_entry&) override {}
  std::uint32_t quest_flags(int) const override { return 0; }
  void set_quest_status(int, std::uint32_t) override {}
  void set_quest_giver(int, int) override {}
  script_quest_texts quest_texts(int) const override { return {}; }
  void set_quest_texts(int, const script_quest_texts&) override {}
  ruv_string mesh_name(int) const override { return {}; }
  int spawn_record_count(int) const override { return 0; }
  void set_spawn_record_flags(int, int, std::uint32_t) override {}
  void clear_spawn_record_overrides(int, int) override {}
  void add_spawn_record_override(int, int, std::int32_t) override {}
  ruv_string troop_plural_name(int) const override { return {}; }
  ruv_string item_kind_plural_name(int) const override { return {}; }
  int item_kind_value(int) const override { return 0; }
  std::int64_t item_kind_armour(int) const override { return 0; }
  int quest_giver(int) const override { return -1; }
  std::int32_t quest_word(int, int) const override { return 0; }
  // Template words read 0 for any template and word index, including ones past
  // party_template_count's 0.
  std::int32_t party_template_word(int, int) const override { return 0; }
};

}  // namespace hm::test
