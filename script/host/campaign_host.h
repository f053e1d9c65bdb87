#pragma once
// The campaign's side of the script hosts: the game's words and the party
// pool of the world map.
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/core/math.h"
#include "engine/core/ruv_string.h"
#include "engine/core/timer.h"
#include "script/host/record_data.h"

namespace hm {

// Words of the game object that operations and the conversation read and
// write. The game owns them (one set per running game, saved with it); the
// script engine reaches them through script_campaign_host::game_words.
// The screen changes module code asks the map for (game_script_words::
// screen_change_code): a conversation, a presentation shown as a screen, a
// notes page, a game menu.
inline constexpr std::int32_t screen_change_conversation = 14;
inline constexpr std::int32_t screen_change_presentation = 15;
inline constexpr std::int32_t screen_change_notes = 16;
inline constexpr std::int32_t screen_change_menu = 18;

// The places of the player's tallies in game_script_words::mission_query_words.
inline constexpr std::size_t player_kills = 0;
inline constexpr std::size_t player_kills_of_allies = 1;
inline constexpr std::size_t player_knockouts = 2;
inline constexpr std::size_t player_knockouts_of_allies = 3;

struct game_script_words {
  // The value of the repeat loop of the dialog line being tested or taken.
  std::int32_t repeat_object = 0;
  // The pending screen change, also the conversation's exit code: non-zero
  // asks the running conversation to close (18: leave the running simple
  // triggers too). The conversation window decides what each code opens.
  std::int32_t screen_change_code = 0;
  // The presentation module code asked to show as a screen (with code 15).
  std::int32_t requested_presentation = -1;
  // What some exit codes need: a troop, a party, a notes page (kind 1 troop,
  // 2 faction, 3 party, 4 quest, and the id).
  std::int32_t exit_troop = -1;
  std::int32_t exit_party = -1;
  std::int32_t notes_kind = 0;
  std::int32_t notes_id = -1;
  // The player's encounter: the party met, a second party and the kind (0
  // the player met the party, 1 the party met the player).
  std::int32_t encountered_party = -1;
  std::int32_t second_encounter_party = -1;
  std::int32_t encounter_kind = 0;
  // A new game opens the module's first menu.
  std::int32_t current_menu = 0;
  // The answer of the last question box, -1 while none is waiting.
  std::int32_t answer = -1;
  // The game menu window's view of the current menu, which the menu's own
  // block may change while it runs: the background mesh's name ("none": no
  // background), the tableau picture (-1: none) with its object, position
  // and scale, and the flag an option's condition sets to show the option
  // disabled.
  ruv_string menu_mesh;
  std::int32_t menu_tableau = -1;
  std::int32_t menu_tableau_object = 0;
  vec3 menu_tableau_position;
  float menu_tableau_scale = 1.0f;
  std::uint8_t menu_option_disabled = 0;
  // Every logged message: "|date|colour|text" entries.
  ruv_string message_history;

  // Words module code leaves for the world map and the encounter to read.
  // The radius of parties spawned near another.
  float spawn_radius = 3.0f;
  // The context menu of a party that game_context_menu_get_buttons fills.
  struct context_menu_entry {
    ruv_string text;
    std::int32_t value = 0;
  };
  static constexpr int context_menu_size = 50;
  std::array<context_menu_entry, context_menu_size> context_menu;
  std::int32_t context_menu_count = 0;
  std::int32_t selected_party = -1;
  // The meta mission's script step word (-32 to 5).
  std::int32_t script_step = 0;
  // The running difficulty average, its weight (seconds) and the real time
  // (seconds of clock 0) of its last update. A new game counts its first
  // rating from the moment it was made, not from the start of the program.
  float difficulty_average = 100.0f;
  float difficulty_weight = 0.0f;
  float difficulty_updated_at = static_cast<float>(static_cast<double>(clock_ticks(clock_real_time)) * 0.00001);
  // Whether parties may be attached to the player's or the encounter's
  // parties by kind.
  std::uint8_t attach_by_kind = 0;
  // A flag word that module code sets (bit 0x1) for the world map to read, and
  // a party the game keeps for it.
  std::uint32_t game_flags = 0;
  std::int32_t game_party_word = 0;
  // Two words the game keeps for module code to read (game words 3 and 4).
  std::int32_t query_word_3 = 0;
  std::int32_t query_word_4 = 0;
  // The player's tallies over the whole game, kept by his blows in every
  // battle: the men he killed, of them his allies, the men he knocked out,
  // of them his allies (player_kills .. player_knockouts_of_allies). Mission
  // scripts read them in pairs: the kills with the first query, the
  // knock-outs with the second.
  std::array<std::int32_t, 4> mission_query_words{};
  // What the next mission starts with: its scene, entry point (0 to 63) and a
  // value module code sets for the mission set-up to read.
  std::int32_t next_scene = -1;
  std::int32_t next_entry_point = 0;
  std::int32_t next_mission_value = 0;
  // A frame module code stores for the world map.
  frame stored_frame = frame::identity();
  // The frame of the object whose trigger runs, where the spawning
  // operations place what they spawn, and the light values scripts
  // give before they add a light there: its colour and its position local to
  // the object. Setting the reference frame turns the light colour white.
  frame reference_frame = frame::identity();
  vec3 light_colour{1.0f, 1.0f, 1.0f};
  vec3 light_position;
  void set_reference_frame(const frame& f) {
    reference_frame = f;
    light_colour = vec3(1.0f, 1.0f, 1.0f);
  }

