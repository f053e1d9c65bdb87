#pragma once
// The name over an agent's head: a text mesh in the "agent_name" material on
// an entity of its own in the scene, made with the agent's entity, written
// whenever the agent's label is refreshed and kept each frame at the label's
// height over the agent, turned towards the camera.
#include <cstdint>
#include <string>

#include "engine/core/math.h"

namespace hm {

struct agent;
class font_details;
class mission;

// What the label shows: its colour, scale, height over the agent and text.
struct agent_label {
  std::uint32_t colour = 0xFFFFFFFFu;
  float scale = 0.14f;
  float height = 0.3f;
  // Empty for no name.
  std::string text;
};

// Makes the agent's label entity in the mission's scene (nothing without a
// scene) and asks for its text at the agent's next frame.
void create_agent_label(mission& m, agent& a);

// Lays the label's text out centred at the label's scale in its colour. The
// label shows only with a text, while the game's option to show friendly
// names is on and the agent still has its entity. Without a font the mesh is
// left empty.
void write_agent_label(agent& a, const agent_label& label, const font_details* font, bool names_shown);

// The label's frame: `height` over the agent's position, upright, its face
// turned to `camera` about the vertical.
frame agent_label_frame(const vec3& position, float height, const vec3& camera);

// Keeps a shown label over the agent (at the height of its last refresh); a
// hidden one stays where it was until it is shown.
void place_agent_label(const mission& m, agent& a);

}  // namespace hm
