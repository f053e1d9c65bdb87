/*
 * Puts the platform window interface on SDL2: it starts SDL video, makes and manages one
 * OpenGL-ready game window, turns SDL events into window_events, and routes message boxes and the
 * clipboard. init_video must succeed before a window exists; create calls it itself.
 * g_video_started links init_video, video_driver_name and shutdown_video. When no display can be
 * reached, it falls back to the offscreen driver. Message boxes and the clipboard then go to
 * stderr and a process-local string. Each event poll first drains text code points held back from
 * an earlier SDL text event, then lets tool windows claim their events, then translates what is
 * left.
 */
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "platform/library_messages.h"
#include "platform/window/message_box.h"
#include "platform/window/tool_window.h"
#include "platform/window/window.h"

namespace hm::platform {
namespace {

// Set by a successful init_video and cleared by shutdown_video; while it is set, further
// init_video calls return at once and the driver name can be read.
bool g_video_started = false;

// An empty value counts as unset, so DISPLAY= in the environment is treated like no DISPLAY at
// all.
bool env_set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// Each engine bit covers both keys of a pair (KMOD_SHIFT is left or right shift); other modifiers
// are dropped. For example, KMOD_LSHIFT|KMOD_RCTRL gives shift|control.
std::uint32_t modifiers_of(Uint16 mod) {
  std::uint32_t m = 0;
  if (mod & KMOD_SHIFT) m |= modifier::shift;
  if (mod & KMOD_CTRL) m |= modifier::control;
  if (mod & KMOD_ALT) m |= modifier::alt;
  return m;
}

// The engine numbers left 0, right 1, middle 2, while SDL numbers left 1, middle 2, right 3, so
// middle and right swap places; further buttons just move down by one, e.g. SDL_BUTTON_X1 (4)
// becomes 3.
int button_of(Uint8 sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return sdl_button - 1;
  }
}

// Decodes UTF-8 into code points; malformed bytes are skipped.
void append_code_points(const char* text, std::deque<std::uint32_t>& out) {
  // The lead byte's high bits give the count of continuation bytes, and its low bits start the
  // code point. For example, "é" is 0xC3 0xA9: 0xC3 gives c = 0x03 with one extra byte, then c =
  // (0x03 << 6) | 0x29 = 0xE9.
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    std::uint32_t c = *p;
    int extra = 0;
    if (c < 0x80) {
      extra = 0;
    } else if ((c & 0xE0) == 0xC0) {
      c &= 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      c &= 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      c &= 0x07;
      extra = 3;
    } else {
      // A stray continuation byte or a byte of 0xF8 or above is dropped on its own.
      ++p;
      continue;
    }
    ++p;
    bool ok = true;
    for (int i = 0; i < extra; ++i) {
      // The terminating NUL fails this test too, so a sequence cut short at the end of the string
      // stops here instead of reading past it.
      if ((p[i] & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (p[i] & 0x3F);
    }
    // The lead byte is already consumed but p still points at the byte that failed, so that byte
    // is tried again as a new lead; a NUL there ends the outer loop.
    if (!ok) continue;
    p += extra;
    out.push_back(c);
  }
}

// Owns at most one SDL_Window. Full-screen state, cursor visibility, clipping and the mouse hold
// are kept in fields so the getters answer without asking SDL.
class sdl_window final : public window {
 public:
  // Goes through destroy so the grab and relative mouse mode are released before the window goes.
  ~sdl_window() override { destroy(); }

  // A second call with a window present does nothing and reports success. The window is made
  // hidden, so show must follow once the caller has finished setting it up.
  bool create(const window_create_params& params) override {
    if (window_) return true;
    if (!init_video()) return false;
    const rect area = usable_desktop_area();
    // Centres the client area on the usable desktop: an area at (0, 0) of 1920x1040 with a
    // 1280x720 client gives x = 320, y = 160.
    const int x = area.left + (area.width() - params.client_width) / 2;
    const int y = area.top + (area.height() - params.client_height) / 2;
    // Some drivers fix the pixel format when the window is made: ask for what the
    // graphics device will want (OpenGL 3.3 core, depth and stencil).
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_OPENGL;
    if (params.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(params.caption.c_str(), x, y, params.client_width,
                               params.client_height, flags);
    if (!window_) {
      // A driver without OpenGL still gives a window for the null device.
      flags &= ~SDL_WINDOW_OPENGL;
      window_ = SDL_CreateWindow(params.caption.c_str(), x, y, params.client_width,
                                 params.client_height, flags);
    }
    if (!window_) {
      std::fprintf(stderr, "Could not create the window: %s\n", SDL_GetError());
      return false;
    }
    // A window shrunk to nothing would give the graphics device a zero-sized drawable.
    SDL_SetWindowMinimumSize(window_, 100, 100);
    fullscreen_ = params.fullscreen;
    return true;
  }

  bool exists() const override { return window_ != nullptr; }

  // Releases the grab and relative mode first so the pointer is not left captured by a window that
  // no longer exists; a call with no window returns at once.
  void destroy() override {
    if (!window_) return;
    SDL_SetWindowGrab(window_, SDL_FALSE);
    if (mouse_held_) SDL_SetRelativeMouseMode(SDL_FALSE);
    mouse_held_ = false;
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }

  void show() override {
    if (window_) SDL_ShowWindow(window_);
  }
  void raise_and_focus() override {
    if (!window_) return;
    SDL_RaiseWindow(window_);
    SDL_SetWindowInputFocus(window_);
  }

  void set_caption(const std::string& caption) override {
    if (window_) SDL_SetWindowTitle(window_, caption.c_str());
  }
  // Empty when no window exists.
  std::string caption() const override { return window_ ? SDL_GetWindowTitle(window_) : ""; }

  // Leaving full screen restores frame, size and place only when the window was in full screen.
  // Entering uses desktop full screen unless a mode is given and SDL both finds a close mode and
  // applies it, in which case exclusive full screen is used. False whenever SDL refuses the
  // switch.
  bool set_fullscreen(bool fullscreen, const screen_mode* mode) override {
    if (!window_) return false;
    if (!fullscreen) {
      if (SDL_SetWindowFullscreen(window_, 0) != 0) return false;
      if (fullscreen_) {
        // Back to the frame and the place the window had before.
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, windowed_place_.w, windowed_place_.h);
        SDL_SetWindowPosition(window_, windowed_place_.x, windowed_place_.y);
      }
      fullscreen_ = false;
      return true;
    }
    Uint32 flag = SDL_WINDOW_FULLSCREEN_DESKTOP;
    // A negative index means SDL could not tell, and display 0 is used then.
    const int found = SDL_GetWindowDisplayIndex(window_);
    const int display = found < 0 ? 0 : found;
    if (mode) {
      // A format of 0 leaves the pixel format to SDL; the closest mode may differ in size or rate
      // from the one asked for.
      SDL_DisplayMode wanted{0, mode->width, mode->height, mode->refresh_rate, nullptr};
      SDL_DisplayMode closest;
      if (SDL_GetClosestDisplayMode(display, &wanted, &closest) &&
          SDL_SetWindowDisplayMode(window_, &closest) == 0)
        flag = SDL_WINDOW_FULLSCREEN;
    }
    // The windowed place is saved only when coming from a window, so moving between two
    // full-screen modes does not overwrite it with the screen's rectangle.
    if (!fullscreen_) {
      SDL_GetWindowPosition(window_, &windowed_place_.x, &windowed_place_.y);
      SDL_GetWindowSize(window_, &windowed_place_.w, &windowed_place_.h);
    }
    // Without a window manager to honour the full-screen request (a bare X
    // server) the window would keep its windowed frame and place while the
    // picture is drawn for the whole screen: the window covers the display
    // itself first, and the request then does the rest where it is honoured.
    SDL_Rect screen{0, 0, 0, 0};
    if (SDL_GetDisplayBounds(display, &screen) == 0 && screen.w > 0 && screen.h > 0) {
      SDL_SetWindowBordered(window_, SDL_FALSE);
      SDL_SetWindowPosition(window_, screen.x, screen.y);
      SDL_SetWindowSize(window_, screen.w, screen.h);
    }
    if (SDL_SetWindowFullscreen(window_, flag) != 0) return false;
    fullscreen_ = true;
    return true;
  }
  bool is_fullscreen() const override { return fullscreen_; }

  // The client rectangle grown by the frame. For example, client (100, 100)-(900, 700) with a
  // 30-pixel top and 1-pixel sides and bottom gives (99, 70)-(901, 701). When SDL cannot report
  // borders, the client rectangle is returned as is.
  rect bounds() const override {
    rect r = client_bounds();
    int top = 0, left = 0, bottom = 0, right = 0;
    if (window_ && SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0) {
      r.left -= left;
      r.top -= top;
      r.right += right;
      r.bottom += bottom;
    }
    return r;
  }

  // Left, top, right, bottom in desktop coordinates, right and bottom being position plus size; an
  // empty rect when there is no window.
  rect client_bounds() const override {
    if (!window_) return {};
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &w, &h);
    return {x, y, x + w, y + h};
  }

  // The inverse of bounds: the client area is placed inside the outer rect by the border sizes. It
  // is ignored in full screen. If the borders leave no positive width or height, only the position
  // changes; if SDL gives no border sizes, they stay 0 and the outer rect is taken as the client.
  void set_bounds(const rect& outer) override {
    if (!window_ || fullscreen_) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right);
    SDL_SetWindowPosition(window_, outer.left + left, outer.top + top);
    const int w = outer.width() - left - right;
    const int h = outer.height() - top - bottom;
    if (w > 0 && h > 0) SDL_SetWindowSize(window_, w, h);
  }

