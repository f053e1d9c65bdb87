/*
 * Runs a battle without drawing, for measuring how troops fight. The constructor resets the
 * process-wide clocks, combat hooks, random seed, settings and ragdoll physics. It then generates
 * the terrain from the set-up's code and lays a square-cell navigation graph over it. add_team
 * lines up agents, dressing module troops and spawning their horses. give_bodies builds a scene
 * and entities, and frame steps the mission. The nested services class routes each agent's frame
 * and post-frame to the AI frame functions and tallies blows and kills into the battle's counts.
 * count_battle refreshes the other tallies after every frame. The terrain generator and combat
 * hooks are globals, so two battles alive at once would overwrite each other's ground and hooks.
 */
#include "mission/ai/ai_battle.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "engine/core/random.h"
#include "engine/core/timer.h"
#include "mission/ai/ai_neighbours.h"
#include "mission/ai/ai_think.h"
#include "mission/combat/combat_hooks.h"
#include "mission/control/locomotion.h"
#include "mission/frame/agent_frame.h"
#include "mission/physics/physics_worker.h"
#include "mission/records/agent.h"
#include "mission/records/combat_random.h"
#include "mission/records/mission.h"
#include "mission/records/mission_services.h"
#include "mission/setup/agent_spawn.h"
#include "module/base/module_settings.h"
#include "module/loading/game.h"
#include "module/records/action_table.h"
#include "module/records/item_kind.h"
#include "module/troops/troop.h"
#include "render/scene/scene_world.h"
#include "render/terrain/terrain_generator.h"
#include "script/host/equipment_slot_remap.h"

namespace hm {

namespace {

// Side, in the terrain code's size units, given to either axis whose size field parses as zero.
constexpr float default_field_size = 200.0f;
constexpr float file_spacing = 1.5f;
constexpr float rank_spacing = 2.0f;
// Hit points of a plain footman, one placed with no troop or with a troop id the loaded game does
// not know.
constexpr float plain_hit_points = 50.0f;

// A troop that carries its gear in its inventory (a regular troop) is
// equipped with the first items of it that fit: up to four weapons, and one
// piece of armour per slot. Slots the troop fills itself stay as they are.
void equip_from_inventory(const troop& t, agent& a) {
  // Weapon slots the troop's own equipment already fills (kind >= 0) are skipped, so inventory
  // weapons only go into the free slots after them.
  int weapon_slot = 0;
  while (weapon_slot < equipment_slot::weapon_count && a.equipment[static_cast<std::size_t>(weapon_slot)].kind >= 0) {
    ++weapon_slot;
  }
  for (const item& it : t.inventory) {
    const item_kind* k = it.get_kind();
    if (k == nullptr) continue;
    const int type = k->type();
    int slot = -1;
    // Weapons are the kinds from one-handed to thrown, plus pistol and every kind numbered above
    // it.
    if ((type >= item_type::one_handed && type <= item_type::thrown) || type >= item_type::pistol) {
      if (weapon_slot < equipment_slot::weapon_count) slot = weapon_slot++;
    } else if (type >= item_type::head_armor && type <= item_type::hand_armor) {
      // Head, body, foot and hand armour, in the order of their kinds.
      slot = equipment_slot::remap_equipment_slot_index(type - item_type::head_armor);
      // An armour slot already filled by the troop's equipment is kept, so only the first fitting
      // inventory piece can fill an empty one.
      if (a.equipment[static_cast<std::size_t>(slot)].kind >= 0) slot = -1;
    }
    // Items that are neither weapons nor armour, and weapons found once the weapon slots are full,
    // are passed over.
    if (slot >= 0) a.equipment[static_cast<std::size_t>(slot)] = it;
  }
}

// The horse the troop rides: its own horse slot, else the first horse of its
// inventory; -1 none.
int first_horse(const troop& t) {
  // The troop's own horse slot wins over any horse in its inventory.
  const item& own = t.equipment[static_cast<std::size_t>(equipment_slot::horse)];
  if (own.get_kind() != nullptr && own.get_kind()->type() == item_type::horse) return own.kind;
  for (const item& it : t.inventory) {
    if (it.get_kind() != nullptr && it.get_kind()->type() == item_type::horse) return it.kind;
  }
  return -1;
}

}  // namespace

// The mission's steps for a battle without drawing: the generated ground,
// the agents' whole frame with the AI, and the tallies.
class headless_battle::services : public mission_services {
 public:
  // The counts are the battle's own, so the tallies made here during frames are the ones
  // headless_battle::counts returns.
  explicit services(battle_counts& counts) : counts_(counts) {}