  // Two words module code sets for the game to read.
  std::int32_t game_word_1 = 0;
  std::int32_t game_word_2 = 0;
  // Five texts module code fills for the game's windows; each changed byte
  // is set when its text is written and cleared by the reader that shows it.
  static constexpr int script_text_count = 5;
  std::array<ruv_string, script_text_count> script_texts;
  std::array<std::uint8_t, script_text_count> script_text_changed{};
  // The script debugger's break point: armed, the script's name (as the
  // module names it) and the statement it stops at; the source text of the
  // module's scripts the debugger shows, with the values it wrote into it.
  std::uint8_t debug_break = 0;
  ruv_string debug_break_script;
  std::int32_t debug_break_line = 0;
  ruv_string debug_source;
  std::uint8_t debug_source_loaded = 0;

  // The break point when one is armed.
  bool break_point(ruv_string& script_name, int& line) const {
    if (!debug_break) return false;
    script_name = debug_break_script;
    line = debug_break_line;
    return true;
  }
};

// One troop stack of a party.
struct script_troop_stack {
  std::int32_t count = 0;
  std::int32_t troop = -1;
  std::uint32_t flags = 0;  // bit 0: prisoners
  std::int32_t wounded = 0;
};

// The party pool of the world map.
// Filled by campaign/game/campaign_script_host.cpp.
class script_campaign_host {
 public:
  virtual ~script_campaign_host() = default;
  // One past the largest id the pool hands out.
  virtual int party_end_id() const = 0;
  // Slot of the party with this id, -1 when the pool has none.
  virtual int find_party_slot(int party_id) const = 0;
  // State word of the party in a slot (1 active).
  virtual int party_slot_state(int slot) const = 0;
  // Loop order over active parties: the first active party's id, then the next
  // after an id; party_end_id() when there is none.
  virtual int first_active_party() const = 0;
  virtual int next_active_party(int party_id) const = 0;
  // Parties attached to a valid party, in the party's order.
  virtual int attached_party_count(int party_id) const = 0;
  virtual int attached_party(int party_id, int position) const = 0;

  // --- the game object ---
  // -1 while no game is loaded.
  virtual int player_party() const = 0;
  virtual int player_troop() const = 0;
  virtual void set_player_troop(int troop) = 0;
  // Non-zero while the player's encounter is running.
  virtual int player_encounter_flag() const = 0;
  // The two campaign rates (0 rate A, 1 rate B), each 0 to 1.
  virtual float campaign_rate(int which) const = 0;
  virtual void set_campaign_rate(int which, float value) = 0;
  // The running game's words (a stand-in set while no game is loaded).
  virtual game_script_words& game_words() = 0;
  // Ends the running game: destroys the game object. Only called between
  // blocks, never while one runs (script/ops/end_game.h).
  virtual void destroy_game() = 0;
  // The game's calendar: the current day (note dates) and hour of the day.
  virtual int current_day() const = 0;
  virtual int current_hour() const = 0;
  // The script debugger's break point: true with the script's name and line
  // when one is armed.
  virtual bool debug_break(ruv_string& script_name, int& line) const = 0;
  // The rating-reduction word of the difficulty rating.
  virtual bool rating_reduction() const = 0;