  void client_size(int& width, int& height) const override {
    width = height = 0;
    if (!window_) return;
    // For an OpenGL window the drawable size is in pixels, which can exceed the window size on
    // high-density displays; the graphics viewport needs the pixel figure.
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_OPENGL)
      SDL_GL_GetDrawableSize(window_, &width, &height);
    else
      SDL_GetWindowSize(window_, &width, &height);
  }

  void show_cursor(bool shown) override {
    cursor_shown_ = shown;
    // SDL's cursor visibility is global, so this takes effect even with no window.
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
  }
  void clip_cursor(bool clipped) override {
    cursor_clipped_ = clipped;
    // Without a window only the flag is kept; create does not apply it later.
    if (window_) SDL_SetWindowGrab(window_, clipped ? SDL_TRUE : SDL_FALSE);
  }
  bool cursor_shown() const override { return cursor_shown_; }
  bool cursor_clipped() const override { return cursor_clipped_; }
  // SDL reports the position relative to the window that has the mouse focus.
  void cursor_position(int& x, int& y) const override { SDL_GetMouseState(&x, &y); }
  void hold_mouse(bool held) override {
    mouse_held_ = held;
    // Relative mode needs a window with the focus; SDL takes it up again when
    // the focus comes back.
    if (window_) SDL_SetRelativeMouseMode(held ? SDL_TRUE : SDL_FALSE);
  }
  bool mouse_held() const override { return mouse_held_; }

  // The usable area leaves out panels and taskbars; if SDL cannot give a non-empty one, the whole
  // desktop mode at (0, 0) is used.
  rect usable_desktop_area() const override {
    SDL_Rect r{0, 0, 0, 0};
    const int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &r) != 0 || r.w <= 0 || r.h <= 0) {
      const screen_mode m = desktop_mode();
      return {0, 0, m.width, m.height};
    }
    return {r.x, r.y, r.x + r.w, r.y + r.h};
  }

  screen_mode desktop_mode() const override {
    SDL_DisplayMode mode;
    const int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    // With no mode from SDL the answer is a fixed 1024x768, 60 Hz, 32 bits.
    if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) != 0) return {1024, 768, 60, 32};
    const int bits = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
    // 24-bit formats are reported as 32 bits per pixel.
    return {mode.w, mode.h, mode.refresh_rate, bits == 24 ? 32 : bits};
  }

  // Returns false only when SDL's queue is empty; events that yield nothing are skipped in the
  // loop so one call can consume several SDL events.
  bool poll_event(window_event& event) override {
    while (true) {
      if (take_pending(event)) return true;
      SDL_Event e;
      if (!SDL_PollEvent(&e)) return false;
      // Must come before take_tool_window_event, which would otherwise swallow the focus change
      // without the game hearing of it.
      if (tool_window_took_focus(e, event)) return deliver(event);
      if (take_tool_window_event(&e)) continue;
      if (translate(e, event)) return deliver(event);
    }
  }

  // Blocks until an event the game receives arrives; false only when SDL_WaitEvent reports an
  // error.
  bool wait_event(window_event& event) override {
    while (true) {
      if (take_pending(event)) return true;
      SDL_Event e;
      if (!SDL_WaitEvent(&e)) return false;
      if (tool_window_took_focus(e, event)) return deliver(event);
      if (take_tool_window_event(&e)) continue;
      if (translate(e, event)) return deliver(event);
    }
  }

  void* native_handle() const override { return window_; }

 private:
  // Always true, so callers can return its result directly; the listener sees only the kinds
  // is_listener_event accepts, while the caller gets every kind.
  bool deliver(window_event& event) {
    if (listener_ && is_listener_event(event.kind)) listener_->on_input_event(event);
    return true;
  }

  // Code points left from one SDL text event come out one per call, in order, before any newer SDL
  // event is read.
  bool take_pending(window_event& event) {
    if (pending_text_.empty()) return false;
    event = window_event{};
    event.kind = window_event_kind::text;
    event.character = pending_text_.front();
    pending_text_.pop_front();
    return deliver(event);
  }

  // One of the game's tool windows (the edit-mode dialog, the script
  // debugger) got the focus: the game counts as still active, since without
  // frames the tool window would not draw or take its clicks. The tool
  // window keeps its own copy of the event.
  bool tool_window_took_focus(const SDL_Event& e, window_event& out) {
    if (e.type != SDL_WINDOWEVENT || e.window.event != SDL_WINDOWEVENT_FOCUS_GAINED) return false;
    if (!is_tool_window(e.window.windowID)) return false;
    // Its result is ignored: the event is handed over here and reported to the game as activation.
    take_tool_window_event(&e);
    out = window_event{};
    out.kind = window_event_kind::activated;
    return true;
  }

  // False means the event has no counterpart here: an unhandled type, an event of another window,
  // or text with no valid code point.
  bool translate(const SDL_Event& e, window_event& out) {
    out = window_event{};
    switch (e.type) {
      case SDL_QUIT:
        out.kind = window_event_kind::close;
        return true;
      case SDL_WINDOWEVENT:
        // Window events for any other window, such as tool windows that did not claim them, are
        // dropped.
        if (!window_ || e.window.windowID != SDL_GetWindowID(window_)) return false;
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE: out.kind = window_event_kind::close; return true;
          case SDL_WINDOWEVENT_FOCUS_GAINED: out.kind = window_event_kind::activated; return true;
          case SDL_WINDOWEVENT_FOCUS_LOST: out.kind = window_event_kind::deactivated; return true;
          case SDL_WINDOWEVENT_MINIMIZED: out.kind = window_event_kind::minimized; return true;
          case SDL_WINDOWEVENT_MAXIMIZED: out.kind = window_event_kind::maximized; return true;
          case SDL_WINDOWEVENT_RESTORED: out.kind = window_event_kind::restored; return true;
          case SDL_WINDOWEVENT_EXPOSED: out.kind = window_event_kind::exposed; return true;
          case SDL_WINDOWEVENT_ENTER: out.kind = window_event_kind::mouse_entered; return true;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            out.kind = window_event_kind::resized;
            // SDL gives the new size in window coordinates, not drawable pixels.
            out.width = e.window.data1;
            out.height = e.window.data2;
            return true;
          default: return false;
        }
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        out.kind = e.type == SDL_KEYDOWN ? window_event_kind::key_down : window_event_kind::key_up;
        out.scancode = e.key.keysym.scancode;
        out.modifiers = modifiers_of(e.key.keysym.mod);
        out.repeat = e.key.repeat != 0;
        return true;
      case SDL_TEXTINPUT:
        // One SDL text event can hold several code points (pasted or composed text). The queue is
        // empty here because take_pending drained it first, so its front is this event's first
        // code point and the rest wait for the next calls.
        append_code_points(e.text.text, pending_text_);
        if (pending_text_.empty()) return false;
        out.kind = window_event_kind::text;
        out.character = pending_text_.front();
        pending_text_.pop_front();
        return true;
      case SDL_MOUSEMOTION:
        out.kind = window_event_kind::mouse_move;
        out.x = e.motion.x;
        out.y = e.motion.y;
        out.dx = e.motion.xrel;
        out.dy = e.motion.yrel;
        // Mouse events carry no modifiers, so the keyboard state as SDL holds it when the event is
        // handled is used.
        out.modifiers = modifiers_of(SDL_GetModState());
        return true;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        out.kind = e.type == SDL_MOUSEBUTTONDOWN ? window_event_kind::mouse_button_down
                                                 : window_event_kind::mouse_button_up;
        out.button = button_of(e.button.button);
        out.x = e.button.x;
        out.y = e.button.y;
        out.modifiers = modifiers_of(SDL_GetModState());
        return true;
      case SDL_MOUSEWHEEL:
        out.kind = window_event_kind::mouse_wheel;
        // A flipped wheel reports reversed values; negating them keeps a positive dy the same
        // physical direction whatever the setting. dx is not corrected.
        out.dy = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        out.dx = e.wheel.x;
        return true;
      default:
        return false;
    }
  }

  SDL_Window* window_ = nullptr;
  // Tracks the full-screen state this class set; set_fullscreen reads it to decide whether to save
  // or restore the windowed place.
  bool fullscreen_ = false;
  // The windowed place and size that leaving full screen gives back.
  SDL_Rect windowed_place_{0, 0, 0, 0};
  bool cursor_shown_ = true;
  bool cursor_clipped_ = false;
  bool mouse_held_ = false;
  // Code points decoded from a text event and not yet delivered.
  std::deque<std::uint32_t> pending_text_;
};

