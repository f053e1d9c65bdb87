// The OpenGL device's fixed-function path: a vertex program that transforms,
// lights (the device's lights, material and ambient colour, as fixed-function
// hardware lights a vertex), generates and transforms the texture coordinates
// of three stages, and a fragment program that runs the texture stages, adds
// the specular colour and fogs. Pixel programs of our GLSL replace the
// fragment program and keep the vertex program.
//
// The engine's effects give their output through the display gamma and read
// textures as they are: a picture looks lighter there than its texels. The
// fixed-function stages read a texture's colour through the same gamma, so
// that a window, its text and a scene's textures look alike on both paths;
// the engine makes its own colours for the path (vertex colours, lights,
// hair) itself.
#include <bit>
#include <cstring>

#include "platform/gpu/gl_internal.h"

namespace hm::platform::gpu {
namespace {

// Lights one draw takes at once: the enabled lights in index order up to this
// many (the engine enables a sun, a fill light and a mesh's few point lights).
constexpr int max_drawn_lights = 16;

// The light arrays are sized 16 here to match max_drawn_lights, and the upload always sends
// exactly 16 elements. hm_texcoord_index holds a coordinate set in its low two bits and a
// generation mode from bit 16 up: 0 for the set, 1 for the view normal, 2 for the view position, 3
// for the reflection vector, and anything higher for a sphere map. A light whose position w is at
// most 2.5, point or spot, is lit from its position, with range cut-off and attenuation.
const char* const vertex_source = R"(
uniform mat4 hm_world;
uniform mat4 hm_view;
uniform mat4 hm_projection;
uniform int hm_texcoord_index[3];
uniform int hm_texture_transform[3];
uniform mat4 hm_texture_matrix[3];
uniform int hm_lighting;
uniform vec4 hm_ambient;
uniform int hm_light_count;
// Per light: position (w: 1 point, 2 spot, 3 directional), direction (w:
// range), diffuse, ambient, specular, attenuation (constant, linear, quadratic).
uniform vec4 hm_light_position[16];
uniform vec4 hm_light_direction[16];
uniform vec4 hm_light_diffuse[16];
uniform vec4 hm_light_ambient[16];
uniform vec4 hm_light_specular[16];
uniform vec4 hm_light_attenuation[16];
uniform vec4 hm_material_diffuse;
uniform vec4 hm_material_ambient;
uniform vec4 hm_material_specular;
uniform vec4 hm_material_emissive;
uniform float hm_material_power;
uniform int hm_ambient_from_vertex;
uniform int hm_specular_from_vertex;
uniform int hm_specular_enable;
uniform int hm_range_fog;
uniform int hm_world_clip;
uniform vec4 hm_world_clip_plane;
out vec4 v_color;
out vec4 v_specular;
out vec2 v_texcoord[3];
out float v_view_depth;

// A stage's coordinates before its texture transform: a vertex set as
// (u, v, 1, 0), generated vectors as (x, y, z, 1), a sphere map's as (u, v, 1, 0).
vec4 hm_stage_coordinates(int index, vec3 view_position, vec3 view_normal) {
  int generated = index >> 16;
  if (generated == 0) {
    int set = index & 3;
    vec2 uv = set == 0 ? hm_texcoord0 : set == 1 ? hm_texcoord1 : set == 2 ? hm_texcoord2 : hm_texcoord3;
    return vec4(uv, 1.0, 0.0);
  }
  vec3 r = reflect(normalize(view_position), view_normal);
  if (generated == 1) return vec4(view_normal, 1.0);
  if (generated == 2) return vec4(view_position, 1.0);
  if (generated == 3) return vec4(r, 1.0);
  float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));
  return vec4(r.xy / max(m, 1e-6) + 0.5, 1.0, 0.0);
}

