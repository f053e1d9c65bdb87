// The application frame over the null window and the null graphics device, with
// a clock that moves only when told.
#include "engine/app/application_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/app/recorded_input.h"
#include "engine/settings/ruv_config.h"
#include "engine/core/timer.h"
#include "platform/clock.h"
#include "platform/gpu/null_device.h"
#include "platform/window/message_box.h"
#include "platform/window/window.h"
#include "support/recorded_events.h"

using namespace hm;
namespace gpu = hm::platform::gpu;
using platform::window_event;
using platform::window_event_kind;

namespace {

// One million counts a second. Each read moves it on by `step` counts.
class stepping_clock : public platform::clock_source {
 public:
  // The counter starts at 500'000'000 counts, which at 1'000'000 counts a second is 500 s. A rate
  // or wait measured from zero, rather than from a real earlier read, therefore shows up as a
  // wrong number.
  std::int64_t now = 500'000'000;
  // Counts added after each read of counter_now. Zero leaves time standing still unless a test
  // moves it; 1000 makes every read of the counter take 1 ms.
  std::int64_t step = 0;
  // Returns the time before stepping, so only the reads after the first one see the step: with
  // step 1000, three reads return t, t+1000 and t+2000.
  std::int64_t counter_now() override {
    const std::int64_t value = now;
    now += step;
    return value;
  }
  std::int64_t counter_frequency() override { return 1'000'000; }
  // Counts are microseconds, so dividing by 1000 gives milliseconds; the 500 s start is 500'000
  // ms, well inside the 32-bit result.
  std::uint32_t milliseconds_now() override { return static_cast<std::uint32_t>(now / 1000); }
  // Sleeping only moves the counter on by the asked time, so code that sleeps sees the time pass
  // while the test does not wait for real.
  void sleep_milliseconds(unsigned ms) override { now += static_cast<std::int64_t>(ms) * 1000; }
  // The cast drops fractions of a count: advance_ms(2.5) adds 2500 counts, and advance_ms(0.0004)
  // adds none.
  void advance_ms(double ms) { now += static_cast<std::int64_t>(ms * 1000.0); }
};

// Each message box shown through record_box, stored as "caption|text". SetUp empties it, so its
// size counts the boxes one test caused.
std::vector<std::string> g_boxes;
// Replaces the platform's message box: it records the box and answers ok at once, so no box waits
// for a press. Icon and buttons are ignored.
platform::message_box_result record_box(std::string_view caption, std::string_view text, platform::message_box_icon,
                                        platform::message_box_buttons) {
  g_boxes.push_back(std::string(caption) + "|" + std::string(text));
  return platform::message_box_result::ok;
}

// Logs each hook the frame calls into calls, in order, and lets a test make chosen hooks fail by
// the code they return.
class recording_frame : public application_frame {
 public:
  std::vector<std::string> calls;
  // Zero makes the matching hook succeed; any other value is returned unchanged by that hook as
  // its failure.
  hresult fail_init = 0, fail_restore = 0, fail_one_time = 0;
  int renders = 0;
  // Zero turns the render-count quit off. A positive count sets quit_request on the render that
  // reaches it.
  int quit_after_renders = 0;
  // The elapsed_time seen by each frame_move, in seconds, so a frame of 20 ms shows as 0.02.
  std::vector<float> frame_times;
  bool dialog_accepts = false;
  // Copied into the settings the frame passes in only when dialog_accepts is true; otherwise those
  // settings are left as they came.
  device_settings dialog_choice;

  // Every box text recorded by record_box therefore starts with "Hoofmarch|", with the bar at
  // position 9.
  recording_frame() { caption = "Hoofmarch"; }

  hresult one_time_init() override { return log("one_time_init", fail_one_time); }
  hresult init_device_objects() override { return log("init", fail_init); }
  hresult restore_device_objects() override { return log("restore", fail_restore); }
  hresult invalidate_device_objects() override { return log("invalidate", 0); }
  hresult delete_device_objects() override { return log("delete", 0); }
  hresult final_cleanup() override { return log("final_cleanup", 0); }
  // A recording the frame moves, as the game does, one frame a frame move.
  recorded_input* replay = nullptr;
  std::uint32_t frames = 0;
  // The modes the frames were rendered in, each once as it comes.
  std::vector<std::string> modes;

  // Records the time before the replay moves. The replay advances with the pre-incremented count,
  // so the first frame_move plays the recording's frame 1, the second frame 2, and so on.
  hresult frame_move() override {
    frame_times.push_back(elapsed_time);
    if (replay) replay->advance_to(++frames);
    return log("frame_move", 0);
  }
  hresult render() override {
    // Builds a text such as "window 800x600" or "full 1024x768" from the present parameters the
    // frame renders with.
    const std::string mode = std::string(windowed ? "window " : "full ") +
                             std::to_string(present_params.back_buffer_width) + "x" +
                             std::to_string(present_params.back_buffer_height);
    // Only a change from the last entry is kept. A run of frames in one mode leaves one entry,
    // while a mode that comes back later is listed again.
    if (modes.empty() || modes.back() != mode) modes.push_back(mode);
    ++renders;
    // Setting quit_request on the render that reaches the count stops run_main_loop after exactly
    // that many renders, which the loop tests compare with presents.
    if (quit_after_renders && renders >= quit_after_renders) quit_request = 1;
    return log("render", 0);
  }
  // Logs "dialog" among the hooks, so a test can see which device hooks follow an accepted choice.
  bool run_device_settings_dialog(device_settings& s) override {
    calls.push_back("dialog");
    if (dialog_accepts) s = dialog_choice;
    return dialog_accepts;
  }