// Used when no dialog can be shown: prints "[caption] text" and answers as if the first button had
// been taken, yes for yes/no and ok otherwise, including ok/cancel.
message_box_result stderr_box(std::string_view caption, std::string_view text,
                              message_box_buttons buttons) {
  const std::string line = "[" + std::string(caption) + "] " + std::string(text) + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  return buttons == message_box_buttons::yes_no ? message_box_result::yes : message_box_result::ok;
}

message_box_result sdl_message_box(std::string_view caption, std::string_view text,
                                   message_box_icon icon, message_box_buttons buttons) {
  // The offscreen and dummy drivers have nothing to show a dialog on.
  if (!video_has_display()) return stderr_box(caption, text, buttons);
  const std::string caption_text(caption);
  const std::string body(text);
  // No button set here uses more than two.
  SDL_MessageBoxButtonData data[2];
  int count = 0;
  switch (buttons) {
    case message_box_buttons::ok:
      // With a single button, both Return and Escape choose it.
      data[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                       static_cast<int>(message_box_result::ok), "OK"};
      break;
    case message_box_buttons::ok_cancel:
      data[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, static_cast<int>(message_box_result::ok), "OK"};
      data[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                       static_cast<int>(message_box_result::cancel), "Cancel"};
      break;
    case message_box_buttons::yes_no:
      data[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, static_cast<int>(message_box_result::yes), "Yes"};
      data[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, static_cast<int>(message_box_result::no), "No"};
      break;
  }
  // Any icon other than warning or information shows the error icon.
  Uint32 flags = SDL_MESSAGEBOX_ERROR;
  if (icon == message_box_icon::warning) flags = SDL_MESSAGEBOX_WARNING;
  if (icon == message_box_icon::information) flags = SDL_MESSAGEBOX_INFORMATION;
  // No parent window and SDL's default colours.
  SDL_MessageBoxData box{flags, nullptr, caption_text.c_str(), body.c_str(), count, data, nullptr};
  int pressed = -1;
  // A dialog SDL cannot show falls back to the stderr answer.
  if (SDL_ShowMessageBox(&box, &pressed) != 0) return stderr_box(caption, text, buttons);
  if (pressed < 0) {
    // Closed without a button: the escape answer.
    if (buttons == message_box_buttons::ok) return message_box_result::ok;
    return buttons == message_box_buttons::yes_no ? message_box_result::no : message_box_result::cancel;
  }
  // Each button id is the result's own enum value, so the pressed id converts straight back.
  return static_cast<message_box_result>(pressed);
}

}  // namespace

