/*
 * Reports a settings file that could not be saved. It builds the translated message with the
 * file's full user path and logs that path. It shows the message through the shared message-box
 * window as a plain notice, with no answer target, no result text and no text field.
 */
#include "screens/options/settings_notice.h"

#include "engine/core/log.h"
#include "engine/core/text/text_format.h"
#include "engine/core/user_files.h"
#include "module/text/translation_table.h"
#include "widgets/windows/game_window.h"
#include "widgets/windows/standard_windows.h"
#include "widgets/windows/window_manager.h"

namespace hm {

std::string unable_to_save_text(const char* file_name) {
  const std::string path = get_user_file_path(file_name);
  log_line("Unable to save " + path + "\n");
  return format_text(g_translation_table.get_string_by_id("ui_unable_to_save_settings").view(), {path});
}

void push_notice(const ruv_string& title, const ruv_string& text) {
  // If there is no message_box_window at that id, nothing is shown.
  auto* box = dynamic_cast<message_box_window*>(g_window_manager.window(window_id::message_box));
  if (!box) return;
  box->mode = 0;
  box->title = title;
  box->text = text;
  box->answer_target = nullptr;
  box->result_text = nullptr;
  box->has_text_field = false;
  g_window_manager.push_window(window_id::message_box);
}

}  // namespace hm
