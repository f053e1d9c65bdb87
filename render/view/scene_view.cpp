/*
 * Draws the queued render views each frame. render() resets the state cache, gathers every view's
 * meshes into its render list and assigns each mesh to a vertex pool and an index pool.
 * fill_buffers then fills the device buffers and sort_view orders each list; each view then gets
 * its render target, depth surface and scene, and set_view_state sends its viewport, clears,
 * culling, fog and lights before the effect or fixed-function path draws it. Vertex pools are
 * reached as buffer(format * 2 + pool) and index pools as buffer(10 + pool). last_vertex_format,
 * last_vertex_pool and last_index_pool let bind_mesh_buffers skip repeated binds, and render()
 * resets them. After set_device, restore_device_objects must run before drawing, to recreate the
 * layouts and buffers.
 */
#include "render/view/scene_view.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/resource/material.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"
#include "engine/resource/records/shader_record.h"
#include "engine/resource/records/texture_record.h"
#include "engine/settings/game_options.h"
#include "platform/clock.h"
#include "render/view/scene_environment.h"

namespace hm {

namespace gpu = platform::gpu;
using gpu::render_state;
using gpu::state_value;

// The global view; its destructor unregisters it as the view renderer if it is still registered.
scene_view g_scene_view;

scene_view::scene_view() {
  for (auto& p : pairs) p.init();
  // bone_matrices holds bone_matrix_count 4x4 matrices of 16 floats. Index i * 16 + k * 5 hits
  // each diagonal (0, 5, 10, 15), so every matrix starts as identity; matrix 2's ones go at 32,
  // 37, 42 and 47.
  bone_matrices.assign(static_cast<std::size_t>(bone_matrix_count) * 16, 0.0f);
  for (int i = 0; i < bone_matrix_count; ++i)
    for (int k = 0; k < 4; ++k) bone_matrices[static_cast<std::size_t>(i * 16 + k * 5)] = 1.0f;
  // The default pause; fill_buffers hands it to the buffer fill through its context.
  sleep = [](unsigned ms) { platform::sleep_milliseconds(ms); };
}

scene_view::~scene_view() {
  // Unregistering keeps a later render through get_view_renderer from reaching a destroyed view.
  if (get_view_renderer() == this) set_view_renderer(nullptr);
  // The game's view is a global that may outlive the resource manager and
  // its materials (an exit that skipped the game's clean-up): meshes still
  // here let go of their material without touching it.
  for (auto& [m, slot] : particle_meshes_) slot->mat = nullptr;
}

// Each pool takes its stride, format word and name from its vertex format; then pairs[5] is made
// the two 16-bit index pools, sized from render_buffer_size.
void scene_view::set_up_buffers(std::int32_t render_buffer_size) {
  for (int f = 0; f < vertex_format_count; ++f) {
    for (render_buffer& b : pairs[f].buffers) {
      b.kind = 0;
      b.stride = vertex_formats[f].stride;
      b.format = vertex_formats[f].format_word;
      b.name = ruv_string(vertex_formats[f].name);
    }
  }
  if (render_buffer_size > render_buffer_size_limit) {
    log_line("WARNING: render_buffer_size " + std::to_string(render_buffer_size) + " is above " +
             std::to_string(render_buffer_size_limit) + "; using " + std::to_string(render_buffer_size_limit) + "\n");
    render_buffer_size = render_buffer_size_limit;
  }
  // The product is taken in 64 bits so it cannot overflow, and a negative size counts as 0.
  // Example: size 17 gives 17 * 262144 / 68 = 65536, so the static pool holds 24 * 65536 = 1572864
  // indices and the dynamic one 8 * 32768 = 262144.
  const std::int64_t v = static_cast<std::int64_t>(std::max(render_buffer_size, 0)) * 262144 / 68;
  render_buffer& static_indices = pairs[5].buffers[0];
  render_buffer& dynamic_indices = pairs[5].buffers[1];
  static_indices.kind = dynamic_indices.kind = 1;
  static_indices.stride = dynamic_indices.stride = 2;
  // 0x7FFFFFE0 keeps the capacity within int32 and a multiple of 32.
  static_indices.capacity = static_cast<std::int32_t>(std::min<std::int64_t>(24 * v, 0x7FFFFFE0));
  // v is halved before multiplying, so an odd v loses its remainder.
  dynamic_indices.capacity = static_cast<std::int32_t>(std::min<std::int64_t>(8 * (v / 2), 0x7FFFFFE0));
}

void scene_view::set_vertex_pool_capacity(int format, bool dynamic, std::int32_t vertices) {
  // An out-of-range format is ignored without a message.
  if (format < 0 || format >= vertex_format_count) return;
  // The count asked for, exactly: only a pool that grows while drawing
  // lowers its new capacity to a multiple of 32.
  pairs[format].buffers[dynamic ? 1 : 0].capacity = std::clamp(vertices, 0, 0x7FFFFFE0);
}

void scene_view::set_device(gpu::device* device) {
  // The same device again is a no-op, so its buffers are not released.
  if (device == device_) return;
  // Buffers and vertex layouts belong to the old device, so they are dropped before the switch.
  invalidate_device_objects();
  for (auto& d : vertex_declarations) d.reset();
  device_ = device;
  cache.set_device(device);
  // The effect belongs to the device and cannot outlive it.
  if (!device) cache.set_effect(nullptr);
}

void scene_view::restore_device_objects() {
  if (!device_) return;
  for (int f = 0; f < vertex_format_count; ++f) {
    // Only a missing layout is created; a failure goes to ruv_error.
    if (!vertex_declarations[static_cast<std::size_t>(f)] &&
        device_->create_vertex_layout(vertex_format_elements(vertex_formats[f].format_word),
                                      vertex_declarations[static_cast<std::size_t>(f)]) != gpu::result::ok)
      ruv_error("Unable to create vertex declaration %s", vertex_formats[f].name);
  }
  for (int k = 0; k < buffer_count; ++k) restore_vertex_buffers(buffer(k), *device_);
  // device_generation counts each restore.
  ++device_generation;
}

void scene_view::invalidate_device_objects() {
  for (int k = 0; k < buffer_count; ++k) {
    render_buffer& b = buffer(k);
    // Only a buffer that holds something is released; both handles are reset either way.
    if (b.created_size != 0 || b.vertex_buffer || b.index_buffer) release_vertex_buffers(b);
    b.vertex_buffer.reset();
    b.index_buffer.reset();
  }
}

void scene_view::queue_object(render_view& view) {
  // The queued flag keeps a view from entering the queue twice.
  if (view.queued) return;
  view.queued = 1;
  // A queue-last view is appended; any other is put in front. Example: queuing A, then B, then C
  // (queue-last) gives B, A, C.
  if (view.flags & view_flag_queue_last)
    queue.push_back(&view);
  else
    queue.insert(queue.begin(), &view);
}

// One mesh per material, keyed by the material's address and created on first request; render()
// clears only its geometry, and the mesh stays until release_particle_meshes.
mesh& scene_view::particle_mesh(material& m) {
  auto& slot = particle_meshes_[&m];
  if (!slot) {
    slot = std::make_unique<mesh>();
    slot->set_material(&m);
  }
  return *slot;
}

void scene_view::release_particle_meshes() { particle_meshes_.clear(); }

// The options given to the view, else the global game options.
const game_options& scene_view::game_opts() const { return options ? *options : g_game_options; }

// --- the render ---------------------------------------------------------------------------------

void scene_view::fill_buffers(const std::vector<render_view*>& views) {
  // The context carries the stale flag by pointer, so a fill that loses the device can mark the
  // buffers for recreation.
  const buffer_fill_context context{device_, &device_objects_stale, sleep};
  // Each pass rebuilds the queues; a fill that answers restart_fill starts the whole pass again.
  for (;;) {
    // Stale buffers are released and recreated before the meshes are queued again.
    if (device_objects_stale) {
      device_objects_stale = false;
      invalidate_device_objects();
      if (device_)
        for (int k = 0; k < buffer_count; ++k) restore_vertex_buffers(buffer(k), *device_);
    }
    // The queued marks of each mesh and of its source are cleared first, because a source may be
    // shared by several entries and must be queued only once.
    for (render_view* v : views)
      for (const render_list_entry& e : v->render_list) {
        for (auto& r : e.m->buffers) r.queued = 0;
        if (e.m->source)
          for (auto& r : e.m->source->buffers) r.queued = 0;
      }
    // The pool queues are rebuilt from scratch on every pass.
    for (int k = 0; k < buffer_count; ++k) buffer(k).queue.clear();
    for (render_view* v : views)
      for (const render_list_entry& e : v->render_list) {
        mesh* m = e.m;
        // Indices come from the mesh that owns the faces (the mesh itself, or its source); they go
        // to index pool 10 or 11 by second_word, while the vertices go to format * 2 + pool.
        mesh* owner = m->owns_faces || !m->source ? m : m->source;
        if (!owner->buffers[1].queued) {
          buffer(10 + (owner->buffers[1].second_word ? 1 : 0)).queue.push_back(owner);
          owner->buffers[1].queued = 1;
        }
        if (!m->buffers[0].queued) {
          // An out-of-range format falls into the last one; bind_mesh_buffers clamps the same way.
          const int format = std::clamp(m->buffers[0].first_word, 0, vertex_format_count - 1);
          buffer(format * 2 + (m->buffers[0].second_word ? 1 : 0)).queue.push_back(m);
          m->buffers[0].queued = 1;
        }
      }
    // Without a device the queues are built but nothing is filled.
    if (!device_) return;
    bool restart = false;
    // The first pool that asks for a restart stops the loop, and the pass repeats.
    for (int k = 0; k < buffer_count && !restart; ++k)
      restart = fill_vertex_buffers(buffer(k), staging, context) == restart_fill;
    if (!restart) return;
  }
}

void scene_view::sort_view(render_view& view) {
  if (view.flags & view_flag_no_sort) return;
  for (const render_list_entry& e : view.render_list) {
    mesh* m = e.m;
    // A mesh without a material gets the "default" one, so that compute_sort_key has one to read.
    if (!m->mat) m->set_material(g_resource_manager.get_material(ruv_string("default")));
    m->compute_sort_key();
  }
  // A fading mesh is drawn blended, after what it lets through: among the
  // meshes whose colour's alpha asks for blending.
  const auto key = [](const render_list_entry& e) {
    const std::uint32_t flags = e.m->mat ? e.m->mat->flags : 0u;
    // A mesh is blended already when its material has material_flag_sort_first or all three bits
    // of 0x700.
    const bool blended_already = (flags & material_flag_sort_first) != 0 || (flags & 0x700u) == 0x700u;
    // Adding 4 << 34 (68719476736) moves a faded mesh behind every key below that offset: a key of
    // 100 becomes 68719476836. stable_sort keeps the list order among equal keys.
    return e.faded() && !blended_already ? e.m->sort_key + (std::int64_t{4} << 34) : e.m->sort_key;
  };
  std::stable_sort(view.render_list.begin(), view.render_list.end(),
                   [&key](const render_list_entry& a, const render_list_entry& b) { return key(a) < key(b); });
}

// Returns false when a view was skipped because its scene could not begin.
bool scene_view::render(render_view* given) {
  draw_calls = 0;
  if (device_)
    for (auto& pair : pairs) pair.restore(*device_);

  // A given view is drawn alone and the queue is left as it is; otherwise a copy of the queue is
  // drawn.
  const std::vector<render_view*> views = given ? std::vector<render_view*>{given} : queue;
  // Forgetting the last shader and material makes the first mesh send its own.
  last_shader = nullptr;
  last_material = nullptr;
  // The cache is reset before any state is sent, so every cached value is sent on its first use.
  cache.reset_frame_states(pixel_shaders, game_opts());

  for (render_view* v : views) {
    // A mesh with no faces is skipped; any other has second_word set to 1, which puts it in the
    // dynamic pools, and goes into the render list.
    for (auto& own : v->meshes) {
      mesh* m = own.get();
      if (!m || m->get_faces().empty()) continue;
      for (auto& r : m->buffers) r.second_word = 1;
      if (!v->queued && v->keep_queued) queue_object(*v);
      v->render_list.push_back({m, 0});
    }
  }

  fill_buffers(views);
  for (render_view* v : views) sort_view(*v);

  // -1 matches no pool, so the first mesh drawn binds its buffers.
  last_vertex_pool = -1;
  last_index_pool = -1;
  last_vertex_format = -1;

  // The back buffer and its depth buffer are the device's own (null): binding
  // them again needs no reference kept, so nothing is left to release.
  bool first = true;
  const texture* current_target = nullptr;
  const texture* current_depth = nullptr;
  bool depth_bound = false;
  bool all_drawn = true;
  for (render_view* v : views) {
    if (!device_) break;
    // The scene is begun again for the first view and whenever the target or the depth target
    // changes.
    if (first || v->target != current_target || v->depth_target != current_depth) {
      if (cache.scene_open) device_->end_scene();
      cache.scene_open = device_->begin_scene() == gpu::result::ok;
    }
    if (first || v->target != current_target) {
      gpu::surface* colour = nullptr;
      if (v->target) {
        colour = static_cast<gpu::surface*>(v->target->surface);
        // A target texture without a colour surface is reported through ruv_error.
        if (!colour) ruv_error("Unable to set render target texture! Try turning off shadows");
      }
      if (device_->set_render_target(colour) != gpu::result::ok)
        ruv_error("Unable to set render target texture! Try turning off shadows");
      current_target = v->target;
    }
    first = false;
    // The depth bias is cleared for every view. Only a depth target that is not kind_depth_target
    // gets a bias of 0.0002 and a slope scale of 2, sent as raw float bits.
    device_->set_render_state(render_state::depth_bias, 0);
    device_->set_render_state(render_state::slope_scale_depth_bias, 0);
    // A view without a (valid) depth target draws on the current one.
    if (v->depth_target && v->depth_target->surface_word) {
      texture& d = *v->depth_target;
      auto* surface = static_cast<gpu::surface*>(d.depth_surface ? d.depth_surface : d.surface);
      device_->set_depth_stencil_surface(surface);
      depth_bound = true;
      if (d.kind != texture::kind_depth_target) {
        device_->set_render_state(render_state::depth_bias, std::bit_cast<std::uint32_t>(0.0002f));
        device_->set_render_state(render_state::slope_scale_depth_bias, std::bit_cast<std::uint32_t>(2.0f));
      }
      current_depth = v->depth_target;
    }
    // The target and depth are already set, but the view is not drawn, and render() returns false.
    if (!cache.scene_open) {  // a lost device: the frame ends cleanly
      all_drawn = false;
      continue;
    }
    set_view_state(*v);
    // The effect path needs pixel shaders and an effect; anything else is drawn by the
    // fixed-function path.
    if (pixel_shaders && cache.effect())
      draw_effect_path(*v);
    else
      draw_fixed_function_path(*v);
    // The depth read-back runs only for views that ask for it and only when a callback is set.
    if ((v->flags & view_flag_read_depth) && read_drawn_depth) read_drawn_depth(*device_);
  }

  if (device_) {
    // The back buffer and the device's depth surface are restored only if they were changed, and
    // stream 0 is unbound.
    if (current_target) device_->set_render_target(nullptr);
    if (depth_bound) device_->set_depth_stencil_surface(nullptr);
    device_->set_stream_source(0, nullptr, 0, 0);
    if (cache.scene_open) device_->end_scene();
  }
  cache.scene_open = false;

  // The views keep their targets: whoever fills a view for a frame sets them
  // (render_view::clear_meshes resets them with the rest of the frame).
  for (render_view* v : views) {
    // Each view's list, queued flag and mesh geometry are cleared for the next frame.
    v->render_list.clear();
    v->queued = 0;
    for (auto& m : v->meshes)
      if (m) m->clear_geometry();
  }
  // The particle meshes stay but lose this frame's geometry.
  for (auto& [m, particles] : particle_meshes_) particles->clear_geometry();
  if (!given) queue.clear();
  if (device_)
    for (std::uint32_t stage = 0; stage < 3; ++stage) cache.set_texture(stage, nullptr);
  return all_drawn;
}

void scene_view::probe_shadow_map_formats(const gpu::gpu_system& system, gpu::format adapter_format,
                                          bool shader_path) {
  cache.hardware_shadows = false;
  // Hardware shadows need the shader path and a D24S8 depth-stencil texture on adapter 0's
  // hardware device.
  if (!shader_path) return;
  auto readable = [&](gpu::format f) {
    return system.check_device_format(0, gpu::device_type::hal, adapter_format, gpu::usage_depth_stencil,
                                      gpu::resource_type::texture, f) == gpu::result::ok;
  };
  cache.hardware_shadows = readable(gpu::format::d24s8);
}

// --- view state -------------------------------------------------------------------------------

namespace {

gpu::viewport device_viewport(const view_rectangle& r) {
  return {r.x, r.y, r.width, r.height, r.min_depth, r.max_depth};
}

gpu::cull opposite(gpu::cull c) {
  // Anything other than clockwise, none included, maps to clockwise.
  return c == gpu::cull::clockwise ? gpu::cull::counter_clockwise : gpu::cull::clockwise;
}

// Which fog applies: the band below the water level, else the main fog; the
// reflection view swaps the choice.
bool band_fog(const render_view& v) {
  const float eye_height = v.camera.frame.origin.z;
  // Callers check that v.fog is set. Example: an eye at height 50 with the band value at -100 uses
  // the main fog, and the reflection view the band.
  bool band = eye_height < v.fog->fog_band_value;
  if (v.fog_invert) band = !band;
  return band;
}


}  // namespace

// Turns linear light colours into display values (power 1 / gamma; a gamma of 0 or less keeps them
// linear). Each light's colour is the rise in display value it adds, so the device's sum of the
// steps follows the display value of the total. Example, gamma 2.2: ambient red 0.1 shows as
// 0.351, and adding a directional red 0.3 gives 0.659, a step of 0.308.
fixed_function_lights display_light_colours(const hm::color& ambient, const std::vector<const mesh_light*>& lights,
                                            float gamma) {
  const float inverse = gamma > 0.0f ? 1.0f / gamma : 1.0f;
  const auto shown = [inverse](float linear) { return std::pow(std::max(linear, 0.0f), inverse); };
  fixed_function_lights out;
  out.ambient = hm::color{shown(ambient.r), shown(ambient.g), shown(ambient.b), 1.0f};
  // Only directional lights add to this running sum; negative parts are clamped to 0.
  hm::color sum{std::max(ambient.r, 0.0f), std::max(ambient.g, 0.0f), std::max(ambient.b, 0.0f), 1.0f};
  for (const mesh_light* l : lights) {
    const hm::color c = l->diffuse;
    // A point light steps from the ambient alone, not from the sum.
    const hm::color base = l->type == mesh_light::directional ? sum : ambient;
    const hm::color step{shown(base.r + std::max(c.r, 0.0f)) - shown(base.r),
                         shown(base.g + std::max(c.g, 0.0f)) - shown(base.g),
                         shown(base.b + std::max(c.b, 0.0f)) - shown(base.b), 1.0f};
    if (l->type == mesh_light::directional) {
      sum.r += std::max(c.r, 0.0f);
      sum.g += std::max(c.g, 0.0f);
      sum.b += std::max(c.b, 0.0f);
    }
    out.diffuse.push_back(step);
  }
  return out;
}

void scene_view::set_view_state(render_view& v) {
  gpu::device& d = *device_;
  // The clear may use its own viewport; the view's viewport is set after the clear.
  d.set_viewport(device_viewport(v.use_clear_viewport ? v.clear_viewport : v.viewport));
  std::uint32_t clear_flags = 0;
  if (v.flags & view_flag_clear_colour) clear_flags |= gpu::clear_target;
  if (v.flags & view_flag_clear_depth) clear_flags |= gpu::clear_zbuffer | gpu::clear_stencil;
  // Depth is cleared to 1 and stencil to 0.
  if (clear_flags) d.clear(clear_flags, v.clear_colour, 1.0f, 0);
  if (v.use_clear_viewport) d.set_viewport(device_viewport(v.viewport));
  d.set_render_state(render_state::multisample_antialias, v.multisample);
  // The fixed clip plane is sent only without pixel shaders; with pixel shaders and a plane
  // enabled, the clip state is left unchanged.
  if (v.clip_plane_enabled && !pixel_shaders) {
    d.set_clip_plane(0, v.clip_plane);
    d.set_render_state(render_state::clip_plane_enable, 1);
  } else if (!v.clip_plane_enabled) {
    d.set_render_state(render_state::clip_plane_enable, 0);
  }
  cache.set_projection(camera_projection(v.camera));
  cache.set_view_transform(view_matrix_of(v.camera.frame));

  const gpu::cull normal = v.camera.flip_winding ? gpu::cull::counter_clockwise : gpu::cull::clockwise;
  // Reversed culling becomes none when hardware shadows are on, else the opposite of the camera's
  // winding.
  if (v.reverse_culling)
    cache.cull_mode = cache.hardware_shadows ? gpu::cull::none : opposite(normal);
  else
    cache.cull_mode = normal;

  // Fog needs both settings and their enable flag.
  const bool fog = v.fog && v.fog->fog_enabled;
  cache.set_fog_enable(fog);
  if (fog) {
    d.set_render_state(render_state::fog_vertex_mode, 3);
    const bool band = band_fog(v);
    // The main fog starts at fog_mode, converted from its integer.
    const float start = band ? v.fog->fog_band_start : static_cast<float>(v.fog->fog_mode);
    const float end = band ? v.fog->fog_band_end : v.fog->fog_range;
    d.set_render_state(render_state::fog_start, std::bit_cast<std::uint32_t>(start));
    d.set_render_state(render_state::fog_end, std::bit_cast<std::uint32_t>(end));
    d.set_render_state(render_state::fog_color, band ? v.fog->fog_band_colour : v.fog->fog_colour);
  }

  if (!pixel_shaders) {
    // Fixed-function lighting needs lights, the view's flag and the dynamic lighting option;
    // otherwise the view's flag is cleared.
    if (!v.lights.empty() && v.lights_enabled && game_opts().dynamic_lighting) {
      cache.set_lighting(true);
      // What the lights leave unlit takes the view's ambient colour, as the
      // shaders' ambient term gives it.
      // The colours in the display's, so that the device's clamped sum
      // follows the shaders' (display_light_colours).
      const std::size_t n = std::min<std::size_t>(v.lights.size(), gpu::max_lights);
      const fixed_function_lights shown = display_light_colours(
          v.scene_colour, std::vector<const mesh_light*>(v.lights.begin(), v.lights.begin() + static_cast<std::ptrdiff_t>(n)),
          2.2f);
      cache.set_state(render_state::ambient, color_to_argb(shown.ambient));
      for (std::size_t i = 0; i < n; ++i) {
        const mesh_light& l = *v.lights[i];
        gpu::light_desc desc;
        desc.kind = l.type == mesh_light::directional ? gpu::light_kind::directional : gpu::light_kind::point;
        desc.diffuse[0] = shown.diffuse[i].r;
        desc.diffuse[1] = shown.diffuse[i].g;
        desc.diffuse[2] = shown.diffuse[i].b;
        desc.diffuse[3] = 1.0f;
        // A point light falls off with the square of the distance, as the
        // shaders' point lights do.
        if (desc.kind == gpu::light_kind::point) {
          // Constant 0 and quadratic 1 give 1 / distance squared.
          desc.attenuation[0] = 0.0f;
          desc.attenuation[2] = 1.0f;
        }
        desc.position[0] = l.world_position.x;
        desc.position[1] = l.world_position.y;
        desc.position[2] = l.world_position.z;
        desc.direction[0] = l.direction.x;
        desc.direction[1] = l.direction.y;
        desc.direction[2] = l.direction.z;
        desc.range = l.radius;
        d.set_light(static_cast<std::uint32_t>(i), desc);
      }
      // A view drawn earlier in this render may have had more lights; the
      // meshes only switch this view's own, so the rest are switched off here.
      for (std::size_t i = n; i < gpu::max_lights; ++i) cache.set_light_enable(static_cast<std::uint32_t>(i), false);
    } else {
      v.lights_enabled = 0;
      cache.set_lighting(false);
    }
  }
}

// --- drawing ----------------------------------------------------------------------------------

void scene_view::bind_mesh_buffers(const mesh& m) {
  // The format is clamped as in fill_buffers, so the mesh reads the pool it was filled into.
  const int format = std::clamp(m.buffers[0].first_word, 0, vertex_format_count - 1);
  const int pool = m.buffers[0].second_word ? 1 : 0;
  // The layout and stream are rebound only when the format or pool differs from the last mesh's.
  if (format != last_vertex_format || pool != last_vertex_pool) {
    last_vertex_format = format;
    last_vertex_pool = pool;
    render_buffer& b = buffer(format * 2 + pool);
    device_->set_vertex_layout(vertex_declarations[static_cast<std::size_t>(format)].get());
    device_->set_stream_source(0, b.vertex_buffer.get(), 0, static_cast<std::uint32_t>(b.stride));
  }
  // The index pool comes from the face owner, as in fill_buffers.
  const mesh& owner = m.owns_faces || !m.source ? m : *m.source;
  const int index_pool = owner.buffers[1].second_word ? 1 : 0;
  if (index_pool != last_index_pool) {
    last_index_pool = index_pool;
    device_->set_indices(buffer(10 + index_pool).index_buffer.get());
  }
}

void scene_view::draw_mesh(const mesh& m) {
  const mesh& owner = m.owns_faces || !m.source ? m : *m.source;
  const auto faces = static_cast<std::uint32_t>(m.get_faces().size());
  if (faces == 0) return;
  // The mesh's start is the base vertex and the owner's start the first index; each face is one
  // triangle.
  device_->draw_indexed_primitive(gpu::primitive_type::triangle_list, m.buffers[0].start, 0,
                                  static_cast<std::uint32_t>(m.get_vertices().size()),
                                  static_cast<std::uint32_t>(owner.buffers[1].start), faces);
  ++draw_calls;
}

matrix4 mesh_world_matrix(const mesh& m, const frame& eye) {
  frame world = m.world_frame;
  if (m.mat && (m.mat->flags & material_flag_sky)) {
    // The sky follows the eye, lowered to three quarters of its height.
    world.origin = eye.origin;
    world.origin.z *= 0.75f;
  }
  if (m.billboard_mode != 0) {
    // The axis lengths keep the mesh's scale through the turn.
    const float sx = world.rot.s.length(), sy = world.rot.f.length(), sz = world.rot.u.length();
    if (m.billboard_mode == 1) {
      // Upright sprites (trees seen from afar): only the turn about the up
      // axis follows the eye. An eye straight above leaves the mesh as it is.
      const vec3 up = get_normalized(world.rot.u);
      vec3 away = world.origin - eye.origin;
      // The part of the direction along up is removed, leaving the turn about up.
      away = away - up * dot_product(away, up);
      if (away.length() > 1e-6f) {
        const vec3 forward = get_normalized(away);
        world.rot.f = forward * sy;
        world.rot.s = cross_product(forward, up) * sx;
        world.rot.u = up * sz;
      }
    } else {
      // Any other mode takes the eye's axes, so the mesh faces the screen.
      world.rot.s = get_normalized(eye.rot.s) * sx;
      world.rot.f = get_normalized(eye.rot.f) * sy;
      world.rot.u = get_normalized(eye.rot.u) * sz;
    }
  }
  return frame_matrix(world);
}

gpu::cull scene_view::mesh_cull_mode(const mesh& m) const {
  // A flipped mesh reverses the view's cull mode; none stays none.
  if (!m.flip_winding || cache.cull_mode == gpu::cull::none) return cache.cull_mode;
  return cache.cull_mode == gpu::cull::clockwise ? gpu::cull::counter_clockwise : gpu::cull::clockwise;
}

}  // namespace hm
