#include "engine/core/text_fields.h"

namespace hm {

record_text text_fields::read_text_slowly(record_text_writer& texts, bool spaced) {
  commit();
  text_ = nullptr;
  // What the reader hands over in place (a quoted word) goes straight into
  // the chunk; the end of the data and a keyword check are the reader's.
  std::string_view token;
  record_text text;
  if (!reader_.verify_next && reader_.buffer.read_token_view(token)) {
    text = spaced ? texts.copy_spaced(token) : texts.copy(token);
  } else {
    ruv_string scratch;
    reader_.read_string(scratch);
    text = spaced ? texts.copy_spaced(scratch.view()) : texts.copy(scratch.view());
  }
  fetch();
  return text;
}

}  // namespace hm