 private:
  // Records the hook name and hands back the given code, so each overridden hook is a single
  // return.
  hresult log(const char* name, hresult r) {
    calls.push_back(name);
    return r;
  }
};

// Gives each test a stepping clock, a recording message box backend and a saved copy of the global
// settings, all put back in TearDown.
class FrameTest : public testing::Test {
 protected:
  void SetUp() override {
    // The clock source is installed before app_timer is reset, so the timer's base is read from
    // the stepping clock and not the real one.
    platform::set_clock_source(&clock);
    app_timer(app_timer_reset);
    platform::set_message_box_backend(&record_box);
    g_boxes.clear();
    // g_ruv_config is global and some tests change its display size; this copy restores it for the
    // next test.
    saved_config = g_ruv_config;
  }
  void TearDown() override {
    // The frame is destroyed first, while the stepping clock and the recording box backend are
    // still installed; only then are they removed.
    frame.reset();
    g_ruv_config = saved_config;
    platform::set_message_box_backend(nullptr);
    platform::set_clock_source(nullptr);
  }

  // Builds the frame over a null window and a null system; create_window only.
  void build(gpu::null_system_config config = gpu::default_null_config()) {
    // Replacing the pointer destroys any frame from an earlier build, so table-driven tests get a
    // fresh frame per row.
    frame = std::make_unique<recording_frame>();
    auto w = std::make_unique<platform::null_window>();
    // A raw pointer kept before the window moves into the frame; it stays valid only while this
    // frame lives.
    win = w.get();
    frame->set_window(std::move(w));
    auto system = std::make_unique<gpu::null_system>(std::move(config));
    // The control is a shared pointer taken before the system moves into the frame. Through it the
    // test can still lose the device, fail creates or resets, and count presents.
    control = system->control();
    ASSERT_EQ(frame->attach_graphics(std::move(system)), 0);
    ASSERT_EQ(frame->create_window(), 0);
  }
  // Runs build and then initialise, and empties the hook log so a test sees only the hooks its own
  // steps cause.
  void start(gpu::null_system_config config = gpu::default_null_config()) {
    build(std::move(config));
    ASSERT_EQ(frame->initialise(), 0);
    frame->calls.clear();
  }
  // The message goes straight to window_procedure, not through the window's event queue, so its
  // effect is visible as soon as send returns.
  void send(frame_message_kind kind, std::uint32_t command = 0) {
    frame_message m;
    m.kind = kind;
    m.command = command;
    frame->window_procedure(m);
  }
  // Works like send, for size messages, which carry a size_state instead of a command.
  void send_size(size_state s) {
    frame_message m;
    m.kind = frame_message_kind::size;
    m.size = s;
    frame->window_procedure(m);
  }
  // An idle pass with a frame that took `ms` of real time.
  hresult idle_pass(double ms) {
    // Reading the elapsed timer first closes the previous interval. The frame then measures just
    // the ms added here, plus whatever step adds on each later counter read.
    app_timer(app_timer_elapsed);
    clock.advance_ms(ms);
    return frame->render_3d_environment();
  }

