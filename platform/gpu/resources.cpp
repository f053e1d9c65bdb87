/*
 * Pure lookups describing formats, vertex slots, primitive counts and the device's starting
 * states, plus the bounds-checked setters of fixed_function_store. level_size builds on
 * is_block_compressed and bytes_per_pixel, and the default_* functions turn enum values into the
 * 32-bit words the device keeps by way of state_value. No function here keeps state of its own;
 * only the store's setters write, and each checks its index first, so a rejected call leaves the
 * store unchanged.
 */
#include "platform/gpu/resources.h"

#include <algorithm>
#include <bit>

namespace hm::platform::gpu {

// Any format not listed falls to the default and gives 0: unknown, the DXT formats and df24 among
// them.
std::uint32_t bytes_per_pixel(format f) {
  switch (f) {
    case format::a8r8g8b8:
    case format::x8r8g8b8:
    case format::a2b10g10r10:
    case format::a2r10g10b10:
    case format::d32:
    case format::d24s8:
    case format::d24x8:
    case format::d24x4s4:
    case format::r32f:
      return 4;
    case format::r8g8b8:
      return 3;
    case format::r5g6b5:
    case format::x1r5g5b5:
    case format::a1r5g5b5:
    case format::a4r4g4b4:
    case format::a8r3g3b2:
    case format::x4r4g4b4:
    case format::d16_lockable:
    case format::d15s1:
    case format::d16:
    case format::a8l8:
    case format::r16f:
      return 2;
    case format::r3g3b2:
    case format::a8:
    case format::l8:
      return 1;
    case format::a16b16g16r16f:
      return 8;
    default:
      return 0;
  }
}

bool is_block_compressed(format f) { return f == format::dxt1 || f == format::dxt3 || f == format::dxt5; }

bool is_depth_format(format f) {
  switch (f) {
    case format::d16_lockable:
    case format::d32:
    case format::d15s1:
    case format::d24s8:
    case format::d24x8:
    case format::d24x4s4:
    case format::d16:
      return true;
    default:
      return false;
  }
}

// Block formats count whole 4 x 4 blocks, rounding each side up. A 5 x 3 dxt1 level is 2 x 1
// blocks of 8 bytes, so 16 bytes. The same level in a8r8g8b8 is 5 * 3 * 4 = 60 bytes.
std::size_t level_size(format f, std::uint32_t width, std::uint32_t height) {
  if (is_block_compressed(f)) {
    // The cast makes the multiplication run in size_t rather than 32 bits. A 1 x 1 level still
    // takes one whole block.
    const std::size_t blocks = static_cast<std::size_t>((width + 3) / 4) * ((height + 3) / 4);
    return blocks * (f == format::dxt1 ? 8 : 16);
  }
  // A format for which bytes_per_pixel gives 0 yields a level size of 0.
  return static_cast<std::size_t>(width) * height * bytes_per_pixel(f);
}

// Slots run from 0 to 11. Colour index 0 takes slot 2 and any other index takes slot 3. Texcoord 0
// to 3 take slots 4 to 7 (texcoord 2 is slot 6), and any other texcoord index gives -1. The
// remaining usages ignore the index.
int attribute_slot(vertex_usage usage, int usage_index) {
  switch (usage) {
    case vertex_usage::position: return 0;
    case vertex_usage::normal: return 1;
    case vertex_usage::color: return usage_index == 0 ? 2 : 3;
    case vertex_usage::texcoord: return usage_index >= 0 && usage_index < 4 ? 4 + usage_index : -1;
    case vertex_usage::blend_weight: return 8;
    case vertex_usage::blend_indices: return 9;
    case vertex_usage::tangent: return 10;
    case vertex_usage::binormal: return 11;
  }
  return -1;
}

// Lists use a fixed count per primitive, while strips and fans share vertices. For example, 4
// line-strip segments take 5 vertices, and 3 strip or fan triangles take 5.
std::uint32_t vertices_for(primitive_type type, std::uint32_t count) {
  // Without this check, an empty strip or fan would report 2 vertices and an empty line strip 1.
  if (count == 0) return 0;
  switch (type) {
    case primitive_type::point_list: return count;
    case primitive_type::line_list: return count * 2;
    case primitive_type::line_strip: return count + 1;
    case primitive_type::triangle_list: return count * 3;
    case primitive_type::triangle_strip:
    case primitive_type::triangle_fan: return count + 2;
  }
  return 0;
}

// States not listed start at 0. That is off for the switches and the bits of 0.0f for float states
// such as depth_bias and fog_start.
std::uint32_t default_render_state(render_state s) {
  switch (s) {
    case render_state::z_enable:
    case render_state::z_write_enable:
    case render_state::lighting:
      return 1;
    case render_state::z_func: return state_value(compare_func::less_equal);
    case render_state::src_blend: return state_value(blend::one);
    case render_state::dest_blend: return state_value(blend::zero);
    case render_state::alpha_func:
    case render_state::stencil_func:
      return state_value(compare_func::always);
    case render_state::cull_mode: return state_value(cull::counter_clockwise);
    case render_state::fill_mode: return state_value(fill::solid);
    case render_state::color_write_enable: return 0xF;
    case render_state::stencil_mask:
    case render_state::stencil_write_mask:
      return 0xFFFFFFFFu;
    case render_state::stencil_fail:
    case render_state::stencil_zfail:
    case render_state::stencil_pass:
      return state_value(stencil_op::keep);
    // Float states hold the raw bits of the float, so 1.0f is stored through bit_cast rather than
    // converted to the integer 1.
    case render_state::fog_end: return std::bit_cast<std::uint32_t>(1.0f);
    case render_state::texture_factor: return 0xFFFFFFFFu;
    default: return 0;
  }
}

// Each sampler starts wrapping and point-sampled, with mip filtering off. border_color and
// unlisted states start at 0.
std::uint32_t default_sampler_state(sampler_state s) {
  switch (s) {
    case sampler_state::address_u:
    case sampler_state::address_v:
      return state_value(texture_address::wrap);
    case sampler_state::mag_filter:
    case sampler_state::min_filter:
      return state_value(texture_filter::point);
    case sampler_state::mip_filter: return state_value(texture_filter::none);
    case sampler_state::max_anisotropy: return 1;
    default: return 0;
  }
}

// Only stage 0 starts enabled: it modulates the texture with the current colour and selects the
// texture's alpha, and every later stage is disabled. Each stage reads the coordinate set of its
// own number, so stage 2 starts with texcoord_index 2.
std::uint32_t default_texture_stage_state(std::uint32_t stage, texture_stage_state s) {
  switch (s) {
    case texture_stage_state::color_op:
      return state_value(stage == 0 ? texture_op::modulate : texture_op::disable);
    case texture_stage_state::alpha_op:
      return state_value(stage == 0 ? texture_op::select_arg1 : texture_op::disable);
    case texture_stage_state::color_arg1:
    case texture_stage_state::alpha_arg1:
      return state_value(texture_arg::texture);
    case texture_stage_state::color_arg2:
    case texture_stage_state::alpha_arg2:
      return state_value(texture_arg::current);
    case texture_stage_state::texcoord_index: return stage;
    default: return 0;
  }
}

// Stores the whole description without changing whether the light is enabled.
result fixed_function_store::set_light(std::uint32_t index, const light_desc& light) {
  if (index >= max_lights) return result::invalid_call;
  lights[index] = light;
  return result::ok;
}

// Independent of set_light: enabling a light that was never set leaves it with light_desc's
// defaults.
result fixed_function_store::light_enable(std::uint32_t index, bool on) {
  if (index >= max_lights) return result::invalid_call;
  enabled[index] = on;
  return result::ok;
}

result fixed_function_store::set_clip_plane(std::uint32_t index, const float plane[4]) {
  // There are six user clip planes. A null pointer is rejected just like an index of 6 or more.
  if (index >= 6 || !plane) return result::invalid_call;
  std::copy_n(plane, 4, clip_planes[index]);
  return result::ok;
}

result fixed_function_store::set_pixel_constant(std::uint32_t index, const float value[4]) {
  // There are eight constants, the count the pixel programs read as hm_constant[8], and each copy
  // is four floats.
  if (index >= 8 || !value) return result::invalid_call;
  std::copy_n(value, 4, pixel_constants[index]);
  return result::ok;
}

}  // namespace hm::platform::gpu
