#include <SDL2/SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <vector>

#include "platform/window/dialog.h"
#include "platform/window/imgui_panel.h"
#include "platform/window/tool_window.h"
#include "platform/window/window.h"

namespace hm::platform {

struct tool_window::impl {
  // A window of replayed input (tool_input_source) has no panel.
  bool replayed = false;
  // Unused when replayed is true; such windows never open a panel.
  imgui_panel_window panel;
  // SDL window ID of the panel, used to route events; stays 0 for replayed windows.
  Uint32 id = 0;
  std::vector<SDL_Event> events;  // this window's, waiting for its next frame
};

namespace {

// Raw pointers to the impls of open, non-replayed windows; open() adds them and close() removes
// them before the panel is closed, so routing never sees a dead window.
std::vector<tool_window::impl*> g_open_windows;

// The window an event belongs to; 0 for events of no window (quit).
Uint32 event_window(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_TEXTEDITING: return e.edit.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    // Event types not listed here, quit among them, belong to no window and fall through to the
    // game.
    default: return 0;
  }
}

ImU32 imgui_colour(std::uint32_t argb) {
  // Reorders ARGB into IM_COL32's r, g, b, a; for example, 0x80FF0000 gives red 255, green 0, blue
  // 0, alpha 128.
  return IM_COL32((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, (argb >> 24) & 0xFF);
}

class imgui_tool_ui final : public tool_ui {
 public:
  void text(const std::string& text) override { ImGui::TextWrapped("%s", text.c_str()); }

  bool combo(const char* label, const std::vector<std::string>& items, int& selected) override {
    return imgui_combo(label, items, selected, true);
  }

  bool button(const char* label) override { return ImGui::Button(label); }

  bool input_text(const char* label, std::string& text, std::size_t max_length) override {
    // One extra zero byte keeps the copy terminated; at most max_length characters come in, and
    // InputText cannot write past the buffer.
    std::vector<char> buffer(max_length + 1, '\0');
    std::copy_n(text.data(), std::min(text.size(), max_length), buffer.data());
    // On an untouched frame the caller's text is left as it was.
    if (!ImGui::InputText(label, buffer.data(), buffer.size())) return false;
    text = buffer.data();
    return true;
  }

  bool checkbox(const char* label, bool& value) override { return ImGui::Checkbox(label, &value); }

  bool radio(const char* label, bool active) override { return ImGui::RadioButton(label, active); }

  bool button_enabled(const char* label, bool enabled) override {
    ImGui::BeginDisabled(!enabled);
    const bool clicked = ImGui::Button(label);
    ImGui::EndDisabled();
    // Whatever Button reports, a disabled button never counts as clicked.
    return clicked && enabled;
  }

  bool slider(const char* label, int& value, int min, int max) override {
    return imgui_slider_in_range(label, value, min, max);
  }

  bool edit_field(const char* label, std::string& text, std::size_t max_length, bool every_change) override {
    std::vector<char> buffer(max_length + 1, '\0');
    std::copy_n(text.data(), std::min(text.size(), max_length), buffer.data());
    const bool changed = ImGui::InputText(label, buffer.data(), buffer.size());
    text = buffer.data();
    // Text is always written back. With every_change false, the result is true only on the frame
    // the user leaves the field after editing it.
    return every_change ? changed : ImGui::IsItemDeactivatedAfterEdit();
  }

  list_action list_box(const char* id, const std::vector<std::string>& items, std::vector<std::uint8_t>& selected,
                       bool multi, float height) override {
    // New entries start unselected and extra ones are dropped, so selected[i] is valid for every
    // item.
    selected.resize(items.size(), 0);
    list_action action = list_action::none;
    // A list box that is not visible draws nothing and reports no action.
    if (!ImGui::BeginListBox(id, ImVec2(-1.0f, height))) return action;
    for (std::size_t i = 0; i < items.size(); ++i) {
      // Per-index IDs let items with the same text be told apart.
      ImGui::PushID(static_cast<int>(i));
      if (ImGui::Selectable(items[i].c_str(), selected[i] != 0, ImGuiSelectableFlags_AllowDoubleClick)) {
        // Ctrl only toggles in a multi-select list; any other click clears the list and selects
        // just this item.
        const bool add = multi && ImGui::GetIO().KeyCtrl;
        if (!add) std::fill(selected.begin(), selected.end(), std::uint8_t{0});
        selected[i] = add ? static_cast<std::uint8_t>(!selected[i]) : std::uint8_t{1};
        action = ImGui::IsMouseDoubleClicked(0) ? list_action::double_clicked : list_action::changed;
      }
      ImGui::PopID();
    }
    ImGui::EndListBox();
    return action;
  }

  void colour_swatch(std::uint32_t argb) override {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float side = ImGui::GetFrameHeight() * 1.5f;
    ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + side, at.y + side), imgui_colour(argb));
    // The draw list does not move the layout cursor, so Dummy reserves the square's space; the
    // side is 1.5 frame heights.
    ImGui::Dummy(ImVec2(side, side));
  }