  // Heights always come from the generated terrain and the answer is always reported as found,
  // whatever the scene holds.
  bool ground_height(mission&, const vec3& p, float& out) override {
    out = g_terrain_generator.sample_height(p).z;
    return true;
  }
  // Dead or removed agents get no frame. The pending blow is counted before the frame runs;
  // passing true to count_kill counts a kill only if the agent is no longer alive once its frame
  // has run.
  void agent_frame(mission& m, agent& a, float dt) override {
    if (!a.is_alive() || a.presence >= agent_presence_removed) return;
    count_pending_blow(a, counts_);
    hm::agent_frame(m, a, dt, random_);
    count_kill(true, a, counts_);
  }
  // Whether the agent lived is read before the post-frame, so a death in the post-frame itself
  // also counts. Removed agents are still checked, but their post-frame is skipped.
  void agent_post_frame(mission& m, agent& a, float dt) override {
    const bool was_alive = a.is_alive();
    if (a.presence < agent_presence_removed) hm::agent_post_frame(m, a, dt, random_);
    count_kill(was_alive, a, counts_);
  }

 private:
  battle_counts& counts_;
  // One random source serves both the frame and the post-frame of every agent.
  engine_combat_random random_;
};

// A non-positive frame time falls back to 1/60. The gap is never negative. Every rank holds at
// least one man, so the divisions in add_team never divide by zero.
headless_battle::headless_battle(const battle_setup& setup) : mission_(std::make_unique<mission>()) {
  frame_time_ = setup.frame_time > 0.0f ? setup.frame_time : 1.0f / 60.0f;
  gap_ = std::max(setup.gap_between_sides, 0.0f);
  men_per_rank_ = std::max(setup.men_per_rank, 1);
  // The ragdolls of an earlier battle in the process would go on stepping
  // (and drawing from the shared sources) in this one.
  clear_mission_physics();
  // The global clocks, hooks, random seed and settings are reset before anything draws from them,
  // so two battles with the same set-up start from the same shared state.
  reset_clocks();
  reset_combat_hooks();
  random_seed(setup.seed);
  g_module_settings.set_defaults();

  terrain_generator& gen = g_terrain_generator;
  // The terrain generator is global; its module data and code are replaced outright so nothing of
  // an earlier battle's terrain remains.
  gen.module_data = terrain_module_data{};
  for (int i = 0; i < 11; ++i) gen.module_data.ground_kinds.push_back(terrain_ground_kind{});
  gen.code = terrain_code{};
  gen.code.parse(setup.terrain_code);
  if (gen.code.size_x() == 0) gen.code.set_size_x(static_cast<std::uint32_t>(default_field_size));
  if (gen.code.size_y() == 0) gen.code.set_size_y(static_cast<std::uint32_t>(default_field_size));
  // The field never gets a river, whatever the terrain code asks for.
  gen.code.set_place_river(false);
  gen.generate_terrain();
  // The field's size is read back from the code after the zero sizes were replaced, so it always
  // matches the generated ground.
  size_x_ = static_cast<float>(gen.code.size_x());
  size_y_ = static_cast<float>(gen.code.size_y());

  mission& m = *mission_;
  // services_ is handed to the mission as a raw pointer; the destructor detaches it before the
  // unique_ptr frees it.
  services_ = std::make_unique<services>(counts_);
  m.set_services(services_.get());
  m.scene_min_x = 0.0f;
  m.scene_min_y = 0.0f;
  m.scene_max_x = size_x_;
  m.scene_max_y = size_y_;
  m.water_level = -1000.0f;
  m.set_team_relation(0, 1, -1);
  build_nav_graph(setup);
  m.nav_mesh = &nav_;
  ai_agent_buckets(m).forget();
  ai_target_buckets(m).forget();

  combat_hooks& hooks = g_combat_hooks();
  // The AI's thinking pass advances by the mission clock's increment rather than the frame time it
  // is given, then turns its decisions into the agent's input.
  hooks.ai_think = [](mission& mm, agent& a) {
    agent_ai_think(mm, a, clock_increment_seconds(clock_mission));
    agent_get_ai_input(a, a.input);
  };
  hooks.update_actions = [](mission& mm, agent& a, float dt) { update_actions(mm, a, dt); };
}

// The mission is detached from the services and navigation graph before the members that own them
// are destroyed. The global hooks and ragdoll physics are also cleared here, so the next battle in
// the process starts without them.
headless_battle::~headless_battle() {
  mission_->set_services(nullptr);
  mission_->nav_mesh = nullptr;
  reset_combat_hooks();
  clear_mission_physics();
}

void headless_battle::build_nav_graph(const battle_setup& setup) {
  // Cells are at least 1 wide, and there is always at least one column and one row. For a 200 ×
  // 200 field with 4-wide cells this gives 50 × 50 cells over 51 × 51 = 2601 vertices.
  const float cell = std::max(setup.cell_size, 1.0f);
  const int columns = std::max(1, static_cast<int>(size_x_ / cell));
  const int rows = std::max(1, static_cast<int>(size_y_ / cell));
  const float wall_y = size_y_ * 0.5f;
  // Vertices are numbered row by row, columns + 1 per row, matching the order of the loops below.
  const auto vertex = [&](int x, int y) { return y * (columns + 1) + x; };
  for (int y = 0; y <= rows; ++y) {
    for (int x = 0; x <= columns; ++x) {
      const vec3 p(static_cast<float>(x) * cell, static_cast<float>(y) * cell, 0.0f);
      // Each vertex sits on the generated ground's height at its grid point.
      add_ai_mesh_vertex(nav_, g_terrain_generator.sample_height(p));
    }
  }
  // Neighbouring cells share a side. The map keys an edge by its ordered pair of vertices, so (a,
  // b) and (b, a) resolve to one edge, created only the first time it is asked for.
  std::map<std::pair<int, int>, std::int32_t> edges;
  const auto edge = [&](std::int32_t a, std::int32_t b) {
    const auto key = std::minmax(a, b);
    const auto it = edges.find(key);
    if (it != edges.end()) return it->second;
    const std::int32_t e = add_ai_mesh_edge(nav_, a, b);
    edges[key] = e;
    return e;
  };
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      const float cx = (static_cast<float>(x) + 0.5f) * cell;
      const float cy = (static_cast<float>(y) + 0.5f) * cell;
      // The wall: two cells across the middle of the western half, and a
      // column down the whole field between west and east, so that the
      // western agents of either side reach no enemy at all.
      if (setup.half_wall && ((cx < size_x_ * 0.5f && std::fabs(cy - wall_y) < cell) ||
                              std::fabs(cx - size_x_ * 0.5f) < cell * 0.75f)) {
        continue;
      }
      // Corners run around the cell in order, and side k joins corner k to corner k + 1, the last
      // side closing back to the first corner.
      const std::int32_t corners[4] = {vertex(x, y), vertex(x + 1, y), vertex(x + 1, y + 1), vertex(x, y + 1)};
      std::int32_t sides[4];
      for (int k = 0; k < 4; ++k) sides[k] = edge(corners[k], corners[(k + 1) % 4]);
      add_ai_mesh_face(nav_, 4, corners, sides);
    }
  }
  // Normals and faces are computed once, after every face has been added.
  nav_.compute_face_normals();
  nav_.update_faces();
}

