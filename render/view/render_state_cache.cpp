/*
 * Keeps a shadow copy of device render, light, texture-stage, sampler, texture, pixel-program and
 * effect-parameter states, so most setters reach the device only when a value changes.
 * reset_frame_states marks every cached value unknown and pushes a fixed baseline straight to the
 * device, so later setters resend anything they touch. Material and mesh helpers translate
 * material flag fields and shader stage words into those setters. Effect parameters are looked up
 * by name once per effect and cached with their last sent values; changing the effect drops both
 * maps. Without a device most caches still update, but nothing is sent.
 */
#include "render/view/render_state_cache.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/device/texture_device.h"
#include "engine/resource/material.h"
#include "engine/resource/mesh.h"
#include "engine/resource/records/shader_record.h"
#include "engine/resource/records/texture_record.h"
#include "engine/settings/game_options.h"
#include "render/entity/render_view.h"

namespace hm {

namespace gpu = platform::gpu;
using gpu::render_state;
using gpu::state_value;

// The frame is the truncated product count times phase, taken modulo count. With count 8, phase
// 0.3 gives 2 and phase 1.0 wraps to 0. A negative phase yields a negative remainder, which is
// clamped to 0.
int texture_frame_for_phase(int count, float phase) {
  if (count <= 0) return 0;
  const int n = static_cast<int>(static_cast<float>(count) * phase) % count;
  return n < 0 ? 0 : n;
}

// An unloaded texture gives null, which makes bind_texture do nothing. Only a texture with a bit
// set under mask 0xF000000 picks its frame from the phase; every other texture uses frame 0.
gpu::texture* texture_for_phase(const texture& t, float phase) {
  if (!t.loaded) return nullptr;
  const int count = static_cast<int>(t.frames.size());
  const int frame = (t.flags & 0xF000000u) ? texture_frame_for_phase(count, phase) : 0;
  return texture_frame(t, frame);
}

void render_state_cache::set_device(gpu::device* device) {
  device_ = device;
  blend_.set_device(device);
  // The anisotropy sent to samplers is the device's maximum capped at 5, or 1 without a device.
  max_anisotropy = device ? std::min<std::uint32_t>(device->caps().max_anisotropy, 5u) : 1u;
}

// Setting the current effect again keeps the caches. Any other effect clears handles and values,
// because they were looked up in and sent to the old effect.
void render_state_cache::set_effect(gpu::effect* effect) {
  if (effect == effect_) return;
  effect_ = effect;
  handles_.clear();
  effect_values_.clear();
}

void render_state_cache::reset_frame_states(bool pixel, const game_options& options) {
  pixel_shaders = pixel;
  render_states_.fill(unknown);
  // 2 is neither on (1) nor off (0), so the first set_light_enable for each light always reaches
  // the device.
  lights_.fill(2);
  color_ops_.fill(unknown);
  alpha_ops_.fill(unknown);
  transforms_.fill(unknown);
  address_modes_.fill(unknown);
  textures_known_.fill(false);
  pixel_shader_known_ = false;
  for (auto& [name, value] : effect_values_) value.known = false;
  if (!device_) return;
  gpu::device& d = *device_;
  // The baseline goes to the device directly, not through set_state. The caches stay unknown, so a
  // later set_state of the same value is still sent once.
  d.set_render_state(render_state::z_enable, 1);
  d.set_render_state(render_state::alpha_test_enable, 0);
  d.set_render_state(render_state::alpha_func, state_value(gpu::compare_func::greater));
  d.set_render_state(render_state::z_write_enable, 1);
  d.set_render_state(render_state::z_func, state_value(gpu::compare_func::less_equal));
  d.set_render_state(render_state::range_fog_enable, 1);
  d.set_render_state(render_state::fog_enable, 0);
  // Lighting and every device light are switched off only in the fixed-function path.
  if (!pixel) {
    d.set_render_state(render_state::lighting, 0);
    for (std::uint32_t i = 0; i < gpu::max_lights; ++i) d.light_enable(i, false);
  }
  d.set_render_state(render_state::normalize_normals, 0);
  d.set_render_state(render_state::ambient_material_source, 1);
  d.set_render_state(render_state::specular_material_source, 0);
  d.set_pixel_program(nullptr);
  // The anisotropic option affects only mip and min filtering; magnification stays linear.
  const auto filter = options.anisotropic_filtering ? gpu::texture_filter::anisotropic : gpu::texture_filter::linear;
  for (std::uint32_t stage = 0; stage < stages; ++stage) {
    d.set_texture(stage, nullptr);
    d.set_sampler_state(stage, gpu::sampler_state::mip_filter, state_value(filter));
    d.set_sampler_state(stage, gpu::sampler_state::min_filter, state_value(filter));
    d.set_sampler_state(stage, gpu::sampler_state::mag_filter, state_value(gpu::texture_filter::linear));
    d.set_sampler_state(stage, gpu::sampler_state::max_anisotropy, max_anisotropy);
    d.set_texture_stage_state(stage, gpu::texture_stage_state::texture_transform_flags, 0);
    d.set_texture_stage_state(stage, gpu::texture_stage_state::texcoord_index, 0);
    d.set_sampler_state(stage, gpu::sampler_state::address_u, state_value(gpu::texture_address::wrap));
    d.set_sampler_state(stage, gpu::sampler_state::address_v, state_value(gpu::texture_address::wrap));
  }
  d.set_render_state(render_state::specular_enable, 0);
  d.set_render_state(render_state::alpha_blend_enable, 0);
  blend_.reset();
  // The effect caches were just marked unknown, so these values always reach the effect on the
  // first reset after a change.
  if (pixel && effect_) {
    set_effect_int("iLightPointCount", 0);
    // Four equal components, as the video options screen sends them, so the
    // effect holds the same gamma whichever of the two sent it last.
    const float g = options.gamma;
    // A gamma of 0 would divide by zero, so its inverse falls back to 1.
    const float inv = g != 0.0f ? 1.0f / g : 1.0f;
    const float gamma[4] = {g, g, g, g};
    const float gamma_inv[4] = {inv, inv, inv, inv};
    set_effect_vector("output_gamma", gamma);
    set_effect_vector("output_gamma_inv", gamma_inv);
  }
}

// The cached value updates even without a device, so a device set later sees only values that
// differ from it.
void render_state_cache::set_state(render_state state, std::uint32_t value) {
  std::uint32_t& cached = render_states_[static_cast<std::size_t>(state)];
  if (cached == value) return;
  cached = value;
  if (device_) device_->set_render_state(state, value);
}

void render_state_cache::set_depth_always(bool always) {
  set_state(render_state::z_func, state_value(always ? gpu::compare_func::always : gpu::compare_func::less_equal));
}

// Modes outside 0 to 3 act as 0. The reference is sent only when the test is enabled, so mode 0
// leaves the cached reference untouched.
void render_state_cache::set_alpha_test(int mode) {
  static constexpr std::uint32_t references[4] = {0, 8, 0x88, 0xFB};
  if (mode < 0 || mode > 3) mode = 0;
  set_state(render_state::alpha_test_enable, mode ? 1u : 0u);
  if (mode) set_state(render_state::alpha_ref, references[mode]);
}

// Indices at or past the device's light count are ignored.
void render_state_cache::set_light_enable(std::uint32_t index, bool on) {
  if (index >= gpu::max_lights || lights_[index] == (on ? 1 : 0)) return;
  lights_[index] = on ? 1 : 0;
  if (device_) device_->light_enable(index, on);
}

namespace {

// Codes 8 and 9 both give signed add; codes 11, 12 and any code not listed fall back to modulate.
gpu::texture_op device_op(std::uint32_t op) {
  switch (op) {
    case 1: return gpu::texture_op::disable;
    case 2: return gpu::texture_op::select_arg1;
    case 3: return gpu::texture_op::select_arg2;
    case 4: return gpu::texture_op::modulate;
    case 5: return gpu::texture_op::modulate2x;
    case 6: return gpu::texture_op::modulate4x;
    case 7: return gpu::texture_op::add;
    case 8:
    case 9: return gpu::texture_op::add_signed;
    case 10: return gpu::texture_op::subtract;
    case 13: return gpu::texture_op::blend_texture_alpha;
    default: return gpu::texture_op::modulate;
  }
}

// Selectors 1 and 2 both mean diffuse; 0, 3 and anything above 5 mean the current stage result.
gpu::texture_arg device_arg(std::uint32_t selector) {
  switch (selector) {
    case 1:
    case 2: return gpu::texture_arg::diffuse;
    case 4: return gpu::texture_arg::texture;
    case 5: return gpu::texture_arg::factor;
    default: return gpu::texture_arg::current;
  }
}

}  // namespace

// Bits 0 to 4 pick the operation, 5 to 7 the first argument and 8 to 10 the second. For example,
// word 0x84 gives modulate, texture and current.
void render_state_cache::send_stage_op(std::uint32_t stage, std::uint32_t word, bool colour) {
  if (!device_) return;
  using ts = gpu::texture_stage_state;
  device_->set_texture_stage_state(stage, colour ? ts::color_op : ts::alpha_op, state_value(device_op(word & 0x1F)));
  device_->set_texture_stage_state(stage, colour ? ts::color_arg1 : ts::alpha_arg1,
                                   state_value(device_arg((word >> 5) & 7)));
  device_->set_texture_stage_state(stage, colour ? ts::color_arg2 : ts::alpha_arg2,
                                   state_value(device_arg((word >> 8) & 7)));
}

// The whole word is cached, so any changed bit resends all three stage states.
void render_state_cache::set_color_op(std::uint32_t stage, std::uint32_t word) {
  if (stage >= stages || color_ops_[stage] == word) return;
  color_ops_[stage] = word;
  send_stage_op(stage, word, true);
}

void render_state_cache::set_alpha_op(std::uint32_t stage, std::uint32_t word) {
  if (stage >= stages || alpha_ops_[stage] == word) return;
  alpha_ops_[stage] = word;
  send_stage_op(stage, word, false);
}

// Bit 0 clamps U and bit 1 clamps V; a cleared bit means wrap. The cache updates before the device
// check.
void render_state_cache::set_address_mode(std::uint32_t stage, std::uint32_t word) {
  if (stage >= stages || address_modes_[stage] == word) return;
  address_modes_[stage] = word;
  if (!device_) return;
  auto mode = [](bool clamp) { return state_value(clamp ? gpu::texture_address::clamp : gpu::texture_address::wrap); };
  device_->set_sampler_state(stage, gpu::sampler_state::address_u, mode(word & 1));
  device_->set_sampler_state(stage, gpu::sampler_state::address_v, mode(word & 2));
}

void render_state_cache::set_texture_transform(std::uint32_t stage, std::uint32_t coordinates) {
  if (stage >= stages || transforms_[stage] == coordinates) return;
  transforms_[stage] = coordinates;
  if (device_) device_->set_texture_stage_state(stage, gpu::texture_stage_state::texture_transform_flags, coordinates);
}

// textures_known_ lets a first null bind reach the device, which the pointer comparison alone
// would skip.
void render_state_cache::set_texture(std::uint32_t stage, gpu::texture* t) {
  if (stage >= stages) return;
  if (textures_known_[stage] && textures_[stage] == t) return;
  textures_known_[stage] = true;
  textures_[stage] = t;
  if (device_) device_->set_texture(stage, t);
}

// A texture with no device texture for the phase leaves the stage's current texture and address
// mode unchanged. Otherwise the texture's flag bits 20 and 21 give the clamp bits.
void render_state_cache::bind_texture(const texture& t, std::uint32_t stage, float phase) {
  gpu::texture* device_texture = texture_for_phase(t, phase);
  if (!device_texture) return;
  set_texture(stage, device_texture);
  set_address_mode(stage, (t.flags >> 20) & 3u);
}

// Not cached: every call sends a full material with specular alpha 1.
void render_state_cache::set_material(float power, const float specular[3]) {
  if (!device_) return;
  gpu::material_desc m;
  for (int i = 0; i < 3; ++i) m.specular[i] = specular[i];
  m.specular[3] = 1.0f;
  m.power = power;
  device_->set_material(m);
}

// An assembled pixel shader selects its program. An effect shader leaves the current program
// alone. Any other shader unbinds the program.
void render_state_cache::select_pixel_shader(const shader& s) {
  void* wanted = nullptr;
  if (s.flags & shader::flag_assembled_pixel_shader)
    wanted = s.pixel_shader;
  else if (s.flags & shader::flag_effect)
    return;
  if (pixel_shader_known_ && pixel_shader_ == wanted) return;
  pixel_shader_known_ = true;
  pixel_shader_ = wanted;
  if (device_) device_->set_pixel_program(static_cast<gpu::pixel_program*>(wanted));
}

void render_state_cache::unbind_pixel_shader() {
  if (pixel_shader_known_ && pixel_shader_ == nullptr) return;
  pixel_shader_known_ = true;
  pixel_shader_ = nullptr;
  if (device_) device_->set_pixel_program(nullptr);
}

// --- effect parameters ------------------------------------------------------------------------

gpu::effect_handle render_state_cache::parameter(const char* name) {
  if (!effect_) return nullptr;
  auto it = handles_.find(name);
  if (it != handles_.end()) return it->second;
  gpu::effect_handle h = effect_->get_parameter_by_name(name);
  handles_.emplace(name, h);
  return h;
}

render_state_cache::effect_value& render_state_cache::effect_cache(const char* name) { return effect_values_[name]; }

// The send is skipped only when the cached entry is known with the same count and equal values;
// otherwise the cache is replaced and the floats sent.
void render_state_cache::set_effect_floats(const char* name, const float* values, std::uint32_t count) {
  gpu::effect_handle h = parameter(name);
  if (!h) return;
  effect_value& v = effect_cache(name);
  if (v.known && v.floats.size() == count && std::equal(values, values + count, v.floats.begin())) return;
  v.known = true;
  v.floats.assign(values, values + count);
  effect_->set_floats(h, values, count);
}

void render_state_cache::set_effect_float(const char* name, float value) { set_effect_floats(name, &value, 1); }

// Integers share the float cache entry, stored as one float, so the same name set by either setter
// compares against the last value of both.
void render_state_cache::set_effect_int(const char* name, std::int32_t value) {
  gpu::effect_handle h = parameter(name);
  if (!h) return;
  effect_value& v = effect_cache(name);
  const float as_float = static_cast<float>(value);
  if (v.known && v.floats.size() == 1 && v.floats[0] == as_float) return;
  v.known = true;
  v.floats.assign(1, as_float);
  effect_->set_int(h, value);
}

void render_state_cache::set_effect_vector(const char* name, const float value[4]) {
  set_effect_floats(name, value, 4);
}

void render_state_cache::set_effect_matrix(const char* name, const matrix4& m) { set_effect_floats(name, m.m, 16); }

// Cached by pointer; a null texture is cached and compared like any other.
void render_state_cache::set_effect_texture(const char* name, gpu::texture* t) {
  gpu::effect_handle h = parameter(name);
  if (!h) return;
  effect_value& v = effect_cache(name);
  if (v.known && v.texture == t) return;
  v.known = true;
  v.texture = t;
  effect_->set_texture(h, t);
}

// --- materials and meshes -----------------------------------------------------------------------

void render_state_cache::apply_material_states(const material& m) {
  // Flag bits 12 and 13 give the alpha test mode and bit 11 normalizes normals. Specular values go
  // to the effect only when the shader has the specular flag.
  set_depth_always(m.flags & material_flag_depth_always);
  set_depth_write_off(m.flags & material_flag_no_depth_write);
  set_alpha_test(static_cast<int>((m.flags >> 12) & 3u));
  set_state(render_state::normalize_normals, (m.flags >> 11) & 1u);
  const bool specular = m.shader_ptr && (m.shader_ptr->flags & shader_flag_specular);
  set_state(render_state::specular_enable, specular ? 1u : 0u);
  if (specular) {
    set_effect_float("fMaterialPower", m.specular_power);
    const float colour[4] = {m.specular_color[0], m.specular_color[1], m.specular_color[2], 1.0f};
    set_effect_vector("vSpecularColor", colour);
  }
}

// This fixed-function variant halves the specular colour and doubles the power in the device
// material, instead of sending effect parameters.
void render_state_cache::apply_material_states_fixed(const material& m, float phase) {
  set_depth_always(m.flags & material_flag_depth_always);
  set_depth_write_off(m.flags & material_flag_no_depth_write);
  set_alpha_test(static_cast<int>((m.flags >> 12) & 3u));
  set_state(render_state::normalize_normals, (m.flags >> 11) & 1u);
  const shader* s = m.shader_ptr;
  const bool specular = s && (s->flags & shader_flag_specular);
  set_state(render_state::specular_enable, specular ? 1u : 0u);
  if (specular) {
    const float half[3] = {m.specular_color[0] * 0.5f, m.specular_color[1] * 0.5f, m.specular_color[2] * 0.5f};
    set_material(2.0f * m.specular_power, half);
  }
  if (!s) return;
  // The stage count is clamped to the shader's array, then limited to the device stages by the
  // loop.
  const auto count = static_cast<std::uint32_t>(std::clamp(s->stage_count, 0, shader::max_stages));
  for (std::uint32_t i = 0; i < count && i < stages; ++i) {
    const shader_stage& st = s->stages[i];
    // A stage whose slot index is out of range or empty keeps whatever texture was bound before.
    if (st.word0 >= 0 && st.word0 < material::texture_slots && m.textures[static_cast<std::size_t>(st.word0)])
      bind_texture(*m.textures[static_cast<std::size_t>(st.word0)], i, phase);
    set_color_op(i, st.word1);
    set_alpha_op(i, st.word2);
  }
  // Turns off the first unused stage so later stages are ignored. For example, two shader stages
  // turn off stage 2; a shader filling every stage disables none.
  if (count < stages) {
    set_color_op(count, stage_op_off);
    set_alpha_op(count, stage_op_off);
  }
}

// Forced blending or fading gives mode 1. Otherwise material bits 8 to 10 give the mode, where 7
// takes it from the drawn alpha: 0xFF gives 0 and 0x80FFFFFF gives 1. No material gives 0.
void render_state_cache::apply_mesh_blend_and_stages(const render_list_entry& e) {
  const mesh& m = *e.m;
  const material* mat = m.mat;
  std::int32_t mode = 0;
  const std::uint32_t colour = e.drawn_argb();
  if (m.force_blend || e.faded()) {
    mode = 1;
  } else if (mat) {
    const auto field = static_cast<std::int32_t>((mat->flags >> 8) & 7u);
    if (field == 7)
      mode = (colour >> 24) == 0xFFu ? 0 : 1;
    else
      mode = field;
  }
  set_blend_mode(mode);
  const shader* s = mat ? mat->shader_ptr : nullptr;
  if (s) {
    const auto count = static_cast<std::uint32_t>(std::clamp(s->stage_count, 0, shader::max_stages));
    for (std::uint32_t i = 0; i < count && i < stages; ++i) {
      const shader_stage& st = s->stages[i];
      // The low byte of each stage's fourth word sets its texture coordinate generation.
      set_texgen_mode(i, static_cast<std::int32_t>(st.word3 & 0xFFu));
      if (st.word3 & stage_flag_texture_transform) {
        // With the transform flag, two coordinates are transformed and the mesh's texture matrix
        // is loaded into the stage's texture transform; otherwise the transform is turned off.
        set_texture_transform(i, 2);
        if (device_)
          device_->set_transform(static_cast<gpu::transform_kind>(static_cast<std::uint32_t>(gpu::transform_kind::texture0) + i),
                                 m.texture_matrix);
      } else {
        set_texture_transform(i, 0);
      }
    }
  }
  // Assembled pixel shaders read the drawn colour as pixel constant 0; every other path gets it as
  // the texture factor.
  if (s && (s->flags & shader::flag_assembled_pixel_shader)) {
    const hm::color c = argb_to_color(colour);
    const float constant[4] = {c.r, c.g, c.b, c.a};
    if (device_) device_->set_pixel_constant(0, constant);
  } else {
    set_texture_factor(colour);
  }
}

// Kept for later use and sent every call, with no change check.
void render_state_cache::set_view_transform(const matrix4& view) {
  view_ = view;
  if (device_) device_->set_transform(gpu::transform_kind::view, view.m);
}

void render_state_cache::set_projection(const matrix4& projection) {
  projection_ = projection;
  if (device_) device_->set_transform(gpu::transform_kind::projection, projection.m);
}

}  // namespace hm
