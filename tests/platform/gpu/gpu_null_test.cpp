// The null graphics device: memory back buffer, lost and reset states on request.
#include "platform/gpu/null_device.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/window/window.h"

using namespace hm::platform;
using namespace hm::platform::gpu;

namespace {

// Builds windowed present parameters of the given size with an x8r8g8b8 back buffer; every other
// field keeps its default.
present_parameters windowed_params(std::uint32_t w, std::uint32_t h) {
  present_parameters p;
  p.back_buffer_width = w;
  p.back_buffer_height = h;
  p.back_buffer_format = format::x8r8g8b8;
  p.windowed = true;
  return p;
}

// Creates a hal device on adapter 0 with hardware vertex processing. A non-ok result is recorded
// with EXPECT rather than ASSERT, so the caller gets back whatever the pointer holds and goes on.
std::unique_ptr<device> make(null_system& system, const present_parameters& p, window* w = nullptr) {
  std::unique_ptr<device> dev;
  EXPECT_EQ(system.create_device(0, device_type::hal, w, vertex_processing::hardware, p, dev), result::ok);
  return dev;
}

// The cooperative level passes through three states: ok, then device_lost (where reset itself is
// refused), then device_not_reset after make_resettable, and ok again only once a reset succeeds.
TEST(NullDevice, LostDeviceCannotPresentUntilReset) {
  null_system system;
  auto dev = make(system, windowed_params(64, 32));
  auto& control = *system.control();
  EXPECT_EQ(dev->test_cooperative_level(), result::ok);
  EXPECT_EQ(dev->present(), result::ok);

  control.lose_device();
  EXPECT_EQ(dev->present(), result::device_lost);
  EXPECT_EQ(dev->test_cooperative_level(), result::device_lost);
  EXPECT_EQ(dev->reset(windowed_params(64, 32)), result::device_lost);

  control.make_resettable();
  EXPECT_EQ(dev->test_cooperative_level(), result::device_not_reset);
  // The reset may change the size: the back buffer description afterwards reports the new 128
  // width.
  EXPECT_EQ(dev->reset(windowed_params(128, 96)), result::ok);
  EXPECT_EQ(dev->test_cooperative_level(), result::ok);
  EXPECT_EQ(dev->back_buffer_desc().width, 128u);
  EXPECT_EQ(dev->present(), result::ok);
  // Two presents are counted, the one before the loss and the one after the reset; the present
  // refused while lost is not.
  EXPECT_EQ(control.presents, 2);
}

TEST(NullDevice, FailuresAskedForAreOneShot) {
  null_system system;
  auto& control = *system.control();
  // next_create fails only the next create_device: the pointer stays null, and the following make
  // succeeds because the request was used up.
  control.next_create = result::out_of_video_memory;
  std::unique_ptr<device> dev;
  EXPECT_EQ(system.create_device(0, device_type::hal, nullptr, vertex_processing::hardware, windowed_params(8, 8), dev),
            result::out_of_video_memory);
  EXPECT_EQ(dev, nullptr);
  dev = make(system, windowed_params(8, 8));

  // next_reset fails one reset the same way, and the following reset goes through.
  control.next_reset = result::out_of_video_memory;
  EXPECT_EQ(dev->reset(windowed_params(8, 8)), result::out_of_video_memory);
  // A failed reset leaves the device waiting for another one.
  EXPECT_EQ(dev->test_cooperative_level(), result::device_not_reset);
  EXPECT_EQ(dev->reset(windowed_params(8, 8)), result::ok);
  EXPECT_EQ(dev->test_cooperative_level(), result::ok);

  // No such device type, adapter or size.
  EXPECT_EQ(system.create_device(0, device_type::ref, nullptr, vertex_processing::software, windowed_params(8, 8), dev),
            result::not_available);
  // Adapter 3 does not exist, since the system reports a single adapter.
  EXPECT_EQ(system.create_device(3, device_type::hal, nullptr, vertex_processing::software, windowed_params(8, 8), dev),
            result::not_available);
  // A zero width is a bad call rather than an unavailable device.
  EXPECT_EQ(system.create_device(0, device_type::hal, nullptr, vertex_processing::software, windowed_params(0, 8), dev),
            result::invalid_call);
}

TEST(NullDevice, ClearFillsTheViewportOnly) {
  null_system system;
  auto dev = make(system, windowed_params(4, 2));
  // With no viewport set yet, this first clear fills the whole 4 x 2 buffer; a combined target and
  // zbuffer clear still counts as one clear.
  ASSERT_EQ(dev->clear(clear_target | clear_zbuffer, 0xFF102030, 1.0f, 0), result::ok);
  // The viewport starts at x 2, y 1 and is 2 wide, 1 high. In a 4-wide row-major buffer it covers
  // indices 1*4+2 = 6 and 7, the two last entries expected below.
  ASSERT_EQ(dev->set_viewport({2, 1, 2, 1, 0.0f, 1.0f}), result::ok);
  ASSERT_EQ(dev->clear(clear_target, 0xFFAABBCC, 1.0f, 0), result::ok);
  std::vector<std::uint32_t> pixels;
  ASSERT_EQ(dev->read_back_buffer(0, 0, 4, 2, pixels), result::ok);
  EXPECT_EQ(pixels, (std::vector<std::uint32_t>{0xFF102030, 0xFF102030, 0xFF102030, 0xFF102030,  //
                                                0xFF102030, 0xFF102030, 0xFFAABBCC, 0xFFAABBCC}));
  EXPECT_EQ(system.control()->clears, 2);
  EXPECT_EQ(system.control()->last_clear_color, 0xFFAABBCCu);
  // Outside the back buffer.
  EXPECT_EQ(dev->set_viewport({3, 0, 2, 1, 0.0f, 1.0f}), result::invalid_call);
  EXPECT_EQ(dev->read_back_buffer(0, 1, 4, 2, pixels), result::invalid_call);
  // The refused viewport leaves the earlier one in place.
  EXPECT_EQ(dev->get_viewport(), (viewport{2, 1, 2, 1, 0.0f, 1.0f}));
}

// The pixels exist only once read back: whatever order of whole and partial
// clears, resets and read-backs, a read-back shows what filling every clear at
// once would have shown.
TEST(NullDevice, ReadBackShowsEveryClearInOrder) {
  null_system system;
  constexpr std::uint32_t w = 5, h = 4;
  auto dev = make(system, windowed_params(w, h));
  // Starts as all zeros, the contents of a buffer that was never cleared.
  std::vector<std::uint32_t> expected(w * h, 0);
  // Mirrors each device clear on the expected pixels, so the comparisons follow every clear in
  // order.
  auto clear = [&](viewport area, std::uint32_t argb) {
    ASSERT_EQ(dev->set_viewport(area), result::ok);
    ASSERT_EQ(dev->clear(clear_target, argb, 1.0f, 0), result::ok);
    for (std::uint32_t y = area.y; y < area.y + area.height; ++y)
      for (std::uint32_t x = area.x; x < area.x + area.width; ++x) expected[y * w + x] = argb;
  };
  auto check = [&](const char* when) {
    std::vector<std::uint32_t> pixels;
    ASSERT_EQ(dev->read_back_buffer(0, 0, w, h, pixels), result::ok);
    EXPECT_EQ(pixels, expected) << when;
  };
  const viewport whole{0, 0, w, h, 0.0f, 1.0f};
  check("never cleared");
  clear({1, 1, 2, 2, 0.0f, 1.0f}, 0xFF000001);
  clear(whole, 0xFF000002);  // hides the partial clear before it
  clear({3, 0, 2, 4, 0.0f, 1.0f}, 0xFF000003);
  clear({0, 3, 5, 1, 0.0f, 1.0f}, 0xFF000004);
  check("whole and partial clears");
  clear({2, 2, 1, 1, 0.0f, 1.0f}, 0xFF000005);  // after a read-back the pixels are kept up to date
  check("a clear after a read-back");
  // A reset makes a new, unread back buffer.
  ASSERT_EQ(dev->reset(windowed_params(w, h)), result::ok);
  std::fill(expected.begin(), expected.end(), 0u);
  check("after a reset");
  ASSERT_EQ(dev->reset(windowed_params(w, h)), result::ok);
  std::fill(expected.begin(), expected.end(), 0u);
  // 5 and 4 share no factor, so n%5 and n%4 together visit all 20 pixels. Each pixel keeps the
  // last n that hit it: pixel (0,0) is last hit at n = 140, giving 0xFF10008C.
  for (std::uint32_t n = 0; n < 150; ++n) clear({n % w, n % h, 1, 1, 0.0f, 1.0f}, 0xFF100000 + n);
  check("many partial clears");
  // Areas whose end would wrap past 2^32 are outside the buffer.
  EXPECT_EQ(dev->set_viewport({0xFFFFFFFFu, 0, 2, 1, 0.0f, 1.0f}), result::invalid_call);
  std::vector<std::uint32_t> pixels;
  EXPECT_EQ(dev->read_back_buffer(1, 0xFFFFFFFFu, 1, 2, pixels), result::invalid_call);
}

TEST(NullDevice, FullScreenParametersSwitchTheWindow) {
  null_window win;
  win.create({"t", 300, 200, false});
  null_system system;
  present_parameters p = windowed_params(800, 600);
  p.windowed = false;
  p.device_window = &win;
  // Creating with windowed false switches the window to full screen, with client bounds equal to
  // the 800 x 600 back buffer.
  auto dev = make(system, p, &win);
  EXPECT_TRUE(win.is_fullscreen());
  EXPECT_EQ(win.client_bounds(), (rect{0, 0, 800, 600}));
  // This reset names no device window. The window is checked only after the next reset, which
  // names it.
  ASSERT_EQ(dev->reset(windowed_params(300, 200)), result::ok);
  p = windowed_params(300, 200);
  p.device_window = &win;
  ASSERT_EQ(dev->reset(p), result::ok);
  EXPECT_FALSE(win.is_fullscreen());
  EXPECT_EQ(win.client_bounds().width(), 300);
  // Releasing a full-screen device gives the desktop back.
  p.windowed = false;
  ASSERT_EQ(dev->reset(p), result::ok);
  EXPECT_TRUE(win.is_fullscreen());
  // Destroying the device while it is full screen returns the window to windowed.
  dev.reset();
  EXPECT_FALSE(win.is_fullscreen());
}

TEST(NullSystem, ReportsTheConfiguredAdapters) {
  null_system system;
  EXPECT_EQ(system.adapter_count(), 1u);
  display_mode mode;
  ASSERT_EQ(system.adapter_display_mode(0, mode), result::ok);
  // The adapter's current mode defaults to 1024 x 768 at 60 Hz in x8r8g8b8.
  EXPECT_EQ(mode, (display_mode{1024, 768, 60, format::x8r8g8b8}));
  // Five modes are listed for x8r8g8b8 and none for r5g6b5. Indices run 0 to 4: index 4 gives the
  // 1280-wide mode, and index 5 is refused.
  EXPECT_EQ(system.adapter_mode_count(0, format::x8r8g8b8), 5u);
  EXPECT_EQ(system.adapter_mode_count(0, format::r5g6b5), 0u);
  ASSERT_EQ(system.enum_adapter_modes(0, format::x8r8g8b8, 4, mode), result::ok);
  EXPECT_EQ(mode.width, 1280u);
  EXPECT_EQ(system.enum_adapter_modes(0, format::x8r8g8b8, 5, mode), result::invalid_call);
  EXPECT_EQ(system.check_device_type(0, device_type::hal, format::x8r8g8b8, format::r5g6b5, true), result::not_available);
  EXPECT_EQ(system.check_depth_stencil_format(0, device_type::hal, format::x8r8g8b8, format::d32), result::not_available);
  std::uint32_t levels = 9;
  // levels starts at 9 so the check can show that an unavailable multisample type writes 0 into
  // it.
  EXPECT_EQ(system.check_multisample_type(0, device_type::hal, format::x8r8g8b8, true, 4, &levels), result::not_available);
  EXPECT_EQ(levels, 0u);
}

}  // namespace