agent& headless_battle::place_agent(int team, int troop_id, const vec3& at, const vec3& facing) {
  mission& m = *mission_;
  agent& a = m.allocate_agent();
  a.kind = agent_kind_human;
  a.state = agent_state_alive;
  a.presence = agent_presence_active;
  a.team = team;
  a.movement_flags = agent_movement_on_ground;
  // The agent stands on the ground height sampled under the requested point.
  a.position() = g_terrain_generator.sample_height(at);
  a.body_frame.rot.f = facing;
  // The side vector is facing × up: a team facing +y gets the side vector +x.
  a.body_frame.rot.s = cross_product(facing, vec3(0.0f, 0.0f, 1.0f));
  a.position_valid = 1;
  a.ai.aim_direction = facing;
  a.ai.flags = 1;  // a battle begins alarmed
  a.hit_points = a.max_hit_points = plain_hit_points;
  // The troop is only looked up when a module game is loaded; otherwise the agent stays a plain
  // footman.
  const troop* t = troop_id >= 0 && g_game != nullptr ? g_game->find_troop(troop_id) : nullptr;
  if (t != nullptr) {
    a.troop = troop_id;
    // A module's troops fight with the module's actions.
    a.actions = &g_action_table;
    a.hit_points = a.max_hit_points = static_cast<float>(t->get_max_hit_points());
    // Every slot but the horse is copied from the troop; a horse becomes a separate agent below,
    // not an equipment item.
    for (int s = 0; s < equipment_slot::count; ++s) {
      if (s == equipment_slot::horse) continue;
      a.equipment[static_cast<std::size_t>(s)] = t->equipment[static_cast<std::size_t>(s)];
    }
    equip_from_inventory(*t, a);
    const int horse_item = first_horse(*t);
    if (horse_item >= 0) {
      const hm::frame at = a.body_frame;
      agent_spawn_hooks hooks;
      // The rider is looked up again by index after spawn_horse allocates the horse, and that
      // agent is linked and returned, so the result does not rely on the reference a across the
      // allocation.
      const int h = spawn_horse(m, at, horse_item, troop_id, hooks, fresh_item(horse_item).word);
      agent* horse = m.get_agent(h);
      agent* rider = m.get_agent(a.index);
      horse->presence = agent_presence_active;
      horse->movement_flags = agent_movement_on_ground;
      horse->position_valid = 1;
      horse->rider = rider->index;
      rider->mount = h;
      return *rider;
    }
  }
  return a;
}