  stepping_clock clock;
  std::unique_ptr<recording_frame> frame;
  platform::null_window* win = nullptr;
  std::shared_ptr<gpu::null_gpu_control> control;
  ruv_config saved_config;
};

using calls_t = std::vector<std::string>;

TEST_F(FrameTest, HooksRunInOrderThroughCreateLossResetAndClose) {
  build();
  ASSERT_EQ(frame->initialise(), 0);
  EXPECT_EQ(frame->calls, (calls_t{"one_time_init", "init", "restore"}));
  EXPECT_TRUE(frame->active);
  EXPECT_TRUE(frame->device_objects_inited && frame->device_objects_restored);
  EXPECT_TRUE(win->shown());
  EXPECT_EQ(frame->device_stats, "HAL (pure hw vp): Null graphics adapter");

  // The device is lost while the frame presents.
  frame->calls.clear();
  // The device is lost before the pass, so the present fails after frame_move and render have
  // already run, and device_lost is set.
  control->lose_device();
  ASSERT_EQ(idle_pass(20), 0);
  EXPECT_EQ(frame->calls, (calls_t{"frame_move", "render"}));
  EXPECT_TRUE(frame->device_lost);

  // Still lost: nothing runs.
  frame->calls.clear();
  // While the device cannot be reset, the pass skips every hook and still returns 0.
  ASSERT_EQ(idle_pass(20), 0);
  EXPECT_TRUE(frame->calls.empty());

  // It may be reset now.
  control->make_resettable();
  // Once the device is resettable, the pass resets it and reruns only invalidate and restore;
  // frame_move and render wait for the next pass.
  ASSERT_EQ(idle_pass(20), 0);
  EXPECT_EQ(frame->calls, (calls_t{"invalidate", "restore"}));
  EXPECT_EQ(control->resets, 1);

  frame->calls.clear();
  ASSERT_EQ(idle_pass(20), 0);
  EXPECT_FALSE(frame->device_lost);
  EXPECT_EQ(frame->calls, (calls_t{"frame_move", "render"}));

  frame->calls.clear();
  // Closing runs final_cleanup before invalidate and delete, then destroys the window and releases
  // the device.
  frame->send_close();
  EXPECT_EQ(frame->calls, (calls_t{"final_cleanup", "invalidate", "delete"}));
  EXPECT_TRUE(frame->quit_posted());
  EXPECT_FALSE(win->exists());
  EXPECT_EQ(frame->device, nullptr);
  EXPECT_FALSE(control->device_alive);
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(FrameTest, FailedHookIsUndoneAndReportedAsFatal) {
  struct row {
    hresult init, restore;
    calls_t expected;
  };
  // A failing init is followed by delete alone; a failing restore is followed by invalidate and
  // then delete.
  const row rows[] = {
      {frame_code::media_not_found, 0, {"one_time_init", "init", "delete"}},
      {0, frame_code::media_not_found, {"one_time_init", "init", "restore", "invalidate", "delete"}},
  };
  for (const row& r : rows) {
    // build runs for each row, so every row starts from a fresh frame and a fresh null system.
    build();
    g_boxes.clear();
    frame->fail_init = r.init;
    frame->fail_restore = r.restore;
    EXPECT_EQ(frame->initialise(), frame_code::media_not_found);
    // Only the leading hooks are compared, because the fatal report then closes the window and
    // adds more calls after them.
    calls_t head(frame->calls.begin(), frame->calls.begin() + static_cast<std::ptrdiff_t>(r.expected.size()));
    EXPECT_EQ(head, r.expected);
    EXPECT_EQ(frame->calls.back(), "final_cleanup");  // the fatal error closed the window
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "Hoofmarch|Could not load required media.\n\nThis sample will now exit.");
    EXPECT_FALSE(control->device_alive);
    EXPECT_TRUE(frame->quit_posted());
  }
}

TEST_F(FrameTest, FailedHardwareDeviceFallsBackToReferenceDevice) {
  gpu::null_system_config config = gpu::default_null_config();
  // The reference device starts as a copy of the first hardware device and changes only its type
  // and pure-device flag.
  gpu::null_device_type_config ref = config.adapters[0].devices[0];
  ref.type = gpu::device_type::ref;
  ref.caps.type = gpu::device_type::ref;
  ref.caps.pure_device = false;
  config.adapters[0].devices.push_back(ref);
  build(config);
  // Only the next create fails, so creates counts 2: the hardware device that ran out of video
  // memory, then the reference device.
  control->next_create = gpu::result::out_of_video_memory;
  ASSERT_EQ(frame->initialise(), 0);
  EXPECT_EQ(control->creates, 2);
  EXPECT_EQ(frame->settings.current().device->type, gpu::device_type::ref);
  // With pure_device off, the expected text reads "simulated hw vp" and names no adapter.
  EXPECT_EQ(frame->device_stats, "REF (simulated hw vp)");
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_NE(g_boxes[0].find("Not enough video memory.\n\nSwitching to the reference rasterizer"), std::string::npos);
  // The fallback box is a warning: initialise returns 0 and no fatal error is recorded.
  EXPECT_FALSE(frame->fatal_error_reported());
}

TEST_F(FrameTest, LimiterAccumulatesTimeUpToTheMinimumFrameTime) {
  start();
  // min_frame_time_for(50) gives 0.02 s, the shortest time one frame may take.
  frame->min_frame_time = min_frame_time_for(50);
  clock.step = 1000;  // every read of the counter takes 1 ms
  // Worked case: idle_pass adds 5 ms, then the limiter keeps reading the counter, each read adding
  // 1 ms, until 20 ms have passed. The bound of 21.5 ms allows for the read that crosses 20 ms.
  ASSERT_EQ(idle_pass(5), 0);
  ASSERT_EQ(frame->frame_times.size(), 1u);
  EXPECT_GE(frame->frame_times[0], 0.020f);
  EXPECT_LT(frame->frame_times[0], 0.0215f);
  // The wait happens inside the one pass, so exactly one present follows it.
  EXPECT_EQ(control->presents, 1);
}

// The clock counts from 500 s: the first frame only starts the measure, so
// the first text is a true rate (11 frames in 1.1 s), not frames over 500 s.
TEST_F(FrameTest, FrameStatisticsCountFromTheFirstFrame) {
  start();
  // Zero turns the limiter off, so each pass lasts just the 100 ms the test adds.
  frame->min_frame_time = 0.0f;
  // The first pass only starts the measure. After the eleventh pass exactly 1.0 s has gone by
  // since then, which is not more than a second, so the text stays empty.
  for (int i = 0; i < 11; ++i) {
    ASSERT_EQ(idle_pass(100), 0);
    EXPECT_EQ(frame->frame_stats, "") << "frame " << i + 1;
  }
  ASSERT_EQ(idle_pass(100), 0);
  // Eleven frames after the first, over 1.1 s, give 10.00 fps.
  EXPECT_EQ(frame->frame_stats, "10.00 fps");
  // The next text comes once more than a second has passed: ten frames of
  // 50 ms and one of 500 ms take exactly 1.0 s, and a twelfth of 500 ms makes
  // 12 frames in 1.5 s.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(idle_pass(50), 0);
  EXPECT_EQ(frame->frame_stats, "10.00 fps");
  ASSERT_EQ(idle_pass(500), 0);
  ASSERT_EQ(idle_pass(500), 0);
  EXPECT_EQ(frame->frame_stats, "8.00 fps");
}

TEST_F(FrameTest, ZeroElapsedTimeGivesNoFrame) {
  start();
  const int presents = control->presents;
  // With step 0 and nothing added, elapsed time is zero, so the pass runs no hook and presents
  // nothing.
  ASSERT_EQ(idle_pass(0), 0);
  EXPECT_TRUE(frame->calls.empty());
  EXPECT_EQ(control->presents, presents);
}

TEST_F(FrameTest, FrameRateCapOfZeroOrBelowMeansNoLimit) {
  // The minimum frame time is one over the cap: 100 gives 0.01 s and 50 gives 0.02 s. A cap of
  // zero or below gives 0, no limit.
  EXPECT_FLOAT_EQ(min_frame_time_for(100), 0.01f);
  EXPECT_FLOAT_EQ(min_frame_time_for(50), 0.02f);
  EXPECT_EQ(min_frame_time_for(0), 0.0f);
  EXPECT_EQ(min_frame_time_for(-3), 0.0f);
  start();
  // What 1 / 0 would have given: the frame must still run at once.
  for (float limit : {std::numeric_limits<float>::infinity(), -1.0f, std::nanf("")}) {
    frame->frame_times.clear();
    // Infinity, a negative value and NaN each reach the limiter as min_frame_time, and the frame
    // must still take just the 3 ms the test adds, within 0.01 ms.
    frame->min_frame_time = limit;
    ASSERT_EQ(idle_pass(3), 0);
    ASSERT_EQ(frame->frame_times.size(), 1u);
    EXPECT_NEAR(frame->frame_times[0], 0.003f, 1e-5f);
  }
}

TEST_F(FrameTest, LimiterEndsWhenTheTimerStandsStill) {
  start();
  // Step stays 0, so once idle_pass adds 1 ms the counter does not move again, and waiting can
  // never reach 10 ms.
  frame->min_frame_time = 0.01f;
  // The counter moved once, then never again: the wait is bounded.
  ASSERT_EQ(idle_pass(1), 0);
  // The pass still ends with one frame.
  EXPECT_EQ(frame->frame_times.size(), 1u);
}

TEST_F(FrameTest, FrameMovingOffStillRendersAndSingleStepMovesOnce) {
  start();
  frame->min_frame_time = 0.01f;
  // go_stop turns frame moving off, so the three passes below render without any frame_move.
  send(frame_message_kind::command, command_go_stop);
  EXPECT_FALSE(frame->frame_moving);
  // The timer is stopped: elapsed time is 0 and the limiter must not wait for it.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(idle_pass(5), 0);
  EXPECT_EQ(frame->calls, (calls_t{"render", "render", "render"}));

  frame->calls.clear();
  // The single step is taken on the next pass, with one frame_move and a render; the pass after it
  // only renders.
  send(frame_message_kind::command, command_single_step);
  // Unlike idle_pass, the clock is moved here without reading the elapsed timer first.
  clock.advance_ms(5);
  ASSERT_EQ(frame->render_3d_environment(), 0);
  ASSERT_EQ(idle_pass(5), 0);
  EXPECT_EQ(frame->calls, (calls_t{"frame_move", "render", "render"}));
  // A stopped timer advances by 0.1 s per single step, whatever real time passed.
  EXPECT_NEAR(frame->frame_times.back(), 0.1f, 1e-4f);

  // Single step while moving stops time too.
  send(frame_message_kind::command, command_go_stop);
  EXPECT_TRUE(frame->frame_moving);
  // With frame moving back on, a single step turns it off again and leaves single_step set for the
  // next pass.
  send(frame_message_kind::command, command_single_step);
  EXPECT_FALSE(frame->frame_moving);
  EXPECT_TRUE(frame->single_step);
}

TEST_F(FrameTest, ResetWhileFrameMovingIsOffOwesOneFrameMove) {
  start();
  send(frame_message_kind::command, command_go_stop);
  // The resize is queued on the null window. pump_one_event(false) handles it, and that resets the
  // device.
  win->user_resize(640, 480);
  frame->pump_one_event(false);
  // The reset leaves single_step set while frame moving is off. The next pass therefore moves the
  // frame once, and the one after only renders.
  EXPECT_TRUE(frame->single_step);
  frame->calls.clear();
  ASSERT_EQ(idle_pass(5), 0);
  ASSERT_EQ(idle_pass(5), 0);
  EXPECT_EQ(frame->calls, (calls_t{"frame_move", "render", "render"}));
}

// Menus, moving and sizing and minimising pause the game; the focus going to
// another program and coming back leaves the count as it is.
TEST_F(FrameTest, PauseCountFollowsMenusSizingAndMinimisingButNotFocus) {
  start();
  struct step {
    frame_message_kind kind;
    size_state size;
    bool focus;
    int count;
  };
  using K = frame_message_kind;
  // Worked sequences: a menu and a minimise each add one, so together they reach 2. A maximise
  // after a minimise brings the count back to 0, and a later restore leaves it there. An
  // exit_menu_loop with no matching enter leaves 0 rather than going below it.
  const std::vector<std::vector<step>> sequences = {
      {{K::enter_menu_loop, {}, false, 1}, {K::exit_menu_loop, {}, false, 0}},
      {{K::enter_size_move, {}, false, 1}, {K::exit_size_move, {}, false, 0}},
      {{K::size, size_state::minimized, false, 1}, {K::size, size_state::restored, false, 0}},
      {{K::size, size_state::minimized, false, 1}, {K::size, size_state::maximized, false, 0},
       {K::size, size_state::restored, false, 0}},
      {{K::activate, {}, false, 0}, {K::activate, {}, false, 0}, {K::activate, {}, true, 0}},
      {{K::activate, {}, true, 0}, {K::exit_menu_loop, {}, false, 0}},
      {{K::enter_menu_loop, {}, false, 1}, {K::size, size_state::minimized, false, 2},
       {K::activate, {}, false, 2}, {K::exit_menu_loop, {}, false, 1}, {K::size, size_state::restored, false, 0},
       {K::activate, {}, true, 0}},
  };
  for (std::size_t s = 0; s < sequences.size(); ++s) {
    for (std::size_t i = 0; i < sequences[s].size(); ++i) {
      const step& st = sequences[s][i];
      frame_message m;
      m.kind = st.kind;
      m.size = st.size;
      m.active = st.focus;
      frame->window_procedure(m);
      // Each step checks the count, and that active is true exactly when the count is 0.
      EXPECT_EQ(frame->pause_count(), st.count) << "sequence " << s << " step " << i;
      EXPECT_EQ(frame->active, st.count == 0) << "sequence " << s << " step " << i;
    }
  }
}

TEST_F(FrameTest, PausedTimeDoesNotCountInApplicationTime) {
  start();
  const double before = app_timer(app_timer_application);
  // While the menu loop holds the pause, the 5 s the clock moves are left out of application time;
  // after exit_menu_loop, 250 ms count again as 0.25 s.
  send(frame_message_kind::enter_menu_loop);
  clock.advance_ms(5000);
  send(frame_message_kind::exit_menu_loop);
  EXPECT_NEAR(app_timer(app_timer_application) - before, 0.0, 1e-6);
  clock.advance_ms(250);
  EXPECT_NEAR(app_timer(app_timer_application) - before, 0.25, 1e-6);
}

TEST_F(FrameTest, LoopRendersUntilQuitRequestAlsoWithoutTheFocus) {
  start();
  frame->quit_after_renders = 3;
  // Each counter read moves 1 ms, so every pass has elapsed time and renders a frame; the loop
  // ends once the third render sets quit_request.
  clock.step = 1000;
  EXPECT_EQ(frame->run_main_loop(), 0);
  EXPECT_EQ(frame->renders, 3);
  EXPECT_EQ(control->presents, 3);
  EXPECT_TRUE(frame->quit_posted());

  // A window that loses the focus goes on moving and drawing its frames.
  start();
  frame->quit_after_renders = 3;
  window_event lost;
  lost.kind = window_event_kind::deactivated;
  // The deactivation is queued before the loop runs. The frame stays active and still reaches its
  // three renders.
  win->push_event(lost);
  EXPECT_EQ(frame->run_main_loop(), 0);
  EXPECT_TRUE(frame->active);
  EXPECT_EQ(frame->renders, 3);
}

TEST_F(FrameTest, SecondFatalErrorShowsNoSecondBox) {
  start();
  // The first fatal error shows its box and posts quit, and returns the code passed in.
  EXPECT_EQ(frame->display_error_message(frame_code::reset_failed, error_fatal), frame_code::reset_failed);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "Hoofmarch|Could not reset the Direct3D device.\n\nThis sample will now exit.");
  EXPECT_TRUE(frame->quit_posted());
  // Once a fatal error has been reported, later errors, fatal or warning, still return their codes
  // but show no box.
  EXPECT_EQ(frame->display_error_message(frame_code::out_of_memory, error_fatal), frame_code::out_of_memory);
  EXPECT_EQ(frame->display_error_message(frame_code::out_of_memory, error_warning), frame_code::out_of_memory);
  EXPECT_EQ(g_boxes.size(), 1u);
}

