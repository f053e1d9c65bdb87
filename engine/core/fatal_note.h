#pragma once
// A note that follows every fatal error's message while it is alive: where
// the loader stands when the failing work does not know it (the line of the
// file that named a resource file whose reading failed).
#include <string>

namespace hm {

class scoped_fatal_note {
 public:
  explicit scoped_fatal_note(std::string note);
  ~scoped_fatal_note();
  scoped_fatal_note(const scoped_fatal_note&) = delete;
  scoped_fatal_note& operator=(const scoped_fatal_note&) = delete;

 private:
  std::string note_;
  const std::string* previous_;
};

}  // namespace hm
