#pragma once
// Every tool answers --help (or -h) as its first argument by printing its
// usage on standard output and ending with status 0; a wrong call prints the
// same usage on standard error and ends with 2.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace hm::tools {

inline bool asks_for_help(int argc, char** argv) {
  if (argc < 2) return false;
  const std::string_view first = argv[1];
  return first == "--help" || first == "-h";
}

// Prints the usage where the call wants it and gives the tool's exit status.
inline int print_usage(const char* usage, bool help) {
  std::fputs(usage, help ? stdout : stderr);
  return help ? 0 : 2;
}

// The command line of a tool that takes two words and a data folder: the
// folder comes as --data <dir>, as every tool takes it, or as a third word, as
// the build gives it ("data" when neither). False when the tool is to print its
// usage instead (asked for, or not two or three words).
struct two_words_and_data {
  std::vector<std::string> words;
  std::string data_folder = "data";
  bool help = false;
};
inline bool read_two_words_and_data(int argc, char** argv, two_words_and_data& out) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h")
      out.help = true;
    else if (arg == "--data" && i + 1 < argc)
      out.data_folder = argv[++i];
    else
      out.words.emplace_back(arg);
  }
  if (out.words.size() == 3) out.data_folder = out.words[2];
  return !out.help && out.words.size() >= 2 && out.words.size() <= 3;
}

}  // namespace hm::tools