TEST_F(FrameTest, ErrorKindsAndTexts) {
  start();
  frame->display_error_message(frame_code::null_reference_device, error_warning);
  // 0x12345678 is a code with no text of its own, so the box reads "Generic application error."
  // and the reference-fallback text follows it.
  frame->display_error_message(0x12345678, error_reference_fallback);
  ASSERT_EQ(g_boxes.size(), 2u);
  // Position 9 is just past "Hoofmarch", so each text follows the caption and the bar directly.
  EXPECT_EQ(g_boxes[0].find("|Warning: Nothing will be rendered."), 9u);
  EXPECT_EQ(g_boxes[1].find("|Generic application error."), 9u);
  EXPECT_NE(g_boxes[1].find("Switching to the reference rasterizer,\na software device"), std::string::npos);
  EXPECT_FALSE(frame->fatal_error_reported());
  // The driver's internal error is fatal whatever the kind.
  frame->display_error_message(frame_code::driver_internal_error, error_warning);
  ASSERT_EQ(g_boxes.size(), 3u);
  EXPECT_EQ(g_boxes[2],
            "Hoofmarch|A serious problem occured inside the display driver.\n\nThis sample will now exit.");
  EXPECT_TRUE(frame->fatal_error_reported());
}

TEST_F(FrameTest, ResourcesLeftAtCleanUpAreFatal) {
  start();
  // Two resources left at close make the cleanup report a fatal error.
  control->leaked_resources = 2;
  frame->send_close();
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_NE(g_boxes[0].find("A D3D object has a non-zero reference\ncount"), std::string::npos);
  EXPECT_TRUE(frame->quit_posted());
}

