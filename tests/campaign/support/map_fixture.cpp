/*
 * Builds the real-map campaign for the movement tests and reads face geometry for their checks.
 * build_picture_map wraps the rows in a picture source, parses it, turns the picture into map
 * text, parses that, then links the records and prepares the map. The fixture's constructor resets
 * the random seed, clocks, module settings and hook scripts before building and binding, so each
 * test starts alike. add_party places parties on that map, and run steps the clock and movement
 * together.
 */
#include "campaign/support/map_fixture.h"

#include <string>

#include "campaign/map/map_navigation.h"
#include "campaign/map/map_picture.h"
#include "engine/core/random.h"
#include "engine/core/timer.h"
#include "module/base/module_settings.h"
#include "script/hooks/game_hooks.h"
#include "support/hook_scripts.h"

namespace hm::test {

bool map_face_contains(const world_map& m, int f, float x, float y) {
  if (!m.valid_face(f)) return false;
  const map_face& face = m.faces[static_cast<std::size_t>(f)];
  const int n = face.vertex_count;
  bool left = false;
  bool right = false;
  for (int i = 0; i < n; ++i) {
    const map_vertex& a = m.vertices[static_cast<std::size_t>(face.vertices[i])];
    const map_vertex& b = m.vertices[static_cast<std::size_t>(face.vertices[(i + 1) % n])];
    // The cross product gives the side of edge a→b the point is on. For the square
    // (0,0),(1,0),(1,1),(0,1) and the point (2, 0.5), the bottom edge gives 0.5 and the right edge
    // -1, so both flags are set and the point is outside. A point on an edge gives 0 and sets
    // neither flag.
    const float side = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    left = left || side > 0.0f;
    right = right || side < 0.0f;
  }
  return !(left && right);
}

bool map_shared_edge_point(const world_map& m, int a, int b, float& x, float& y) {
  if (!m.valid_face(a)) return false;
  const map_face& face = m.faces[static_cast<std::size_t>(a)];
  for (int i = 0; i < face.vertex_count; ++i) {
    // Edge i runs from vertex i to vertex i+1, and neighbours[i] is read as the face across it;
    // the first match wins.
    if (face.neighbours[i] != b) continue;
    const map_vertex& p = m.vertices[static_cast<std::size_t>(face.vertices[i])];
    const map_vertex& q = m.vertices[static_cast<std::size_t>(face.vertices[(i + 1) % face.vertex_count])];
    x = (p.x + q.x) * 0.5f;
    y = (p.y + q.y) * 0.5f;
    return true;
  }
  return false;
}

void build_picture_map(std::string_view rows, world_map& out, int ox, int oy) {
  // The fixed header sets the origin and gives each picture character its terrain number, so
  // callers pass only the rows.
  std::string source = "origin " + std::to_string(ox) + " " + std::to_string(oy) +
                       "\nterrain . 3\nterrain , 2\nterrain f 11\nterrain ~ 0\nterrain r 8\nterrain = 7\nterrain ^ 1\nmap\n";
  source += rows;
  if (!source.empty() && source.back() != '\n') source += '\n';
  source += "end\n";
  map_picture picture;
  map_file_error error;
  // A bad picture throws with the parser's message, so the test fails while it is being set up.
  if (!parse_map_picture(source, picture, error)) throw std::runtime_error("picture: " + error.message);
  if (!parse_map_text(map_text_of_picture(picture), out, error)) throw std::runtime_error("map: " + error.message);
  out.link_records();
  init_map(out);
}

map_campaign_fixture::map_campaign_fixture(std::string_view rows, int ox, int oy) {
  random_seed(1234);
  reset_clocks();
  g_module_settings.set_defaults();
  test::clear_hook_script_map();
  build_picture_map(rows, map.map, ox, oy);
  map.bind(game);
  foot_troop = world.add_regular(0);
}

map_campaign_fixture::~map_campaign_fixture() { g_module_settings.set_defaults(); }

party& map_campaign_fixture::add_party(float x, float y, int troops, int faction) {
  const std::int32_t id = game.parties.take_free_party();
  party& p = *game.parties.get_party_by_id(id);
  p.reset();
  p.state = party_state_active;
  p.faction = faction;
  p.position = vec3(x, y, 0.0f);
  if (troops > 0) p.add_troop_stack(game, foot_troop, troops, 0, 0, true);
  map.create_map_entity(p);
  p.scripted_behaviour = 0;
  return p;
}

void map_campaign_fixture::run(int steps, float dt) {
  // Each step advances the clock before moving, so parties move over time already counted; 50
  // steps of the default 0.02 make one hour.
  for (int i = 0; i < steps; ++i) {
    advance_clock(clock_campaign, dt);
    map.move_parties(dt);
  }
}

}  // namespace hm::test
