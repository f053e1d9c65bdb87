#include "module/records/conversation_loader.h"

#include "engine/core/stream.h"
#include "module/base/module_paths.h"
#include "module/base/module_text.h"

namespace hm {

void load_dialog_line(dialog_line& line, text_reader& reader, dialog_line_texts& texts) {
  // Each text is read by the reader's own rules (its errors included) into one
  // scratch string, then written beside the other lines' texts.
  reader.read_string(texts.scratch);
  line.id = texts.texts.copy(texts.scratch.view());
  reader.read_u32(line.speaker_word);
  reader.read_int(line.input_state);
  load_statement_block(line.condition, reader);
  line.condition.name = texts.names.join({"dialog condition: ", line.id.view()});
  read_spaced_string(reader, texts.scratch);
  line.text = texts.texts.copy(texts.scratch.view());
  reader.read_int(line.output_state);
  load_statement_block(line.consequence, reader);
  line.consequence.name = texts.names.join({"dialog consequence: ", line.id.view()});
}

void load_dialogs(conversation& c, text_reader& reader) {
  // The running conversation points into the old lines by index.
  c.current_line = -1;
  c.player_options.clear();
  c.partner_candidates.clear();
  c.option_count = 0;
  dialog_line_texts texts;
  load_record_table(reader, c.lines, "dialog lines",
                    [&texts](dialog_line& line, text_reader& r) { load_dialog_line(line, r, texts); });
}

void load_conversation_file() {
  text_reader reader;
  open_text_file(reader, module_file_path("conversation.txt"));
  read_module_header(reader);
  load_dialogs(g_conversation, reader);
}

}  // namespace hm