  void same_line() override { ImGui::SameLine(); }
  void separator() override { ImGui::Separator(); }

  void text_view(const char* id, std::string_view text, const std::vector<text_mark>& marks, std::size_t scroll_to,
                 float height) override {
    ImGui::BeginChild(id, ImVec2(0, height), true, ImGuiWindowFlags_HorizontalScrollbar);
    std::vector<std::size_t> starts{0};
    // Records the offset where each line starts. For "ab\ncd" starts is {0, 3}.
    for (std::size_t p = text.find('\n'); p != std::string_view::npos; p = text.find('\n', p + 1)) starts.push_back(p + 1);
    const float line_height = ImGui::GetTextLineHeightWithSpacing();
    if (scroll_to != no_scroll) {
      // Finds the line holding offset scroll_to. With starts {0, 3} and scroll_to 4, upper_bound
      // lands at index 2, so the line is 1.
      const auto line = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), scroll_to) - starts.begin()) - 1;
      // Centres that line in the view, clamped at 0 for lines near the top.
      ImGui::SetScrollY(std::max(0.0f, static_cast<float>(line) * line_height - ImGui::GetWindowHeight() / 2));
    }
    ImGuiListClipper clipper;
    // The clipper draws only the visible lines, so long texts cost only what is on screen.
    clipper.Begin(static_cast<int>(starts.size()), line_height);
    while (clipper.Step()) {
      for (int l = clipper.DisplayStart; l < clipper.DisplayEnd; ++l) {
        const std::size_t begin = starts[static_cast<std::size_t>(l)];
        // For every line except the last, end stops at the '\n', so the newline itself is never
        // drawn.
        std::size_t end = l + 1 < static_cast<int>(starts.size()) ? starts[static_cast<std::size_t>(l) + 1] - 1 : text.size();
        draw_line(text, begin, end, marks);
      }
    }
    ImGui::EndChild();
  }

 private:
  // One line in pieces cut where marks begin and end, each drawn in its
  // colour with its highlight behind it.
  static void draw_line(std::string_view text, std::size_t begin, std::size_t end, const std::vector<text_mark>& marks) {
    // Cut points are the line's ends plus each overlapping mark's ends, clipped to the line.
    std::vector<std::size_t> cuts{begin, end};
    for (const text_mark& m : marks) {
      if (m.end <= begin || m.begin >= end) continue;
      cuts.push_back(std::max(m.begin, begin));
      cuts.push_back(std::min(m.end, end));
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    bool first = true;
    // An empty line has cuts {begin} after deduplication. first forces one pass with a == b, which
    // draws an empty text so the line keeps its height, and the break below stops the loop.
    for (std::size_t c = 0; c + 1 < cuts.size() || first; ++c) {
      const std::size_t a = cuts[c], b = c + 1 < cuts.size() ? cuts[c + 1] : a;
      if (!first) ImGui::SameLine(0.0f, 0.0f);
      first = false;
      std::uint32_t colour = 0;
      std::uint32_t background = 0;
      for (const text_mark& m : marks) {
        // The last mark covering the piece's start wins, separately for text colour and
        // background; 0 means the default.
        if (m.begin <= a && a < m.end) (m.background ? background : colour) = m.colour;
      }
      const char* from = text.data() + a;
      const char* to = text.data() + b;
      if (background) {
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const ImVec2 size = ImGui::CalcTextSize(from, to);
        ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + size.x, at.y + size.y), imgui_colour(background));
      }
      if (colour) ImGui::PushStyleColor(ImGuiCol_Text, imgui_colour(colour));
      ImGui::TextUnformatted(from, to);
      if (colour) ImGui::PopStyleColor();
      if (cuts.size() < 2) break;
    }
  }
};


}  // namespace

bool take_tool_window_event(const void* sdl_event) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(sdl_event);
  const Uint32 id = event_window(e);
  // Events of no window are left for the game.
  if (id == 0) return false;
  for (tool_window::impl* w : g_open_windows) {
    if (w->id == id) {
      w->events.push_back(e);
      return true;
    }
  }
  return false;
}

bool is_tool_window(std::uint32_t sdl_window_id) {
  for (const tool_window::impl* w : g_open_windows) {
    if (w->id == sdl_window_id) return true;
  }
  return false;
}

