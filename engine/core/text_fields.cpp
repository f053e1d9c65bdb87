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

std::int32_t text_fields::read_int_slowly() {
  std::int32_t value = 0;
  slow([&] { reader_.read_int(value); });
  return value;
}

std::uint32_t text_fields::read_u32_slowly() {
  std::uint32_t value = 0;
  slow([&] { reader_.read_u32(value); });
  return value;
}

std::int64_t text_fields::read_i64_slowly() {
  std::int64_t value = 0;
  slow([&] { reader_.read_i64(value); });
  return value;
}

std::uint64_t text_fields::read_u64_slowly() {
  std::uint64_t value = 0;
  slow([&] { reader_.read_u64(value); });
  return value;
}

float text_fields::read_float_slowly() {
  float value = 0.0f;
  slow([&] { reader_.read_float(value); });
  return value;
}

}  // namespace hm
