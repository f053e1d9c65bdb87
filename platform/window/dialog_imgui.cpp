#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/window/dialog.h"
#include "platform/window/imgui_panel.h"
#include "platform/window/window.h"

namespace hm::platform {
namespace {

std::atomic<bool> g_dialogs_enabled{false};

class imgui_dialog_ui final : public dialog_ui {
 public:
  // The frame being laid out: its controls with their places.
  dialog_frame frame;

  void group(const char* label) override {
    on_same_line_ = false;
    ImGui::Spacing();
    ImGui::TextUnformatted(dialog_label_text(label).c_str());
    ImGui::Separator();
  }

  bool combo(const char* label, const std::vector<std::string>& items, int& selected, bool enabled) override {
    const std::string shown = dialog_label_text(label);
    follow_on_line();
    const bool picked = imgui_combo(shown.c_str(), items, selected, enabled);
    placed(shown);
    return picked;
  }

  bool radio(const char* label, bool checked, bool enabled) override {
    ImGui::BeginDisabled(!enabled);
    const std::string shown = dialog_label_text(label);
    follow_on_line();
    const bool clicked = ImGui::RadioButton(shown.c_str(), checked);
    ImGui::EndDisabled();
    placed(shown);
    return clicked;
  }

  bool button(const char* label) override {
    const std::string shown = dialog_label_text(label);
    // Buttons share one width where their labels allow, so that a row of
    // them reads as a row; a longer label widens its button to hold it all.
    const float padding = ImGui::GetStyle().FramePadding.x;
    const float width = std::max(90.0f, text_width(shown) + 2.0f * padding);
    follow_on_line(width);
    const bool pressed = ImGui::Button(shown.c_str(), ImVec2(width, 0));
    placed(shown);
    return pressed;
  }
  // The next control stands on this line when it fits beside the last one;
  // otherwise it starts the next line, where it is seen whole.
  void same_line() override { on_same_line_ = true; }
  void separator() override {
    on_same_line_ = false;
    ImGui::Separator();
  }
  void note(const std::string& text) override {
    follow_on_line();
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.45f, 0.35f, 1.0f));
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::PopStyleColor();
  }
  void text(const std::string& text) override {
    follow_on_line();
    ImGui::TextWrapped("%s", text.c_str());
  }
  bool checkbox(const char* label, bool& checked) override {
    const std::string shown = dialog_label_text(label);
    follow_on_line();
    const bool changed = ImGui::Checkbox(shown.c_str(), &checked);
    placed(shown);
    return changed;
  }
  bool slider_int(const char* label, int& value, int low, int high) override {
    const std::string shown = dialog_label_text(label);
    follow_on_line();
    const bool moved = imgui_slider_in_range(shown.c_str(), value, low, high);
    placed(shown);
    return moved;
  }
  bool input_int(const char* label, int& value) override {
    const std::string shown = dialog_label_text(label);
    follow_on_line();
    ImGui::SetNextItemWidth(120);
    ImGui::InputInt(shown.c_str(), &value, 0, 0);
    placed(shown);
    return ImGui::IsItemDeactivatedAfterEdit();
  }
  bool input_text(const char* label, std::string& text, std::size_t max_length) override {
    std::vector<char> buffer(max_length + 1, '\0');
    std::copy_n(text.data(), std::min(text.size(), max_length), buffer.data());
    const std::string shown = dialog_label_text(label);
    follow_on_line();
    ImGui::SetNextItemWidth(-1);
    const bool changed = ImGui::InputText(shown.c_str(), buffer.data(), buffer.size());
    placed(shown);
    if (!changed) return false;
    text = buffer.data();
    return true;
  }
  void picture(const std::vector<std::uint32_t>& pixels, int width, int height) override {
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
      return;
    // The texture is made again only when the picture changes.
    if (!texture_ || pixels != shown_ || width != shown_width_ || height != shown_height_) {
      if (!texture_) glGenTextures(1, &texture_);
      glBindTexture(GL_TEXTURE_2D, texture_);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      // 0xAARRGGBB words read as bytes B, G, R, A.
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
      shown_ = pixels;
      shown_width_ = width;
      shown_height_ = height;
    }
    follow_on_line(static_cast<float>(width));
    ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(texture_)),
                 ImVec2(static_cast<float>(width), static_cast<float>(height)));
    placed("picture");
  }
  // Frees the picture's texture (with the panel's context current).
  void release() {
    if (texture_) glDeleteTextures(1, &texture_);
    texture_ = 0;
    shown_.clear();
  }

 private:
  GLuint texture_ = 0;
  std::vector<std::uint32_t> shown_;
  int shown_width_ = 0;
  int shown_height_ = 0;

  // Set by same_line until the next control is laid out.
  bool on_same_line_ = false;

  // The width of a label's text as the panel's font draws it (without a
  // hidden "##" part).
  static float text_width(const std::string& shown) { return ImGui::CalcTextSize(shown.c_str(), nullptr, true).x; }

  // Puts the next control beside the last one when same_line asked for it
  // and, its width known, it fits inside the panel.
  void follow_on_line(float width = 0.0f) {
    if (!on_same_line_) return;
    on_same_line_ = false;
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    if (width > 0.0f && ImGui::GetItemRectMax().x + spacing + width > right) return;
    ImGui::SameLine();
  }

  // Notes where the item just laid out stands.
  void placed(const std::string& shown) {
    const ImVec2 low = ImGui::GetItemRectMin();
    const ImVec2 high = ImGui::GetItemRectMax();
    frame.controls.push_back({shown,
                              rect{static_cast<int>(low.x), static_cast<int>(low.y), static_cast<int>(high.x),
                                   static_cast<int>(high.y)},
                              static_cast<int>(std::ceil(text_width(shown)))});
  }
};

