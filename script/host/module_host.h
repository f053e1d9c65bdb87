#pragma once
// The module's side of the script hosts: its data and the game object's
// world tables, as operations read and write them.
#include <cstdint>
#include <string_view>

#include "engine/core/ruv_string.h"
#include "script/host/record_data.h"

namespace hm {

struct statement_block;

// An item as scripts see it: a kind (-1 an empty slot) and the word whose top
// byte is the modifier and whose low bits count used shots or hit points.
struct script_item {
  std::int32_t kind = -1;
  std::uint32_t word = 0;
};

// What became of an item handed to a troop that may displace another.
enum class script_item_placement {
  placed,     // in an empty inventory entry
  displaced,  // a unique item took the entry of one that is not unique
  dropped,    // no room: the item was not unique
  no_room,    // a unique item, and every entry already holds a unique item
};

// Integer fields of a troop record that operations read and write.
enum class script_troop_word {
  experience,
  skill_points,
  attribute_points,
  weapon_points,
  faction,
  upgrade_troop_1,
  upgrade_troop_2,
  scene_placement,
};

// One of a scene's 64 entry slots: the troop placed there (-1 none), its value
// (scene_entry_no_value for none) and the count.
inline constexpr std::int32_t scene_entry_no_value = -53453;
inline constexpr int scene_entry_slot_count = 64;
struct script_scene_entry {
  std::int32_t troop = -1;
  std::int32_t value = scene_entry_no_value;
  std::int32_t count = 0;
};

// A quest's texts: its id, name and text as the module gives them, the shown
// (translated) name and text, and the text about its giver.
struct script_quest_texts {
  ruv_string id, name, text, translated_name, translated_text, giver_text;
};

// Module data and the game object's world tables (module loaders and the game
// database).
// Filled by module/loading/module_script_host.cpp.
class script_module_host {
 public:
  virtual ~script_module_host() = default;
  // Module scripts: run_script calls them by number.
  virtual int script_count() const = 0;
  // The script's block; null when the number is out of range.
  virtual statement_block* script_block(int script) = 0;
  virtual int presentation_count() const = 0;
  virtual int module_string_count() const = 0;
  virtual int quick_string_count() const = 0;
  virtual int mesh_count() const = 0;
  // The resource mesh a module mesh shows; empty out of range.
  virtual ruv_string mesh_name(int) const = 0;
  virtual int menu_count() const = 0;
  virtual int item_kind_count() const = 0;
  virtual int mission_template_count() const = 0;
  // Spawn records of a mission template (template already checked): their
  // count, and the flags word and item overrides scripts give them. A ninth
  // override is not taken.
  virtual int spawn_record_count(int) const = 0;
  virtual void set_spawn_record_flags(int, int, std::uint32_t) = 0;
  virtual void clear_spawn_record_overrides(int, int) = 0;
  virtual void add_spawn_record_override(int, int, std::int32_t) = 0;
  virtual int party_template_count() const = 0;
  virtual int map_icon_count() const = 0;
  virtual int particle_system_count() const = 0;
  virtual int scene_prop_kind_count() const = 0;
  virtual int sound_count() const = 0;
  virtual int music_track_count() const = 0;
  // Actions of actions.txt.
  virtual int animation_count() const = 0;
  // The running game's world tables; 0 while no game is loaded.
  virtual int troop_count() const = 0;
  virtual int faction_count() const = 0;
  virtual int quest_count() const = 0;
  virtual int scene_count() const = 0;

  // The script's name as the module defines it (what the debugger and the game
  // hooks compare); empty when the number is out of range.
  virtual ruv_string script_name(int script) const = 0;

  // Troops. Out-of-range troops read 0 (flags, level, placement) or -1 (items).
  // Flag 0x10 marks a hero.
  virtual std::uint64_t troop_flags(int troop) const = 0;
  virtual int troop_level(int troop) const = 0;
  // The placement field: 0 or more once the troop has a place.
  virtual int troop_placement(int troop) const = 0;
  // Inventory slots numbered as scripts number them: 0 to 9 the equipment
  // slots, 10 on the inventory. An empty slot holds -1.
  virtual int troop_inventory_slot_count(int troop) const = 0;
  virtual int troop_inventory_item(int troop, int slot) const = 0;

