#pragma once
// The render targets the shadow passes draw into, taken from the resource
// manager's pools: the sun's shadow map, the characters' shadow textures and
// the water's reflection.
#include <cstdint>

#include "platform/gpu/resources.h"

namespace hm {

class material;
class resource_manager;
class texture;

// The render code's values of its pooled render targets, which keep the
// pools of different uses apart.
inline constexpr std::int32_t target_value_shadow_map = 1;
inline constexpr std::int32_t target_value_character_shadow = 2;
inline constexpr std::int32_t target_value_reflection = 3;

// Flags of the materials that draw into or from the shadow targets: blended
// by alpha, no depth writes; and the clamped addressing of their textures.
inline constexpr std::uint32_t shadow_material_flags = 0x108;
inline constexpr std::uint32_t shadow_texture_flags = 0x300000;

// A material of the pool whose first texture is a render target of that size
// and format, with the shader "shadow_shader", the shadow flags and clamped
// addressing. Null when the pool gave no material.
material* take_shadow_material(resource_manager& resources, std::int32_t width, std::int32_t height,
                               platform::gpu::format format, std::int32_t value);
// True when the texture exists and holds its device objects.
bool target_is_valid(const texture* t);

}  // namespace hm
