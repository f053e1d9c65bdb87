/*
 * Opens SDL windows that each own an OpenGL 3.3 core context and an ImGui context, draws one ImGui
 * frame covering the whole window per call, and supplies a combo box and a clamped slider. Opening
 * saves the current GL and ImGui contexts, builds and sets up the panel's own, then restores the
 * saved ones. imgui_panel_scope swaps a panel's contexts in for a block and puts the earlier ones
 * back when it ends. Drawing a frame and the widget helpers expect the panel's contexts to be
 * current, as inside such a scope, while closing enters a scope itself.
 */
#include "platform/window/imgui_panel.h"

#include <epoxy/gl.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>

namespace hm::platform {

namespace {

// The back buffer as 0xAARRGGBB words, rows from the top.
void read_back_panel(int width, int height, std::vector<std::uint32_t>& out) {
  out.clear();
  // A zero or negative size leaves the output empty.
  if (width <= 0 || height <= 0) return;
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  std::vector<std::uint32_t> rows(w * h);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadBuffer(GL_BACK);
  // Bytes B, G, R, A read as one little-endian word are 0xAARRGGBB.
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
  out.resize(w * h);
  // glReadPixels hands rows back bottom first, so row y of out is copied from row h-1-y; with h =
  // 3, out's row 0 is read row 2.
  for (std::size_t y = 0; y < h; ++y)
    std::copy_n(rows.data() + (h - 1 - y) * w, w, out.data() + y * w);
}

}  // namespace

imgui_panel_scope::imgui_panel_scope(const imgui_panel_window& w)
    : window_(SDL_GL_GetCurrentWindow()), context_(SDL_GL_GetCurrentContext()), imgui_(ImGui::GetCurrentContext()) {
  SDL_GL_MakeCurrent(w.window, w.context);
  ImGui::SetCurrentContext(w.imgui);
}

imgui_panel_scope::~imgui_panel_scope() {
  ImGui::SetCurrentContext(imgui_);
  // When no GL context was current before, the panel's stays current.
  if (context_) SDL_GL_MakeCurrent(window_, context_);
}

bool open_imgui_panel_window(imgui_panel_window& out, const std::string& title, int width, int height,
                             Uint32 window_flags, int swap_interval, panel_place place) {
  SDL_Window* previous_window = SDL_GL_GetCurrentWindow();
  SDL_GLContext previous_context = SDL_GL_GetCurrentContext();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  imgui_panel_window w;
  // A panel taller or wider than the display would open with its top
  // controls out of reach: it is held to the display's usable area and
  // scrolls instead.
  int x = SDL_WINDOWPOS_CENTERED;
  int y = SDL_WINDOWPOS_CENTERED;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    const int frame_margin = 40;
    // Each side is shrunk only when the display exceeds twice the margin; for example, a usable
    // width of 1280 and a requested width of 1400 give 1240.
    if (usable.w > frame_margin * 2 && width > usable.w - frame_margin) width = usable.w - frame_margin;
    if (usable.h > frame_margin * 2 && height > usable.h - frame_margin) height = usable.h - frame_margin;
    // For right_edge, the window's right side meets the usable area's right side; otherwise the
    // leftover width is split evenly.
    x = place == panel_place::right_edge ? usable.x + usable.w - width : usable.x + (usable.w - width) / 2;
    y = usable.y + (usable.h - height) / 2;
  }
  w.window = SDL_CreateWindow(title.c_str(), x, y, width, height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | window_flags);
  // Nothing was made current yet, so failing here leaves the caller's contexts as they were.
  if (!w.window) return false;
  w.context = SDL_GL_CreateContext(w.window);
  if (!w.context) {
    SDL_DestroyWindow(w.window);
    if (previous_context) SDL_GL_MakeCurrent(previous_window, previous_context);
    return false;
  }
  SDL_GL_MakeCurrent(w.window, w.context);
  SDL_GL_SetSwapInterval(swap_interval);
  ImGuiContext* previous_imgui = ImGui::GetCurrentContext();
  w.imgui = ImGui::CreateContext();
  ImGui::SetCurrentContext(w.imgui);
  // With no ini file name, ImGui neither loads nor writes a layout file for this panel.
  ImGui::GetIO().IniFilename = nullptr;
  ImGui::StyleColorsDark();
  // An open drop-down covers the rows beneath it wholly: the dark style's
  // popups let them show through.
  ImGui::GetStyle().Colors[ImGuiCol_PopupBg].w = 1.0f;
  ImGui_ImplSDL2_InitForOpenGL(w.window, w.context);
  ImGui_ImplOpenGL3_Init("#version 330 core");
  // The caller's ImGui and GL contexts return, and out is written only after everything succeeded.
  ImGui::SetCurrentContext(previous_imgui);
  if (previous_context) SDL_GL_MakeCurrent(previous_window, previous_context);
  out = w;
  return true;
}

void close_imgui_panel_window(imgui_panel_window& w) {
  if (!w.window) return;
  {
    // Backend shutdown must act on the panel's own contexts, and the scope ends before the GL
    // context it made current is deleted.
    imgui_panel_scope scope(w);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(w.imgui);
  }
  SDL_GL_DeleteContext(w.context);
  SDL_DestroyWindow(w.window);
  // The cleared window makes a second close return at once.
  w = imgui_panel_window{};
}

void draw_imgui_panel_frame(const imgui_panel_window& w, const char* id, const std::function<void()>& body,
                            const std::optional<ImVec2>& pointer, std::vector<std::uint32_t>* picture) {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  // The given pointer is used only when the backend found no valid mouse position this frame.
  if (pointer && !ImGui::IsMousePosValid()) ImGui::GetIO().MousePos = *pointer;
  ImGui::NewFrame();
  const ImGuiViewport* view = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(view->Pos);
  ImGui::SetNextWindowSize(view->Size);
  ImGui::Begin(id, nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
  body();
  ImGui::End();
  ImGui::Render();
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(w.window, &width, &height);
  glViewport(0, 0, width, height);
  glClearColor(0.12f, 0.12f, 0.12f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  // The read comes before the swap, while the back buffer still holds this frame.
  if (picture) read_back_panel(width, height, *picture);
  SDL_GL_SwapWindow(w.window);
}

bool imgui_combo(const char* label, const std::vector<std::string>& items, int& selected, bool enabled) {
  bool picked = false;
  ImGui::BeginDisabled(!enabled || items.empty());
  // A selection outside the items shows an empty preview.
  const char* preview = selected >= 0 && selected < static_cast<int>(items.size()) ? items[selected].c_str() : "";
  if (ImGui::BeginCombo(label, preview)) {
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
      // The index as ID keeps items with equal text apart.
      ImGui::PushID(i);
      if (ImGui::Selectable(items[i].c_str(), i == selected)) {
        selected = i;
        picked = true;
      }
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  ImGui::EndDisabled();
  return picked;
}

bool imgui_slider_in_range(const char* label, int& value, int low, int high) {
  // A reversed range collapses to low; with low 5 and high 2 the slider spans 5..5.
  if (high < low) high = low;
  int shown = std::clamp(value, low, high);
  const bool moved = ImGui::SliderInt(label, &shown, low, high, "%d", ImGuiSliderFlags_AlwaysClamp);
  // value is written only when the user moved the slider, so an out-of-range value stays unchanged
  // until then.
  if (moved) value = std::clamp(shown, low, high);
  return moved;
}

}  // namespace hm::platform
