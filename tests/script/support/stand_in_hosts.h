#pragma once
// Neighbours for test programs that exercise one subsystem without the
// others: each answers as an empty world does (counts of 0, ids of -1,
// nothing drawn or shown). A test derives from one to record what it needs.
#include <cstdint>
#include <string_view>

#include "script/host/script_host.h"
#include "tools/no_battle_host.h"

namespace hm::test {


// No game: no parties, the words of a game that has not started.
class null_campaign_host : public script_campaign_host {
 public:
  // The party queries answer as for a world with no parties: the end id is 0, counts are 0, and
  // lookups of a slot, troop, faction or target give -1.
  int party_end_id() const override { return 0; }
  int find_party_slot(int) const override { return -1; }
  int party_slot_state(int) const override { return 0; }
  int first_active_party() const override { return 0; }
  int next_active_party(int) const override { return 0; }
  int attached_party_count(int) const override { return 0; }
  int attached_party(int, int) const override { return -1; }
  int player_party() const override { return -1; }
  int player_troop() const override { return -1; }
  // Setters and commands here store nothing, so a later query still returns its fixed answer; for
  // example, player_troop stays -1 after set_player_troop(5).
  void set_player_troop(int) override {}
  int player_encounter_flag() const override { return 0; }
  float campaign_rate(int) const override { return 0.0f; }
  void set_campaign_rate(int, float) override {}
  // This returns a reference to the member words_, so words a script writes stay visible to later
  // calls on the same host object.
  game_script_words& game_words() override { return words_; }
  // Assigning a default-constructed value puts every game word back to its initial state, which
  // reads as a game that has not started.
  void destroy_game() override { words_ = game_script_words{}; }
  int current_day() const override { return 0; }
  int current_hour() const override { return 0; }
  bool debug_break(ruv_string&, int&) const override { return false; }
  bool rating_reduction() const override { return false; }
  std::uint64_t party_flags(int) const override { return 0; }
  int party_ai_mode(int) const override { return 0; }
  int party_ai_target(int) const override { return -1; }
  vec3 party_map_position(int) const override { return {}; }
  float party_map_radius(int) const override { return 0.0f; }
  int party_faction(int) const override { return -1; }
  int party_attached_to(int) const override { return -1; }
  int party_member_count(int) const override { return 0; }
  int party_prisoner_count(int) const override { return 0; }
  int party_companion_limit(int) const override { return 0; }
  int party_prisoner_limit(int) const override { return 0; }
  int party_stack_count(int) const override { return 0; }
  int party_stack_troop(int, int) const override { return -1; }
  script_troop_stack party_stack(int, int) const override { return {}; }
  ruv_string party_display_name(int) const override { return {}; }
  int party_template_of(int) const override { return -1; }
  script_record_data* party_record_data(int) override { return nullptr; }
  int party_skill_level(int, int) const override { return 0; }
  // Both out-parameters are written, so a caller reading them after the call gets 0 rather than
  // whatever it held before.
  void count_party_troops_with_attached(int, int& members, int& wounded) const override {
    members = 0;
    wounded = 0;
  }
  int count_troops_by_flags(int, int) const override { return 0; }
  // Returning 0 reports that no troops were added; remove_troops_from_party below reports 0
  // removed in the same way.
  int add_troops_to_party(int, int, int, bool) override { return 0; }
  void add_troops_to_stacks(int, int, int, bool) override {}
  int remove_troops_from_party(int, int, int, bool, bool) override { return 0; }
  bool insert_first_stack(int, int, int) override { return false; }
  void clear_party_stacks(int) override {}
  void add_wounded_to_troop(int, int, int) override {}
  void join_party(int, int, bool) override {}
  void remove_party(int) override {}
  // -1 is the same "no party" id the lookups return, so a script that checks the new id sees that
  // creation did not happen.
  int create_party_for_troop(int, float, float) override { return -1; }
  bool engage_party(int, int) override { return false; }
  void mark_faction_parties_changed(int) override {}
  void heal_party(int) override {}
  int stack_seed(int, int) const override { return 0; }
  void add_xp_to_stack(int, int, int) override {}
  void give_party_xp_and_upgrade(int, float, int) override {}
  void share_party_xp(int, float) override {}
  void inflict_casualties(int, int, int) override {}
  void distribute_party_members(int, int) override {}
  void copy_party_members(int, int) override {}
  void add_template_members(int, int, bool) override {}
  int spawn_party_near(int, float, float, float) override { return -1; }
  bool attach_party(int, int) override { return false; }
  void detach_party(int) override {}
  void attach_party_by_kind(int, int) override {}
  void leave_battle(int) override {}
  int battle_opponent(int) const override { return -1; }
  void set_battle_value(int, float) override {}
  void set_party_flags(int, std::uint64_t, bool) override {}
  void set_party_second_icon(int, int) override {}
  void set_party_faction(int, int) override {}
  void set_party_name(int, const ruv_string&) override {}
  void set_party_text(int, const ruv_string&) override {}
  int party_terrain(int) const override { return 0; }
  bool set_party_position(int, float, float) override { return false; }
  void place_party_near(int, float, float, float) override {}
  // The point echoes the requested x and y with z set to 0 and ignores the radius; for example,
  // (12.5, -3, radius 10) gives (12.5, -3, 0).
  vec3 random_reachable_map_point(float x, float y, float) const override { return {x, y, 0.0f}; }
  // out is filled with the requested point even though the call returns false, so a caller that
  // reads out regardless still gets defined coordinates.
  bool random_map_point_of_terrain(float x, float y, float, bool, vec3& out) const override {
    out = vec3(x, y, 0.0f);
    return false;
  }
  void set_party_ai_behaviour(int, int) override {}
  void set_party_ai_target_party(int, int) override {}
  void set_party_ai_target_position(int, float, float) override {}
  void set_party_ai_value(int, float) override {}
  void set_party_ai_mode(int, int) override {}
  void set_rest(float, int, int) override {}
  void set_rest_flag(int) override {}
  void set_party_attack_delay(int, float) override {}
  float party_share(int, int) const override { return 0.0f; }
  void set_party_share(int, int, float) override {}
  void copy_second_share(int, int) override {}
  bool add_party_particle_system(int, int) override { return false; }
  void clear_party_particle_systems(int) override {}
  void set_party_strength_bounds(float, float) override {}
  void add_troop_experience(int, int) override {}
  void set_item_kind_factor(int, float) override {}
  void set_item_type_factor(int, float) override {}

