// Ground layers: the weight of each layer at every vertex, the layer shown on
// each triangle, the density of layer 2 over the cells and the ground paint
// laid over the generated result.
#include "engine/core/noise.h"
#include "render/terrain/terrain_generator.h"

namespace hm {

std::int32_t terrain_generator::top_layer(const terrain_vertex& v) {
  for (std::int32_t i = terrain_layer_count - 1; i >= 1; --i) {
    if (v.layer_weights[i] > 0.4f) return i;
  }
  return 0;
}

bool terrain_generator::layer_visible(const terrain_vertex& v, std::int32_t layer) {
  if (layer < 0 || layer >= terrain_layer_count) return false;
  if (!(v.layer_weights[layer] >= 0.01f)) return false;
  // Each higher layer hides its weight's share of what lies below, so uncovered is the product of
  // (1 - w) over them. For example, a higher layer at 0.995 leaves 0.005 and hides this layer. The
  // negated test above also rejects a NaN weight.
  float uncovered = 1.0f;
  for (std::int32_t i = layer + 1; i < terrain_layer_count; ++i) uncovered *= 1.0f - v.layer_weights[i];
  return uncovered >= 0.01f;
}

// Layer 1 follows slope, and layer 2 is carved out of it by noise, so layer 1 must be set first.
// Layer 3 marks river ground below height 0.
void terrain_generator::compute_layer_weights() {
  const terrain_layer& flat = layers[1];
  const bool has_layer_2 = layers[2].ground_kind >= 0;
  for (std::int32_t y = 0; y <= cells_y; ++y) {
    for (std::int32_t x = 0; x <= cells_x; ++x) {
      terrain_vertex& v = vertex(x, y);
      // A required flag outside 0..31 counts as any vertex, which also keeps the shift below 32
      // bits.
      const bool flag_ok = flat.required_vertex_flag < 0 || flat.required_vertex_flag > 31 ||
                           (v.flags & (1u << flat.required_vertex_flag)) != 0;
      if (flag_ok && v.position.z <= 10000.0f) {
        // With steepness 1 - normal.z, w rises from 0 at 0.19 to 1 at about 0.273. For example,
        // normal.z = 0.77 gives (0.23 - 0.19) * 12 = 0.48, so layer 1 gets 0.52. Flat ground gets
        // 1.
        float w = ((1.0f - v.normal.z) - 0.19f) * 12.0f;
        w = w < 0.0f ? 0.0f : (w > 1.0f ? 1.0f : w);
        v.layer_weights[1] = 1.0f - w;
      }
      if (has_layer_2) {
        // The noise is sampled at grid coordinates, not world positions, so the pattern follows
        // the vertex indices.
        const vec3 n = fractal_vector_noise(15.0f, 0.6f, 3, false,
                                            vec3(static_cast<float>(x), static_cast<float>(y), 0.0f));
        float f = (n.x + n.y + n.z) * 4.5f + 0.7f;
        f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
        v.layer_weights[2] = f * v.layer_weights[1];
        // Where the noise fully saturates, layer 1 is cleared so that layer 2 stands alone.
        if (f > 0.99f) v.layer_weights[1] = 0.0f;
      }
      if (place_river && v.position.z < 0.0f) v.layer_weights[3] = 1.0f;
    }
  }
}

// Each triangle takes the first of its corners' top layers that is at least 1, else its last
// corner's, which may be 0. A nonzero diagonal splits the cell along (x,y)-(x+1,y+1), so both
// triangles prefer c0. Otherwise the split runs along (x+1,y)-(x,y+1), and both prefer c1.
void terrain_generator::compute_triangle_layers() {
  auto first_set = [](std::int32_t a, std::int32_t b, std::int32_t c) {
    if (a >= 1) return a;
    if (b >= 1) return b;
    return c;
  };
  for (std::int32_t y = 0; y < cells_y; ++y) {
    for (std::int32_t x = 0; x < cells_x; ++x) {
      const std::int32_t c0 = top_layer(vertex(x, y));
      const std::int32_t c1 = top_layer(vertex(x + 1, y));
      const std::int32_t c2 = top_layer(vertex(x + 1, y + 1));
      const std::int32_t c3 = top_layer(vertex(x, y + 1));
      terrain_cell& c = cell(x, y);
      if (c.diagonal != 0) {
        c.triangle_layer[0] = first_set(c0, c1, c2);
        c.triangle_layer[1] = first_set(c0, c2, c3);
      } else {
        c.triangle_layer[0] = first_set(c1, c3, c0);
        c.triangle_layer[1] = first_set(c1, c2, c3);
      }
    }
  }
}

void terrain_generator::compute_layer2_density() {
  for (std::int32_t y = 0; y < cells_y; ++y) {
    for (std::int32_t x = 0; x < cells_x; ++x) {
      const terrain_vertex* corners[4] = {&vertex(x, y), &vertex(x + 1, y), &vertex(x + 1, y + 1), &vertex(x, y + 1)};
      std::int32_t n = 0;
      float s = 0.0f;
      for (const terrain_vertex* v : corners) {
        if (top_layer(*v) == 2) ++n;
        s += v->layer_weights[2];
      }
      // A cell needs three or four corners topped by layer 2 and a summed weight above 2.75.
      // Density is the sum / 4.4: four corners at 0.8 give 3.2 / 4.4 ≈ 0.727, and the most is 4 /
      // 4.4 ≈ 0.909. Failing cells keep their earlier value.
      if (n > 2 && s > 2.75f) cell(x, y).layer2_density = s * 0.22727272f;
    }
  }
}

void terrain_generator::apply_ground_paint(const ground_paint& paint) {
  const std::int32_t count = paint.layer_count < ground_paint_max_layers ? paint.layer_count : ground_paint_max_layers;
  const std::int32_t kinds = static_cast<std::int32_t>(module_data.ground_kinds.size());
  for (std::int32_t i = 0; i < count; ++i) {
    const ground_paint_layer& layer = paint.layers[static_cast<std::size_t>(i)];
    // Values always come as the full square; anything else is treated as no
    // values rather than read past its end.
    const bool has_data =
        layer.values.size() == static_cast<std::size_t>(ground_paint_stride) * ground_paint_stride;
    // Height is the base plus the offset, so painting again replaces the old offset instead of
    // adding to it.
    if (layer.id == ground_paint_elevation_id) {
      for (std::int32_t x = 0; x <= cells_x; ++x) {
        for (std::int32_t y = 0; y <= cells_y; ++y) {
          terrain_vertex& v = vertex(x, y);
          v.paint_offset = has_data ? layer.value_at(x, y) : 0.0f;
          v.position.z = v.base_height + v.paint_offset;
        }
      }
      continue;
    }
    if (layer.id == ground_paint_colour_id) {
      for (std::int32_t x = 0; x <= cells_x; ++x) {
        for (std::int32_t y = 0; y <= cells_y; ++y) {
          vertex(x, y).paint_colour = has_data ? layer.word_at(x, y) : 0xFFFFFFFFu;
        }
      }
      continue;
    }
    // Paint slot i maps to terrain layer 4 + i, including the slots taken by elevation and colour.
    // So only slots 0..10 reach layers 4..14.
    const std::int32_t target = 4 + i;
    if (target >= terrain_layer_count) {
      terrain_log_warning("Ground paint layer %d has no terrain layer to paint; ignored", i);
      continue;
    }
    if (layer.id >= kinds) {
      terrain_log_warning("Ground paint layer %d names ground kind %d of %d; ignored", i, layer.id, kinds);
      continue;
    }
    for (std::int32_t x = 0; x <= cells_x; ++x) {
      for (std::int32_t y = 0; y <= cells_y; ++y) {
        vertex(x, y).layer_weights[target] = has_data ? layer.value_at(x, y) : 0.0f;
      }
    }
    // A negative kind still writes its weights but leaves the layer unused.
    set_layer_from_kind(target, layer.id < 0 ? -1 : layer.id);
  }
}

void terrain_generator::repaint_vertices(const ground_paint& paint, const std::vector<std::int32_t>& painted) {
  const std::int32_t nx = vertex_count_x();
  const std::int32_t ny = vertex_count_y();
  // Each painted index is x * ny + y, as in the header's contract. An empty list or grid does
  // nothing.
  if (nx <= 0 || ny <= 0 || painted.empty()) return;
  const std::int32_t count = paint.layer_count < ground_paint_max_layers ? paint.layer_count : ground_paint_max_layers;
  const std::int32_t kinds = static_cast<std::int32_t>(module_data.ground_kinds.size());
  const auto full = [](const ground_paint_layer& l) {
    return l.values.size() == static_cast<std::size_t>(ground_paint_stride) * ground_paint_stride;
  };
  bool heights_changed = false;
  for (std::int32_t i = 0; i < count; ++i) {
    const ground_paint_layer& layer = paint.layers[static_cast<std::size_t>(i)];
    const bool elevation = layer.id == ground_paint_elevation_id;
    const bool colour = layer.id == ground_paint_colour_id;
    const std::int32_t target = 4 + i;
    if (!elevation && !colour) {
      if (target >= terrain_layer_count || layer.id >= kinds) continue;
      // A layer first painted now gets its ground kind's look.
      if (layers[static_cast<std::size_t>(target)].ground_kind != layer.id && full(layer)) {
        set_layer_from_kind(target, layer.id < 0 ? -1 : layer.id);
      }
    }
    for (const std::int32_t at : painted) {
      const std::int32_t x = at / ny;
      const std::int32_t y = at % ny;
      // Vertices outside the grid or outside the paint square are skipped.
      if (at < 0 || x >= nx || x >= ground_paint_stride || y >= ground_paint_stride) continue;
      terrain_vertex& v = vertex(x, y);
      if (elevation) {
        const float offset = full(layer) ? layer.value_at(x, y) : 0.0f;
        // Normals are recomputed only when some offset actually changed. A repeated stroke of
        // equal height costs nothing more.
        if (offset != v.paint_offset) heights_changed = true;
        v.paint_offset = offset;
        v.position.z = v.base_height + offset;
      } else if (colour) {
        v.paint_colour = full(layer) ? layer.word_at(x, y) : 0xFFFFFFFFu;
      } else if (target < terrain_layer_count && layer.id < kinds) {
        v.layer_weights[target] = full(layer) ? layer.value_at(x, y) : 0.0f;
      }
    }
  }
  if (heights_changed) {
    // Normals are recomputed for the whole grid, and the height field takes the new heights where
    // its samples reach.
    compute_normals();
    for (std::int32_t x = 0; x < nx && x < heights.sample_count_x; ++x) {
      for (std::int32_t y = 0; y < ny && y < heights.sample_count_y; ++y) heights.sample(x, y).height = vertex(x, y).position.z;
    }
  }
  // A vertex on a block's edge belongs to the blocks on both sides of it.
  std::vector<bool> dirty(static_cast<std::size_t>(blocks_x * blocks_y), false);
  for (const std::int32_t at : painted) {
    if (at < 0) continue;
    const std::int32_t x = at / ny;
    const std::int32_t y = at % ny;
    // A vertex on a block edge touches the block before it too. With 40-cell blocks, x = 40 marks
    // blocks 1 and 0, while x = 0 gives (-1) / 40 = 0 by truncation. The clamp folds the far edge
    // in: with 5 blocks, x = 200 gives 5, which becomes 4.
    for (const std::int32_t bx : {x / terrain_block_cells, (x - 1) / terrain_block_cells}) {
      for (const std::int32_t by : {y / terrain_block_cells, (y - 1) / terrain_block_cells}) {
        const std::int32_t cx = bx < 0 ? 0 : (bx >= blocks_x ? blocks_x - 1 : bx);
        const std::int32_t cy = by < 0 ? 0 : (by >= blocks_y ? blocks_y - 1 : by);
        dirty[static_cast<std::size_t>(cx * blocks_y + cy)] = true;
      }
    }
  }
  // Each dirty block is rebuilt once, however many painted vertices fell in it.
  for (std::int32_t bx = 0; bx < blocks_x; ++bx) {
    for (std::int32_t by = 0; by < blocks_y; ++by) {
      if (dirty[static_cast<std::size_t>(bx * blocks_y + by)]) rebuild_block_layers(bx, by);
    }
  }
}

}  // namespace hm