tool_window::tool_window() = default;
tool_window::~tool_window() { close(); }

bool tool_window::is_open() const { return impl_ != nullptr; }

bool tool_window::open(const std::string& title, int width, int height) {
  // Opening an already open window is a no-op that succeeds.
  if (impl_) return true;
  if (tool_input()) {
    // Replayed clicks cannot reach a real window: the window is one of the
    // replay's, also where a display exists.
    impl_ = std::make_unique<impl>();
    impl_->replayed = true;
    return true;
  }
  // With no display, or with dialogs disabled, no window is made and the caller gets false.
  if (!dialogs_enabled() || !video_has_display()) return false;
  auto w = std::make_unique<impl>();
  // A tool window opens beside the running game: it must not take the focus
  // (the game pauses without it) nor the keyboard, until the user clicks it,
  // and it stands at the display's edge rather than over the game's middle.
  SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "1");
  const bool made =
      open_imgui_panel_window(w->panel, title, width, height, SDL_WINDOW_RESIZABLE, 0, panel_place::right_edge);
  // The hint is reset straight away so that windows created later activate as usual.
  SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "0");
  if (!made) return false;
  // The ID is stored before registration, because routing matches on it.
  w->id = SDL_GetWindowID(w->panel.window);
  g_open_windows.push_back(w.get());
  impl_ = std::move(w);
  return true;
}

void tool_window::close() {
  if (!impl_) return;
  if (!impl_->replayed) {
    // Replayed windows were never registered, so only real ones are removed here.
    g_open_windows.erase(std::remove(g_open_windows.begin(), g_open_windows.end(), impl_.get()), g_open_windows.end());
    close_imgui_panel_window(impl_->panel);
  }
  impl_.reset();
}

bool tool_window::frame(const tool_builder& build) {
  if (!impl_) return false;
  if (impl_->replayed) {
    // The replay ended (its source gone): nothing answers the window's controls.
    if (tool_input_source* source = tool_input()) draw_replayed_tool_frame(*source, build);
    return true;
  }
  bool closed = false;
  {
    imgui_panel_scope scope(impl_->panel);
    std::vector<SDL_Event> events;
    // Swapping empties the queue, so events arriving during the build wait for the next frame.
    events.swap(impl_->events);
    for (SDL_Event& e : events) {
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) closed = true;
      // The close request still reaches ImGui, but the panel is not drawn that frame.
      ImGui_ImplSDL2_ProcessEvent(&e);
    }
    if (!closed) {
      imgui_tool_ui ui;
      draw_imgui_panel_frame(impl_->panel, "##tool", [&] { build(ui); });
    }
  }
  // Closing waits until the scope has ended, so the panel is not torn down while the scope is
  // still alive.
  if (closed) close();
  return !closed;
}

int tool_window::wait_for_number_key(const tool_builder& build, int first, int last) {
  if (!impl_) return 0;
  if (impl_->replayed) {
    tool_input_source* source = tool_input();
    if (!source) return 0;
    draw_replayed_tool_frame(*source, build);
    // Replay can only answer digits 1 to 9, each as a click on a control labelled with that digit.
    for (int number = first; number <= last && number <= 9; ++number) {
      if (number >= 1 && source->take_tool_click(std::to_string(number))) return number;
    }
    return 0;
  }
  std::vector<SDL_Event> held;  // the game's events, handed back afterwards
  int key = 0;
  bool quit = false;
  while (key == 0 && !quit && impl_) {
    SDL_Event e;
    while (key == 0 && SDL_PollEvent(&e)) {
      if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.scancode >= SDL_SCANCODE_1 &&
          e.key.keysym.scancode <= SDL_SCANCODE_9) {
        // SDL scancodes 1 to 9 are consecutive, so SCANCODE_3 yields 3. With first 1 and last 3,
        // pressing 5 is not accepted and the event is routed like any other.
        const int number = e.key.keysym.scancode - SDL_SCANCODE_1 + 1;
        if (number >= first && number <= last) {
          key = number;
          break;
        }
      }
      // Quit is kept for the game and ends the wait with 0.
      if (e.type == SDL_QUIT) {
        held.push_back(e);
        quit = true;
        break;
      }
      if (!take_tool_window_event(&e)) held.push_back(e);
    }
    // If the user closes the tool window, the wait ends with 0.
    if (key == 0 && !quit && !frame(build)) break;
    // Sleeping keeps the poll loop from spinning a core.
    SDL_Delay(10);
  }
  // Held events go back onto SDL's queue in their original order, so the game still receives them.
  for (SDL_Event& e : held) SDL_PushEvent(&e);
  return key;
}

}  // namespace hm::platform
