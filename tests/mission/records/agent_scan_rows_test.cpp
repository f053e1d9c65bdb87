// The scans' rows: what they keep of each slot, and when they are filled
// from the records again.
#include "mission/records/agent_scan_rows.h"

#include <gtest/gtest.h>

#include "mission/records/agent_pool.h"
#include "mission/records/team.h"

namespace hm {
namespace {

agent& add(agent_pool& pool, int kind, int state, int team, const vec3& at) {
  agent& a = pool.allocate();
  a.kind = kind;
  a.state = state;
  a.team = team;
  a.position() = at;
  return a;
}

TEST(AgentScanRows, EachSlotKeepsItsPlaceLifeKindAndTeam) {
  agent_pool pool;
  add(pool, agent_kind_human, agent_state_alive, 1, vec3(1.5f, -2.0f, 0.25f));
  add(pool, agent_kind_horse, agent_state_alive, 0, vec3(3.0f, 4.0f, 5.0f));
  add(pool, agent_kind_human, agent_state_dead, 3, vec3());
  add(pool, agent_kind_human, agent_state_alive, 12, vec3());
  add(pool, agent_kind_human, agent_state_alive, -1, vec3());
  add(pool, 5, agent_state_alive, team_count - 1, vec3());
  agent_scan_rows rows;
  EXPECT_EQ(rows.rows_for_scan(pool), nullptr);
  rows.open();
  const agent_scan_row* r = rows.rows_for_scan(pool);
  ASSERT_NE(r, nullptr);
  struct expected {
    int live;
    int kind;
    int team;
  };
  const expected slots[] = {{1, agent_scan_row::human, 1},         {1, agent_scan_row::horse, 0},
                            {0, agent_scan_row::human, 3},         {1, agent_scan_row::human, team_count},
                            {1, agent_scan_row::human, team_count}, {1, agent_scan_row::other, team_count - 1}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(r[i].live, slots[i].live) << i;
    EXPECT_EQ(r[i].kind, slots[i].kind) << i;
    EXPECT_EQ(r[i].team, slots[i].team) << i;
  }
  EXPECT_EQ(r[0].position().x, 1.5f);
  EXPECT_EQ(r[0].position().y, -2.0f);
  EXPECT_EQ(r[0].position().z, 0.25f);
  EXPECT_EQ(r[1].position().z, 5.0f);
  // The chunk's free slots are rows too, none of them live.
  ASSERT_EQ(pool.count(), 16);
  for (int i = 6; i < 16; ++i) EXPECT_EQ(r[i].live, 0) << i;
}

TEST(AgentScanRows, AStepsRowIsWrittenAgainAndOtherChangesFillThemAgain) {
  agent_pool pool;
  agent& first = add(pool, agent_kind_human, agent_state_alive, 0, vec3(1.0f, 0.0f, 0.0f));
  agent& second = add(pool, agent_kind_human, agent_state_alive, 0, vec3(2.0f, 0.0f, 0.0f));
  agent_scan_rows rows;
  rows.open();
  const agent_scan_row* r = rows.rows_for_scan(pool);
  ASSERT_NE(r, nullptr);

  // The rows are a copy: a step's change shows once its row is written.
  first.position() = vec3(7.0f, 0.0f, 0.0f);
  first.state = agent_state_dead;
  r = rows.rows_for_scan(pool);
  EXPECT_EQ(r[0].position().x, 1.0f);
  EXPECT_EQ(r[0].live, 1);
  rows.refresh(first);
  r = rows.rows_for_scan(pool);
  EXPECT_EQ(r[0].position().x, 7.0f);
  EXPECT_EQ(r[0].live, 0);

  // A change outside the agent's step, noted: every row from the records.
  second.team = 4;
  second.position() = vec3(8.0f, 0.0f, 0.0f);
  rows.note_change();
  r = rows.rows_for_scan(pool);
  EXPECT_EQ(r[1].team, 4);
  EXPECT_EQ(r[1].position().x, 8.0f);

  // An agent made, and the pool emptied, are seen without a note.
  add(pool, agent_kind_horse, agent_state_alive, 2, vec3(9.0f, 0.0f, 0.0f));
  r = rows.rows_for_scan(pool);
  EXPECT_EQ(r[2].live, 1);
  EXPECT_EQ(r[2].kind, agent_scan_row::horse);
  pool.free_all();
  r = rows.rows_for_scan(pool);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r[i].live, 0) << i;

  // After the walk the scans read the records; a row written then is not
  // kept for the next walk, which fills them afresh.
  rows.close();
  EXPECT_EQ(rows.rows_for_scan(pool), nullptr);
  rows.refresh(second);
  rows.open();
  EXPECT_EQ(rows.rows_for_scan(pool)[1].live, 0);
}

}  // namespace
}  // namespace hm