void headless_battle::add_team(int team, const std::vector<battle_troops>& troops) {
  const float centre_x = size_x_ * 0.5f;
  // With a 200-deep field and a 30 gap, team 0's front rank stands at y = 85 and team 1's at y =
  // 115. Each team's later ranks step away from the enemy, and each team faces the other.
  const float front = size_y_ * 0.5f + (team == 0 ? -0.5f : 0.5f) * gap_;
  const float back = team == 0 ? -1.0f : 1.0f;
  const vec3 facing(0.0f, -back, 0.0f);
  // The count placed is kept per team, so a second call for the same team continues the ranks
  // where the first call stopped.
  int& placed = rows_placed_[static_cast<std::size_t>(team & 1)];
  for (const battle_troops& group : troops) {
    for (int i = 0; i < group.count; ++i, ++placed) {
      const int rank = placed / men_per_rank_;
      const int file = placed % men_per_rank_;
      // Example with 40 per rank: the 46th man placed (placed = 45) is rank 1, file 5, so x = 100
      // + (5 − 19.5) × 1.5 = 78.25 and, for team 0, y = 85 − 2 = 83. The clamp keeps every man at
      // least 1 inside the field.
      const float x = centre_x + (static_cast<float>(file) - static_cast<float>(men_per_rank_ - 1) * 0.5f) * file_spacing;
      const float y = front + back * static_cast<float>(rank) * rank_spacing;
      place_agent(team, group.troop,
                  vec3(std::clamp(x, 1.0f, size_x_ - 1.0f), std::clamp(y, 1.0f, size_y_ - 1.0f), 0.0f), facing);
    }
  }
}

void headless_battle::give_bodies(agent_spawn_hooks& hooks) {
  mission& m = *mission_;
  // The scene is built only once. The ground is generated into it so it gets collision faces, and
  // later calls only add entities.
  if (!m.scene) {
    scene_world_setup scene;
    scene.scene_flags = scene_flag_generated_terrain;
    scene.bounds_min = vec3(m.scene_min_x, m.scene_min_y, 0.0f);
    scene.bounds_max = vec3(m.scene_max_x, m.scene_max_y, 0.0f);
    m.scene = create_scene_world(scene);
    g_terrain_generator.generate_terrain(m.scene.get());
  }
  for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
    agent* a = m.get_agent(i);
    // Only agents without an entity get one, so calling this again after more add_team calls does
    // not give anyone two. Agents with no troop that are not horses are passed over.
    if (a != nullptr && a->agent_entity == nullptr && (a->troop >= 0 || a->is_horse())) hooks.create_entity(m, *a);
  }
}

void headless_battle::frame() {
  mission_->frame(frame_time_, false);
  // Seconds add up in double precision, so many small frame times do not lose accuracy.
  seconds_ += static_cast<double>(frame_time_);
  count_battle(*mission_, counts_);
}

void count_battle(const mission& m, battle_counts& counts) {
  // Blocks are the mission's running total, copied in rather than added to.
  counts.blocks = m.shield_blocks;
  counts.missiles = 0;
  for (int slot = m.first_live_missile(); slot < m.missiles.count(); m.next_live_missile(slot)) ++counts.missiles;
  counts.alive = {0, 0};
  std::array<vec3, 2> centre{};
  // Only living humans of teams 0 and 1 count; horses and any other team are passed over.
  for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
    const agent* a = m.get_live_agent(i);
    if (a == nullptr || !a->is_alive() || a->is_horse() || a->team < 0 || a->team > 1) continue;
    ++counts.alive[static_cast<std::size_t>(a->team)];
    centre[static_cast<std::size_t>(a->team)] += a->position();
  }
  // The gap is measured on the ground plane only and is only updated while both sides stand;
  // otherwise it keeps its last value. Centres at (100, 85) and (100, 115) give a gap of 30.
  if (counts.alive[0] > 0 && counts.alive[1] > 0) {
    const vec3 c0 = centre[0] * (1.0f / static_cast<float>(counts.alive[0]));
    const vec3 c1 = centre[1] * (1.0f / static_cast<float>(counts.alive[1]));
    counts.gap = std::sqrt((c1.x - c0.x) * (c1.x - c0.x) + (c1.y - c0.y) * (c1.y - c0.y));
  }
}

int battle_winner(const battle_counts& counts) {
  // Both sides empty gives -1, the same as both still fighting.
  if (counts.alive[0] > 0 && counts.alive[1] == 0) return 0;
  if (counts.alive[1] > 0 && counts.alive[0] == 0) return 1;
  return -1;
}

void count_pending_blow(const agent& a, battle_counts& counts) {
  if (a.blow_pending != 0) ++counts.blows;
}

void count_kill(bool was_alive, const agent& a, battle_counts& counts) {
  if (was_alive && !a.is_alive() && !a.is_horse()) ++counts.kills;
}

}  // namespace hm
