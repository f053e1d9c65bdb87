/*
 * Reads one party template. Its texts go through a thread_local writer, so consecutive templates
 * share text chunks. Then come the flags, three values, six troop stacks, and run-time counters
 * reset to 0.
 */
#include "module/records/party_template.h"

#include "engine/core/stream.h"
#include "engine/core/text/text_cursor.h"
#include "module/base/module_text.h"

namespace hm {

party_template::party_template() = default;

std::vector<party_template> g_party_templates;

void load_party_templates(party_template& record, text_reader& reader) {
  // Because the writer is thread_local, it persists across calls.
  thread_local record_text_writer texts;
  text_cursor in(reader);
  record.id = in.read_text(texts);
  record.name = in.read_spaced_text(texts);
  record.flags = in.read_u64();
  record.party_word = in.read_int();
  record.faction = in.read_int();
  record.personality = in.read_int();
  for (party_template_stack& stack : record.stacks) {
    // Resetting first means an empty entry keeps zero counts and flags instead of a reused
    // record's old ones.
    stack = party_template_stack{};
    stack.troop = in.read_int();
    // A negative troop is the entry's only token, so nothing more is read for it.
    if (stack.troop >= 0) {
      stack.min_count = in.read_quantity();
      stack.max_count = in.read_quantity();
      stack.member_flags = in.read_int();
    }
  }
  record.created_count = 0;
  record.removed_count = 0;
  record.beaten_by_player_count = 0;
}

}  // namespace hm
