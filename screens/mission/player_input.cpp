/*
 * Turns one frame of keyboard and mouse into the player agent's input block and the mission
 * camera's turn and zoom. update_player_input first reads the mouse, or during a presentation the
 * cursor at the screen edges, into damped yaw and pitch speeds whose step is scaled by
 * mouse_speed_factor, then clamps pitch and distance. With a live player it points the input block
 * along the camera, aligns camera and body for the first frames, and packs movement, mount and
 * attack keys into action flags. It then handles weapon cycling, the first-person toggle and zoom,
 * with the cheat keys last and only when the settings allow them.
 */
#include "screens/mission/player_input.h"

#include <algorithm>
#include <cmath>

#include "mission/agent/agent_queries.h"
#include "mission/combat/blows.h"
#include "mission/control/weapon_choice.h"
#include "mission/control/wielding.h"
#include "mission/records/agent.h"
#include "mission/records/combat_random.h"
#include "mission/records/mission.h"
#include "screens/mission/mission_camera.h"
#include "screens/mission/mission_hud.h"

namespace hm {

namespace {

// Number of frames at the mission start in which the camera is set to the player's facing instead
// of following the mouse; st.first_frames counts up to it.
constexpr float first_frames_aligned = 5;
constexpr float edge_scroll_speed = 400.0f;
constexpr float zoom_speed = 350.0f;

// Item type wielded in hand 0 or 1, or -1 when weapon_slot_kind returns null for that hand's slot.
int wielded_type(const agent& a, int hand) {
  const item_kind* k = weapon_slot_kind(a, a.wielded_slots[static_cast<std::size_t>(hand)]);
  return k ? k->type() : -1;
}

// True while the upper-body channel (index 1) has run less than 0.6 of its action and one of two
// cases holds. In the first, hand 0's type is -1 or one of the listed types, the attack state is
// 1, attack-direction control is on and the channel runs the ready action. In the second, hand 1
// is empty, a defend state is set, block-direction control is on and the channel runs the defend
// action.
bool choosing_direction(const agent& a, const player_input_settings& s) {
  const action_channel& upper = a.channels[1];
  if (upper.progress >= 0.6f) return false;
  const int weapon = wielded_type(a, 0);
  const bool melee_hand = weapon < 0 || weapon == 2 || weapon == 3 || weapon == 4;
  if (melee_hand && a.attack_state == 1 && s.control_attack_direction > 0 && upper.action == a.ready_action)
    return true;
  return wielded_type(a, 1) < 0 && a.defend_state > 0 && s.control_block_direction > 0 &&
         upper.action == a.defend_action;
}

// Builds a blow of the given raw damage at the target's position, credited to attacker, and queues
// it on the normal blow path with a combat random taken from the mission's services.
void cheat_blow(mission& m, agent& target, int attacker, float damage) {
  blow b;
  create_blow(b);
  b.attacker = attacker;
  b.hit_position = target.position();
  b.raw_damage = damage;
  b.damage = damage;
  b.damage_type = 2;
  // Offered as every blow is: the man's armour takes its share first.
  mission_combat_random random(m.services());
  queue_blow(m, target, b, random);
}

// Walks the live agents and blows each living human other than the player whose enmity with the
// player's team equals enemies; with every_one false it stops after the first such agent.
void blow_team_agents(mission& m, const agent& player, bool enemies, bool every_one, float damage) {
  for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
    agent& a = *m.get_agent(i);
    if (a.kind != agent_kind_human || !a.is_alive() || a.index == player.index) continue;
    if (m.teams_are_enemies(player.team, a.team) != enemies) continue;
    cheat_blow(m, a, player.index, damage);
    if (!every_one) return;
  }
}

// Ctrl+F5 swaps the player's controller between player and AI and Ctrl+H restores full hit points,
// with either Ctrl. Left Ctrl with F4 or F6 blows enemies or friends, all of them with left Shift
// held and otherwise one. Left Ctrl+F3 blows the player himself for 200.
void cheat_keys(mission& m, agent& player, const screen_input& in) {
  namespace k = platform::key;
  const bool left_ctrl = in.key_down(k::left_control);
  if (in.ctrl() && in.key_clicked(function_key(5)))
    player.controller = player.controller == agent_controller_player ? agent_controller_ai : agent_controller_player;
  if (left_ctrl && in.key_clicked(function_key(4))) blow_team_agents(m, player, true, in.key_down(k::left_shift), 100.0f);
  if (left_ctrl && in.key_clicked(function_key(6))) blow_team_agents(m, player, false, in.key_down(k::left_shift), 100.0f);
  if (left_ctrl && in.key_clicked(function_key(3))) cheat_blow(m, player, player.index, 200.0f);
  if (in.ctrl() && in.key_clicked(k::h)) player.hit_points = player.max_hit_points;
}

}  // namespace

