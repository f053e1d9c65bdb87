#pragma once
// Where the screenshot key's pictures go: "Hoofmarch Screenshots" in the
// user's documents folder, a folder per module in it, and Windows bitmap
// files numbered hoofmarch1.bmp, hoofmarch2.bmp... that never replace an
// earlier picture.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace hm {

// <documents>/Hoofmarch Screenshots/<module>/, created with its parents when
// missing; empty when it cannot be made.
std::filesystem::path screenshot_folder(const std::filesystem::path& documents, const std::string& module_name);

// The next file of the folder: the counter (kept for the run, 0 at start) is
// raised, and raised again while "hoofmarch<counter>.bmp" exists. Empty once
// the counter has no number left.
std::filesystem::path next_screenshot_file(const std::filesystem::path& folder, std::int32_t& counter);

// Writes pixels given as 0xAARRGGBB, rows from the top (a back buffer read
// back), as an uncompressed 24-bit bitmap. False when the size is not
// positive, the pixels are fewer than it asks, or the file cannot be written.
bool write_argb_bmp(const std::string& path, int width, int height, const std::vector<std::uint32_t>& argb);

}  // namespace hm