  // Every party word reads as 0 whatever the party and index.
  std::int32_t party_word(int, int) const override { return 0; }
  vec3 party_target_point(int) const override { return {}; }
 private:
  game_script_words words_;
};

// No mission: the tools' empty mission (no agents, no props, no scene).
using null_mission_host = no_battle_host;

// No windows: messages and boxes are dropped, no presentation runs.
class null_ui_host : public script_ui_host {
 public:
  // Both message calls drop their text and colour, so nothing reaches a log or screen.
  void add_message_line(std::string_view, std::uint32_t) override {}
  void post_pending_message(std::string_view, std::uint32_t) override {}
  // -1 means no window is on top; push_window and set_window do not change this answer.
  int top_window() const override { return -1; }
  void push_window(int) override {}
  vec3 mouse_position() const override { return {}; }
  void set_message_text(std::string_view, std::uint32_t) override {}
  void set_notice(const ruv_string&, const ruv_string&) override {}
  void set_question(const ruv_string&, const ruv_string&, const ruv_string&, std::int32_t*) override {}
  void reset_window_entries() override {}
  void set_window(int) override {}
  void set_mission_presentation(int) override {}
  void set_presentation_duration(float) override {}
  // Widget creation always returns -1, so a script that stores the id gets the same "none" value
  // the other queries use.
  std::int32_t create_presentation_widget(presentation_widget_kind, const ruv_string&, std::int64_t,
                                          std::int64_t) override {
    return -1;
  }
  // Property, value and frame updates are discarded whatever widget id they name.
  void set_presentation_property(presentation_property, std::int64_t, const ruv_string&, std::int64_t, float, float,
                                 float) override {}
  void set_presentation_values(presentation_property, std::int64_t, std::int64_t, std::int64_t) override {}
  void set_presentation_widget_frame(std::int64_t, const frame&) override {}
  // Tableau widgets are refused with -1 in the same way as plain widgets.
  std::int32_t create_presentation_tableau_widget(bool, int, int, std::int64_t) override { return -1; }
};

// No tableau renderer: no tableau is ever being drawn.
class null_render_host : public script_render_host {
 public:
  // A count of 0 and a null current scene together tell callers that no tableau is being drawn.
  int tableau_count() const override { return 0; }
  // Callers must test this pointer before use, since it is always null here.
  tableau_scene_values* current_tableau_scene() override { return nullptr; }
  void set_tableau_flag() override {}
  void update_tableau_camera() override {}
  // Every mesh, icon, figure and light request is dropped, so nothing is drawn.
  void add_tableau_mesh(int, std::int64_t, const frame&, const vec3&) override {}
  void add_tableau_module_mesh(int, const frame&, const vec3&, float, std::int64_t) override {}
  void add_tableau_map_icon(int, const frame&, float) override {}
  void add_tableau_figure(const tableau_figure_request&) override {}
  void add_tableau_light(bool, const frame&, const vec3&) override {}
  void put_tableau_on_trigger_object(std::int32_t, int, std::int64_t) override {}
};

}  // namespace hm::test
