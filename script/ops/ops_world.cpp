// Scene, faction, quest and encounter operations: a party hidden, removed or
// made for a troop, the player's party meeting another, troops placed in
// scenes and at a scene's entry slots, relations, names and colours of
// factions, the life of quests with their messages and sounds, the side of an
// encounter and the next game menu, and the settings of merchants' goods.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/audio/sound_manager.h"
#include "script/dialog/conversation.h"
#include "script/ops/encounter.h"
#include "script/interpreter/interpreter.h"
#include "script/ops/ops_registration.h"
#include "script/state/script_errors.h"
#include "script/host/party_flags.h"
#include "script/host/quest_flags.h"
#include "script/host/script_host.h"
#include "script/state/script_state.h"
#include "script/hooks/shared_routines.h"

namespace hm {
namespace {

// Message colours, each a 32-bit word passed unchanged to the UI calls below; the quest taken
// colour is also the colour of a completed quest.
constexpr std::uint32_t quest_taken_colour = 0xFFD0F0C8u;
constexpr std::uint32_t quest_good_colour = 0xFF90FF28u;
constexpr std::uint32_t quest_bad_colour = 0xFFD02028u;
constexpr std::uint32_t relation_improved_colour = 0xFF6FFF28u;
constexpr std::uint32_t relation_deteriorated_colour = 0xFFFF7028u;
constexpr std::uint32_t opaque = 0xFF000000u;
// Quest messages are cut to what the message list takes.
constexpr int max_quest_message = 511;
// The top of the merchandise quality range: 100000 hundredths, the highest operand
// set_merchandise_quality lets through, reads as exactly this.
constexpr float max_merchandise_quality = 1000.0f;

// Fetched anew on every call, so each operation works on whichever host is current when it runs.
const script_host& host() { return current_script_host(); }
script_module_host& module() { return *host().module; }
// Keeps the low 32 bits of an operand: 0x100000005 becomes 5.
std::int32_t low32(std::int64_t v) { return static_cast<std::int32_t>(v); }
// Operands given in hundredths: 250 gives 2.5 and -30 gives -0.3.
float hundredths(std::int64_t v) { return static_cast<float>(v) * 0.01f; }

// --- parties ---

// What a troop's own party does on the map.
constexpr int troop_party_behaviour = 6;

script_campaign_host& campaign() { return *host().campaign; }

// One body serves two opcodes: hide_party instantiates it with true, show_party with false. It
// reads the flags first and changes only the hidden bit, so every other flag the party has
// survives.
template <bool hidden>
void set_party_hidden(operation_call& c) {
  if (!validate_party_id(c.value[0])) return;
  const int id = low32(c.value[0]);
  const std::uint64_t flags = campaign().party_flags(id);
  campaign().set_party_flags(id, hidden ? flags | party_flag_hidden : flags & ~party_flag_hidden, false);
}

void remove_party(operation_call& c) {
  if (validate_party_id(c.value[0])) campaign().remove_party(low32(c.value[0]));
}

void create_troop_party(operation_call& c) {
  if (!validate_troop_id(c.value[0])) return;
  // The new party starts where the player's party stands and takes its
  // values: without a player's party there is nothing to start from.
  const int player = campaign().player_party();
  if (!is_party_active(player)) return;
  const vec3 at = campaign().party_map_position(player);
  // The new party is placed at the player's map x and y; a negative id means no party was made,
  // and nothing further is set.
  const int id = campaign().create_party_for_troop(low32(c.value[0]), at.x, at.y);
  if (id < 0) return;
  // Faction 0, the limits flag added to the flags the new party already has, and the fixed
  // behaviour are all set only after creation succeeded.
  campaign().set_party_faction(id, 0);
  campaign().set_party_flags(id, campaign().party_flags(id) | party_flag_limits, false);
  campaign().set_party_ai_behaviour(id, troop_party_behaviour);
  campaign().copy_second_share(player, id);
}

void meet_party(operation_call& c) {
  if (validate_party_id(c.value[0])) campaign().engage_party(campaign().player_party(), low32(c.value[0]));
}

// --- troops in scenes ---

void place_troop(operation_call& c) {
  if (!validate_troop_id(c.value[0])) return;
  module().place_troop(low32(c.value[0]), c.value[1], c.value[2]);
}

void unplace_troop(operation_call& c) {
  if (validate_troop_id(c.value[0])) module().set_troop_word(low32(c.value[0]), script_troop_word::scene_placement, 0);
}

// The choice is kept in g_script_scene_index and used by the scene-entry operations that follow,
// until the next select_scene; an invalid id leaves the previous choice in place.
void select_scene(operation_call& c) {
  if (validate_scene_id(c.value[0])) g_script_scene_index = low32(c.value[0]);
}

// Every slot of the selected scene gets no troop (-1) and no value. Each entry is read first, so
// its other fields, count among them, are written back as they were. Nothing happens while no
// valid scene is selected.
void clear_scene_entries(operation_call&) {
  if (!validate_scene_id(g_script_scene_index)) return;
  for (int slot = 0; slot < scene_entry_slot_count; ++slot) {
    script_scene_entry entry = module().scene_entry(g_script_scene_index, slot);
    entry.troop = -1;
    entry.value = scene_entry_no_value;
    module().set_scene_entry(g_script_scene_index, slot, entry);
  }
}

// Slots run from 0 to scene_entry_slot_count - 1; the slot operations reject anything else without
// writing.
bool entry_slot_in_range(std::int64_t slot) { return slot >= 0 && slot < scene_entry_slot_count; }

void clear_mission_spawn_flags() {
  // Spawn flags are cleared only while a mission exists; otherwise the call does nothing.
  if (host().mission->has_mission()) host().mission->clear_spawn_flags();
}

// p0 is the slot, p1 a troop or -1, p2 a value. Example: (3, -1, x) empties slot 3 with count 0
// and returns before the spawn flags are touched; (3, 12, 0) puts troop 12 with count 1 and keeps
// the slot's old value, because a zero p2 is not written.
void set_scene_entry_troop(operation_call& c) {
  if (!entry_slot_in_range(c.value[0])) return;
  if (c.value[1] != -1 && !validate_troop_id(c.value[1])) return;
  const int slot = low32(c.value[0]);
  script_scene_entry entry = module().scene_entry(g_script_scene_index, slot);
  entry.troop = low32(c.value[1]);
  if (c.value[1] == -1) {
    entry.count = 0;
    module().set_scene_entry(g_script_scene_index, slot, entry);
    return;
  }
  entry.count = 1;
  if (c.value[2] != 0) entry.value = low32(c.value[2]);
  module().set_scene_entry(g_script_scene_index, slot, entry);
  // Reached only after a troop was written, never when the slot was emptied.
  clear_mission_spawn_flags();
}

// Puts p2 troops of p1 into slot p0 with no value. Returns false without writing for a bad slot or
// troop or a count of zero or less; a count above INT32_MAX is cut to it. The result lets the
// mission form count agents only after a successful write.
bool set_scene_entry_group(operation_call& c) {
  if (!entry_slot_in_range(c.value[0]) || !validate_troop_id(c.value[1]) || c.value[2] <= 0) return false;
  const script_scene_entry entry{low32(c.value[1]), scene_entry_no_value,
                                 static_cast<std::int32_t>(std::min<std::int64_t>(c.value[2], INT32_MAX))};
  module().set_scene_entry(g_script_scene_index, low32(c.value[0]), entry);
  clear_mission_spawn_flags();
  return true;
}

void set_scene_entry_troops(operation_call& c) { set_scene_entry_group(c); }

void set_scene_entry_troops_in_mission(operation_call& c) {
  // Outside a mission the entry is not written at all, unlike set_scene_entry_troops.
  if (!host().mission->has_mission()) return;
  if (set_scene_entry_group(c)) host().mission->count_spawn_group_agents(low32(c.value[0]), low32(c.value[2]));
}

// --- factions ---

std::int64_t relation_percent(int a, int b) { return round_half_down(module().faction_relation(a, b) * 100.0f); }

// p2 is a percentage clamped to -100..100 (150 gives 1.0, -30 gives -0.3) and written in both
// directions, so the relation stays symmetric. The old percentage is read before the writes, for
// the message.
void set_faction_relation(operation_call& c) {
  if (!validate_faction_id(c.value[0]) || !validate_faction_id(c.value[1])) return;
  const int a = low32(c.value[0]);
  const int b = low32(c.value[1]);
  const float wanted = std::clamp(static_cast<float>(c.value[2]) * 0.01f, -1.0f, 1.0f);
  const std::int64_t old = relation_percent(a, b);
  module().set_faction_relation(a, b, wanted);
  module().set_faction_relation(b, a, wanted);
  // Only a relation involving faction 0 is announced; between two other factions the change is
  // silent and no parties are marked.
  if (a != 0 && b != 0) return;
  const std::int64_t now = relation_percent(a, b);
  // With one side 0 and neither id negative, the larger id is the other faction; if both are 0 it
  // is 0 itself.
  const int other = std::max(a, b);
  // Compared as rounded percentages, so a change that rounds to the same number shows no message,
  // while the parties are still marked.
  if (old != now) {
    const bool improved = old < now;
    const ruv_string text =
        format_ui_text(improved ? "ui_your_relations_with_value_has_improved_from_number_to_number"
                                : "ui_your_relations_with_value_has_deteriorated_from_number_to_number",
                       {module().faction_name(other).view(), old, now});
    host().ui->post_pending_message(text.view(), improved ? relation_improved_colour : relation_deteriorated_colour);
  }
  // The other faction's parties show the new relation on the map.
  campaign().mark_faction_parties_changed(other);
}

void set_faction_name(operation_call& c) {
  if (!validate_faction_id(c.value[0]) || !validate_string_id(c.value[1], c.tag[1])) return;
  // The string is formatted once, here, and the result is stored as the name.
  module().set_faction_name(low32(c.value[0]), format_text(get_string_by_reference(c.value[1], c.tag[1])));
}

void set_faction_colour(operation_call& c) {
  // The top byte from the script is overridden by opaque: 0x00336699 is stored as 0xFF336699.
  if (validate_faction_id(c.value[0]))
    module().set_faction_colour(low32(c.value[0]), static_cast<std::uint32_t>(c.value[1]) | opaque);
}

// --- quests ---

ruv_string quest_message(const char* key, int quest) {
  const ruv_string name = module().quest_texts(quest).translated_name;
  ruv_string text = format_ui_text(key, {name.view()});
  // Text longer than max_quest_message is cut: a message of 600 characters becomes 511.
  if (text.length() > max_quest_message) text = ruv_string(text.view().substr(0, static_cast<std::size_t>(max_quest_message)));
  return text;
}

void start_quest(operation_call& c) {
  if (!validate_quest_id(c.value[0])) return;
  // Without a giver of its own the quest comes from the conversation's
  // partner, which is -1 outside a conversation: the quest still starts.
  const int giver = c.value[1] > 0 && validate_troop_id(c.value[1]) ? low32(c.value[1]) : g_conversation.partner_troop;
  const int quest = low32(c.value[0]);
  // The giver is written before the already-started test, so starting a running non-repeatable
  // quest again still changes its giver, with no message or sound.
  module().set_quest_giver(quest, giver);
  if (!(module().quest_flags(quest) & quest_flag::repeatable) && (module().quest_status(quest) & quest_status_bit::started))
    return;
  host().ui->add_message_line(quest_message("ui_new_quest_taken", quest).view(), quest_taken_colour);
  host().engine->play_engine_sound(sound_slot::quest_taken);
  // The whole status becomes the started bit alone, clearing earlier completion or failure bits
  // and the low value byte.
  module().set_quest_status(quest, quest_status_bit::started);
}

void tell_quest(int quest, const char* key, std::uint32_t colour, int sound) {
  host().ui->post_pending_message(quest_message(key, quest).view(), colour);
  host().engine->play_engine_sound(sound);
}

void complete_quest(operation_call& c) {
  if (!validate_quest_id(c.value[0])) return;
  const int quest = low32(c.value[0]);
  const std::uint32_t status = module().quest_status(quest);
  const bool repeatable = (module().quest_flags(quest) & quest_flag::repeatable) != 0;
  // A non-repeatable quest completes once and only after it was started; a repeatable one passes
  // this test in any state, even never started.
  if (!repeatable && ((status & quest_status_bit::completed) || !(status & quest_status_bit::started))) return;
  // A failed quest stays as it is.
  if (status & quest_status_bit::failed) return;
  tell_quest(quest, "ui_quest_completed_value", quest_taken_colour, sound_slot::quest_completed);
  // A repeatable quest goes back to 0, so start_quest can take it again; any other keeps its bits
  // and adds completed.
  module().set_quest_status(quest, repeatable ? 0u : status | quest_status_bit::completed);
}

// The added bits are fixed per opcode at registration. The status is not checked first: a quest
// never started, or already ended, still gets the bits, the message and the sound. Succeeded is
// tested before failed, so it chooses the message if both are set.
template <std::uint32_t added>
void end_quest(operation_call& c) {
  if (!validate_quest_id(c.value[0])) return;
  const int quest = low32(c.value[0]);
  module().set_quest_status(quest, module().quest_status(quest) | added);
  if (added & quest_status_bit::succeeded)
    tell_quest(quest, "ui_quest_succeeded_value", quest_good_colour, sound_slot::quest_succeeded);
  else if (added & quest_status_bit::failed)
    tell_quest(quest, "ui_quest_failed_value", quest_bad_colour, sound_slot::quest_failed);
  else
    tell_quest(quest, "ui_quest_concluded_value", quest_bad_colour, sound_slot::quest_concluded);
}

void cancel_quest(operation_call& c) {
  if (!validate_quest_id(c.value[0])) return;
  // Zero clears every bit, the low value byte included, so the quest reads as never started.
  module().set_quest_status(low32(c.value[0]), 0);
  tell_quest(low32(c.value[0]), "ui_quest_cancelled_value", quest_bad_colour, sound_slot::quest_cancelled);
}

void set_quest_status_value(operation_call& c) {
  if (!validate_quest_id(c.value[0])) return;
  const int quest = low32(c.value[0]);
  // Only the low byte is replaced: a status of 0x1203 with p1 = 0x1FF becomes 0x12FF; the bits
  // above it are kept.
  module().set_quest_status(quest, (module().quest_status(quest) & ~0xFFu) | static_cast<std::uint32_t>(c.value[1] & 255));
}

void update_quest_texts(operation_call& c) {
  if (!validate_quest_id(c.value[0])) return;
  const int quest = low32(c.value[0]);
  script_quest_texts texts = module().quest_texts(quest);
  // Both translated texts are derived from the quest's id and its stored text and name, then the
  // whole record is written back; the stored fields stay as they were.
  texts.translated_text = format_text(get_translated_text_field(texts.id.view(), texts.text));
  texts.translated_name = format_text(get_translated_quest_name(texts.id.view(), texts.name));
  module().set_quest_texts(quest, texts);
}

void set_quest_giver_text(operation_call& c) {
  if (!validate_quest_id(c.value[0]) || !validate_string_id(c.value[1], c.tag[1])) return;
  const int quest = low32(c.value[0]);
  script_quest_texts texts = module().quest_texts(quest);
  // Copied out, changed and written back whole, so the quest's other texts are kept.
  texts.giver_text = format_text(get_string_by_reference(c.value[1], c.tag[1]));
  module().set_quest_texts(quest, texts);
}

// --- encounters and menus ---

game_script_words& words() { return host().campaign->game_words(); }

// Only bit 0 of game_flags is set; nothing in this file clears it.
void set_game_flag(operation_call&) { words().game_flags |= 0x1; }
// 1302 sets a bit of a conversation word nothing in the game reads: taken,
// with no effect (docs/module_files/scripts.md).
void set_conversation_flag(operation_call&) {}
void set_encounter_side(operation_call& c) {
  // Only 0 and 1 are taken, and stored flipped: 0 sets side 1, 1 sets side 0; any other value is
  // ignored.
  if (c.value[0] == 0 || c.value[0] == 1) g_meta_mission.encounter.set_side(1 - low32(c.value[0]));
}
// Stored as given, with no check of the menu id.
void set_next_menu(operation_call& c) { g_meta_mission.next_menu = low32(c.value[0]); }
void set_meta_mission_flag(operation_call&) { g_meta_mission.flags |= 0x1; }
void set_game_party_word(operation_call& c) { words().game_party_word = low32(c.value[0]); }

// --- merchants' goods ---

void set_merchandise_quality(operation_call& c) {
  // p0 in hundredths, clamped to 0..100000 first: 2500 gives 25.0, -5 gives 0 and 200000 gives
  // 1000.
  const float quality = hundredths(std::clamp<std::int64_t>(c.value[0], 0, 100000));
  module().set_merchandise_quality(std::clamp(quality, 0.0f, max_merchandise_quality));
}

void set_every_stock_multiplier(operation_call& c) {
  // Applied to every item kind alike; 0 reads as 100, that is 1.0, and 150 gives 1.5. Negative
  // values pass through unchanged.
  const float multiplier = hundredths(c.value[0] == 0 ? 100 : c.value[0]);
  for (int kind = 0; kind < module().item_kind_count(); ++kind) module().set_item_stock_multiplier(kind, multiplier);
}

void set_stock_multiplier(operation_call& c) {
  // An item kind outside 0..item_kind_count-1 is ignored silently; p1 is not clamped, and 0 is
  // stored as 0, unlike the every-kind form.
  if (c.value[0] >= 0 && c.value[0] < module().item_kind_count())
    module().set_item_stock_multiplier(low32(c.value[0]), hundredths(c.value[1]));
}

}  // namespace

// Binds each opcode constant to its handler. The three quest endings share end_quest with
// different bits: succeed adds succeeded and concluded, fail adds failed and concluded, conclude
// adds concluded alone.
void register_world_operations() {
  register_operation(opcode::hide_party, set_party_hidden<true>);
  register_operation(opcode::show_party, set_party_hidden<false>);
  register_operation(opcode::remove_party, remove_party);
  register_operation(opcode::create_troop_party, create_troop_party);
  register_operation(opcode::place_troop, place_troop);
  register_operation(opcode::unplace_troop, unplace_troop);
  register_operation(opcode::select_scene, select_scene);
  register_operation(opcode::clear_scene_entries, clear_scene_entries);
  register_operation(opcode::set_scene_entry_troop, set_scene_entry_troop);
  register_operation(opcode::set_scene_entry_troops, set_scene_entry_troops);
  register_operation(opcode::set_scene_entry_troops_in_mission, set_scene_entry_troops_in_mission);
  register_operation(opcode::set_faction_relation, set_faction_relation);
  register_operation(opcode::set_faction_name, set_faction_name);
  register_operation(opcode::set_faction_colour, set_faction_colour);
  register_operation(opcode::start_quest, start_quest);
  register_operation(opcode::complete_quest, complete_quest);
  register_operation(opcode::succeed_quest, end_quest<quest_status_bit::succeeded | quest_status_bit::concluded>);
  register_operation(opcode::fail_quest, end_quest<quest_status_bit::failed | quest_status_bit::concluded>);
  register_operation(opcode::cancel_quest, cancel_quest);
  register_operation(opcode::set_quest_status_value, set_quest_status_value);
  register_operation(opcode::conclude_quest, end_quest<quest_status_bit::concluded>);
  register_operation(opcode::update_quest_texts, update_quest_texts);
  register_operation(opcode::set_quest_giver_text, set_quest_giver_text);
  register_operation(opcode::meet_party, meet_party);
  register_operation(opcode::set_game_flag, set_game_flag);
  register_operation(opcode::set_conversation_flag, set_conversation_flag);
  register_operation(opcode::set_encounter_side, set_encounter_side);
  register_operation(opcode::set_next_menu, set_next_menu);
  register_operation(opcode::set_meta_mission_flag, set_meta_mission_flag);
  register_operation(opcode::set_game_party_word, set_game_party_word);
  register_operation(opcode::set_merchandise_quality, set_merchandise_quality);
  register_operation(opcode::set_every_stock_multiplier, set_every_stock_multiplier);
  register_operation(opcode::set_stock_multiplier, set_stock_multiplier);
}

}  // namespace hm
