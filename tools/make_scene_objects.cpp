// make_scene_objects: a scene's ".sco" file made from a readable list of what
// stands in it (see scene_object_list.h for the list):
//
//   make_scene_objects <list> <output .sco> [--data <dir> | data folder]
//
// The flora and ground kinds come from <data>/Data/ (default "data"). Exit code
// 0 on success, 1 when the file cannot be written, 2 on a bad list or command
// line.
#include <cstdio>
#include <string>
#include <string_view>

#include "scene_object_list.h"
#include "tool_usage.h"

int main(int argc, char** argv) {
  hm::tools::two_words_and_data call;
  if (!hm::tools::read_two_words_and_data(argc, argv, call))
    return hm::tools::print_usage("usage: make_scene_objects <list> <output .sco> [--data <dir> | data folder]\n",
                                  call.help);
  std::string summary;
  const std::string fault =
      hm::tools::make_scene_object_file(call.words[0], call.words[1], call.data_folder, summary);
  if (!fault.empty()) {
    std::fprintf(stderr, "make_scene_objects: %s\n", fault.c_str());
    return fault.starts_with("cannot write") ? 1 : 2;
  }
  std::printf("%s\n", summary.c_str());
  return 0;
}