TEST_F(FrameTest, SizeChangeResetsTheDeviceWithTheNewClientSize) {
  start();
  // The new size goes through the window's queue; pump_one_event(false) takes that one event and
  // returns true.
  win->user_resize(800, 600);
  ASSERT_TRUE(frame->pump_one_event(false));
  EXPECT_EQ(frame->calls, (calls_t{"invalidate", "restore"}));
  // The reset asks for a back buffer of the new client size, and the frame's own back-buffer
  // description follows it.
  EXPECT_EQ(control->last_params.back_buffer_width, 800u);
  EXPECT_EQ(control->last_params.back_buffer_height, 600u);
  EXPECT_EQ(frame->back_buffer_desc.width, 800u);
  EXPECT_EQ(frame->pause_count(), 0);
  // The same size again changes nothing.
  frame->calls.clear();
  win->user_resize(800, 600);
  // A resize to the size already in use causes no reset and runs no hooks.
  frame->pump_one_event(false);
  EXPECT_TRUE(frame->calls.empty());
}

TEST_F(FrameTest, FailedResetAfterSizeChangeIsFatal) {
  // Each reset failure maps to its own box text, and both end the program.
  const std::pair<gpu::result, const char*> rows[] = {
      {gpu::result::failed, "Could not reset the Direct3D device."},
      {gpu::result::out_of_video_memory, "Not enough video memory."},
  };
  for (const auto& [failure, text] : rows) {
    // start builds a fresh frame for each row, and the boxes of the previous row are cleared.
    start();
    g_boxes.clear();
    control->next_reset = failure;
    win->user_resize(700, 500);
    frame->pump_one_event(false);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], std::string("Hoofmarch|") + text + "\n\nThis sample will now exit.");
    EXPECT_TRUE(frame->quit_posted());
  }
}

