// Messages posted by game code wait in a ring of 32 until a screen flushes
// them into the message log.
#include <gtest/gtest.h>

#include <string>

#include "widgets/support/ui_test_support.h"

namespace hm {
namespace {

// SetUp points the global message log at the fixture's resources and font so a flush can build
// line meshes. TearDown empties the queue and releases the meshes before unhooking them, because
// the global manager outlives each test.
class PendingMessages : public test::ui_test {
 protected:
  void SetUp() override {
    test::ui_test::SetUp();
    g_ui_manager.messages.resources = &resources;
    g_ui_manager.messages.font = &font;
  }
  void TearDown() override {
    g_ui_manager.pending_messages = {};
    g_ui_manager.release_meshes();
    g_ui_manager.messages.resources = nullptr;
    g_ui_manager.messages.font = nullptr;
    test::ui_test::TearDown();
  }
  // The log may already hold lines, so the tests compare against a count taken before the call.
  std::size_t log_lines() const { return g_ui_manager.messages.log_history.size(); }
};

// An empty queue still fills both outputs: pop returns false with the text "No messages" and the
// colour 0xFFFFFFFF.
TEST_F(PendingMessages, FlushingAnEmptyQueueAddsNothingAndPopSaysSo) {
  const std::size_t before = log_lines();
  g_ui_manager.flush_pending_messages();
  EXPECT_EQ(log_lines(), before);
  ruv_string t;
  std::uint32_t c = 0;
  EXPECT_FALSE(g_ui_manager.pending_messages.pop(t, c));
  EXPECT_EQ(std::string(t.view()), "No messages");
  EXPECT_EQ(c, 0xFFFFFFFFu);
}

// With head at 31, the first push lands in slot 31 and the second in (31 + 1) % 32 = 0. Each pop
// moves head on modulo 32.
TEST_F(PendingMessages, RingWrapsFromSlot31ToSlot0) {
  pending_message_queue q;
  q.head = 31;
  q.push(ruv_string("a"), 1);
  q.push(ruv_string("b"), 2);
  EXPECT_EQ(std::string(q.texts[31].view()), "a");
  EXPECT_EQ(std::string(q.texts[0].view()), "b");
  ruv_string t;
  std::uint32_t c = 0;
  ASSERT_TRUE(q.pop(t, c));
  EXPECT_EQ(q.head, 0);
  ASSERT_TRUE(q.pop(t, c));
  EXPECT_EQ(std::string(t.view()), "b");
  EXPECT_EQ(c, 2u);
  EXPECT_EQ(q.head, 1);
  EXPECT_EQ(q.count, 0);
}

// Pushes "0" to "32". The count stops at 32, and the flush logs "0" to "31" in order, so the
// newest message is the one dropped.
TEST_F(PendingMessages, The33rdMessageIsLostAndTheWaitingOnesShowInOrder) {
  for (int i = 0; i < 33; ++i) g_ui_manager.pending_messages.push(ruv_string(std::to_string(i)), 0xFF000000u + static_cast<std::uint32_t>(i));
  EXPECT_EQ(g_ui_manager.pending_messages.count, 32);
  const std::size_t before = log_lines();
  g_ui_manager.flush_pending_messages();
  EXPECT_EQ(g_ui_manager.pending_messages.count, 0);
  ASSERT_EQ(log_lines(), before + 32);
  const auto& history = g_ui_manager.messages.log_history;
  for (int i = 0; i < 32; ++i)
    EXPECT_EQ(std::string(history[before + static_cast<std::size_t>(i)].view()), std::to_string(i));
}

// The second step shows the fade stopping at 0 rather than going to -0.01, and the rebuild not
// running again, so the rebuild flag is cleared once handled.
TEST_F(PendingMessages, InputStepEndsWithTheTimersAndOnePendingRebuild) {
  int rebuilds = 0;
  g_ui_manager.pending_rebuild = [&] { ++rebuilds; };
  g_ui_manager.post_overlay_buffer(ruv_string("first"), 0xFF00FF00u);
  g_ui_manager.post_overlay_buffer(ruv_string("second"), 0xFF00FF00u);
  g_ui_manager.fade = 0.05f;
  g_ui_manager.rebuild = 1;
  const std::size_t before = log_lines();
  step(0.5f, 0.3f, {}, 0.3f);
  // Only the newer buffered message waited; the fade falls by 0.03.
  ASSERT_EQ(log_lines(), before + 1);
  EXPECT_EQ(std::string(g_ui_manager.messages.log_history.back().view()), "second");
  EXPECT_FLOAT_EQ(g_ui_manager.fade, 0.02f);
  EXPECT_EQ(rebuilds, 1);
  step(0.5f, 0.3f, {}, 0.3f);
  EXPECT_EQ(log_lines(), before + 1);
  EXPECT_FLOAT_EQ(g_ui_manager.fade, 0.0f);
  EXPECT_EQ(rebuilds, 1);
  // The callback captures the local counter by reference, so it must not outlive this test.
  g_ui_manager.pending_rebuild = nullptr;
}

}  // namespace
}  // namespace hm
