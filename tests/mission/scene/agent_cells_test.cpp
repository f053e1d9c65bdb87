#include "mission/scene/agent_cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "mission/support/combat_fixtures.h"

namespace hm {
namespace {

// A place's cell on each axis: rounded down in 4 m cells from the scene's
// corner, the border cells taking everything beyond, and a place that is
// infinite or not a number counted in the first cell (a search then finds
// such an agent nowhere near anyone).
TEST(AgentBuckets, CellsRoundDownAndTheBordersTakeTheRest) {
  mission m;
  m.scene_min_x = -8.0f;
  m.scene_min_y = 0.0f;
  m.scene_max_x = 32.0f;  // 40 m: 11 columns, the last from 32 on
  m.scene_max_y = 8.0f;   // 3 rows
  agent_buckets cells;
  cells.refresh(m);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct place {
    float x;
    int column;
  };
  const place places[] = {{-8.0f, 0},  {-8.1f, 0},  {-1e30f, 0}, {-4.0001f, 0}, {-4.0f, 1}, {-0.0f, 2},
                          {0.0f, 2},   {3.999f, 2}, {27.99f, 8}, {28.0f, 9},    {31.9f, 9}, {32.0f, 10},
                          {1e30f, 10}, {inf, 0},    {-inf, 0},   {nan, 0}};
  for (const place& p : places) EXPECT_EQ(cells.cell_x(p.x), p.column) << p.x;
  EXPECT_EQ(cells.cell_y(7.9f), 1);
  EXPECT_EQ(cells.cell_y(8.0f), 2);
  EXPECT_EQ(cells.cell_y(100.0f), 2);
  EXPECT_EQ(cells.cell_y(-3.0f), 0);
}

// A search near a point takes the agents of the cells its box touches whose
// place at the sort lies within its radius: where they stand now does not
// count until the next sort, and a place that is not a number is handed on
// for the caller to judge.
TEST(AgentBuckets, ANearSearchKeepsThoseThatStoodWithinItsRadiusAtTheSort) {
  reset_combat_globals();
  mission m;
  m.scene_min_x = 0.0f;
  m.scene_min_y = 0.0f;
  m.scene_max_x = 40.0f;
  m.scene_max_y = 40.0f;
  const auto at = [&](float x, float y) {
    return spawn_standing_agent(m, agent_kind_human, 0, vec3(x, y, 0.0f)).index;
  };
  // Around (20, 20), a box 5 m each way: columns and rows 3 to 6 (12 to 28 m).
  const int centre = at(20.0f, 20.0f);
  const int inside_edge = at(24.9f, 20.0f);           // 4.9 m
  const int diagonal_out = at(23.6f, 23.6f);          // 5.09 m, in the box
  const int beyond_radius = at(25.5f, 20.0f);         // 5.5 m, in a touched cell
  const int below = at(20.0f, 12.5f);                 // 7.5 m, in a touched cell
  const int far = at(34.0f, 34.0f);                   // cells not touched
  const int will_leave = at(21.0f, 19.0f);            // moves away after the sort
  const int will_come = at(33.0f, 20.0f);             // moves in after the sort
  const int lost = at(std::numeric_limits<float>::quiet_NaN(), 20.0f);  // first column: not touched
  agent_buckets cells(false, agent_buckets::holding::every);
  cells.refresh(m);
  m.get_agent(will_leave)->position() = vec3(35.0f, 35.0f, 0.0f);
  m.get_agent(will_come)->position() = vec3(20.0f, 20.5f, 0.0f);
  std::vector<int> found;
  cells.for_each_near(vec3(20.0f, 20.0f, 3.0f), 5.0f, 5.0f, [&](int i) { found.push_back(i); });
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<int>{centre, inside_edge, will_leave}));
  for (const int out : {diagonal_out, beyond_radius, below, far, will_come, lost})
    EXPECT_EQ(std::count(found.begin(), found.end(), out), 0) << out;

  // A wider radius takes the diagonal and the one below; the box still
  // bounds the cells looked at.
  found.clear();
  cells.for_each_near(vec3(20.0f, 20.0f, 0.0f), 5.0f, 8.0f, [&](int i) { found.push_back(i); });
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<int>{centre, inside_edge, diagonal_out, beyond_radius, below, will_leave}));

  // A box over the first column finds the one without a place.
  found.clear();
  cells.for_each_near(vec3(1.0f, 20.0f, 0.0f), 1.0f, 1.0f, [&](int i) { found.push_back(i); });
  EXPECT_EQ(found, (std::vector<int>{lost}));
}

}  // namespace
}  // namespace hm
