#include "module/records/conversation_loader.h"

#include "engine/core/stream.h"
#include "module/base/module_paths.h"
#include "module/base/module_text.h"

namespace hm {

namespace {
constexpr block_name_form dialog_condition_name{"dialog condition: ", "", ""};
constexpr block_name_form dialog_consequence_name{"dialog consequence: ", "", ""};
}  // namespace

void load_dialog_line(dialog_line& line, text_reader& reader, dialog_line_texts& texts) {
  // Each text goes from the reader's buffer straight beside the other lines'
  // texts (the scratch string serves only the reader's own read).
  line.id = read_record_text(reader, texts.texts, texts.scratch);
  reader.read_u32(line.speaker_word);
  reader.read_int(line.input_state);
  load_statement_block(line.condition, reader);
  line.condition.name = block_name(dialog_condition_name, line.id);
  line.text = read_spaced_record_text(reader, texts.texts, texts.scratch);
  reader.read_int(line.output_state);
  load_statement_block(line.consequence, reader);
  line.consequence.name = block_name(dialog_consequence_name, line.id);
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
