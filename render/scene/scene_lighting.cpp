/*
 * Computes a scene's lighting. set_up_time_of_day adds a sun to scene.lights and, when the scene
 * has sky light, a fill light, and sets the ambient colour. Later readers walk those lights:
 * put_scene_lights_in_view copies them into a view's list, while scene_light_at,
 * scene_light_as_programs_give and scene_summed_light evaluate them at a point.
 * scene.light_held_as_roots, set from the pixel-shader choice, tells these readers whether the
 * stored sun and ambient colours are square roots. The world-map weather blends four corner
 * values, adds noise over time and shifts the result by the height of the ground faces in the
 * point's cell.
 */
#include "render/scene/scene_lighting.h"

#include <algorithm>
#include <cmath>

#include "engine/collision/face.h"
#include "engine/core/noise.h"
#include "engine/resource/mesh.h"
#include "render/entity/render_view.h"
#include "render/scene/light.h"
#include "render/scene/scene_world.h"

namespace hm {

namespace {

constexpr float degrees_to_radians = 0.017453292f;

}  // namespace

void put_scene_lights_in_view(const scene_world& scene, render_view& view,
                              std::vector<std::unique_ptr<mesh_light>>& storage, bool with_point_lights) {
  // The view's old list is dropped. Entries are taken from storage in order and storage only
  // grows, so existing entries are reused and extra ones are appended.
  view.lights.clear();
  std::size_t used = 0;
  auto next = [&]() -> mesh_light& {
    if (used == storage.size()) storage.push_back(std::make_unique<mesh_light>());
    mesh_light& out = *storage[used++];
    // Each reused entry is reset first, so values from an earlier call, such as a point light's
    // radius or flicker, never carry over to a directional entry.
    out = mesh_light{};
    view.lights.push_back(&out);
    return out;
  };
  // Two passes put every directional light ahead of any point light, whatever their order in
  // scene.lights.
  for (const auto& l : scene.lights) {
    if (!l || l->type != light_type_directional) continue;
    mesh_light& out = next();
    out.type = mesh_light::directional;
    // The fill light is held as light on either path; the sun as a root
    // without pixel shaders.
    out.diffuse = held_as_light(l->colour, scene.light_held_as_roots && !(l->flags & light_flag_fill));
    out.direction = l->direction;
    out.direction.normalize();
    out.world_position = l->position;
    out.flags = static_cast<std::uint32_t>(l->flags);
  }
  if (with_point_lights) {
    for (const auto& l : scene.lights) {
      if (!l || l->type != light_type_point) continue;
      mesh_light& out = next();
      out.type = mesh_light::point;
      out.diffuse = l->colour;
      out.local_position = out.world_position = l->position;
      out.radius = l->strength;
      out.flags = static_cast<std::uint32_t>(l->flags);
      out.flicker_amount = l->flicker_amount;
      out.flicker_cell = l->flicker_cell;
      out.flicker_phase = l->flicker_phase;
    }
  }
}

vec3 get_sun_direction(const skybox_lighting& sky, int hour) {
  const float a = sky.latitude * degrees_to_radians;
  // At hour 12, b is 0 and the direction is (0, -cos a, -sin a). At hour 18, b is -90 degrees and
  // the direction is (-cos a, 0, -sin a).
  const float b = static_cast<float>(hour - 12) * 15.0f * -degrees_to_radians;
  return vec3(std::cos(a) * std::sin(b), -std::cos(a) * std::cos(b), -std::sin(a));
}

int time_of_day_hour(std::int64_t clock_ticks_now, std::int64_t start_ticks) {
  // Integer division truncates toward zero. For example, 2,650,000 ticks gives 26 units and hour
  // 2, while -150,000 gives -1, and -1 % 24 = -1 becomes hour 23.
  const std::int64_t units = (clock_ticks_now - start_ticks) / 100000;
  const std::int64_t hour = units % 24;
  return static_cast<int>(hour < 0 ? hour + 24 : hour);
}

void set_up_time_of_day(scene_world& scene, const skybox_lighting& sky, std::uint32_t scene_flags, float fog_density,
                        int hour, bool pixel_shaders) {
  // A fog density of 0.01 gives a haze of 0.6, and any density of about 0.0167 or more gives full
  // haze.
  const float haze = std::clamp(fog_density * 60.0f, 0.0f, 1.0f);
  const color fog = argb_to_color(sky.fog_colour);
  const vec3 sun_direction = get_sun_direction(sky, hour);
  // This is set before any colour is written, so readers know whether the sun and ambient colours
  // below are stored as square roots.
  scene.light_held_as_roots = !pixel_shaders;

  light& sun = scene.create_light();
  sun.type = light_type_directional;
  sun.direction = sun_direction;
  sun.position = sun_direction * -10000.0f;
  sun.strength = 20000.0f;
  sun.flags = 0;
  // An interior gets a black sun and a grey ambient (0.03 with pixel shaders, 0.15 without). It
  // also gets no fill light, because the function returns before the fill is created.
  if (scene_flags & scene_flag_no_sky_light) {
    sun.colour = color{0.0f, 0.0f, 0.0f, 0.0f};
    const float a = pixel_shaders ? 0.03f : 0.15f;
    scene.ambient_colour = color{a, a, a, 1.0f};
    sun.colour_2 = sun.colour;
    return;
  }
  // Haze dims the sun: a haze of 0.6 gives s = 0.4^1.5, about 0.25, and full haze gives a black
  // sun.
  const float s = std::pow(1.0f - haze, 1.5f);
  vec3 c = sky.sun_colour * s;
  // The weak-sun test uses the hazed colour before any square root is taken.
  if ((sky.flags & skybox_flag_weak_sun) || c.length() < 0.1f) sun.flags |= light_flag_weak_sun;
  // Without pixel shaders each channel is stored as its square root, so 0.25 becomes 0.5.
  if (!pixel_shaders) c = vec3(std::sqrt(c.x), std::sqrt(c.y), std::sqrt(c.z));
  sun.colour = color{c.x, c.y, c.z, sun.colour.a};
  sun.colour_2 = sun.colour;

  // Haze adds up to a fifth of the fog colour to the ambient: full haze with a fog red of 0.5 adds
  // 0.1 to red.
  color ambient{sky.ambient_colour.r + 0.2f * haze * fog.r, sky.ambient_colour.g + 0.2f * haze * fog.g,
                sky.ambient_colour.b + 0.2f * haze * fog.b, 1.0f};
  if (!pixel_shaders) {
    ambient.r = std::sqrt(ambient.r);
    ambient.g = std::sqrt(ambient.g);
    ambient.b = std::sqrt(ambient.b);
  }
  scene.ambient_colour = ambient;

  light& fill = scene.create_light();
  fill.type = light_type_directional;
  float x = sun_direction.x, y = sun_direction.y;
  const float length = std::sqrt(x * x + y * y);
  // The fill light's direction comes from the sun's horizontal part. A sun straight above or below
  // has no horizontal part, so +y is used instead.
  if (length > 0.0f) {
    x /= length;
    y /= length;
  } else {
    x = 0.0f;
    y = 1.0f;
  }
  // The turn is 3.5 radians, about 200.5 degrees, so the fill comes from nearly opposite the sun
  // horizontally. The -0.9 z then tilts it steeply downward before it is normalised.
  const float turned_x = std::cos(3.5f) * x - std::sin(3.5f) * y;
  const float turned_y = std::sin(3.5f) * x + std::cos(3.5f) * y;
  vec3 d(turned_x, turned_y, -0.9f);
  d.normalize();
  fill.direction = d;
  fill.colour = color{sky.ambient_colour.r * 0.5f, sky.ambient_colour.g * 0.5f, sky.ambient_colour.b * 0.5f,
                      sky.ambient_colour.a};
  fill.colour_2 = fill.colour;
  fill.position = vec3(turned_x * -10000.0f, turned_y * -10000.0f, 9000.0f);
  fill.strength = 20000.0f;
  fill.flags = light_flag_fill;
}

color sample_weather_noise(float t) {
  const vec3 a = fractal_vector_noise(96.0f, 0.65f, 4, false, vec3(t, 0.0f, 0.0f));
  const vec3 b = fractal_vector_noise(72.0f, 0.63f, 4, false, vec3(713.0f, t, 973.0f));
  const vec3 c = fractal_vector_noise(24.0f, 0.63f, 4, false, vec3(-125.0f, 6337.0f, t));
  // The three noise fields are sampled at different fixed offsets, so their values are not the
  // same at a given time.
  return color{a.x, b.x, c.x, c.y};
}

namespace {

// Whether (x, y) lies inside the convex polygon's outline seen from above
// (either winding).
bool polygon_contains_point(const face& f, float x, float y) {
  if (f.vertex_count < 3) return false;
  bool positive = false, negative = false;
  for (int i = 0; i < f.vertex_count; ++i) {
    const vec3& a = f.vertices[i];
    const vec3& b = f.vertices[(i + 1) % f.vertex_count];
    // The sign of the 2D cross product gives the side of edge a-b. The point is inside unless
    // edges lie on both sides, so points on an edge or a vertex count as inside.
    const float side = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    if (side > 0.0f) positive = true;
    if (side < 0.0f) negative = true;
  }
  return !(positive && negative);
}

}  // namespace

bool world_map_ground_height(const scene_world& scene, float x, float y, float& height) {
  const scene_cell& cell = scene.cell_at(scene.cell_of(x, 0), scene.cell_of(y, 1));
  // Only the first 260 bodies of the cell are examined.
  const std::size_t limit = std::min<std::size_t>(cell.bodies.size(), 260);
  for (std::size_t i = 0; i < limit; ++i) {
    const body_part* part = cell.bodies[i];
    // Only face bodies with a non-negative tag count, and the first face that contains the point
    // is used, even if others overlap it.
    if (part->get_type_id() != face_type_id || part->tag < 0) continue;
    const auto& f = static_cast<const face&>(*part);
    if (!polygon_contains_point(f, x, y)) continue;
    const vec3& p = f.vertices[0];
    const vec3& n = f.normal;
    // A face standing on its edge has no height over a point.
    if (std::fabs(n.z) < 1e-6f) continue;
    // This solves the face's plane n·(q - p) = 0 for z at (x, y). For example, a normal of (0, 0,
    // 1) gives the height p.z.
    height = p.z - ((y - p.y) * n.y + (x - p.x) * n.x) / n.z;
    return true;
  }
  return false;
}

color sample_world_map_weather(const world_map_weather_corners& corners, const scene_world* scene, float x, float y,
                               float game_seconds) {
  color blend{0.0f, 0.0f, 0.0f, 0.0f};
  float total = 0.0f;
  bool on_corner = false;
  for (int i = 0; i < 4 && !on_corner; ++i) {
    const float dx = x - corners.points[i].x, dy = y - corners.points[i].y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    // A point within 1e-4 of a corner takes that corner's value directly, instead of dividing by a
    // distance near zero.
    if (distance < 1e-4f) {
      blend = corners.values[i];
      on_corner = true;
      break;
    }
    // For example, a point 1 from corner A and 3 from each of the others gives A a weight of 1
    // against 1/3 for each other corner, so A supplies half of the blend.
    const float w = 1.0f / distance;
    blend.r += w * corners.values[i].r;
    blend.g += w * corners.values[i].g;
    blend.b += w * corners.values[i].b;
    blend.a += w * corners.values[i].a;
    total += w;
  }
  if (!on_corner) {
    blend.r /= total;
    blend.g /= total;
    blend.b /= total;
    blend.a /= total;
  }
  const color noise = sample_weather_noise(game_seconds);
  blend.r += noise.r;
  blend.g += noise.g;
  blend.b += noise.b;
  blend.a += noise.a;
  float g = 1.0f;
  float found = 0.0f;
  if (scene && world_map_ground_height(*scene, x, y, found)) g = found;
  // For example, g = 0.5 lowers r by 5 and scales b and a by 1.5.
  blend.r -= 10.0f * g;
  blend.b *= 1.0f + g;
  blend.a *= 1.0f + g;
  return blend;
}

void scene_light_at(const scene_world& scene, const vec3& point, const vec3& normal, std::uint32_t flags,
                    float sun_strength, vec3& main_direction, vec3& colour, light_blocked_test blocked,
                    const void* blocked_context) {
  vec3 sum_direction;
  vec3 sum_colour;
  for (const auto& l : scene.lights) {
    if (!l) continue;
    const bool sun = l->type == light_type_directional;
    if (((flags & light_skip_sun) != 0 && sun) || ((flags & light_skip_others) != 0 && !sun)) continue;
    vec3 v;
    // A directional light is shadow-tested toward a point 1000 back along its direction, and it
    // takes sun_strength with no distance falloff.
    float distance = 1000.0f;
    float strength = 1.0f;
    if (sun) {
      v = l->direction;
      strength = sun_strength;
    } else {
      const vec3 offset = point - l->position;
      distance = offset.length();
      v = get_normalized(offset);
    }
    // v points from the light toward the point, so the incidence is -v·normal. A zero, negative or
    // NaN incidence is skipped.
    const float n = -dot_product(v, normal);
    if (!(n > 0.0f)) continue;
    vec3 light_at = l->position;
    if (sun) {
      light_at = point - v * distance;
    } else {
      // l->strength is the light's range.
      if (distance >= l->strength || !(distance > 0.0f)) continue;
      // For example, a point light at distance 2 with a range of 10, lit head-on, gives 1/4 × (0.9
      // + 0.1) = 0.25.
      strength /= distance * distance;
    }
    // The test starts 0.05 off the surface toward the light, so the surface cannot block its own
    // light.
    if (blocked && blocked(blocked_context, point - v * 0.05f, light_at)) continue;
    if ((l->flags & light_flag_fill) != 0) strength *= 0.5f;
    const float w = strength * (0.9f * n + 0.1f);
    sum_colour += vec3(l->colour.r, l->colour.g, l->colour.b) * w;
    // Each direction is weighted by w times a third of the light's colour sum, so brighter lights
    // pull the main direction harder.
    sum_direction += v * (w * 0.33f * (l->colour.r + l->colour.g + l->colour.b));
  }
  colour = sum_colour;
  if (sum_direction.length() <= 1e-10f) {
    main_direction = vec3(0.0f, 1.0f, 0.0f);
  } else {
    main_direction = get_normalized(sum_direction);
  }
}

color scene_light_context::ambient() { return scene_.ambient_colour; }

color scene_light_context::light_as_programs_give(const vec3& position, const vec3& normal) {
  const vec3 c = scene_light_as_programs_give(scene_, position, normal, 1.0f);
  return color{c.x, c.y, c.z, 1.0f};
}

vec3 scene_light_as_programs_give(const scene_world& scene, const vec3& point, const vec3& normal, float sun_share,
                                  light_blocked_test blocked, const void* blocked_context) {
  const bool roots = scene.light_held_as_roots;
  const color a = held_as_light(scene.ambient_colour, roots);
  vec3 sum(std::max(a.r, 0.0f), std::max(a.g, 0.0f), std::max(a.b, 0.0f));
  bool sun = true;
  for (const auto& l : scene.lights) {
    if (!l) continue;
    if (l->type == light_type_directional) {
      const bool fill = (l->flags & light_flag_fill) != 0;
      // The view's first directional light is the programs' sun.
      const bool is_sun = sun && !fill;
      if (!fill) sun = false;
      const float n = -dot_product(get_normalized(l->direction), normal);
      if (!(n > 0.0f)) continue;
      float w = n;
      if (is_sun) {
        w *= sun_share;
        if (w <= 0.0f) continue;
        const vec3 d = get_normalized(l->direction);
        // Only the sun is shadow-tested, from 0.05 off the point to 1000 back along its direction.
        if (blocked && blocked(blocked_context, point - d * 0.05f, point - d * 1000.0f)) continue;
      }
      const color c = held_as_light(l->colour, roots && !fill);
      sum += vec3(c.r, c.g, c.b) * w;
      continue;
    }
    const vec3 to_light = l->position - point;
    const float distance = to_light.length();
    // l->strength is the light's range.
    if (!(distance > 0.0f) || distance >= l->strength) continue;
    const float n = dot_product(to_light, normal) / distance;
    if (!(n > 0.0f)) continue;
    // The squared distance is floored at 1e-4 before dividing. For example, a light 2 away,
    // head-on, adds its colour × 1/4.
    sum += vec3(l->colour.r, l->colour.g, l->colour.b) * ((0.9f * n + 0.1f) / std::max(distance * distance, 1e-4f));
  }
  return sum;
}

color scene_light_context::evaluate(const vec3& position, const vec3& normal, std::uint32_t flags) {
  vec3 direction;
  vec3 c;
  // Full sun strength and no shadow test are used, and the main direction is discarded.
  scene_light_at(scene_, position, normal, flags, 1.0f, direction, c);
  return color{c.x, c.y, c.z, 1.0f};
}

void scene_summed_light(const scene_world& scene, const vec3& point, vec3& direction, vec3& colour) {
  vec3 sum;
  colour = vec3();
  for (const std::unique_ptr<light>& l : scene.lights) {
    if (!l) continue;
    vec3 d;
    vec3 c(l->colour.r, l->colour.g, l->colour.b);
    // Only a non-fill directional light uses its direction. A fill light is treated like a point
    // light from its position, so its colour falls off with the squared distance.
    if (l->type == light_type_directional && !(l->flags & light_flag_fill)) {
      d = l->direction;
    } else {
      d = point - l->position;
      const float distance_squared = d.length_squared();
      // A light closer than 1e-10 to the point has no side to shine from,
      // and its colour divided by that squared distance is no number (or an
      // infinite one, whose weight would swamp every other light's side and
      // leave a sum that normalises to nothing). It is left out of the sum,
      // where the direction (0, 1, 0) with an unbounded colour would be taken.
      if (distance_squared < 1e-20f) continue;
      d = d * (1.0f / std::sqrt(distance_squared));
      c = c * (1.0f / distance_squared);
    }
    sum += d * (0.33f * (c.x + c.y + c.z));
    colour += c;
  }
  sum.normalize();
  direction = sum;
}

}  // namespace hm