  // --- parties, by id; an id without an active party reads 0 or -1 ---
  virtual std::uint64_t party_flags(int party_id) const = 0;
  virtual int party_ai_mode(int party_id) const = 0;
  virtual int party_ai_target(int party_id) const = 0;
  // Position on the world map (x, y; z unused) and the map radius that
  // proximity tests scale.
  virtual vec3 party_map_position(int party_id) const = 0;
  virtual float party_map_radius(int party_id) const = 0;
  virtual int party_faction(int party_id) const = 0;
  // The party this one is attached to, -1 for none.
  virtual int party_attached_to(int party_id) const = 0;
  virtual int party_member_count(int party_id) const = 0;
  virtual int party_prisoner_count(int party_id) const = 0;
  // The limits (the module's hooks answer them when it defines them).
  virtual int party_companion_limit(int party_id) const = 0;
  virtual int party_prisoner_limit(int party_id) const = 0;
  virtual int party_stack_count(int party_id) const = 0;
  virtual int party_stack_troop(int party_id, int stack) const = 0;
  // The whole stack; an empty stack (troop -1) out of range.
  virtual script_troop_stack party_stack(int party_id, int stack) const = 0;
  // The name the player sees: the name module code gave it, else the
  // translation of its identifier, else its own name; empty for an inactive
  // id.
  virtual ruv_string party_display_name(int party_id) const = 0;
  // The party template the party was made from, -1 for none.
  virtual int party_template_of(int party_id) const = 0;
  // The party's slots, notes and tableau material; null for an inactive id.
  virtual script_record_data* party_record_data(int party_id) = 0;
  // The party's highest level of a party skill among its able heroes.
  virtual int party_skill_level(int party_id, int skill) const = 0;
  // Members and wounded of the party together with its attached parties.
  virtual void count_party_troops_with_attached(int party_id, int& members, int& wounded) const = 0;
  // The troop count the flags word selects (16, 0x110).
  virtual int count_troops_by_flags(int party_id, int flags) const = 0;

  // --- what module code does with parties: every party id passed is an active
  // party, every troop and template valid, unless said otherwise ---
  // n > 0 troops as members or prisoners under the party's limits (the
  // player's party draws its new members' seeds); the number added.
  virtual int add_troops_to_party(int party_id, int troop, int count, bool prisoners) = 0;
  // n > 0 troops keeping at most 32 member and 32 prisoner stacks.
  virtual void add_troops_to_stacks(int party_id, int troop, int count, bool prisoners) = 0;
  // n > 0 troops out of the last stack of the troop with that prisoner state;
  // the number taken.
  virtual int remove_troops_from_party(int party_id, int troop, int count, bool prisoners, bool wounded_first) = 0;
  // A new first member stack; false (nothing changes) when the party holds
  // the most stacks it can.
  virtual bool insert_first_stack(int party_id, int troop, int count) = 0;
  // Every stack removed; the player's party keeps its first one.
  virtual void clear_party_stacks(int party_id) = 0;
  virtual void add_wounded_to_troop(int party_id, int troop, int delta) = 0;
  // Every stack of the partner party joins the host (prisoner states
  // inverted when as_prisoners), then the partner is removed.
  virtual void join_party(int partner_id, int host_id, bool as_prisoners) = 0;
  virtual void remove_party(int party_id) = 0;
  // A new party of the troop alone at (x, y), named after it, of the troop's
  // faction; its id, -1 when none was made.
  virtual int create_party_for_troop(int troop, float x, float y) = 0;
  // Party a meets party b (or the battle b stands in): a battle starts, or a
  // joins the one under way; false when refused (the player rests, a is
  // hostile to the side it would join, or b stands under a).
  virtual bool engage_party(int party_a, int party_b) = 0;
  // Every active party of the faction is marked changed, so that its map
  // colour and its relations are worked out again.
  virtual void mark_faction_parties_changed(int faction) = 0;
  // Heroes of the member stacks to full health, regular stacks unwounded.
  virtual void heal_party(int party_id) = 0;
  // The stack's identity seed (stack below the stack count, or below 32 for
  // the player's party); 0 otherwise.
  virtual int stack_seed(int party_id, int stack) const = 0;
  // A stack index below the stack count.
  virtual void add_xp_to_stack(int party_id, int stack, int experience) = 0;
  virtual void give_party_xp_and_upgrade(int party_id, float experience, int path) = 0;
  virtual void share_party_xp(int party_id, float experience) = 0;
  // recorder: an active party other than the player's, or -1.
  virtual void inflict_casualties(int party_id, int count, int recorder) = 0;
  virtual void distribute_party_members(int source_id, int party_id) = 0;
  virtual void copy_party_members(int source_id, int party_id) = 0;
  virtual void add_template_members(int party_id, int party_template, bool as_prisoners) = 0;
  // A new party of the template near (x, y); its id, -1 when none was made.
  virtual int spawn_party_near(int party_template, float x, float y, float radius) = 0;
  // Attaches (false when refused: a cycle or the party itself), detaches,
  // attaches by kind (0 the player's party, 1 and 2 the encounter's parties).
  virtual bool attach_party(int party_id, int host_id) = 0;
  virtual void detach_party(int party_id) = 0;
  virtual void attach_party_by_kind(int party_id, int kind) = 0;
  virtual void leave_battle(int party_id) = 0;
  // The other side of the battle the party's attachment root is in; -1 when
  // none.
  virtual int battle_opponent(int party_id) const = 0;
  // The value module code keeps on the battle the party is in (nothing when
  // it is in none).
  virtual void set_battle_value(int party_id, float value) = 0;

