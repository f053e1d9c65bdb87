/*
 * Builds the scene entity for a scene-prop instance and keeps prop entities in step with the
 * scene. prop_entity_names_for picks the mesh and collision body names by instance kind and edit
 * mode. create_scene_prop_entity turns those names into either a tumbling dynamic entity (shields)
 * or a strategic entity with copied meshes and collision bodies, lights the meshes, and then runs
 * the prop's or the item's creation triggers. Around those triggers it sets, then restores, the
 * mission's event fields and the tableau object. prop_mesh_radius measures reach from the same
 * names, relight_props_near re-bakes lighting near a point, and reset_dynamic_prop_frames moves
 * shield remains back to their placed frames.
 */
#include "mission/props/prop_entity.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/collision/body_part.h"
#include "engine/collision/capsule.h"
#include "engine/collision/sphere.h"
#include "engine/resource/records/body.h"
#include "engine/resource/lod_mesh_group.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "mission/records/mission_services.h"
#include "mission/scene/scene_queries.h"
#include "module/data/data_files.h"
#include "module/data/flora_kind.h"
#include "module/records/item_kind.h"
#include "module/records/scene_prop.h"
#include "render/scene/dynamic_entity.h"
#include "render/entity/entity.h"
#include "render/scene/strategic_entity.h"
#include "render/scene/scene_world.h"
#include "script/host/script_host.h"
#include "script/state/script_state.h"
#include "script/hooks/triggers.h"
#include "widgets/tableau/tableau_manager.h"