namespace {

TEST(NullDeviceResources, TargetsFailOnRequestAndBlockAReset) {
  null_system system;
  auto dev = make(system, windowed_params(16, 16));
  auto& control = *system.control();
  // fail_target receives width, height, format and a depth flag; returning true makes that target
  // creation report out_of_video_memory.
  control.fail_target = [](std::uint32_t w, std::uint32_t, format f, bool depth) {
    return w > 1024 || (depth && f == format::d24s8);
  };
  std::unique_ptr<texture> t;
  EXPECT_EQ(dev->create_texture(2048, 2048, 1, usage_render_target, format::r32f, t), result::out_of_video_memory);
  EXPECT_EQ(t, nullptr);
  // Plain textures never fail on request; bad sizes and formats are refused.
  EXPECT_EQ(dev->create_texture(2048, 16, 0, usage_none, format::dxt1, t), result::ok);
  // Zero levels asks for the full chain: a largest side of 2048 gives log2(2048) + 1 = 12 levels.
  EXPECT_EQ(t->level_count(), 12u);
  EXPECT_EQ(dev->create_texture(0, 16, 1, usage_none, format::dxt1, t), result::invalid_call);
  // d16 as a render-target texture is refused as unavailable.
  EXPECT_EQ(dev->create_texture(16, 16, 1, usage_render_target, format::d16, t), result::not_available);
  std::unique_ptr<surface> depth;
  EXPECT_EQ(dev->create_depth_stencil_surface(512, 512, format::d24s8, multisample_none, 0, true, depth),
            result::out_of_video_memory);
  ASSERT_EQ(dev->create_depth_stencil_surface(512, 512, format::d16, multisample_none, 0, true, depth), result::ok);
  // Three requests went through fail_target: the render-target texture and the two depth surfaces.
  // The plain textures and the refused d16 texture are not counted.
  EXPECT_EQ(control.target_requests, 3);
  EXPECT_EQ(dev->outstanding_resources(), 1u);
  // A reset is refused while a created resource is still held; releasing the depth surface lets it
  // through.
  EXPECT_EQ(dev->reset(windowed_params(16, 16)), result::invalid_call);
  depth.reset();
  EXPECT_EQ(dev->reset(windowed_params(16, 16)), result::ok);
  EXPECT_EQ(dev->outstanding_resources(), 0u);
}

TEST(NullDeviceResources, BuffersLockInsideTheirRangeOnce) {
  null_system system;
  auto dev = make(system, windowed_params(16, 16));
  std::unique_ptr<vertex_buffer> vb;
  ASSERT_EQ(dev->create_vertex_buffer(64, true, vb), result::ok);
  void* data = nullptr;
  // 60 + 8 = 68 runs past the 64-byte buffer, so the lock is refused and data is left untouched.
  EXPECT_EQ(vb->lock(60, 8, lock_no_overwrite, data), result::invalid_call);
  EXPECT_EQ(data, nullptr);
  // A size of zero is accepted; at offset zero the test later reads all 64 bytes through such a
  // lock.
  ASSERT_EQ(vb->lock(16, 0, lock_discard, data), result::ok);
  EXPECT_EQ(vb->lock(0, 4, lock_none, data), result::invalid_call);  // already locked
  EXPECT_EQ(vb->unlock(), result::ok);
  EXPECT_EQ(vb->unlock(), result::invalid_call);
  // A new buffer reads as zeros and keeps what a lock wrote.
  ASSERT_EQ(vb->lock(0, 0, lock_none, data), result::ok);
  auto* bytes = static_cast<std::uint8_t*>(data);
  EXPECT_EQ(std::count(bytes, bytes + 64, 0), 64);
  bytes[63] = 7;
  ASSERT_EQ(vb->unlock(), result::ok);
  ASSERT_EQ(vb->lock(60, 4, lock_none, data), result::ok);
  // The pointer from a lock at offset 60 points at byte 60, so index 3 is byte 63, written by the
  // earlier lock.
  EXPECT_EQ(static_cast<std::uint8_t*>(data)[3], 7);
  ASSERT_EQ(vb->unlock(), result::ok);
  std::unique_ptr<index_buffer> ib;
  EXPECT_EQ(dev->create_index_buffer(0, false, ib), result::invalid_call);
  // Draws need a scene, a layout and a stream.
  std::unique_ptr<vertex_layout> layout;
  ASSERT_EQ(dev->create_vertex_layout({{0, 0, vertex_element_type::float3, vertex_usage::position, 0}}, layout),
            result::ok);
  // A draw is refused outside begin_scene, then again with a layout but no stream source.
  EXPECT_EQ(dev->draw_primitive(primitive_type::triangle_list, 0, 1), result::invalid_call);
  dev->begin_scene();
  dev->set_vertex_layout(layout.get());
  EXPECT_EQ(dev->draw_primitive(primitive_type::triangle_list, 0, 1), result::invalid_call);
  // A stride of 12 bytes matches the single float3 position element.
  dev->set_stream_source(0, vb.get(), 0, 12);
  EXPECT_EQ(dev->draw_primitive(primitive_type::triangle_list, 0, 1), result::ok);
  dev->end_scene();
  // Only the successful draw is counted.
  EXPECT_EQ(system.control()->draws, 1);
}

// The count of states taken: each kind of set counts, the states of an effect
// pass count, a rejected set does not. The states themselves are listed only
// once asked for: a run without a display goes on for as long as it is asked
// to, and the list would grow with every frame.
TEST(NullDevice, CountsTheStatesItTakesAndListsThemOnlyWhenAsked) {
  null_system system;
  auto dev = make(system, windowed_params(16, 16));
  EXPECT_EQ(dev->state_sets(), 0u);
  // Render, sampler and texture-stage sets each count as one.
  dev->set_render_state(render_state::z_enable, 0);
  dev->set_sampler_state(1, sampler_state::min_filter, 1);
  dev->set_texture_stage_state(0, texture_stage_state::color_op, 1);
  EXPECT_EQ(dev->state_sets(), 3u);
  // Stage max_texture_stages is one past the last stage, so the set is refused and the count stays
  // at 3.
  EXPECT_EQ(dev->set_sampler_state(max_texture_stages, sampler_state::min_filter, 1), result::invalid_call);
  EXPECT_EQ(dev->state_sets(), 3u);
  EXPECT_TRUE(system.control()->state_changes.empty());
  // Recording is switched on after the first three sets, so those are never listed.
  system.control()->record_state_changes = true;

  std::unique_ptr<effect> e;
  std::string errors;
  ASSERT_EQ(dev->create_effect("@vertex v\nvoid main() {}\n@fragment f\nvoid main() {}\n"
                               "@technique t\n@pass vertex=v fragment=f\n@state z_enable false\n"
                               "@state cull_mode none\n",
                               e, errors),
            result::ok)
      << errors;
  ASSERT_EQ(e->set_technique(e->get_technique_by_name("t")), result::ok);
  std::uint32_t passes = 0;
  ASSERT_EQ(e->begin(passes), result::ok);
  ASSERT_EQ(e->begin_pass(0), result::ok);
  // 3 earlier sets plus the pass's two @state lines give 5.
  EXPECT_EQ(dev->state_sets(), 5u);
  e->end_pass();
  e->end();
  // The effect pass's two states, listed from the moment it was asked.
  EXPECT_EQ(system.control()->state_changes.size(), 2u);
}

}  // namespace
