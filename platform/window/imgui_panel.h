#pragma once
// What both kinds of immediate-mode panel share (modal panels and tool
// windows): a window of their own with its OpenGL and ImGui contexts, one
// frame drawn over the whole window, and the drop-down list. Only the
// platform's ImGui sources include this.
#include <SDL2/SDL.h>
#include <imgui.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace hm::platform {

struct imgui_panel_window {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  ImGuiContext* imgui = nullptr;
};

// Where a panel's window opens on the display.
enum class panel_place {
  // In the middle of the display's usable area: a modal panel (the
  // launcher, its configuration, the device settings) is all the user looks
  // at while it is open.
  centred,
  // Against the display's right edge: a tool window stays open beside the
  // running game and must leave its middle free.
  right_edge,
};

// Makes the window with its contexts; the contexts current before stay
// current. False (nothing made) when the window or its context cannot be made.
// A panel larger than the display's usable area is held to it (it scrolls).
bool open_imgui_panel_window(imgui_panel_window& out, const std::string& title, int width, int height,
                             Uint32 window_flags, int swap_interval, panel_place place);
// Destroys what open made; the contexts current before stay current.
void close_imgui_panel_window(imgui_panel_window& w);
// One frame with the window's contexts current: the body lays out one ImGui
// window that covers the whole panel (id names it), then it is drawn and
// shown. When the window system gives the window neither the mouse's nor the
// keyboard's focus (the offscreen driver never does), the backend sees no
// pointer; `pointer`, when given, is then where the window's last mouse
// motion event put it. With `picture`, the drawn frame's pixels (0xAARRGGBB,
// rows from the top) are read back into it before the frame is shown.
void draw_imgui_panel_frame(const imgui_panel_window& w, const char* id, const std::function<void()>& body,
                            const std::optional<ImVec2>& pointer = std::nullopt,
                            std::vector<std::uint32_t>* picture = nullptr);

// A combo box of the items; true when the user picked one (selected then
// holds it). Disabled when asked, or when there is nothing to pick.
bool imgui_combo(const char* label, const std::vector<std::string>& items, int& selected, bool enabled);

// A track bar over low..high; true when the user moved it. The value it
// hands back stays in the range also when the user typed it (Ctrl and a
// click turn the bar into a number field that takes any number).
bool imgui_slider_in_range(const char* label, int& value, int low, int high);

// Makes the panel's contexts current; the previous ones come back when the
// scope ends.
class imgui_panel_scope {
 public:
  explicit imgui_panel_scope(const imgui_panel_window& w);
  ~imgui_panel_scope();
  imgui_panel_scope(const imgui_panel_scope&) = delete;
  imgui_panel_scope& operator=(const imgui_panel_scope&) = delete;

 private:
  SDL_Window* window_;
  SDL_GLContext context_;
  ImGuiContext* imgui_;
};

}  // namespace hm::platform
