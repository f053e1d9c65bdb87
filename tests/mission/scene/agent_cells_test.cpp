#include "mission/scene/agent_cells.h"

#include <gtest/gtest.h>

#include <limits>

#include "mission/records/mission.h"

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

}  // namespace
}  // namespace hm