TEST_F(FrameTest, ToggleFullscreenAndBack) {
  start();
  const platform::rect windowed_bounds = win->bounds();
  // The toggle resets the device full screen at 1024 x 768, clips the cursor and keeps the pause
  // count at 0.
  send(frame_message_kind::command, command_toggle_fullscreen);
  EXPECT_FALSE(frame->windowed);
  EXPECT_TRUE(win->is_fullscreen());
  EXPECT_FALSE(control->last_params.windowed);
  EXPECT_EQ(control->last_params.back_buffer_width, 1024u);
  EXPECT_EQ(control->last_params.back_buffer_height, 768u);
  EXPECT_TRUE(win->cursor_clipped());
  EXPECT_EQ(frame->pause_count(), 0);

  // Toggling back restores the window's earlier bounds, resets the device windowed and releases
  // the clip, with no error box.
  send(frame_message_kind::command, command_toggle_fullscreen);
  EXPECT_TRUE(frame->windowed);
  EXPECT_FALSE(win->is_fullscreen());
  EXPECT_TRUE(control->last_params.windowed);
  EXPECT_EQ(win->bounds(), windowed_bounds);
  EXPECT_FALSE(win->cursor_clipped());
  EXPECT_EQ(frame->pause_count(), 0);
  EXPECT_TRUE(g_boxes.empty());
}

// A windowing system settles full screen after the toggle, with a size event
// of the whole screen: leaving full screen still gives the window back its
// own place and size, not the screen's.
TEST_F(FrameTest, SizeEventInFullScreenKeepsTheWindowedPlace) {
  start();
  const platform::rect windowed_bounds = win->bounds();
  send(frame_message_kind::command, command_toggle_fullscreen);
  ASSERT_FALSE(frame->windowed);
  // The size event in full screen resets the device at 1280 x 720, but it must not be kept as the
  // windowed place.
  win->user_resize(1280, 720);
  ASSERT_TRUE(frame->pump_one_event(false));
  EXPECT_EQ(control->last_params.back_buffer_width, 1280u);
  EXPECT_EQ(control->last_params.back_buffer_height, 720u);

  // Leaving full screen uses the bounds saved before the first toggle, for both the window and the
  // back buffer.
  send(frame_message_kind::command, command_toggle_fullscreen);
  EXPECT_TRUE(frame->windowed);
  EXPECT_EQ(win->bounds(), windowed_bounds);
  EXPECT_EQ(control->last_params.back_buffer_width, static_cast<std::uint32_t>(windowed_bounds.width()));
  EXPECT_EQ(control->last_params.back_buffer_height, static_cast<std::uint32_t>(windowed_bounds.height()));
}

TEST_F(FrameTest, ClientSizeComesFromSettingsOrTheUsableDesktop) {
  struct row {
    int width, height;
    platform::rect expected;
  };
  // Worked numbers for the 800 x 600 row: (1920 - 800) / 2 = 560 and (1050 - 600) / 2 = 225, so
  // the client area runs from 560,225 to 1360,825.
  const row rows[] = {
      {0, 0, {8, 20, 1912, 1030}},  // the usable area 1920 x 1050, less frame and caption, centred
      {800, 600, {560, 225, 1360, 825}},
  };
  for (const row& r : rows) {
    // The size is read from the global settings when build creates the window, so it is set before
    // each build. A width and height of zero fall back to the usable desktop.
    g_ruv_config.display_width = r.width;
    g_ruv_config.display_height = r.height;
    build();
    EXPECT_EQ(win->client_bounds(), r.expected);
    EXPECT_EQ(frame->client_rect, r.expected);
    EXPECT_EQ(win->caption(), "Hoofmarch");
  }
}

