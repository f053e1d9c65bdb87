// Making entities by their type id. The entities that move in a scene ask it
// for their neighbours and bodies, so the kinds are made here, above both the
// scene and those kinds.
#include <memory>

#include "engine/core/log.h"
#include "render/entity/entity.h"
#include "render/scene/dynamic_entity.h"
#include "render/scene/scene_world.h"
#include "render/scene/strategic_entity.h"

namespace hm {

std::unique_ptr<entity> new_entity_of_type(int type_id) {
  switch (type_id) {
    case entity_type:
      return std::make_unique<entity>();
    case mesh_entity_type:
      return std::make_unique<mesh_entity>();
    case static_entity_type:
      return std::make_unique<static_entity>();
    case dynamic_entity_type:
      return std::make_unique<dynamic_entity>();
    case skeleton_entity_type:
      return std::make_unique<skeleton_entity>();
    case strategic_entity_type:
      return std::make_unique<strategic_entity>();
    default:
      return nullptr;
  }
}

entity* scene_world::create_entity(int type_id) {
  std::unique_ptr<entity> e = new_entity_of_type(type_id);
  if (!e) ruv_error("Unable to create entity of type id %d.", type_id);
  return adopt_entity(std::move(e));
}

}  // namespace hm