void main() {
  vec4 world_position = hm_world * vec4(hm_position, 1.0);
  vec4 view_position = hm_view * world_position;
  mat3 normal_matrix = transpose(inverse(mat3(hm_world)));
  vec3 world_normal = normal_matrix * hm_normal;
  float normal_length = length(world_normal);
  world_normal = normal_length > 1e-12 ? world_normal / normal_length : vec3(0.0, 0.0, 1.0);
  vec3 view_normal = normalize(mat3(hm_view) * world_normal + vec3(0.0, 0.0, 1e-12));
  for (int i = 0; i < 3; ++i) {
    vec4 c = hm_stage_coordinates(hm_texcoord_index[i], view_position.xyz, view_normal);
    v_texcoord[i] = hm_texture_transform[i] != 0 ? (hm_texture_matrix[i] * c).xy : c.xy;
  }
  v_specular = vec4(0.0);
  if (hm_lighting != 0) {
    // The diffuse material is the vertex colour, the ambient and specular ones
    // the vertex colour or the material as their sources say.
    vec4 diffuse_material = hm_color;
    vec4 ambient_material = hm_ambient_from_vertex != 0 ? hm_color : hm_material_ambient;
    vec4 specular_material = hm_specular_from_vertex != 0 ? hm_color1 : hm_material_specular;
    vec3 lit = hm_material_emissive.rgb + hm_ambient.rgb * ambient_material.rgb;
    vec3 shine = vec3(0.0);
    vec3 to_eye = hm_specular_enable != 0 ? normalize(inverse(hm_view)[3].xyz - world_position.xyz) : vec3(0.0);
    for (int i = 0; i < hm_light_count; ++i) {
      vec3 l;
      float attenuation = 1.0;
      if (hm_light_position[i].w > 2.5) {
        l = -normalize(hm_light_direction[i].xyz);
      } else {
        vec3 d = hm_light_position[i].xyz - world_position.xyz;
        float distance = length(d);
        if (distance > hm_light_direction[i].w) continue;
        l = distance > 1e-6 ? d / distance : vec3(0.0, 0.0, 1.0);
        vec3 a = hm_light_attenuation[i].xyz;
        attenuation = 1.0 / max(a.x + a.y * distance + a.z * distance * distance, 1e-6);
      }
      float facing = max(dot(world_normal, l), 0.0);
      lit += attenuation * (hm_light_ambient[i].rgb * ambient_material.rgb +
                            hm_light_diffuse[i].rgb * diffuse_material.rgb * facing);
      if (hm_specular_enable != 0 && facing > 0.0) {
        float highlight = max(dot(world_normal, normalize(l + to_eye)), 0.0);
        shine += attenuation * hm_light_specular[i].rgb * specular_material.rgb * pow(highlight, hm_material_power);
      }
    }
    v_color = vec4(clamp(lit, 0.0, 1.0), diffuse_material.a);
    v_specular = vec4(clamp(shine, 0.0, 1.0), 0.0);
  } else {
    v_color = hm_color;
    if (hm_specular_enable != 0) v_specular = vec4(hm_color1.rgb, 0.0);
  }
  v_view_depth = hm_range_fog != 0 ? length(view_position.xyz) : abs(view_position.z);
  gl_Position = hm_output(hm_projection * view_position);
  // Fixed-function clip planes stand in world space.
  if (hm_world_clip != 0) gl_ClipDistance[0] = dot(world_position, hm_world_clip_plane);
}
)";

// Runs up to three stages and stops at the first whose colour op is 1. Arguments are 0 for the
// vertex colour, 1 for the current colour, 2 for the texel, and any other value for the texture
// factor. Ops 2 and 3 select an argument, 4 to 6 modulate (times 1, 2 or 4), 7 adds, 8 adds
// signed, 9 subtracts, and 10 blends by texel alpha; unknown ops return the first argument. Fog is
// linear: with start 10, end 110 and depth 60, f is 0.5, half scene and half fog colour.
const char* const fragment_source = R"(
uniform sampler2D hm_texture0;
uniform sampler2D hm_texture1;
uniform sampler2D hm_texture2;
uniform int hm_color_op[3];
uniform int hm_color_arg1[3];
uniform int hm_color_arg2[3];
uniform int hm_alpha_op[3];
uniform int hm_alpha_arg1[3];
uniform int hm_alpha_arg2[3];
uniform vec4 hm_texture_factor;
uniform int hm_texture_display[3];
uniform int hm_fog_enable;
uniform vec4 hm_fog_color;
uniform float hm_fog_start;
uniform float hm_fog_end;
in vec4 v_color;
in vec4 v_specular;
in vec2 v_texcoord[3];
in float v_view_depth;