TEST_F(FrameTest, StartsInFullScreenWhenAskedAndFound) {
  build();
  // initialise reads start_fullscreen, so the flag is set between build and initialise.
  frame->start_fullscreen = true;
  ASSERT_EQ(frame->initialise(), 0);
  EXPECT_FALSE(frame->windowed);
  EXPECT_EQ(frame->settings.fullscreen.display_mode, (gpu::display_mode{1024, 768, 60, gpu::format::x8r8g8b8}));
  EXPECT_TRUE(win->is_fullscreen());
}

TEST_F(FrameTest, NoCompatibleDeviceIsFatal) {
  gpu::null_system_config config = gpu::default_null_config();
  // With no back-buffer formats, the only device has no combination, and enumeration leaves
  // nothing to create.
  config.adapters[0].devices[0].back_buffer_formats.clear();
  build(config);
  EXPECT_EQ(frame->initialise(), frame_code::no_compatible_devices);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "Hoofmarch|Could not find any compatible Direct3D\ndevices.\n\nThis sample will now exit.");
}

TEST_F(FrameTest, AcceleratorsBecomeCommands) {
  namespace mod = platform::modifier;
  namespace sc = platform::scancode;
  struct row {
    int scancode;
    std::uint32_t modifiers;
    frame_message_kind kind;
    std::uint32_t command;
  };
  // Each accelerator needs its exact modifier set. Alt+X is exit, but Ctrl+Alt+X stays a key
  // press, and F2 or Enter without modifiers are plain key_down messages with command 0.
  const row rows[] = {
      {sc::enter, mod::alt, frame_message_kind::command, command_toggle_fullscreen},
      {sc::x, mod::alt, frame_message_kind::command, command_exit},
      {sc::f2, mod::alt | mod::control | mod::shift, frame_message_kind::command, command_change_device},
      {sc::f2, 0, frame_message_kind::key_down, 0},
      {sc::enter, 0, frame_message_kind::key_down, 0},
      {sc::x, mod::alt | mod::control, frame_message_kind::key_down, 0},
  };
  for (const row& r : rows) {
    window_event e;
    e.kind = window_event_kind::key_down;
    e.scancode = r.scancode;
    e.modifiers = r.modifiers;
    frame_message m;
    // translate_window_event returns true for each key here, accelerator or not.
    ASSERT_TRUE(translate_window_event(e, m));
    EXPECT_EQ(m.kind, r.kind) << r.scancode;
    EXPECT_EQ(m.command, r.command) << r.scancode;
  }
}

TEST_F(FrameTest, ExitCommandFromTheKeyboardClosesTheWindow) {
  start();
  window_event e;
  e.kind = window_event_kind::key_down;
  e.scancode = platform::scancode::x;
  e.modifiers = platform::modifier::alt;
  // The Alt+X key goes through the window's queue. The loop turns it into the exit command, which
  // closes the window and makes run_main_loop return 0.
  win->push_event(e);
  EXPECT_EQ(frame->run_main_loop(), 0);
  EXPECT_EQ(frame->calls.front(), "final_cleanup");
  EXPECT_FALSE(win->exists());
}

TEST_F(FrameTest, DeviceChangeTakesOnlyMatchingSettings) {
  gpu::null_system_config config = gpu::default_null_config();
  // The second adapter is a copy of the first with its own description. Enumeration gives it
  // device info objects of its own, with the same formats.
  config.adapters.push_back(config.adapters[0]);
  config.adapters[1].description = "Second adapter";
  start(config);
  ASSERT_EQ(frame->enumeration.adapters.size(), 2u);
  const int creates = control->creates;

  // A copy that names the second adapter but keeps the first one's combination.
  device_settings mismatched = frame->settings;
  // Adapter and device now point at the second adapter, but the combination still points into the
  // first adapter's device, a pairing the frame must refuse.
  mismatched.windowed.adapter = frame->enumeration.adapters[1].get();
  mismatched.windowed.device = frame->enumeration.adapters[1]->devices[0].get();
  frame->dialog_accepts = true;
  frame->dialog_choice = mismatched;
  send(frame_message_kind::command, command_change_device);
  // The choice is refused without making a device: creates is unchanged and the first adapter
  // remains.
  EXPECT_EQ(control->creates, creates);
  EXPECT_EQ(frame->settings.windowed.adapter->ordinal, 0u);

  // The whole choice on the second adapter is taken, and the device made anew.
  device_settings matched = mismatched;
  const device_info& second = *frame->enumeration.adapters[1]->devices[0];
  // A windowed combination found on the second adapter's own device, so the whole choice belongs
  // to one adapter.
  matched.windowed.combination = find_combination(second, true, gpu::format::x8r8g8b8, gpu::format::a8r8g8b8);
  ASSERT_NE(matched.windowed.combination, nullptr);
  matched.windowed.depth_stencil_format = gpu::format::unknown;
  frame->dialog_choice = matched;
  frame->calls.clear();
  send(frame_message_kind::command, command_change_device);
  EXPECT_EQ(control->creates, creates + 1);
  EXPECT_EQ(frame->settings.windowed.adapter->ordinal, 1u);
  // The accepted change rebuilds the device: the old objects are invalidated and deleted, then
  // init and restore run on the new one, and the pause count is back at 0.
  EXPECT_EQ(frame->calls, (calls_t{"dialog", "invalidate", "delete", "init", "restore"}));
  EXPECT_EQ(frame->device_stats, "HAL (pure hw vp): Second adapter");
  EXPECT_EQ(frame->pause_count(), 0);

  // Cancel changes nothing.
  frame->dialog_accepts = false;
  // With the dialog cancelled, no device is created.
  send(frame_message_kind::command, command_change_device);
  EXPECT_EQ(control->creates, creates + 1);
}