  // The quest's status word; 0 out of range.
  virtual std::uint32_t quest_status(int quest) const = 0;
  // Relation of faction a towards faction b (-1 to 1); 0 out of range.
  virtual float faction_relation(int faction_a, int faction_b) const = 0;

  // Module strings and quick strings: each a text and its translation key.
  // Out of range they read empty.
  virtual ruv_string module_string_text(int index) const = 0;
  virtual ruv_string module_string_key(int index) const = 0;
  virtual ruv_string quick_string_text(int index) const = 0;
  virtual ruv_string quick_string_key(int index) const = 0;
  // The translation table of the current language: the text of a key, false
  // when the table has none.
  virtual bool find_translation(std::string_view key, ruv_string& out) const = 0;

  // The script data of a record of a kind this host owns (troop, faction,
  // scene, party template, quest, item kind); null for another kind or an id
  // out of range.
  virtual script_record_data* record_data(script_record_kind kind, int id) = 0;
  // Troop values of the queries; out of range they read 0 (name: empty).
  virtual ruv_string troop_name(int troop) const = 0;
  virtual int troop_gold(int troop) const = 0;
  virtual int troop_faction(int troop) const = 0;
  // Attributes 0..3, proficiencies 0..6.
  virtual int troop_attribute(int troop, int attribute) const = 0;
  virtual float troop_hit_points(int troop) const = 0;
  // In 64 bits: strength has no bound.
  virtual std::int64_t troop_max_hit_points(int troop) const = 0;
  virtual int troop_proficiency(int troop, int proficiency) const = 0;
  virtual int troop_effective_skill_level(int troop, int skill) const = 0;
  // Items of a kind in a troop's inventory and equipment (troop -1 and the
  // flag as the troop inventory defines them).
  virtual int count_troop_items(int troop, int item_kind, int flag) const = 0;

  // --- troops as the troop and inventory operations change them; every troop,
  // slot and kind is one the operation has checked ---
  virtual void set_troop_flags(int troop, std::uint64_t flags) = 0;
  // The skins the module defines (a troop's skin index lies below).
  virtual int skin_count() const = 0;
  // Hit points below the module's wounded threshold (the player's own for the
  // player's troop).
  virtual bool troop_is_wounded(int troop) const = 0;
  virtual std::int64_t troop_word(int troop, script_troop_word word) const = 0;
  virtual void set_troop_word(int troop, script_troop_word word, std::int64_t value) = 0;
  // Places the troop at the scene's entry point (the operation's numbers as
  // they come, unchecked).
  virtual void place_troop(int troop, std::int64_t scene, std::int64_t entry) = 0;
  virtual void set_troop_hit_points(int troop, float hit_points) = 0;
  // Step by step within 0..63; intelligence brings skill points, strength hit
  // points.
  virtual void raise_troop_attribute(int troop, int attribute, int delta) = 0;
  // Within the skill's maximum; the hit-point skill brings hit points.
  virtual void raise_troop_skill(int troop, int skill, int delta) = 0;
  // Proficiency growth with diminishing returns, and a plain change; both
  // held to 0..1000.
  virtual void add_troop_proficiency_points(int troop, int proficiency, float points) = 0;
  virtual void raise_troop_proficiency(int troop, int proficiency, int delta) = 0;
  // Gold added, or taken (never below 0).
  virtual void add_troop_gold(int troop, std::int64_t amount) = 0;
  virtual void take_troop_gold(int troop, std::int64_t amount) = 0;
  // Items by slot number (0..9 equipment, 10 on the inventory).
  virtual script_item troop_item(int troop, int slot) const = 0;
  virtual void set_troop_item(int troop, int slot, script_item item) = 0;
  // A kind with a full amount and the modifier (when 0..42).
  virtual script_item make_item(int kind, int modifier) const = 0;
  // The item's maximum ammunition with its modifier.
  virtual int item_max_ammo(script_item item) const = 0;
  virtual void clear_troop_inventory(int troop) = 0;
  virtual void sort_troop_inventory(int troop) = 0;
  virtual void free_troop_inventory_slots(int troop, int count) = 0;
  // Random goods of an item type for the merchandise quality.
  virtual void add_troop_merchandise(int troop, int item_type, int count) = 0;
  virtual void copy_troop_merchandise(int target, int source, int percent) = 0;
  virtual void auto_equip_troop(int troop) = 0;
  // Up to count items of the kind (the inventory first, then the equipment);
  // returns their value.
  virtual std::int32_t remove_troop_items(int troop, int item_kind, int count) = 0;
  // Into the first empty inventory entry; false when there is none.
  virtual bool put_troop_item(int troop, int item_kind, int modifier) = 0;
  // As put_troop_item, but a unique kind displaces an item that is not.
  virtual script_item_placement add_troop_item(int troop, int item_kind, int modifier) = 0;

