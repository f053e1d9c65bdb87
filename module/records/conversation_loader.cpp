#include "module/records/conversation_loader.h"

#include "engine/core/stream.h"
#include "engine/core/text/text_cursor.h"
#include "module/base/module_paths.h"
#include "module/base/module_text.h"

namespace hm {

namespace {
constexpr block_name_form dialog_condition_name{"dialog condition: ", "", ""};
constexpr block_name_form dialog_consequence_name{"dialog consequence: ", "", ""};
}  // namespace

void load_dialog_line(dialog_line& line, text_cursor& in, record_text_writer& texts) {
  // Each text goes from the reader's buffer straight beside the other lines'
  // texts, and one cursor reads the line's numbers and blocks.
  line.id = in.read_text(texts);
  line.speaker_word = in.read_u32();
  line.input_state = in.read_int();
  load_statement_block(line.condition, in);
  line.condition.name = block_name(dialog_condition_name, line.id);
  line.text = in.read_spaced_text(texts);
  line.output_state = in.read_int();
  load_statement_block(line.consequence, in);
  line.consequence.name = block_name(dialog_consequence_name, line.id);
}

void load_dialogs(conversation& c, text_reader& reader) {
  // The running conversation points into the old lines by index.
  c.current_line = -1;
  c.player_options.clear();
  c.partner_candidates.clear();
  c.option_count = 0;
  record_text_writer texts;
  text_cursor in(reader);
  load_record_table(in, c.lines, "dialog lines",
                    [&texts](dialog_line& line, text_cursor& from) { load_dialog_line(line, from, texts); });
}

void load_conversation_file() {
  text_reader reader;
  open_text_file(reader, module_file_path("conversation.txt"));
  read_module_header(reader);
  load_dialogs(g_conversation, reader);
}

}  // namespace hm