  // Party fields. The flags: map icon in the low byte; rebuild makes the map
  // entity anew.
  virtual void set_party_flags(int party_id, std::uint64_t flags, bool rebuild_entity) = 0;
  virtual void set_party_second_icon(int party_id, int icon) = 0;
  virtual void set_party_faction(int party_id, int faction) = 0;
  // The name module code gives a party (it is then not translated).
  virtual void set_party_name(int party_id, const ruv_string& name) = 0;
  virtual void set_party_text(int party_id, const ruv_string& text) = 0;
  virtual int party_terrain(int party_id) const = 0;
  // Moves the party to (x, y) on the map; false (it stays) off the map.
  virtual bool set_party_position(int party_id, float x, float y) = 0;
  // A reachable point near (x, y) within the radius, the party placed there.
  virtual void place_party_near(int party_id, float x, float y, float radius) = 0;
  virtual vec3 random_reachable_map_point(float x, float y, float radius) const = 0;
  // A point within the radius on water-side or land terrain; false (out the
  // last candidate) when none was found.
  virtual bool random_map_point_of_terrain(float x, float y, float radius, bool water, vec3& out) const = 0;
  // The AI's fields: the behaviour module code sets (an AI mode 7 or 8 is
  // dropped with it), its target party, point and value; the AI mode.
  virtual void set_party_ai_behaviour(int party_id, int behaviour) = 0;
  virtual void set_party_ai_target_party(int party_id, int target) = 0;
  virtual void set_party_ai_target_position(int party_id, float x, float y) = 0;
  virtual void set_party_ai_value(int party_id, float value) = 0;
  virtual void set_party_ai_mode(int party_id, int mode) = 0;
  // The rest of the player's party that the world map's clock runs: hours
  // left (0 or less ends it), its speed (0 the default) and the word kept
  // with it; the flag hides the party while it rests and lets the player
  // break the rest off.
  virtual void set_rest(float hours, int speed, int word) = 0;
  virtual void set_rest_flag(int flag) = 0;
  // The party is not attacked for this many hours.
  virtual void set_party_attack_delay(int party_id, float hours) = 0;
  // The party's two shares, 0 to 1, that module code reads and sets in
  // percent: which 0 its morale, 1 its hunger.
  virtual float party_share(int party_id, int which) const = 0;
  virtual void set_party_share(int party_id, int which, float share) = 0;
  // The second share and the value kept after it, copied from one party to
  // another.
  virtual void copy_second_share(int from_party, int to_party) = 0;
  // Particle systems on the party's map entity; false when it has none.
  virtual bool add_party_particle_system(int party_id, int kind) = 0;
  virtual void clear_party_particle_systems(int party_id) = 0;

  // --- the game's own words of the campaign ---
  // The share bounds (percent) of a template entry's range that new parties
  // get.
  virtual void set_party_strength_bounds(float lo, float hi) = 0;
  // Experience for a troop (0 to 29,999 at once), with its level-ups.
  virtual void add_troop_experience(int troop, int experience) = 0;
  // Item kinds' trade factor; kind -1 every kind, a type (>= 0) every kind
  // of that type.
  virtual void set_item_kind_factor(int kind, float factor) = 0;
  virtual void set_item_type_factor(int type, float factor) = 0;

  // --- what the query operations read of a party; 0 for an inactive id ---
  // Party words 1 to 5: 1 the behaviour module code set, 2 its target party,
  // 4 the AI mode, 5 the AI's target; word pair 3 is the target point module
  // code set (x, y; z 0).
  virtual std::int32_t party_word(int, int) const = 0;
  virtual vec3 party_target_point(int) const = 0;
};

}  // namespace hm