vec4 hm_arg(int which, vec4 current, vec4 tex) {
  if (which == 0) return v_color;
  if (which == 1) return current;
  if (which == 2) return tex;
  return hm_texture_factor;
}

vec4 hm_op(int op, vec4 a, vec4 b, vec4 tex) {
  if (op == 2) return a;
  if (op == 3) return b;
  if (op == 4) return a * b;
  if (op == 5) return min(a * b * 2.0, 1.0);
  if (op == 6) return min(a * b * 4.0, 1.0);
  if (op == 7) return min(a + b, 1.0);
  if (op == 8) return clamp(a + b - 0.5, 0.0, 1.0);
  if (op == 9) return max(a - b, 0.0);
  if (op == 10) return mix(b, a, tex.a);
  return a;
}

void main() {
  vec4 current = v_color;
  for (int i = 0; i < 3; ++i) {
    if (hm_color_op[i] == 1) break;
    vec4 tex = i == 0 ? texture(hm_texture0, v_texcoord[0])
             : i == 1 ? texture(hm_texture1, v_texcoord[1]) : texture(hm_texture2, v_texcoord[2]);
    if (hm_texture_display[i] != 0) tex.rgb = pow(tex.rgb, vec3(0.45454544));
    vec4 c = hm_op(hm_color_op[i], hm_arg(hm_color_arg1[i], current, tex), hm_arg(hm_color_arg2[i], current, tex), tex);
    vec4 a = hm_alpha_op[i] == 1 ? current
           : hm_op(hm_alpha_op[i], hm_arg(hm_alpha_arg1[i], current, tex), hm_arg(hm_alpha_arg2[i], current, tex), tex);
    current = vec4(c.rgb, a.a);
  }
  current.rgb = min(current.rgb + v_specular.rgb, 1.0);
  if (hm_fog_enable != 0) {
    float f = clamp((hm_fog_end - v_view_depth) / max(hm_fog_end - hm_fog_start, 1e-6), 0.0, 1.0);
    current.rgb = mix(hm_fog_color.rgb, current.rgb, f);
  }
  hm_frag_color = current;
}
)";

// Fog start and end render states hold the bit patterns of floats in their uint32 values.
float as_float(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// Unpacks 0xAARRGGBB into RGBA floats from 0 to 1; for example, 0x80FF0000 gives (1, 0, 0, about
// 0.502).
void colour_of(std::uint32_t c, float out[4]) {
  out[0] = ((c >> 16) & 0xFF) / 255.0f;
  out[1] = ((c >> 8) & 0xFF) / 255.0f;
  out[2] = (c & 0xFF) / 255.0f;
  out[3] = ((c >> 24) & 0xFF) / 255.0f;
}

}  // namespace

// Both sources use hm_position, hm_output, hm_frag_color and the like without declaring them, so
// they compile only with text put in front that declares these.
const char* gl_fixed_vertex_source() { return vertex_source; }
const char* gl_fixed_fragment_source() { return fragment_source; }