namespace hm {

namespace {

// Written to each entity's owner_word here, with the instance index in owner_word_2.
constexpr int prop_owner_kind = 12;
// Event numbers under which creation triggers run: the first for prop kinds, the second for item
// kinds.
constexpr int prop_created_event = -40;
constexpr int item_prop_created_event = -50;
constexpr std::int32_t prop_flag_hidden_outside_editing = 0x4000;
constexpr std::int32_t prop_flag_low_visibility = 0x12000;
constexpr float rand_unit = 6.322312e-5f;

// Looks the item kind up by the instance's name. The found index, even -1 or an out-of-range
// value, is written out while the pointer is null.
const item_kind* item_kind_by_name(const scene_prop_instance& p, int* index = nullptr) {
  const int k = find_item_kind(p.name);
  if (index != nullptr) *index = k;
  return k >= 0 && k < static_cast<int>(g_item_kinds.size()) ? &g_item_kinds[static_cast<std::size_t>(k)] : nullptr;
}

// The low byte of a kind's flags holds its type.
int prop_type(const scene_prop& kind) { return kind.flags & 0xff; }

// An empty name or "0" means no collision body.
bool has_body(const ruv_string& name) { return !name.empty() && name != "0"; }

// The mesh of that name and its level-of-detail meshes.
std::vector<const mesh*> meshes_named(const ruv_string& name) {
  std::vector<const mesh*> out;
  if (name.empty()) return out;
  if (const mesh* m = g_resource_manager.find_mesh(name)) out.push_back(m);
  // Its levels of detail: the name, a dot and "lod" in any letter case, in
  // level order.
  std::vector<std::pair<int, const mesh*>> levels;
  for (resource* r : g_resource_manager.meshes) {
    // Skips the base mesh, which was already added first.
    if (r->name == name) continue;
    const int level = lod_level_of(r->name, name);
    if (level > 0) levels.emplace_back(level, static_cast<const mesh*>(r));
  }
  // A stable sort keeps resource-list order among meshes of the same level.
  std::stable_sort(levels.begin(), levels.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& l : levels) out.push_back(l.second);
  return out;
}

// A prop's meshes take their colours from the scene's lights where it stands,
// each vertex lit at its place (shadowed by what lies between it and a light
// when the fixed-function path draws it).
void light_prop_meshes(const mission& m, entity& e, const frame& placed) {
  // One light context serves every mesh of the entity.
  shadowed_scene_light_context lights(*m.scene, m.ground_grid);
  for (const std::unique_ptr<mesh>& each : e.meshes) each->bake_lighting(lights, placed, 0);
}

}  // namespace

// Prefers the kind found by name and falls back to the stored id. Returns null if neither is a
// valid index.
const scene_prop* prop_kind_by_name_or_id(const scene_prop_instance& p) {
  int k = find_scene_prop_kind(p.name);
  if (k < 0) k = p.id;
  return k >= 0 && k < static_cast<int>(g_scene_prop_kinds.size()) ? &g_scene_prop_kinds[static_cast<std::size_t>(k)]
                                                                     : nullptr;
}

// Wraps the variation into the kind's variant count: 7 with 3 variants gives 1. Returns -1 for an
// unknown flora kind, a kind with no variants or a negative variation.
int flora_variant_index(const ruv_string& flora_name, int variation) {
  const int k = find_flora_kind(flora_name);
  if (k < 0 || k >= static_cast<int>(g_flora_kinds.size())) return -1;
  const int count = static_cast<int>(g_flora_kinds[static_cast<std::size_t>(k)].variants.size());
  if (count <= 0 || variation < 0) return -1;
  return variation % count;
}

prop_entity_names prop_entity_names_for(const scene_prop_instance& p, bool editing) {
  prop_entity_names names;
  switch (p.kind) {
    case prop_kind_object:
      if (const scene_prop* kind = prop_kind_by_name_or_id(p)) {
        // Props flagged hidden outside editing get no mesh outside the edit mode but keep their
        // body name.
        if (editing || (kind->flags & prop_flag_hidden_outside_editing) == 0) names.mesh = kind->mesh_name;
        names.body = kind->body_name;
      }
      break;
    case prop_kind_entry:
      if (editing) names.mesh = "entry_arrow";
      break;
    case prop_kind_item:
      if (const item_kind* kind = item_kind_by_name(p)) names.mesh = kind->get_mesh_name(0);
      break;
    case prop_kind_flora: {
      const int variant = flora_variant_index(p.name, p.variation);
      if (variant >= 0) {
        // flora_variant_index already found this kind, so the index is valid here.
        const flora_kind& kind = g_flora_kinds[static_cast<std::size_t>(find_flora_kind(p.name))];
        names.mesh = kind.variants[static_cast<std::size_t>(variant)].mesh_name;
        names.body = kind.variants[static_cast<std::size_t>(variant)].body_name;
      }
      break;
    }
    case prop_kind_passage:
      if (editing) names.mesh = "_mesh_passage";
      // A passage keeps its body name even when its mesh is left out.
      names.body = "bo_mesh_passage";
      break;
    case prop_kind_spawned_item:
      if (const item_kind* kind = item_kind_by_name(p)) {
        const int type = kind->type();
        item it;
        // The variation holds the item's packed word, from which the modifier is read.
        it.word = static_cast<std::uint32_t>(p.variation);
        // Weapons and ammunition first try their role-3 mesh; the plain mesh is the fallback when
        // that gives an empty name.
        if (type == item_type::one_handed || type == item_type::two_handed || type == item_type::polearm ||
            type == item_type::arrows || type == item_type::bolts || type == item_type::bullets) {
          names.mesh = kind->get_mesh_for_role(3, it.modifier());
        }
        if (names.mesh.empty()) names.mesh = kind->get_mesh_name(it.modifier());
      }
      break;
    case prop_kind_shield:
      if (const item_kind* kind = item_kind_by_name(p)) {
        item it;
        it.word = static_cast<std::uint32_t>(p.variation);
        names.mesh = kind->get_mesh_name(it.modifier());
      }
      names.body = "boshield";
      break;
    default:
      break;
  }
  return names;
}

float prop_mesh_radius(const scene_prop_instance& p, bool editing) {
  // Zero when no mesh, base or level of detail, has a non-empty box.
  float reach = 0.0f;
  for (const mesh* source : meshes_named(prop_entity_names_for(p, editing).mesh)) {
    if (source == nullptr || source->bbox.is_empty()) continue;
    const vec3& lo = source->bbox.min;
    const vec3& hi = source->bbox.max;
    for (int c = 0; c < 8; ++c) {
      // Bits 1, 2 and 4 of c pick hi or lo on each axis, which walks all eight corners.
      const vec3 corner((c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z);
      const vec3 placed = source->local_frame.transform_point_to_global(corner);
      // Each corner is scaled per axis by the prop's scale before its distance from the origin is
      // taken. A corner at (1, 1, 0) with scale (2, 1, 1) reaches sqrt(5), about 2.24.
      reach = std::max(reach, vec3(placed.x * p.scale.x, placed.y * p.scale.y, placed.z * p.scale.z).length());
    }
  }
  return reach;
}

void create_scene_prop_entity(mission& m, int index, int agent_index) {
  scene_prop_instance* p = m.get_scene_prop_instance(index);
  if (p == nullptr || !m.scene) return;
  // A new entity always starts at the placed frame, which drops any earlier movement of the
  // instance.
  p->current_frame = p->placed_frame;
  // Editor-only meshes (entry arrows, passages, editor props) are made
  // whenever the edit mode is allowed; their visibility follows the editor.
  const bool editing = m.services().edit_mode().edit_mode_enabled;
  const prop_entity_names names = prop_entity_names_for(*p, editing);
  // A flora variation past its kind's count is kept as the variation it is
  // drawn as, so that the editor shows and the scene file stores what shows.
  if (p->kind == prop_kind_flora) {
    const int variant = flora_variant_index(p->name, p->variation);
    if (variant >= 0) p->variation = variant;
  }
  const std::vector<const mesh*> meshes = meshes_named(names.mesh);
  const body* collision =
      has_body(names.body) ? static_cast<const body*>(g_resource_manager.find(body_resource_type_id, names.body))
                           : nullptr;
  const scene_prop* prop_kind = p->kind == prop_kind_object ? prop_kind_by_name_or_id(*p) : nullptr;

  // Shields become dynamic entities kept in second_entity. Every other kind becomes a strategic
  // entity, kept in entity and in the mission's prop list.
  if (p->kind == prop_kind_shield) {
    int item_index = -1;
    item_kind_by_name(*p, &item_index);
    // The instance id becomes the item kind index found by name, or -1 when there is none.
    p->id = item_index;
    auto* e = static_cast<dynamic_entity*>(m.scene->create_entity(dynamic_entity_type));
    for (const mesh* source : meshes) e->add_mesh(source->create_copy());
    if (collision != nullptr) e->body = collision->instantiate();
    e->set_frame(p->placed_frame);
    light_prop_meshes(m, *e, p->placed_frame);
    e->owner_word = prop_owner_kind;
    e->owner_word_2 = index;
    p->second_entity = e;
    // The broken shield's remains fly off with a random tumble.
    mission_services& s = m.services();
    // Each draw lies in [0, 15816]. The six draws run in statement order, so the same random state
    // gives the same tumble.
    const auto draw = [&s] { return static_cast<float>(s.random_next() % 15817); };
    const float r1 = draw() * rand_unit;
    const float r2 = 1.0f + draw() * 0.00012644623f;
    const float r3 = draw() * 0.00012644623f;
    const frame& f = e->frame;
    // The velocity uses the entity's frame as set above. Its upward part is at least 1, since r2
    // starts from 1.
    e->velocity = f.rot.u * r1 + f.rot.f * r3 + vec3(0.0f, 0.0f, r2);
    const float a1 = draw() * 0.00056900806f;
    const float a2 = draw() * 0.00025289247f;
    const float a3 = draw() * 0.0003793387f;
    e->angular_velocity = p->placed_frame.rot.u * a1 + p->placed_frame.rot.f * a2 + p->placed_frame.rot.s * a3;
    // A shield's remains are light and start unsupported, so they fall
    // from where the shield broke.
    e->mass = 2.0f;
    e->inertia = 0.4f;
    e->supported = 0;
  } else {
    entity* e = m.scene->create_entity(strategic_entity_type);
    const std::uint32_t mask =
        prop_kind != nullptr && (prop_kind->flags & prop_flag_low_visibility) != 0 ? 0xffffu : 0x1ffffu;
    for (const mesh* source : meshes) {
      std::unique_ptr<mesh> copy = source->create_copy();
      copy->visibility_mask = mask;
      e->add_mesh(std::move(copy));
    }
    if (collision != nullptr) {
      // Named props, passages, and doors and exits among the module's props
      // move: a copy of their body follows the entity in the scene's
      // collision world.
      const bool moving = p->kind == prop_kind_named || p->kind == prop_kind_passage ||
                          (prop_kind != nullptr && (prop_type(*prop_kind) == 5 || prop_type(*prop_kind) == 10));
      // The body where the prop stands (null when it has none to copy).
      const auto placed_copy = [&] {
        // Each call instantiates a fresh copy, scaled and moved to the current frame, so each
        // holder below owns its own body.
        std::unique_ptr<body_part> copy = collision->instantiate();
        if (copy != nullptr) {
          copy->scale(p->scale);
          copy->transform_to_frame(p->current_frame);
        }
        return copy;
      };
      if (moving) {
        if (std::unique_ptr<body_part> follower = placed_copy())
          static_cast<strategic_entity*>(e)->attach_body(std::move(follower));
      }
      // The flags default to 8. Type-8 kinds, hidden-outside-editing kinds and destructible kinds
      // override that default, checked in that order.
      std::uint32_t flags = 8;
      if (prop_kind != nullptr) {
        if (prop_type(*prop_kind) == 8) {
          flags = 0x10c;
        } else if ((prop_kind->flags & prop_flag_hidden_outside_editing) != 0) {
          flags = 0xc;
        } else if ((prop_kind->flags & prop_flag_destructible) != 0) {
          flags = 0;
        }
      }
      // Either branch leaves one copy attached to the entity and one as its own body. Only a still
      // prop's attached copy carries the chosen flags.
      if (std::unique_ptr<body_part> part = placed_copy()) {
        part->set_flags(flags);
        // Every prop's body enters the scene's collision world under the
        // entity's id: men, tumbling bodies, swings and missiles meet the
        // prop, and a swing or a missile finds the prop it struck; it
        // follows the entity when a script moves the prop. (A moving prop's
        // copy is there already.)
        if (!moving) {
          if (std::unique_ptr<body_part> placed = placed_copy()) {
            placed->set_flags(flags);
            static_cast<strategic_entity*>(e)->attach_body(std::move(placed));
          }
        }
        e->body = std::move(part);
      }
    } else if (p->kind == prop_kind_item || p->kind == prop_kind_spawned_item) {
      // Items without a collision body get a simple shape by type. Horses get a capsule and goods
      // a 0.3 sphere; spawned weapons, ammunition and shields get a 0.5 sphere, and other items
      // get none.
      int item_index = -1;
      const item_kind* kind = item_kind_by_name(*p, &item_index);
      p->id = item_index;
      std::unique_ptr<body_part> shape;
      const int type = kind != nullptr ? kind->type() : -1;
      if (type == item_type::horse) {
        shape = std::make_unique<capsule>(vec3(0.0f, -0.3f, 1.05f), vec3(0.0f, 0.67f, 1.15f), 0.4f);
      } else if (type == item_type::goods) {
        shape = std::make_unique<sphere>(vec3(), 0.3f);
      } else if (p->kind == prop_kind_spawned_item && kind != nullptr &&
                 (kind->is_ranged_weapon() || kind->is_melee_weapon() || type == item_type::arrows ||
                  type == item_type::bolts || type == item_type::shield || type == item_type::bullets)) {
        shape = std::make_unique<sphere>(vec3(), 0.5f);
      }
      if (shape != nullptr) {
        shape->scale(p->scale);
        // Placed items put their shape straight into the scene's collision at the current frame.
        // Spawned items keep theirs on the entity, untransformed.
        if (p->kind == prop_kind_item) {
          shape->transform_to_frame(p->current_frame);
          m.scene->add_body(std::move(shape));
        } else {
          e->body = std::move(shape);
        }
      }
    }
    e->set_frame_and_scale(p->current_frame, p->scale);
    wind_meshes_for_scale(*e, p->scale);
    light_prop_meshes(m, *e, p->current_frame);
    // Records the frame the entity was set to, which equals current_frame here.
    p->entity_frame = p->current_frame;
    e->owner_word = prop_owner_kind;
    e->owner_word_2 = index;
    p->entity = e;
    m.prop_entities.push_back(e);
  }

  // Creation triggers: the prop kind's, or the item kind's for items.
  if (p->kind == prop_kind_object && prop_kind != nullptr && !prop_kind->triggers.triggers.empty()) {
    g_script_state.trigger_param_1 = index;
    if (script_campaign_host* campaign = current_script_host().campaign) {
      campaign->game_words().set_reference_frame(p->current_frame);
    }
    // The event fields and the tableau object are saved and restored around the triggers. A prop
    // made from inside another trigger therefore leaves the outer event's values intact.
    const std::int32_t outer = m.event_prop_instance;
    m.event_prop_instance = index;
    // Tableaus the triggers put on the object go on its first mesh.
    const tableau_trigger_object outer_object = g_tableau_trigger_object;
    g_tableau_trigger_object = {prop_created_event, {}};
    // An entity without meshes leaves the tableau mesh list empty.
    if (p->entity != nullptr && !p->entity->meshes.empty()) g_tableau_trigger_object.meshes = {p->entity->meshes[0].get()};
    run_simple_triggers(const_cast<scene_prop*>(prop_kind)->triggers, prop_created_event);
    g_tableau_trigger_object = outer_object;
    m.event_prop_instance = outer;
  } else if (p->kind == prop_kind_item || p->kind == prop_kind_spawned_item || p->kind == prop_kind_shield) {
    int item_index = -1;
    item_kind_by_name(*p, &item_index);
    if (item_index >= 0 && !g_item_kinds[static_cast<std::size_t>(item_index)].triggers.triggers.empty()) {
      const agent* a = m.get_agent(agent_index);
      g_script_state.trigger_param_1 = agent_index;
      // The troop is -1 when no agent is found at that index.
      g_script_state.trigger_param_2 = a != nullptr ? a->troop : -1;
      // The triggers' object is the lying item, for the agent (and troop)
      // that left it; its mesh takes what the triggers put on the object.
      const std::int32_t outer_instance = m.event_prop_instance;
      const std::int32_t outer_agent = m.event_agent;
      const std::int32_t outer_slot = m.event_item_slot;
      m.event_prop_instance = index;
      m.event_agent = agent_index;
      m.event_item_slot = event_slot_lying_item;
      const tableau_trigger_object outer_object = g_tableau_trigger_object;
      g_tableau_trigger_object = {item_prop_created_event, {}};
      // Falls back to second_entity, where shields keep their meshes.
      entity* shown = p->entity != nullptr && !p->entity->meshes.empty() ? p->entity : p->second_entity;
      if (shown != nullptr && !shown->meshes.empty()) g_tableau_trigger_object.meshes = {shown->meshes[0].get()};
      run_simple_triggers(g_item_kinds[static_cast<std::size_t>(item_index)].triggers, item_prop_created_event);
      g_tableau_trigger_object = outer_object;
      m.event_prop_instance = outer_instance;
      m.event_agent = outer_agent;
      m.event_item_slot = outer_slot;
    }
  }
}

void relight_props_near(mission& m, const vec3& at, float reach) {
  // Nothing is re-baked without a scene or while pixel shaders are in use.
  if (!m.scene || g_resource_manager.pixel_shaders_in_use()) return;
  for (scene_prop_instance& p : m.scene_prop_instances) {
    if (p.removed != 0 || p.entity == nullptr) continue;
    const float distance = (p.entity->world_bounding_centre() - at).length();
    // A prop counts as near when its bounding sphere reaches into the given reach around the
    // point. With reach 10 and radius 2, props whose centre lies under 12 away are relit.
    if (distance >= reach + p.entity->get_bounding_radius()) continue;
    light_prop_meshes(m, *p.entity, p.current_frame);
  }
}

int reset_dynamic_prop_frames(mission& m) {
  int moved = 0;
  for (scene_prop_instance& p : m.scene_prop_instances) {
    entity* e = p.second_entity;
    // Only dynamic entities held in second_entity are moved back, and only those are counted.
    if (p.removed != 0 || e == nullptr || e->get_type_id() != dynamic_entity_type) continue;
    e->move_to(p.placed_frame);
    ++moved;
  }
  return moved;
}

}  // namespace hm
