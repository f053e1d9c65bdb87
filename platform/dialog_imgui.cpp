/*
 * Runs modal dialogs in a separate ImGui panel window over SDL. run_modal_dialog pumps SDL events:
 * it passes the panel's events to ImGui, holds back other windows' window and key events to push
 * again afterwards, and each frame calls the builder with an imgui_dialog_ui. The widget methods
 * map onto ImGui calls, with labels passed through dialog_label_text. Dialogs are off until
 * set_dialogs_enabled(true) and also need a display; otherwise they return cancel at once.
 */
#include <SDL2/SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/dialog.h"
#include "platform/imgui_panel.h"
#include "platform/window.h"

namespace hm::platform {
namespace {

// Off until set_dialogs_enabled(true). It is atomic, so it can be set and read from different
// threads.
std::atomic<bool> g_dialogs_enabled{false};

// Each method draws one widget into the current ImGui window. The builder receives this object on
// every frame, so each return value reports a change in that frame only.
class imgui_dialog_ui final : public dialog_ui {
 public:
  void group(const char* label) override {
    ImGui::Spacing();
    ImGui::TextUnformatted(dialog_label_text(label).c_str());
    ImGui::Separator();
  }

  bool combo(const char* label, const std::vector<std::string>& items, int& selected, bool enabled) override {
    return imgui_combo(dialog_label_text(label).c_str(), items, selected, enabled);
  }

  // A disabled radio button is still drawn but cannot be clicked.
  bool radio(const char* label, bool checked, bool enabled) override {
    ImGui::BeginDisabled(!enabled);
    const bool clicked = ImGui::RadioButton(dialog_label_text(label).c_str(), checked);
    ImGui::EndDisabled();
    return clicked;
  }

  // Buttons are 90 pixels wide with automatic height.
  bool button(const char* label) override { return ImGui::Button(dialog_label_text(label).c_str(), ImVec2(90, 0)); }
  void same_line() override { ImGui::SameLine(); }
  void separator() override { ImGui::Separator(); }
  void note(const std::string& text) override {
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.45f, 0.35f, 1.0f));
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::PopStyleColor();
  }
  void text(const std::string& text) override { ImGui::TextWrapped("%s", text.c_str()); }
  bool checkbox(const char* label, bool& checked) override {
    return ImGui::Checkbox(dialog_label_text(label).c_str(), &checked);
  }
  bool slider_int(const char* label, int& value, int low, int high) override {
    return ImGui::SliderInt(dialog_label_text(label).c_str(), &value, low, high, "%d");
  }
  // A step of 0 hides ImGui's +/- buttons. value changes while the user types, but true is
  // returned only on the frame the field loses focus after an edit.
  bool input_int(const char* label, int& value) override {
    ImGui::SetNextItemWidth(120);
    ImGui::InputInt(dialog_label_text(label).c_str(), &value, 0, 0);
    return ImGui::IsItemDeactivatedAfterEdit();
  }
  bool input_text(const char* label, std::string& text, std::size_t max_length) override {
    // The text is copied into a zero-filled buffer of max_length + 1, so it is cut to max_length
    // characters and always terminated. Example: max_length 4 and "abcdef" show "abcd". text is
    // overwritten only when ImGui reports an edit.
    std::vector<char> buffer(max_length + 1, '\0');
    std::copy_n(text.data(), std::min(text.size(), max_length), buffer.data());
    ImGui::SetNextItemWidth(-1);
    if (!ImGui::InputText(dialog_label_text(label).c_str(), buffer.data(), buffer.size())) return false;
    text = buffer.data();
    return true;
  }
};

}  // namespace

void set_dialogs_enabled(bool enabled) { g_dialogs_enabled = enabled; }
bool dialogs_enabled() { return g_dialogs_enabled; }

// A single & is dropped and && becomes one &; a lone & at the end is dropped, and a null label
// gives an empty string. Example: "&Save && Quit" gives "Save & Quit".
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

dialog_result run_modal_dialog(const std::string& title, int width, int height, const dialog_builder& build) {
  if (!g_dialogs_enabled || !video_has_display()) return dialog_result::cancel;

  imgui_panel_window panel;
  if (!open_imgui_panel_window(panel, title, width, height, 0, 1)) return dialog_result::cancel;
  const Uint32 panel_id = SDL_GetWindowID(panel.window);
  std::vector<SDL_Event> others;  // events of other windows, handed back afterwards
  imgui_dialog_ui ui;
  std::optional<dialog_result> result;
  {
    imgui_panel_scope scope(panel);
    while (!result) {
      SDL_Event e;
      // On a timeout the event is marked SDL_FIRSTEVENT, so nothing is handled but a frame is
      // still drawn, which redraws at least every 50 ms.
      if (!SDL_WaitEventTimeout(&e, 50)) e.type = SDL_FIRSTEVENT;
      do {
        if (e.type == SDL_FIRSTEVENT) break;
        // Quit cancels the dialog and is also kept, so the rest of the program sees it afterwards.
        // Window and key events of other windows are held back, and everything else goes to ImGui.
        if (e.type == SDL_QUIT) {
          others.push_back(e);
          result = dialog_result::cancel;
        } else if (e.type == SDL_WINDOWEVENT && e.window.windowID != panel_id) {
          others.push_back(e);
        } else if ((e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && e.key.windowID != panel_id) {
          others.push_back(e);
        } else {
          if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) result = dialog_result::cancel;
          ImGui_ImplSDL2_ProcessEvent(&e);
        }
      } while (SDL_PollEvent(&e));
      if (result) break;

      // The builder runs every frame, and the dialog ends as soon as result holds a value.
      draw_imgui_panel_frame(panel, "##panel", [&] { result = build(ui); });
    }
  }
  close_imgui_panel_window(panel);
  // Held events are pushed back in their original order after the panel is closed.
  for (auto& e : others) SDL_PushEvent(&e);
  return *result;
}

}  // namespace hm::platform