// A failed start leaves g_video_started clear, so a later call tries again from the beginning.
bool init_video() {
  if (g_video_started) return true;
  // SDL's own messages join the other libraries' on their way to the log.
  SDL_LogSetOutputFunction(
      [](void*, int, SDL_LogPriority, const char* message) {
        post_library_message(std::string("SDL: ") + (message ? message : ""));
      },
      nullptr);
  const bool has_display = env_set("DISPLAY") || env_set("WAYLAND_DISPLAY");
  // With no display variable and no driver named by the user, offscreen is chosen up front instead
  // of waiting for a display driver to fail; a driver named in SDL_VIDEODRIVER is left to SDL.
  if (!env_set("SDL_VIDEODRIVER") && !has_display) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  // The display libraries SDL tries in turn print why one cannot connect
  // (a display that is gone, no runtime folder); those lines go to the log.
  scoped_stderr_capture quiet;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    // A display that cannot be reached: go on offscreen.
    post_library_message(std::string("Video driver failed (") + SDL_GetError() + "); using the offscreen driver.");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // Only when the offscreen driver fails too does video count as unavailable.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  }
  g_video_started = true;
  return true;
}

std::string video_driver_name() {
  // Empty until video has started, which video_has_display reads as no display.
  if (!g_video_started) return {};
  const char* name = SDL_GetCurrentVideoDriver();
  return name ? name : "";
}

