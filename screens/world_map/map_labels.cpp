/*
 * Turns a party's flags, relation and colour settings into its map label's A8R8G8B8 colour and
 * text. party_label_colour checks in order: the fixed-label flag, the player's party, the
 * faction's own colour, then the relation ramp of relation_to_label_colour. party_label_text
 * likewise lets the no-count flag win over the fixed-place flag before falling back to
 * troop_count_label.
 */
#include "screens/world_map/map_labels.h"

#include "campaign/party/party.h"
#include "engine/core/math.h"

namespace hm {

std::uint32_t relation_to_label_colour(float relation, bool bright) {
  color c{1.0f, 1.0f, 1.0f, 1.0f};
  const float r = relation;
  // Only relations within ±0.0001 stay white; relation -0.5 gives red 0.95 with green and blue
  // 0.325.
  if (r < -0.0001f) {
    c.r = 0.95f;
    c.g = c.b = 0.65f * (1.0f + r);
  } else if (r > 0.0001f) {
    // At relation 1 this gives (0.5, 1, 0.2); just above zero it is already (0.75, 0.95, 0.65).
    c.r = 0.5f * r + 0.75f * (1.0f - r);
    c.g = r + 0.95f * (1.0f - r);
    c.b = 0.2f * r + 0.65f * (1.0f - r);
  }
  if (!bright) {
    c.r = c.r * 0.65f + 0.2f;
    c.g = c.g * 0.65f + 0.2f;
    // Blue is dimmed harder, so white becomes (0.85, 0.85, 0.655).
    c.b = c.b * 0.65f * 0.7f + 0.2f;
  }
  return color_to_argb(c);
}

std::string troop_count_label(int members, int prisoners) {
  if (prisoners > 0) return std::to_string(members) + "+" + std::to_string(prisoners);
  return std::to_string(members);
}

}  // namespace hm

namespace hm {

namespace {

// Scales the three low channels by k, caps each at 255 and forces alpha opaque: 200 × 1.2 gives
// 240, 224 × 1.2 gives 255.
std::uint32_t brightened(std::uint32_t argb, float k) {
  std::uint32_t out = 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const float v = static_cast<float>((argb >> shift) & 0xFFu) * k;
    out |= static_cast<std::uint32_t>(v > 255.0f ? 255.0f : v) << shift;
  }
  return out;
}

}  // namespace

std::uint32_t party_label_colour(const party_label_look& look) {
  // Module code's fixed label colours win over everything, the player's own
  // white among them.
  if (look.flags & party_flag_fixed_label_colours) return look.relation < -0.01f ? 0xFFAA22DDu : 0xFF22AAFFu;
  if (look.is_player) return 0xFFFFFFFFu;
  if (look.show_faction_colour)
    return look.colour_mode != 0 ? brightened(look.faction_colour, 1.2f) : look.faction_colour;
  return relation_to_label_colour(look.relation, look.colour_mode != 0);
}

std::string party_label_text(std::uint32_t flags, const std::string& name, int members, int prisoners) {
  if (flags & party_flag_no_troop_count) return {};
  if (flags & party_flag_fixed_place) return name;
  return troop_count_label(members, prisoners);
}

}  // namespace hm
