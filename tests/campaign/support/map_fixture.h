#pragma once
// A campaign on a real world map drawn as a character picture (one unit
// square per character: '.' plain, ',' steppe, 'f' forest, '~' sea, 'r'
// river, '=' bridge, '^' mountain), with the fake world's troops.
#include <string_view>

#include "campaign/map/world_map.h"
#include "campaign/movement/campaign_world_map.h"
#include "campaign/support/fake_campaign.h"

namespace hm::test {

// The map of the picture, linked and prepared (Init_map), origin (ox, oy):
// the character in row r (from the top) and column c covers x ox+c..ox+c+1
// and y oy+(rows - r - 1)..oy+(rows - r).
void build_picture_map(std::string_view rows, world_map& out, int ox = 0, int oy = 0);

// Whether the point lies within face f's outline, edges included (a convex
// outline in either winding); false for a face the map does not have.
bool map_face_contains(const world_map& m, int f, float x, float y);
// The middle of the edge that face a shares with face b; false when they
// share none.
bool map_shared_edge_point(const world_map& m, int a, int b, float& x, float& y);

struct map_campaign_fixture {
  explicit map_campaign_fixture(std::string_view rows, int ox = 0, int oy = 0);
  ~map_campaign_fixture();
  fake_world world;
  campaign_world_map map;
  campaign_state game{world, map};
  travel_context& travel() { return *map.travel; }
  int foot_troop = -1;

  // An active party of n foot troops placed at (x, y), scripted to hold.
  party& add_party(float x, float y, int troops = 10, int faction = 0);
  // Advances the campaign clock by dt hours and moves every party, n times.
  void run(int steps, float dt = 0.02f);
};

}  // namespace hm::test
