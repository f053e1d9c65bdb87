/*
 * Checks three primitives from platform/thread.h. An auto_reset_event holds at most one pending
 * signal, and the first wait that takes it clears it. A worker_thread runs one function at a time
 * and can be started again once joined. It rethrows the function's exception at join, and its
 * destructor joins. A critical_section can be taken again by the thread that holds it, and other
 * threads are shut out until every lock is undone.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace hm::platform {
namespace {

// wait(0) only polls the state without blocking, so each call here checks what the step before it
// left.
TEST(auto_reset_event, a_signal_is_taken_by_one_wait_and_does_not_add_up) {
  auto_reset_event event;
  EXPECT_FALSE(event.wait(0));  // starts clear

  event.signal();  // nobody waits: it stays set
  EXPECT_TRUE(event.wait(0));
  EXPECT_FALSE(event.wait(0));  // the wait cleared it

  event.signal();
  event.signal();
  EXPECT_TRUE(event.wait(wait_forever));
  EXPECT_FALSE(event.wait(10));  // two signals are still one

  // A constructor argument of true starts the event set, and reset() clears it without any wait
  // taking it.
  auto_reset_event set(true);
  set.reset();
  EXPECT_FALSE(set.wait(0));
  auto_reset_event initially(true);
  EXPECT_TRUE(initially.wait(0));
}

TEST(auto_reset_event, one_signal_releases_exactly_one_of_two_waiters) {
  auto_reset_event event;
  auto_reset_event woke;
  std::atomic<int> released{0};
  worker_thread first, second;
  // Both workers block on the same event, and each release is reported through `woke` so the main
  // thread can count releases one at a time.
  auto waiter = [&] {
    event.wait();
    ++released;
    woke.signal();
  };
  ASSERT_TRUE(first.start(waiter));
  ASSERT_TRUE(second.start(waiter));

  event.signal();
  ASSERT_TRUE(woke.wait(10000));
  // The other waiter must still be blocked: the event reset itself.
  EXPECT_FALSE(woke.wait(100));
  EXPECT_EQ(released.load(), 1);

  // This second signal frees the waiter still blocked; without it, the joins below would wait
  // forever.
  event.signal();
  first.join();
  second.join();
  EXPECT_EQ(released.load(), 2);
}

// The main thread waits on `done` before each new `work` signal, so no signal is ever sent while
// one is still pending. A merged signal would leave the worker short of its 2000 rounds. The
// events also order the unlocked reads of `shared`.
TEST(auto_reset_event, hands_work_back_and_forth_without_losing_a_signal) {
  auto_reset_event work, done;
  int shared = 0;
  worker_thread worker;
  ASSERT_TRUE(worker.start([&] {
    for (int i = 0; i < 2000; ++i) {
      work.wait();
      ++shared;
      done.signal();
    }
  }));
  for (int i = 0; i < 2000; ++i) {
    work.signal();
    ASSERT_TRUE(done.wait(10000)) << "round " << i;
    ASSERT_EQ(shared, i + 1);
  }
  worker.join();
}

TEST(worker_thread, runs_its_function_and_joins) {
  worker_thread worker;
  EXPECT_FALSE(worker.joinable());
  // join on a worker that never started returns at once.
  worker.join();  // nothing started: no effect

  auto_reset_event go;
  int result = 0;
  ASSERT_TRUE(worker.start([&] {
    // Waiting on `go` keeps the thread running while joinable() and the refused second start are
    // checked.
    go.wait();
    result = 42;
  }));
  EXPECT_TRUE(worker.joinable());
  EXPECT_FALSE(worker.start([] {}));  // one thread at a time

  go.signal();
  worker.join();
  EXPECT_FALSE(worker.joinable());
  EXPECT_EQ(result, 42);

  // Once joined, the same object runs another function.
  ASSERT_TRUE(worker.start([&] { result = 7; }));
  worker.join();
  EXPECT_EQ(result, 7);

  EXPECT_FALSE(worker.start(nullptr));
}

TEST(worker_thread, an_exception_from_the_function_comes_back_at_join) {
  worker_thread worker;
  ASSERT_TRUE(worker.start([] { throw std::runtime_error("worker failed"); }));
  EXPECT_THROW(worker.join(), std::runtime_error);
  EXPECT_FALSE(worker.joinable());

  // The destructor joins, and swallows what it cannot report.
  std::atomic<bool> ran{false};
  {
    worker_thread scoped;
    // The function throws from a worker whose destructor runs at the closing brace. The test only
    // gets past it if the destructor swallows the exception.
    ASSERT_TRUE(scoped.start([&] { ran = true; throw 1; }));
  }
  EXPECT_TRUE(ran.load());
}

TEST(critical_section, guards_shared_data_and_may_be_taken_again_by_its_holder) {
  critical_section section;
  long counter = 0;
  {
    // The workers' destructors join at the closing brace, so the count read below holds all 4 ×
    // 20000 increments.
    std::vector<worker_thread> workers(4);
    for (worker_thread& worker : workers) {
      ASSERT_TRUE(worker.start([&] {
        for (int i = 0; i < 20000; ++i) {
          critical_section_guard guard(section);
          ++counter;
        }
      }));
    }
  }
  EXPECT_EQ(counter, 80000);

  // lock followed by try_lock leaves the section held twice by this thread.
  section.lock();
  EXPECT_TRUE(section.try_lock());  // the holder may take it again
  bool other_got_it = true;
  worker_thread other;
  ASSERT_TRUE(other.start([&] {
    other_got_it = section.try_lock();
    if (other_got_it) section.unlock();
  }));
  other.join();
  EXPECT_FALSE(other_got_it);

  // One unlock of two leaves it held once, so another thread's try_lock still fails; only the
  // second unlock frees it.
  section.unlock();
  ASSERT_TRUE(other.start([&] { other_got_it = section.try_lock(); }));
  other.join();
  EXPECT_FALSE(other_got_it);  // still held once
  section.unlock();
  ASSERT_TRUE(other.start([&] {
    other_got_it = section.try_lock();
    if (other_got_it) section.unlock();
  }));
  other.join();
  EXPECT_TRUE(other_got_it);
}

}  // namespace
}  // namespace hm::platform
