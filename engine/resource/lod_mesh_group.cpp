/*
 * Keeps a model's meshes per level of detail and picks, draws, places and copies them. add_mesh
 * lists meshes the group only borrows, while duplicate and append_group create meshes that are
 * kept in owned_meshes and also listed in lods; take_level hands owned ones back out of both
 * lists. lod_count is raised by the adders and bounds render, transform_all and select_lod, so a
 * level counts once something is stored at or above it. lod_level_of maps a mesh name to the level
 * it belongs to.
 */
#include "engine/resource/lod_mesh_group.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/resource/mesh.h"
#include "engine/resource/mesh_render_view.h"

namespace hm {

lod_mesh_group::lod_mesh_group() { bbox.reset(); }
lod_mesh_group::~lod_mesh_group() = default;

void lod_mesh_group::add_mesh(int lod, mesh* m) {
  // Out-of-range levels and null meshes are ignored. lod_count becomes the highest filled level
  // plus one: adding at level 3 to an empty group gives 4, even while levels 1 and 2 stay empty.
  if (lod < 0 || lod >= max_lods || !m) return;
  lods[static_cast<std::size_t>(lod)].push_back(m);
  lod_count = std::max(lod_count, lod + 1);
}

std::vector<std::unique_ptr<mesh>> lod_mesh_group::take_level(int lod) {
  std::vector<std::unique_ptr<mesh>> out;
  if (lod < 0 || lod >= max_lods) return out;
  std::vector<mesh*>& level = lods[static_cast<std::size_t>(lod)];
  // Each pointer of the level is looked up in owned_meshes: an owned mesh is moved into out and
  // erased from both lists, while a borrowed one stays listed. erase_if keeps the relative order
  // of both the kept and the handed-out meshes.
  std::erase_if(level, [&](mesh* m) {
    auto own = std::find_if(owned_meshes.begin(), owned_meshes.end(), [m](const auto& o) { return o.get() == m; });
    if (own == owned_meshes.end()) return false;
    out.push_back(std::move(*own));
    owned_meshes.erase(own);
    return true;
  });
  return out;
}

std::unique_ptr<lod_mesh_group> lod_mesh_group::duplicate() const {
  auto copy = std::make_unique<lod_mesh_group>();
  copy->name = name;
  copy->lod_count = lod_count;
  for (std::size_t l = 0; l < lods.size(); ++l) {
    for (const mesh* m : lods[l]) {
      if (!m) continue;
      // The new group owns each copy, and its level lists point into owned_meshes, so it can be
      // freed on its own.
      copy->owned_meshes.push_back(m->create_copy());
      copy->lods[l].push_back(copy->owned_meshes.back().get());
    }
  }
  return copy;
}

void lod_mesh_group::select_lod(float factor) {
  static constexpr float thresholds[max_lods - 1] = {0.1f, 0.05f, 0.025f, 0.0125f};
  current_lod = 0;
  while (current_lod < max_lods - 1 && factor < thresholds[current_lod] && lod_count > current_lod + 1) ++current_lod;
}

void lod_mesh_group::render(mesh_render_view& view, const frame& parent) {
  if (!(visibility_mask & view.visibility_mask())) return;
  // current_lod may be set from outside, so a level beyond the stored ones is not drawn.
  if (current_lod < 0 || current_lod >= lod_count || current_lod >= max_lods) return;
  // The group frame is placed in the parent before the meshes are drawn in it.
  render_meshes(lods[static_cast<std::size_t>(current_lod)], view, parent.transform_frame_to_global(group_frame));
}

void lod_mesh_group::transform(const frame& f) {
  for (std::vector<mesh*>& level : lods) {
    for (mesh* m : level) m->transform(f);
  }
}

void lod_mesh_group::transform_all(const frame& f) {
  for (int l = 0; l < lod_count && l < max_lods; ++l) {
    for (mesh* m : lods[static_cast<std::size_t>(l)]) m->local_frame = f.transform_frame_to_global(m->local_frame);
  }
}

void lod_mesh_group::append_group(const lod_mesh_group& other, const frame& f, std::int32_t bone) {
  for (int l = 0; l < max_lods; ++l) {
    for (const mesh* m : other.lods[static_cast<std::size_t>(l)]) {
      std::unique_ptr<mesh> added;
      if (bone == -1) {
        // An unbound copy is taken as it is; the frame places only meshes
        // merged onto a bone.
        added = m->create_copy();
      } else {
        added = std::make_unique<mesh>();
        added->set_material(m->mat);
        added->append_mesh(*m, f, bone);
        added->compute_bounding_box();
      }
      lods[static_cast<std::size_t>(l)].push_back(added.get());
      owned_meshes.push_back(std::move(added));
    }
  }
  // Levels are appended one for one, so the count only needs to cover the larger of the two
  // groups.
  lod_count = std::max(lod_count, other.lod_count);
}

int lod_level_of(const ruv_string& mesh_name, const ruv_string& group) {
  const int n = group.length();
  const int length = mesh_name.length();
  // The name's first n characters against the whole group name: a shorter
  // name gives a shorter range and so no match.
  if (!mesh_name.range_equals(0, n, group)) return -1;
  if (length == n) return 0;
  // The name must go on with '.' and at least four more characters. Example: group "tree" (n 4)
  // and "tree.lod2" (length 9) pass, since 9 > 8, and the suffix starts at index 5.
  if (mesh_name.c_str()[n] != '.' || length <= n + 4) return -1;
  const char* suffix = mesh_name.c_str() + n + 1;
  if (std::tolower(static_cast<unsigned char>(suffix[0])) != 'l' ||
      std::tolower(static_cast<unsigned char>(suffix[1])) != 'o' ||
      std::tolower(static_cast<unsigned char>(suffix[2])) != 'd')
    return -1;
  const char level = suffix[3];
  // "tree.lod2" gives 2, while "tree.lodX" or "tree.lod9" still count as group members, at level
  // 0.
  return level >= '1' && level <= '4' ? level - '0' : 0;
}

}  // namespace hm