TEST_F(FrameTest, FullScreenMinimiseReleasesTheCursorClip) {
  build();
  frame->start_fullscreen = true;
  ASSERT_EQ(frame->initialise(), 0);
  EXPECT_TRUE(win->cursor_clipped());
  // Minimising in full screen releases the cursor clip and makes the frame inactive.
  send_size(size_state::minimized);
  EXPECT_FALSE(win->cursor_clipped());
  EXPECT_FALSE(frame->active);
  // While minimised in this way, a set_cursor message is answered with 1.
  EXPECT_EQ(frame->window_procedure(frame_message{frame_message_kind::set_cursor, 0, {}, false, {}}), 1);
}

// A recording plays what a player does to the window and the device through
// the loop, as the host would deliver it: Alt+Enter to full screen and back,
// a resize, a minimize (the loop sleeps, and the restore wakes it rather than
// the empty queue closing the window), a switch to another program that
// takes the device, Ctrl+Alt+Shift+F2 for the device dialog, and a maximize
// and restore.
TEST_F(FrameTest, LoopPlaysARecordingsWindowAndDeviceLines) {
  // A display size of 800 x 600 gives the window a known starting size, which is the first mode
  // the frames record.
  g_ruv_config.display_width = 800;
  g_ruv_config.display_height = 600;
  start();
  std::vector<recorded_input_event> events;
  recorded_input_error error;
  ASSERT_TRUE(test::parse_recorded_events("2 key 56 down\n2 key 28 down\n3 key 28 up\n3 key 56 up\n"
                                   "5 key 56 down\n5 key 28 down\n6 key 28 up\n6 key 56 up\n"
                                   "8 window resize 640 480\n"
                                   "10 window minimize\n12 window restore\n"
                                   "14 window focus lost\n14 device lost\n16 window focus gained\n16 device regained\n"
                                   "18 key 29 down\n18 key 56 down\n18 key 42 down\n19 key 60 down\n"
                                   "21 window maximize\n23 window restore\n",
                                   events, error))
      << error.message;
  // frame_move advances the replay through frame->replay, while attach_recording lets the loop
  // take the recording's window and device lines.
  recorded_input replay(std::move(events));
  frame->replay = &replay;
  frame->attach_recording(&replay);
  // Thirty renders runs past the last line at frame 23, so every line has been played when the
  // loop stops. Each counter read moves 1 ms, so the passes have elapsed time.
  frame->quit_after_renders = 30;
  clock.step = 1000;
  EXPECT_EQ(frame->run_main_loop(), 0);

  EXPECT_EQ(frame->renders, 30);
  EXPECT_TRUE(replay.finished());
  // Maximized over the usable area (1920 x 1050) and restored to the size
  // the window had.
  EXPECT_EQ(frame->modes, (std::vector<std::string>{"window 800x600", "full 1024x768", "window 800x600",
                                                    "window 640x480", "window 1920x1050", "window 640x480"}));
  // Two toggles, the resize, the device's return, the maximize and the
  // restore each reset the device.
  EXPECT_EQ(control->resets, 6);
  EXPECT_FALSE(frame->device_lost);
  EXPECT_EQ(frame->pause_count(), 0);
  // The key lines at frames 18 and 19 open the device dialog once. The recording frame declines
  // it, so the settings stay as they were.
  EXPECT_EQ(std::count(frame->calls.begin(), frame->calls.end(), "dialog"), 1);
  EXPECT_TRUE(g_boxes.empty());
  // The recording is a local, so the frame stops pointing at it before it goes out of scope.
  frame->attach_recording(nullptr);
}

// A device given back that then fails its reset ends the game with the
// reason, never as a frame that went well.
TEST_F(FrameTest, FailedResetAfterTheDeviceCameBackIsFatal) {
  const std::pair<gpu::result, const char*> rows[] = {
      {gpu::result::driver_internal_error, "Could not reset the Direct3D device."},
      {gpu::result::out_of_video_memory, "Not enough video memory."},
  };
  for (const auto& [failure, text] : rows) {
    start();
    g_boxes.clear();
    // The first pass loses the device; it is then made resettable, with a reset that will fail.
    control->lose_device();
    ASSERT_EQ(idle_pass(20), 0);
    ASSERT_TRUE(frame->device_lost);
    control->make_resettable();
    control->next_reset = failure;
    // The failed reset makes the pass return a negative code, not 0, with the fatal box shown and
    // quit posted.
    EXPECT_LT(idle_pass(20), 0);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], std::string("Hoofmarch|") + text + "\n\nThis sample will now exit.");
    EXPECT_TRUE(frame->fatal_error_reported());
    EXPECT_TRUE(frame->quit_posted());
  }
}

}  // namespace