  // --- item kinds and trade ---
  virtual std::uint32_t item_kind_flags(int item_kind) const = 0;
  // The kind's name in the current language.
  virtual ruv_string item_kind_name(int item_kind) const = 0;
  virtual void set_item_stock_multiplier(int item_kind, float multiplier) = 0;
  virtual float merchandise_quality() const = 0;
  virtual void set_merchandise_quality(float quality) = 0;
  // The game's switch for the messages about the player's money and items.
  virtual bool money_and_item_messages() const = 0;

  // --- factions ---
  // Sets one direction of a relation.
  virtual void set_faction_relation(int faction_a, int faction_b, float relation) = 0;
  // The name the player sees: a name set by module code, else the translation
  // of the faction's id, else its own name.
  virtual ruv_string faction_name(int faction) const = 0;
  // Sets the name; it is no longer translated.
  virtual void set_faction_name(int faction, const ruv_string& name) = 0;
  virtual void set_faction_colour(int faction, std::uint32_t colour) = 0;

  // --- scenes ---
  virtual script_scene_entry scene_entry(int scene, int slot) const = 0;
  virtual void set_scene_entry(int scene, int slot, const script_scene_entry& entry) = 0;

  // --- quests ---
  // Flag bit 1: the quest can be given again.
  virtual std::uint32_t quest_flags(int quest) const = 0;
  virtual void set_quest_status(int quest, std::uint32_t status) = 0;
  // Records the giver and the campaign time as the quest's start.
  virtual void set_quest_giver(int quest, int troop) = 0;
  virtual script_quest_texts quest_texts(int quest) const = 0;
  // Stores the shown name and text and the giver text.
  virtual void set_quest_texts(int quest, const script_quest_texts& texts) = 0;

  // --- what the query operations read; out of range they read 0, -1 or
  // empty (a neighbour without these tables answers so too) ---
  // The troop's and the item kind's plural names in the current language.
  virtual ruv_string troop_plural_name(int) const = 0;
  virtual ruv_string item_kind_plural_name(int) const = 0;
  // The item kind's value (its base price).
  virtual int item_kind_value(int) const = 0;
  // The item kind's head, body and leg armour, each taken as at least 0,
  // added up.
  virtual std::int64_t item_kind_armour(int) const = 0;
  // The troop a quest was given by, -1 for none.
  virtual int quest_giver(int) const = 0;
  // Quest words 1 to 3: the whole campaign seconds the quest was given at
  // (-1 before), its run-time word, and a third word that the quest record
  // does not keep (0).
  virtual std::int32_t quest_word(int, int) const = 0;
  // Party template words 1 to 3: how many parties of the template were
  // made, removed, and beaten by the player.
  virtual std::int32_t party_template_word(int, int) const = 0;
};

}  // namespace hm
