#include "engine/core/text/text_cursor.h"

namespace hm {

std::string_view text_cursor::slow_token() {
  thread_local ruv_string read;
  std::string_view token;
  slow([&] {
    if (reader_.verify_next || !reader_.buffer.read_token_view(token)) {
      // A keyword check, or the end of the data: the reader's own read says so.
      reader_.read_string(read);
      token = read.view();
    }
  });
  return token;
}

float text_cursor::slow_float() {
  float read = 0.0f;
  slow([&] { reader_.read_float(read); });
  return read;
}

void text_cursor::slow_string(ruv_string& text) {
  slow([&] { reader_.read_string(text); });
}

}  // namespace hm
