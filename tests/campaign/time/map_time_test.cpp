#include "campaign/time/map_time.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/random.h"
#include "engine/core/timer.h"
#include "module/base/module_settings.h"
#include "script/program/operand.h"
#include "script/program/operation.h"
#include "script/state/script_state.h"
#include "tests/campaign/save/save_fixture.h"

namespace hm {
namespace {

simple_trigger counting_trigger(float interval, int variable) {
  simple_trigger t;
  t.interval = interval;
  single_operation op;
  op.opcode_word = opcode::val_add;
  op.param_count = 2;
  op.params[0] = global_operand(variable);
  op.params[1] = 1;
  append_operation(t.block, op);
  t.run_timer = timer(clock_campaign);
  return t;
}

struct map_time_fixture : test::save_fixture {
  map_time_fixture() {
    reset_clocks();
    g.start_time_stamp = 0;
    c->scalars = {};
    g_module_settings.time_multiplier = 1.0f;
    g_script_state.global_variables.assign(8, 0);
    g.simple_triggers.clock_id = clock_campaign;
    g.simple_triggers.triggers.clear();
    g.triggers.triggers.clear();
    c->install_script_host();
  }
  ~map_time_fixture() {
    c->remove_script_host();
    g_module_settings = module_settings{};
  }
  // The player's party, made for the tests that need one.
  party& player_party() {
    campaign_state& st = c->state;
    const std::int32_t id = st.parties.take_free_party();
    party& p = *st.parties.get_party_by_id(id);
    p.reset();
    st.player_party = id;
    return p;
  }
  map_time_context context() {
    return {g,          c->state, c->scalars, c->map, c->time, [this] { days += "R"; }, [this] { days += "T"; },
            [this] { ++track_rebuilds; }, [this] { ++hungry; }, {}};
  }
  std::string days;
  int track_rebuilds = 0;
  int hungry = 0;
};

TEST(MapTime, AWeekOfRestInOneFrameRunsEveryDailyAndWeeklyCycleInOrder) {
  map_time_fixture f;
  f.g.simple_triggers.triggers.push_back(counting_trigger(24.0f, 0));
  f.g.simple_triggers.triggers.push_back(counting_trigger(168.0f, 1));
  f.c->state.rest_time = 200.0f;
  map_time_context c = f.context();
  // Rest speed 0 stands for 10: 10 x 1.0 x 16.875 s = 168.75 hours.
  advance_map_time(c, 16.875f, false);
  EXPECT_FLOAT_EQ(f.c->time.time_step, 168.75f);
  EXPECT_FLOAT_EQ(f.c->state.rest_time, 200.0f - 168.75f);
  EXPECT_EQ(clock_ticks(clock_campaign), 16875000);
  EXPECT_EQ(get_global_variable(0), 7);  // hours 24, 48, ... 168
  EXPECT_EQ(get_global_variable(1), 1);  // hour 168
  const auto& cal = f.c->scalars.calendar;
  EXPECT_EQ(cal[0], 168);
  EXPECT_EQ(cal[1], 7);
  EXPECT_EQ(cal[2], 1);
  EXPECT_EQ(cal[3], 0);
  // Each new day trains; each day from the first has its evening report
  // (at the latest from 22:00) before the next day trains.
  EXPECT_EQ(f.days, "TRTRTRTRTRTRT");
  EXPECT_EQ(f.c->scalars.last_report_day, 6);
}

TEST(MapTime, TheTracksAreRedrawnOnlyAfterTimePassed) {
  map_time_fixture f;
  map_time_context c = f.context();
  // Stopped: a slice of no time ages nothing.
  advance_map_time(c, 1.0f, false);
  EXPECT_EQ(f.track_rebuilds, 0);
  f.c->time.time_mode = time_mode_waiting;
  advance_map_time(c, 0.05f, false);
  EXPECT_EQ(f.track_rebuilds, 1);
}

TEST(MapTime, HourAndDayBoundariesFireOnceEachAcrossFrames) {
  map_time_fixture f;
  f.g.simple_triggers.triggers.push_back(counting_trigger(1.0f, 0));
  f.c->time.time_mode = time_mode_waiting;
  map_time_context c = f.context();
  // 0.5 hours a frame: the hour counter moves on every second frame.
  for (int i = 0; i < 47; ++i) advance_map_time(c, 0.5f, false);
  EXPECT_EQ(f.c->scalars.calendar[0], 23);
  EXPECT_EQ(f.c->scalars.calendar[1], 0);
  EXPECT_EQ(get_global_variable(0), 23);
  EXPECT_EQ(f.days, "");  // day 0 has no report: the last report day is not below 0
  advance_map_time(c, 0.5f, false);
  EXPECT_EQ(f.c->scalars.calendar[0], 24);
  EXPECT_EQ(f.c->scalars.calendar[1], 1);
  EXPECT_EQ(f.days, "T");
}

TEST(MapTime, StepsByModeAndRest) {
  map_time_fixture f;
  g_module_settings.time_multiplier = 0.25f;
  map_time_context c = f.context();
  struct row {
    std::int32_t mode;
    bool ctrl;
    float rest;
    float hours_per_second;
  };
  // A second of frames at 60 a second.
  const row rows[] = {
      {time_mode_stopped, false, 0.0f, 0.0f},
      {time_mode_waiting, false, 0.0f, 0.25f},
      {time_mode_waiting, true, 0.0f, 2.5f},
      {time_mode_stopped, false, 100.0f, 2.5f},
  };
  for (const row& r : rows) {
    f.c->time.time_mode = r.mode;
    f.c->state.rest_time = r.rest;
    EXPECT_NEAR(map_time_step(c, 1.0f, r.ctrl), r.hours_per_second, 1e-6f) << r.mode << r.ctrl << r.rest;
  }
}

// A timed rest (the byte a saved game may carry) runs at the rest speed
// until its end timer reads 0: then it ends once, the party shows again and
// the rest's end message waits for the map, and time stands once more.
TEST(MapTime, ATimedRestEndsByItsTimerAndTellsThePlayer) {
  map_time_fixture f;
  party* player = &f.player_party();
  player->flags |= 0x100;
  f.c->scalars.timed_rest = 1;
  f.c->scalars.rest_end_timer_start = 5 * 100000;  // five hours from the start
  f.c->scalars.rest_end_message = ruv_string("You wake up rested.");
  map_time_context c = f.context();
  // Default speed 10: 0.2 s of frame is two game hours.
  for (int frame = 0; frame < 2; ++frame) {
    advance_map_time(c, 0.2f, false);
    EXPECT_EQ(f.c->scalars.timed_rest, 1);
    EXPECT_EQ(f.c->time.notice_pending, 0);
  }
  advance_map_time(c, 0.2f, false);
  EXPECT_EQ(clock_ticks(clock_campaign), 6 * 100000);
  EXPECT_EQ(f.c->scalars.timed_rest, 0);
  EXPECT_EQ(player->flags & 0x100u, 0u);
  EXPECT_EQ(f.c->time.notice_pending, 1);
  EXPECT_EQ(std::string(f.c->time.notice_title.view()), "");
  EXPECT_EQ(std::string(f.c->time.notice_body.view()), "You wake up rested.");
  advance_map_time(c, 0.2f, false);
  EXPECT_EQ(clock_ticks(clock_campaign), 6 * 100000);
  EXPECT_EQ(f.c->time.time_step, 0.0f);
}

// A trigger that asks for a screen in the middle of a long rest ends the
// frame's time at that hour: the triggers are not held back for the hours
// after it, which the rest passes once the screen is served.
TEST(MapTime, AScreenAskedForInALongFrameEndsItsTimeAtThatHour) {
  map_time_fixture f;
  f.player_party();
  f.g.simple_triggers.triggers.push_back(counting_trigger(0.0f, 0));
  simple_trigger notes;
  notes.interval = 2.5f;
  notes.run_timer = timer(clock_campaign);
  append_operation(notes.block, single_operation(2053, {3, f.c->state.player_party}));
  f.g.simple_triggers.triggers.push_back(notes);
  f.c->state.rest_time = 10.0f;
  map_time_context c = f.context();
  advance_map_time(c, 1.0f, false);
  EXPECT_EQ(f.c->campaign_host.game_words().screen_change_code, 16);
  EXPECT_EQ(clock_ticks(clock_campaign), 3 * 100000);
  EXPECT_EQ(get_global_variable(0), 3);
  EXPECT_FLOAT_EQ(f.c->time.time_step, 3.0f);
  EXPECT_FLOAT_EQ(f.c->state.rest_time, 7.0f);
  f.c->campaign_host.game_words().screen_change_code = 0;
}

TEST(MapTime, FrozenTimeStandsStill) {
  map_time_fixture f;
  f.g.simple_triggers.triggers.push_back(counting_trigger(0.0f, 0));
  f.c->time.time_mode = time_mode_waiting;
  f.c->time.time_frozen = 1;
  f.c->time.time_step = 3.0f;
  map_time_context c = f.context();
  advance_map_time(c, 1.0f, false);
  EXPECT_EQ(clock_ticks(clock_campaign), 0);
  EXPECT_EQ(f.c->time.time_step, 0.0f);
  EXPECT_EQ(get_global_variable(0), 0);
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

// The word that the party has nothing to eat: after more than an hour of
// game time with the food slot empty, then again once more than three hours
// passed since (hours 2, 6 and 10 in hourly frames); never while the slot
// holds food or the module has no food slot, and never while the map stands.
TEST(MapTime, AnEmptyFoodSlotIsToldEveryThreeGameHoursWhileTimeRuns) {
  struct row {
    const char* what;
    int food_kind;
    std::uint8_t food_slot_disabled;
    std::int32_t mode;
    int told;
  };
  const row rows[] = {
      {"empty slot, waiting", -1, 0, time_mode_waiting, 3},
      {"food in the slot", 0, 0, time_mode_waiting, 0},
      {"no food slot", -1, 1, time_mode_waiting, 0},
      {"the map stands", -1, 0, time_mode_stopped, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    map_time_fixture f;
    g_module_settings.disable_food_slot = r.food_slot_disabled;
    campaign_item food;
    food.kind = r.food_kind;
    f.c->state.world.set_troop_food(f.c->state.player_troop, food);
    f.c->time.food_message_timer.reset();
    f.c->time.time_mode = r.mode;
    map_time_context c = f.context();
    for (int hour = 0; hour < 10; ++hour) advance_map_time(c, 1.0f, false);
    EXPECT_EQ(f.hungry, r.told);
  }
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

// In a frame that brings both, the word that the party has nothing to eat
// comes before the evening's report: it is told as the triggers have run,
// before the new hour's work.
TEST(MapTime, TheHungerWordComesBeforeTheHoursReport) {
  map_time_fixture f;
  campaign_item food;
  food.kind = -1;
  f.c->state.world.set_troop_food(f.c->state.player_troop, food);
  f.c->time.time_mode = time_mode_waiting;
  // 21:30 on day 1, the evening's report not yet given; the word is due.
  advance_clock(clock_campaign, 45.5f);
  f.c->scalars.calendar = {45, 1, 0, 0, 0};
  f.c->scalars.last_report_day = 0;
  f.c->time.food_message_timer.reset();
  f.c->time.food_message_timer.set_elapsed(0.9f);
  std::string told;
  map_time_context c = f.context();
  c.daily_report = [&told] { told += "R"; };
  c.nothing_to_eat = [&told] { told += "F"; };
  // One game hour: 22:30, when the report is sure to come.
  advance_map_time(c, 1.0f, false);
  EXPECT_EQ(told, "FR");
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

// The evening's chance of the day's report is a draw of every hour from
// 18:00, taken after the hour's weather draws whether a report is due or
// not (day 0 has none; a day whose report came has none left). With haze
// below 0.1 no afternoon hour draws for it, so an hour draws: cloud, the two
// haze nudges, and from 18:00 the chance.
TEST(MapTime, TheEveningsChanceIsDrawnEveryHourFromSixWhetherAReportIsDueOrNot) {
  // A generator state whose hour gives a fourth draw below the chance and a
  // first above it, and one the other way round: the report follows the
  // fourth draw, not the first.
  const auto nth_draw = [](std::uint32_t state, int n) {
    random_stream s{state};
    float u = 0.0f;
    for (int i = 0; i < n; ++i) u = s.unit_float();
    return u;
  };
  std::uint32_t late_low = 1;
  while (!(nth_draw(late_low, 4) < 0.25f && nth_draw(late_low, 1) >= 0.25f)) ++late_low;
  std::uint32_t first_low = 1;
  while (!(nth_draw(first_low, 4) >= 0.25f && nth_draw(first_low, 1) < 0.25f)) ++first_low;

  struct row {
    const char* what;
    float hours;  // campaign hours at the update
    std::int32_t day;
    std::int32_t last_report_day;
    std::uint32_t state;
    int draws;
    const char* told;
  };
  const row rows[] = {
      {"17:00 on day 0: no chance yet", 17.0f, 0, 0, 7, 3, ""},
      {"18:00 on day 0: drawn, no report on day 0", 18.0f, 0, 0, 7, 4, ""},
      {"23:00 on day 0", 23.0f, 0, 0, late_low, 4, ""},
      {"19:00 on day 1, its report given", 43.0f, 1, 1, late_low, 4, ""},
      {"22:00 on day 1, its report given", 46.0f, 1, 1, 7, 4, ""},
      {"18:00 on day 1, the fourth draw low", 42.0f, 1, 0, late_low, 4, "R"},
      {"18:00 on day 1, only the first draw low", 42.0f, 1, 0, first_low, 4, ""},
      {"22:00 on day 1, sure whatever the draw", 46.0f, 1, 0, first_low, 4, "R"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    map_time_fixture f;
    f.c->state.parties.clear();  // no party's upkeep draws
    f.c->scalars.haze_amount = 0.05f;
    advance_clock(clock_campaign, r.hours);
    f.c->scalars.calendar = {static_cast<std::int32_t>(r.hours), r.day, 0, 0, 0};
    f.c->scalars.last_report_day = r.last_report_day;
    map_time_context c = f.context();
    set_random_state(r.state);
    hourly_update(c);
    random_stream expected{r.state};
    for (int i = 0; i < r.draws; ++i) expected.next();
    EXPECT_EQ(random_state(), expected.state);
    EXPECT_EQ(f.days, r.told);
  }
}

}  // namespace
}  // namespace hm