// Looks up every location by name on each call; glUniform acts on the program in use, so the
// program must be bound first. When a GLSL pixel program replaces the fragment program, its
// fragment uniforms have location -1, and GL ignores updates to that location.
void gl_device::set_fixed_function_uniforms(GLuint program) {
  auto at = [program](const char* name) { return glGetUniformLocation(program, name); };
  auto rs = [&](render_state s) { return render_states_[static_cast<std::size_t>(s)]; };
  // Matrices are sent untransposed; with m * v in the shader, this multiplies the row vector by
  // the matrix as stored.
  glUniformMatrix4fv(at("hm_world"), 1, GL_FALSE, transforms_[0].data());
  glUniformMatrix4fv(at("hm_view"), 1, GL_FALSE, transforms_[1].data());
  glUniformMatrix4fv(at("hm_projection"), 1, GL_FALSE, transforms_[2].data());

  // The stages.
  GLint ops[6][3];
  GLint texcoords[3];
  GLint transformed[3];
  GLint display[3];
  // Stage data is arranged as [state][stage] so that each row goes up as one int[3] uniform.
  for (int i = 0; i < 3; ++i) {
    // A texture shows as the effects show it, through the display gamma
    // (2.2) they give their output; a depth texture holds no colour.
    display[i] = textures_[i] && !(textures_[i]->usage() & usage_depth_stencil) ? 1 : 0;
    // The first six stage states are taken in the order of the names at 707: colour op and its two
    // arguments, then alpha op and its two.
    for (int k = 0; k < 6; ++k) ops[k][i] = static_cast<GLint>(stage_states_[i][k]);
    // A stage without a texture ends the stages, as it does for fixed-function hardware.
    if (!textures_[i] && ops[0][i] != static_cast<GLint>(texture_op::disable)) {
      // Only a textureless stage that reads its texel is disabled; for example, a stage with no
      // texture that selects the current colour keeps running.
      const bool uses_texture =
          ops[1][i] == static_cast<GLint>(texture_arg::texture) || ops[2][i] == static_cast<GLint>(texture_arg::texture);
      if (uses_texture) ops[0][i] = static_cast<GLint>(texture_op::disable);
    }
    // Passed through unchanged, so the shader's split into set and generation mode relies on how
    // this stage state is packed.
    texcoords[i] = static_cast<GLint>(stage_states_[i][static_cast<std::size_t>(texture_stage_state::texcoord_index)]);
    transformed[i] =
        static_cast<GLint>(stage_states_[i][static_cast<std::size_t>(texture_stage_state::texture_transform_flags)]);
  }
  const char* names[6] = {"hm_color_op", "hm_color_arg1", "hm_color_arg2", "hm_alpha_op", "hm_alpha_arg1", "hm_alpha_arg2"};
  for (int k = 0; k < 6; ++k) glUniform1iv(at(names[k]), 3, ops[k]);
  glUniform1iv(at("hm_texcoord_index"), 3, texcoords);
  glUniform1iv(at("hm_texture_transform"), 3, transformed);
  glUniform1iv(at("hm_texture_display"), 3, display);
  // Texture0 to texture2 are packed back to back for a single array upload.
  float texture_matrices[3 * 16];
  for (int i = 0; i < 3; ++i)
    std::copy_n(transforms_[static_cast<std::size_t>(transform_kind::texture0) + static_cast<std::size_t>(i)].data(), 16,
                texture_matrices + i * 16);
  glUniformMatrix4fv(at("hm_texture_matrix"), 3, GL_FALSE, texture_matrices);

  float c[4];
  colour_of(rs(render_state::texture_factor), c);
  glUniform4fv(at("hm_texture_factor"), 1, c);

  // Lights and material.
  const bool lighting = rs(render_state::lighting) != 0;
  glUniform1i(at("hm_lighting"), lighting ? 1 : 0);
  glUniform1i(at("hm_specular_enable"), rs(render_state::specular_enable) ? 1 : 0);
  // When lighting is off, the light and material uniforms keep old values, which the shader does
  // not read because hm_lighting is 0.
  if (lighting) {
    colour_of(rs(render_state::ambient), c);
    glUniform4fv(at("hm_ambient"), 1, c);
    // Zero-filled, so unused slots past count are uploaded as zeros.
    float position[max_drawn_lights][4] = {}, direction[max_drawn_lights][4] = {}, diffuse[max_drawn_lights][4] = {},
          ambient[max_drawn_lights][4] = {}, specular[max_drawn_lights][4] = {},
          attenuation[max_drawn_lights][4] = {};
    int count = 0;
    // Enabled lights are taken in index order; any enabled past the sixteenth are dropped.
    for (std::uint32_t i = 0; i < max_lights && count < max_drawn_lights; ++i) {
      if (!fixed_.enabled[i]) continue;
      const light_desc& l = fixed_.lights[i];
      std::copy_n(l.position, 3, position[count]);
      // The shader tests w > 2.5, so only 3 (directional) takes the direction-only path.
      position[count][3] = static_cast<float>(l.kind == light_kind::directional ? 3 : l.kind == light_kind::spot ? 2 : 1);
      std::copy_n(l.direction, 3, direction[count]);
      // Range is carried in direction.w, where the shader compares it with the distance to the
      // light.
      direction[count][3] = l.range;
      std::copy_n(l.diffuse, 4, diffuse[count]);
      std::copy_n(l.ambient, 4, ambient[count]);
      std::copy_n(l.specular, 4, specular[count]);
      // Only constant, linear and quadratic are set; the fourth component stays 0.
      std::copy_n(l.attenuation, 3, attenuation[count]);
      ++count;
    }
    glUniform1i(at("hm_light_count"), count);
    glUniform4fv(at("hm_light_position"), max_drawn_lights, &position[0][0]);
    glUniform4fv(at("hm_light_direction"), max_drawn_lights, &direction[0][0]);
    glUniform4fv(at("hm_light_diffuse"), max_drawn_lights, &diffuse[0][0]);
    glUniform4fv(at("hm_light_ambient"), max_drawn_lights, &ambient[0][0]);
    glUniform4fv(at("hm_light_specular"), max_drawn_lights, &specular[0][0]);
    glUniform4fv(at("hm_light_attenuation"), max_drawn_lights, &attenuation[0][0]);
    const material_desc& m = fixed_.material;
    glUniform4fv(at("hm_material_diffuse"), 1, m.diffuse);
    glUniform4fv(at("hm_material_ambient"), 1, m.ambient);
    glUniform4fv(at("hm_material_specular"), 1, m.specular);
    glUniform4fv(at("hm_material_emissive"), 1, m.emissive);
    glUniform1f(at("hm_material_power"), m.power);
    // A material source of 1 means the vertex colour (colour1 for specular); any other value uses
    // the material's own colour.
    glUniform1i(at("hm_ambient_from_vertex"), rs(render_state::ambient_material_source) == 1 ? 1 : 0);
    glUniform1i(at("hm_specular_from_vertex"), rs(render_state::specular_material_source) == 1 ? 1 : 0);
  }

  // Fog and the world's clip plane.
  colour_of(rs(render_state::fog_color), c);
  glUniform4fv(at("hm_fog_color"), 1, c);
  glUniform1i(at("hm_fog_enable"), rs(render_state::fog_enable) ? 1 : 0);
  glUniform1f(at("hm_fog_start"), as_float(rs(render_state::fog_start)));
  glUniform1f(at("hm_fog_end"), as_float(rs(render_state::fog_end)));
  glUniform1i(at("hm_range_fog"), rs(render_state::range_fog_enable) ? 1 : 0);
  // Only bit 0 is used, so only plane 0 maps onto clip distance 0.
  const bool clip = (rs(render_state::clip_plane_enable) & 1u) != 0;
  glUniform1i(at("hm_world_clip"), clip ? 1 : 0);
  glUniform4fv(at("hm_world_clip_plane"), 1, fixed_.clip_planes[0]);
  // gl_ClipDistance[0] takes effect only with GL_CLIP_DISTANCE0 enabled, and the shader writes it
  // only when hm_world_clip is set, so the two are switched together.
  clip ? glEnable(GL_CLIP_DISTANCE0) : glDisable(GL_CLIP_DISTANCE0);
}

}  // namespace hm::platform::gpu