float mouse_speed_factor(const mission& m, const agent* player, const player_input_settings& s, bool edit_mode) {
  // Worked: sensitivity 0.5 gives 0.04 × 2^2 = 0.16, 0 gives 0.04 and 1 gives 0.64.
  float speed = 0.04f * std::exp2(4.0f * s.mouse_sensitivity);
  (void)m;
  // The tenth applies only with a player, outside edit mode and outside presentations.
  if (!edit_mode && !s.presentation_blocks && player && choosing_direction(*player, s)) speed *= 0.1f;
  return speed;
}

void update_player_input(mission& m, mission_screen_state& st, const screen_input& in,
                         const player_input_settings& s, float frame_time) {
  namespace k = platform::key;
  const bool edit_mode = st.game.edit_mode != 0;
  // In edit mode, holding any of these keys skips the whole step and leaves camera and input block
  // untouched. Otherwise the application's frame time replaces frame_time, because the mission
  // step may be paused.
  if (edit_mode) {
    for (int key : {k::x, k::y, k::z, k::u, k::v, k::g, k::t})
      if (in.key_down(key)) return;
    frame_time = s.application_frame_time;
  }
  agent* player = m.get_live_agent(m.player_agent);
  mission_camera_state& cam = st.cam;

  const float speed = mouse_speed_factor(m, player, s, edit_mode);
  float dx = 0.0f;
  float dy = 0.0f;
  // Presentations ignore mouse motion, and a cursor near an edge scrolls at 400 per second
  // instead. The bottom edge is tested at 0.74 because the cursor only reaches 0.75 down.
  if (!s.presentation_blocks) {
    dx = in.state->mouse_dx;
    dy = in.state->mouse_dy;
  } else {
    if (s.cursor_x <= 0.01f) dx = -edge_scroll_speed * frame_time;
    if (s.cursor_x >= 0.99f) dx = edge_scroll_speed * frame_time;
    if (s.cursor_y <= 0.01f) dy = edge_scroll_speed * frame_time;
    if (s.cursor_y >= 0.74f) dy = -edge_scroll_speed * frame_time;
  }
  // In edit mode the view turns only while the first mouse button is held.
  if (!edit_mode || in.key_down(platform::mouse_button_first)) {
    // Each frame the old speed is kept at 1 − 20·t and the new motion is added scaled by field of
    // view, so a narrower view turns slower. At 60 fps the old speed keeps about 0.67, and a frame
    // of 0.05 s or longer drops it entirely.
    const float damping = std::max(0.0f, 1.0f - 20.0f * frame_time);
    cam.yaw_speed = damping * cam.yaw_speed + dx * cam.field_of_view * 0.0018f;
    cam.pitch_speed = damping * cam.pitch_speed + (s.invert_mouse_y ? -dy : dy) * cam.field_of_view * 0.0018f;
    cam.yaw -= cam.yaw_speed * speed * frame_time;
    cam.pitch -= cam.pitch_speed * speed * frame_time;
  }
  // Clamped every frame, even when no turn was applied, so the limits also hold after changes made
  // elsewhere.
  cam.pitch = std::clamp(cam.pitch, -max_camera_pitch, max_camera_pitch);
  cam.distance = std::clamp(cam.distance, min_camera_distance, max_camera_distance);
  // Without a live player agent only the camera is updated.
  if (!player) return;

  agent_input& block = player->input;
  // Holding view_outfit lets the camera orbit without turning the player's facing.
  if (!in.held(control::view_outfit)) block.set_direction(look_direction(cam.yaw, cam.pitch));
  // The camera yaw is derived from the horizontal part of the agent's forward: forward (0,1,0)
  // gives yaw 0 and (−1,0,0) gives π/2.
  if (st.first_frames < first_frames_aligned) {
    const vec3 f = player->forward();
    block.set_direction(f);
    cam.yaw = std::atan2(-f.x, f.y);
    cam.pitch = 0.0f;
    ++st.first_frames;
  }

  // Flags are rebuilt from zero each frame, so in edit mode the agent receives no movement or
  // attack flags at all.
  std::uint32_t bits = 0;
  if (!edit_mode) {
    const bool mounted = player->mount >= 0;
    // Holding left Shift clears full_pace.
    if (!in.key_down(k::left_shift)) bits |= input_bit::full_pace;
    if (in.clicked(control::jump)) bits |= input_bit::jump;
    if (!mounted) {
      // Forward wins over backward, and right over left, when both are held.
      if (in.held(control::move_forward)) bits |= input_bit::walk_forward;
      else if (in.held(control::move_backward)) bits |= input_bit::walk_backward;
      if (in.held(control::move_right)) bits |= input_bit::walk_right;
      else if (in.held(control::move_left)) bits |= input_bit::walk_left;
      // Mounting needs the action key while the screen's prompt is a mount prompt in range. The
      // target is stored on both the screen state and the agent.
      if (in.clicked(control::action) && st.prompt == prompt_kind::mount && st.prompt_in_range) {
        bits |= input_bit::mount;
        st.mount_target = st.prompt_target;
        player->mount_target = st.prompt_target;
      }
    } else {
      // Mounted, a fresh forward press adds spur on top of the held ride_faster flag.
      if (in.clicked(control::move_forward)) bits |= input_bit::spur;
      if (in.held(control::move_forward)) bits |= input_bit::ride_faster;
      else if (in.held(control::move_backward)) bits |= input_bit::ride_slower;
      if (in.held(control::move_right)) bits |= input_bit::ride_turn_right;
      else if (in.held(control::move_left)) bits |= input_bit::ride_turn_left;
      if (in.clicked(control::action) && st.prompt == prompt_kind::dismount) bits |= input_bit::dismount;
      if (in.ctrl() && in.key_clicked(k::j)) bits |= input_bit::rear;
    }
    // Attack and defend keys are withheld during a presentation.
    if (!s.presentation_blocks) {
      if (in.held(control::attack)) bits |= input_bit::attack_held;
      if (in.clicked(control::attack)) bits |= input_bit::attack_pressed;
      if (in.held(control::defend)) bits |= input_bit::defend_held;
    }
  }
  block.action_flags = bits;

  if (!edit_mode) {
    // Only one weapon command is taken per frame, in this order of priority. Sheathing empties
    // hand 0's slot and leaves update_wielded_items to apply it.
    if (in.clicked(control::next_weapon)) {
      cycle_wielded_item(m, *player, 0);
    } else if (in.clicked(control::next_shield)) {
      cycle_wielded_item(m, *player, 1);
    } else if (in.clicked(control::sheathe_weapon)) {
      player->wielded_slots[0] = -1;
      update_wielded_items(m, *player);
    }
  }
  if (in.clicked(control::first_person)) {
    g_first_person_view = g_first_person_view ? 0 : 1;
    // The carried weapons are placed again so that what the first-person
    // view hides of them comes back when the view is left, not only at the
    // next change of weapon.
    attach_item_entities(m, *player);
    update_player_body_visibility(m);
  }

  // Holding zoom narrows the field of view by 350 per second and releasing it widens the view
  // back. The upper bound follows the view mode, which may have been toggled just above.
  cam.field_of_view += (in.held(control::zoom) ? -zoom_speed : zoom_speed) * frame_time;
  cam.field_of_view = std::clamp(cam.field_of_view, min_field_of_view,
                                 g_first_person_view ? max_first_person_field_of_view : max_field_of_view);

  if (s.cheat_mode) cheat_keys(m, *player, in);
}

}  // namespace hm
