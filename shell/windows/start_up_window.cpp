/*
 * Wraps the window object the window table had for an id so that a start-up step can run inside
 * that window's frame. Each forwarded call first lends this object's mode, state word, return
 * window and two parameters to the shown window, runs the shown window's method, then takes those
 * words back along with its root, so the dispatcher reads whatever the shown window changed.
 * install_start_up_window swaps the table's entry for the wrapper, and shown_window looks through
 * it.
 */
#include "shell/windows/start_up_window.h"

#include "widgets/windows/window_manager.h"

namespace hm {

start_up_window::start_up_window(std::unique_ptr<game_window> shown,
                                 std::function<void(start_up_window&, float)> step)
    : shown_(std::move(shown)), step_(std::move(step)) {
  // The wrapper starts out with the shown window's name and words, so the dispatcher sees the same
  // window before the first call is forwarded.
  if (shown_) {
    name = shown_->name;
    mode = shown_->mode;
    state_word = shown_->state_word;
    return_window = shown_->return_window;
  }
}

void start_up_window::lend_words() {
  if (!shown_) return;
  shown_->mode = mode;
  shown_->state_word = state_word;
  shown_->return_window = return_window;
  shown_->parameters[0] = parameters[0];
  shown_->parameters[1] = parameters[1];
}

// Root is only taken and never lent, so the shown window's build decides the widget tree that the
// wrapper reports.
void start_up_window::take_words() {
  if (!shown_) return;
  mode = shown_->mode;
  state_word = shown_->state_word;
  return_window = shown_->return_window;
  parameters[0] = shown_->parameters[0];
  parameters[1] = shown_->parameters[1];
  root = shown_->root;
}

// Root is cleared even when there is no shown window, so a left wrapper never keeps a stale tree.
void start_up_window::leave() {
  if (shown_) {
    lend_words();
    shown_->leave();
    take_words();
  }
  root = nullptr;
}

void start_up_window::build() {
  if (!shown_) return;
  lend_words();
  shown_->build();
  take_words();
}

void start_up_window::frame(float seconds) {
  if (shown_) {
    lend_words();
    shown_->frame(seconds);
    take_words();
  }
  // The step runs after the shown window's frame, and it also runs when there is no shown window
  // at all.
  if (step_) step_(*this, seconds);
}

void start_up_window::reset_hook() {
  if (!shown_) return;
  lend_words();
  shown_->reset_hook();
  take_words();
}

void start_up_window::write_state(binary_stream& s) {
  if (shown_) shown_->write_state(s);
}

void start_up_window::read_state(binary_stream& s) {
  if (shown_) shown_->read_state(s);
}

// Both start-up screens replace the whole stack when nothing says otherwise.
bool start_up_window::is_top_level() const { return shown_ ? shown_->is_top_level() : true; }

bool start_up_window::shows_cursor() const { return shown_ ? shown_->shows_cursor() : true; }

// An id that is on the stack is refused, so an open window's object is never swapped out from
// under it. The wrapper owns the table's former object, which may be null.
bool install_start_up_window(window_manager& windows, int id, std::function<void(start_up_window&, float)> step) {
  if (!window_manager::valid_id(id)) return false;
  for (int open : windows.stack)
    if (open == id) return false;
  auto w = std::make_unique<start_up_window>(std::move(windows.windows[id]), std::move(step));
  windows.windows[id] = std::move(w);
  return true;
}

game_window* shown_window(const window_manager& windows, int id) {
  game_window* w = windows.window(id);
  if (auto* s = dynamic_cast<start_up_window*>(w)) return s->shown();
  return w;
}

}  // namespace hm