Uint8 sdl_button(int button) {
  switch (button) {
    case 0: return SDL_BUTTON_LEFT;
    case 1: return SDL_BUTTON_RIGHT;
    case 2: return SDL_BUTTON_MIDDLE;
    default: return static_cast<Uint8>(SDL_BUTTON_X1 + (button - 3));
  }
}

// Puts a hand's event into the window system's queue for the panel's window,
// as the window system puts a person's there; the pointer is moved in the
// window system itself, so that the panel reads its place as it reads a
// mouse's.
void deliver_to_panel(SDL_Window* window, const window_event& e) {
  SDL_Event out{};
  const Uint32 id = SDL_GetWindowID(window);
  switch (e.kind) {
    case window_event_kind::mouse_move:
      // The warp keeps the window system's pointer state with the event; it
      // posts no motion event of its own where the pointer did not move there
      // through a driver.
      SDL_WarpMouseInWindow(window, e.x, e.y);
      out.type = SDL_MOUSEMOTION;
      out.motion.windowID = id;
      out.motion.x = e.x;
      out.motion.y = e.y;
      out.motion.xrel = e.dx;
      out.motion.yrel = e.dy;
      break;
    case window_event_kind::mouse_button_down:
    case window_event_kind::mouse_button_up: {
      const bool down = e.kind == window_event_kind::mouse_button_down;
      out.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      out.button.windowID = id;
      out.button.button = sdl_button(e.button);
      out.button.state = down ? SDL_PRESSED : SDL_RELEASED;
      out.button.clicks = 1;
      out.button.x = e.x;
      out.button.y = e.y;
      break;
    }
    case window_event_kind::mouse_wheel:
      out.type = SDL_MOUSEWHEEL;
      out.wheel.windowID = id;
      out.wheel.y = e.dy;
      break;
    case window_event_kind::close:
      out.type = SDL_WINDOWEVENT;
      out.window.windowID = id;
      out.window.event = SDL_WINDOWEVENT_CLOSE;
      break;
    case window_event_kind::key_down:
    case window_event_kind::key_up: {
      // The panel reads the held modifiers from the window system's state,
      // as it is when a person's key event arrives.
      Uint16 mods = KMOD_NONE;
      if (e.modifiers & modifier::shift) mods |= KMOD_LSHIFT;
      if (e.modifiers & modifier::control) mods |= KMOD_LCTRL;
      if (e.modifiers & modifier::alt) mods |= KMOD_LALT;
      SDL_SetModState(static_cast<SDL_Keymod>(mods));
      const bool down = e.kind == window_event_kind::key_down;
      out.type = down ? SDL_KEYDOWN : SDL_KEYUP;
      out.key.windowID = id;
      out.key.state = down ? SDL_PRESSED : SDL_RELEASED;
      out.key.repeat = e.repeat ? 1 : 0;
      out.key.keysym.scancode = static_cast<SDL_Scancode>(e.scancode);
      out.key.keysym.sym = SDL_GetKeyFromScancode(out.key.keysym.scancode);
      out.key.keysym.mod = mods;
      break;
    }
    case window_event_kind::text: {
      out.type = SDL_TEXTINPUT;
      out.text.windowID = id;
      // One code point as UTF-8.
      const std::uint32_t c = e.character;
      char* t = out.text.text;
      if (c < 0x80) {
        t[0] = static_cast<char>(c);
      } else if (c < 0x800) {
        t[0] = static_cast<char>(0xC0 | (c >> 6));
        t[1] = static_cast<char>(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        t[0] = static_cast<char>(0xE0 | (c >> 12));
        t[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        t[2] = static_cast<char>(0x80 | (c & 0x3F));
      } else {
        t[0] = static_cast<char>(0xF0 | (c >> 18));
        t[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        t[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        t[3] = static_cast<char>(0x80 | (c & 0x3F));
      }
      break;
    }
    default:
      // The window's own state changes are not a hand's to make.
      return;
  }
  SDL_PushEvent(&out);
}

// Where the panel's window stands and the usable area of its display.
void note_window_place(SDL_Window* window, dialog_frame& frame) {
  SDL_GetWindowSize(window, &frame.width, &frame.height);
  int x = 0, y = 0;
  SDL_GetWindowPosition(window, &x, &y);
  frame.window = rect{x, y, x + frame.width, y + frame.height};
  SDL_Rect usable{};
  const int display = SDL_GetWindowDisplayIndex(window);
  if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) == 0)
    frame.display = rect{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
}

}  // namespace

void set_dialogs_enabled(bool enabled) { g_dialogs_enabled = enabled; }
bool dialogs_enabled() { return g_dialogs_enabled; }

std::string dialog_label_text(const char* label) {
  std::string out;
  for (const char* p = label; p && *p; ++p) {
    if (*p == '&') {
      if (p[1] == '&') out += *++p;
      continue;
    }
    out += *p;
  }
  return out;
}

dialog_result run_modal_dialog(const std::string& title, int width, int height, const dialog_builder& build,
                               dialog_hands* hands) {
  if (!hands && (!g_dialogs_enabled || !video_has_display())) return dialog_result::cancel;

  imgui_panel_window panel;
  if (!open_imgui_panel_window(panel, title, width, height, 0, 1, panel_place::centred)) return dialog_result::cancel;
  // Hands that hold a modifier leave the window system's state as it was.
  const SDL_Keymod modifiers_before = SDL_GetModState();
  const Uint32 panel_id = SDL_GetWindowID(panel.window);
  std::vector<SDL_Event> others;  // events of other windows, handed back afterwards
  imgui_dialog_ui ui;
  std::optional<dialog_result> result;
  // Where the panel's last mouse motion event put the pointer, while it is
  // over the panel.
  std::optional<ImVec2> pointer;
  {
    imgui_panel_scope scope(panel);
    while (!result) {
      SDL_Event e;
      if (!SDL_WaitEventTimeout(&e, 50)) e.type = SDL_FIRSTEVENT;
      do {
        if (e.type == SDL_FIRSTEVENT) break;
        if (e.type == SDL_QUIT) {
          others.push_back(e);
          result = dialog_result::cancel;
        } else if (e.type == SDL_WINDOWEVENT && e.window.windowID != panel_id) {
          others.push_back(e);
        } else if ((e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && e.key.windowID != panel_id) {
          others.push_back(e);
        } else {
          if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) result = dialog_result::cancel;
          if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_LEAVE) pointer.reset();
          if (e.type == SDL_MOUSEMOTION && e.motion.windowID == panel_id)
            pointer = ImVec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
          ImGui_ImplSDL2_ProcessEvent(&e);
        }
      } while (SDL_PollEvent(&e));
      if (result) break;

      ui.frame.controls.clear();
      ui.frame.picture.clear();
      draw_imgui_panel_frame(panel, "##panel", [&] { result = build(ui); }, pointer,
                             hands && hands->wants_picture() ? &ui.frame.picture : nullptr);
      if (hands && !result) {
        note_window_place(panel.window, ui.frame);
        for (const window_event& e : hands->after_frame(ui.frame)) deliver_to_panel(panel.window, e);
      }
    }
    ui.release();
  }
  close_imgui_panel_window(panel);
  if (hands) SDL_SetModState(modifiers_before);
  for (auto& e : others) SDL_PushEvent(&e);
  return *result;
}

}  // namespace hm::platform