bool video_has_display() {
  const std::string name = video_driver_name();
  // The offscreen and dummy drivers run without a screen, so message boxes and the clipboard use
  // their fallbacks.
  return !name.empty() && name != "offscreen" && name != "dummy";
}

namespace {
// The clipboard of a run with no display to share one with.
std::string g_process_clipboard;
// Tells a clipboard never written apart from one set to the empty string.
bool g_process_clipboard_set = false;
}  // namespace

bool set_clipboard_text(std::string_view text) {
  if (video_has_display()) {
    // The view need not end in a NUL, and SDL wants a C string.
    const std::string copy(text);
    return SDL_SetClipboardText(copy.c_str()) == 0;
  }
  g_process_clipboard.assign(text);
  g_process_clipboard_set = true;
  return true;
}

// out is left untouched whenever false is returned.
bool get_clipboard_text(std::string& out) {
  if (video_has_display()) {
    if (!SDL_HasClipboardText()) return false;
    char* text = SDL_GetClipboardText();
    if (!text) return false;
    out = text;
    // SDL allocates the returned text; it is freed only after being copied into out.
    SDL_free(text);
    return true;
  }
  if (!g_process_clipboard_set) return false;
  out = g_process_clipboard;
  return true;
}

void shutdown_video() {
  if (!g_video_started) return;
  // Clears the flag so a later init_video starts SDL video afresh.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  g_video_started = false;
}

// The window has no SDL window yet; create must be called before it shows anything.
std::unique_ptr<window> make_sdl_window() { return std::make_unique<sdl_window>(); }

// sdl_message_box chooses between a dialog and stderr at each call, so it can be installed before
// video starts.
void install_window_message_boxes() { set_message_box_backend(&sdl_message_box); }

}  // namespace hm::platform
