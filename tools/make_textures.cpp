// make_textures: the engine's core textures, painted as small .dds files.
//
//   make_textures <output folder>
//
// Writes white.dds, matte.dds, background.dds, shadow.dds, pic_blank.dds,
// parchment.dds, logo.dds and pic_warriors.dds (the textures of the core
// resource files other than the font, which has a tool of its own), and the
// sample module's ground and water textures
// (ground_*.dds, water.dds, foam.dds) and its sun's flare (flare.dds): 32-bit ARGB with their whole mip chains. The
// logo's title is lettered with the host's bold sans-serif face.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/font.h"
#include "platform/gpu/image_file.h"
#include "tool_usage.h"

namespace gpu = hm::platform::gpu;

namespace {

// An image of size x size with every level painted by `paint` (u, v in 0..1).
gpu::image paint(std::uint32_t size, const std::function<std::uint32_t(float u, float v)>& colour) {
  gpu::image img;
  img.fmt = gpu::format::a8r8g8b8;
  img.width = img.height = size;
  for (std::uint32_t level = 0;; ++level) {
    const std::uint32_t s = gpu::mip_dimension(size, level);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(s) * s * 4);
    for (std::uint32_t y = 0; y < s; ++y) {
      for (std::uint32_t x = 0; x < s; ++x) {
        const std::uint32_t c = colour((x + 0.5f) / s, (y + 0.5f) / s);
        for (int k = 0; k < 4; ++k) bytes[(static_cast<std::size_t>(y) * s + x) * 4 + k] = static_cast<std::uint8_t>(c >> (8 * k));
      }
    }
    img.levels.push_back(std::move(bytes));
    if (s == 1) break;
  }
  return img;
}

bool write(const std::filesystem::path& folder, const char* name, const gpu::image& img) {
  const std::vector<std::uint8_t> bytes = gpu::write_dds(img);
  std::ofstream out(folder / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "make_textures: cannot write %s\n", (folder / name).string().c_str());
    return false;
  }
  return true;
}

std::uint32_t grey(std::uint32_t alpha, std::uint32_t level) { return alpha << 24 | level << 16 | level << 8 | level; }

// A value in 0..1 that varies smoothly over the tile and wraps at its edges:
// a few waves of fixed directions, so every run paints the same texels.
float ripple(float u, float v) {
  constexpr float tau = 6.2831853f;
  const float a = std::sin(tau * (3.0f * u + 2.0f * v)) + std::sin(tau * (5.0f * u - 4.0f * v) + 1.3f) +
                  0.5f * std::sin(tau * (11.0f * u + 7.0f * v) + 0.4f) + 0.5f * std::sin(tau * (9.0f * v - 13.0f * u));
  return std::clamp(a / 6.0f + 0.5f, 0.0f, 1.0f);
}

// An opaque ground tile: the base colour (0xRRGGBB), lighter and darker by the
// ripple by up to `spread` of each channel.
std::function<std::uint32_t(float, float)> ground(std::uint32_t rgb, float spread) {
  return [rgb, spread](float u, float v) {
    const float k = 1.0f + (ripple(u, v) - 0.5f) * 2.0f * spread;
    std::uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
      const float c = static_cast<float>((rgb >> shift) & 0xFFu) * k;
      out |= static_cast<std::uint32_t>(std::clamp(c, 0.0f, 255.0f)) << shift;
    }
    return out;
  };
}

// Multiplies each channel of an 0xRRGGBB colour by k, clamped, opaque.
std::uint32_t shade(std::uint32_t rgb, float k) {
  std::uint32_t out = 0xFF000000u;
  for (int shift : {16, 8, 0}) {
    const float c = static_cast<float>((rgb >> shift) & 0xFFu) * k;
    out |= static_cast<std::uint32_t>(std::clamp(c, 0.0f, 255.0f)) << shift;
  }
  return out;
}

// A framed sheet for the backgrounds of windows that carry text: the sheet's
// colour mottled by the ripple and darkening towards the edges, inside a dark
// wooden band with a thin gilt line on its inner side. The frame is painted in
// texture space, so a window that stretches the sheet stretches its frame:
// over the whole screen it is 0.011 wide, as the game menu's text starts
// 0.016 from the screen's edge and must stand on the sheet, not on the frame.
std::function<std::uint32_t(float, float)> framed_sheet(std::uint32_t sheet, std::uint32_t wood, std::uint32_t gilt) {
  return [=](float u, float v) {
    const float edge = std::min(std::min(u, v), std::min(1.0f - u, 1.0f - v));
    const float grain = ripple(u * 0.5f, v * 4.0f);
    if (edge < 0.007f) return shade(wood, 0.8f + 0.4f * grain);
    if (edge < 0.011f) return shade(gilt, 0.9f + 0.2f * grain);
    const float centre = std::max(std::abs(u - 0.5f), std::abs(v - 0.5f)) * 2.0f;
    const float vignette = 1.0f - 0.28f * std::pow(centre, 6.0f);
    return shade(sheet, vignette * (0.93f + 0.14f * ripple(u, v)));
  };
}

// A picture of any size from its top level (0xAARRGGBB, rows from the top),
// each smaller level the average of the 2 x 2 texels above it.
gpu::image picture(std::uint32_t width, std::uint32_t height, std::vector<std::uint32_t> texels) {
  gpu::image img;
  img.fmt = gpu::format::a8r8g8b8;
  img.width = width;
  img.height = height;
  std::uint32_t w = width, h = height;
  for (;;) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < texels.size(); ++i)
      for (int k = 0; k < 4; ++k) bytes[i * 4 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(texels[i] >> (8 * k));
    img.levels.push_back(std::move(bytes));
    if (w == 1 && h == 1) break;
    const std::uint32_t nw = std::max(w / 2, 1u), nh = std::max(h / 2, 1u);
    std::vector<std::uint32_t> next(static_cast<std::size_t>(nw) * nh);
    for (std::uint32_t y = 0; y < nh; ++y)
      for (std::uint32_t x = 0; x < nw; ++x) {
        std::uint32_t sum[4] = {};
        for (std::uint32_t dy = 0; dy < 2; ++dy)
          for (std::uint32_t dx = 0; dx < 2; ++dx) {
            const std::uint32_t sx = std::min(2 * x + dx, w - 1), sy = std::min(2 * y + dy, h - 1);
            const std::uint32_t c = texels[static_cast<std::size_t>(sy) * w + sx];
            for (int k = 0; k < 4; ++k) sum[k] += (c >> (8 * k)) & 0xFFu;
          }
        std::uint32_t c = 0;
        for (int k = 0; k < 4; ++k) c |= ((sum[k] + 2) / 4) << (8 * k);
        next[static_cast<std::size_t>(y) * nw + x] = c;
      }
    texels = std::move(next);
    w = nw;
    h = nh;
  }
  return img;
}

// The main menu's title: the game's name in gilt capitals with a dark shadow
// on a deep red banner inside a wooden band. Without a host font the banner
// is left unlettered.
gpu::image logo(const hm::platform::font_library& fonts) {
  constexpr std::uint32_t width = 512, height = 128;
  std::vector<std::uint32_t> texels(static_cast<std::size_t>(width) * height);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const float u = (x + 0.5f) / width, v = (y + 0.5f) / height;
      // Distance to the nearest edge in pixels: the band is as thick across as down.
      const float edge = std::min(std::min(x + 0.5f, width - x - 0.5f), std::min(y + 0.5f, height - y - 0.5f));
      const float grain = ripple(u * 2.0f, v * 0.5f);
      std::uint32_t c;
      if (edge < 7.0f)
        c = shade(0x3A2414, 0.8f + 0.4f * grain);
      else if (edge < 10.0f)
        c = shade(0xC9A04E, 0.9f + 0.2f * grain);
      else
        c = shade(0x7A1E1A, (1.0f - 0.25f * std::pow(std::abs(v - 0.5f) * 2.0f, 4.0f)) * (0.9f + 0.2f * ripple(u * 4.0f, v)));
      texels[static_cast<std::size_t>(y) * width + x] = c;
    }
  const std::string title = "HOOFMARCH";
  for (int size = 88; size >= 24; size -= 4) {
    const std::unique_ptr<hm::platform::font_face> face = fonts.open_face("Arial", size, hm::platform::font_style_bold);
    if (!face) break;
    const hm::platform::text_extent e = face->measure(title);
    if (e.width > static_cast<int>(width) - 48 || e.height > static_cast<int>(height) - 24) continue;
    const hm::platform::bitmap_view target{reinterpret_cast<std::uint8_t*>(texels.data()), static_cast<int>(width),
                                           static_cast<int>(height), static_cast<int>(width * 4), 4};
    const int x = (static_cast<int>(width) - e.width) / 2;
    const int y = (static_cast<int>(height) - e.height) / 2;
    face->draw(title, x + 3, y + 3, 0xC0180A06u, target);
    face->draw(title, x, y, 0xFFE8C870u, target);
    break;
  }
  // The interface's quads give their bottom corners v = 1 and so show the
  // texture's first row at the bottom: the lettered rows are stored upwards.
  for (std::uint32_t y = 0; y < height / 2; ++y)
    std::swap_ranges(texels.begin() + static_cast<std::ptrdiff_t>(y * width),
                     texels.begin() + static_cast<std::ptrdiff_t>((y + 1) * width),
                     texels.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * width));
  return picture(width, height, std::move(texels));
}

// --- the in-game menu's pictures -----------------------------------------------------------------

// The gamma the effect's programs bring linear colours to the screen with.
constexpr float display_gamma = 2.2f;

// Shapes of a picture in its own square: x rightwards, y upwards, 0..1.
struct point {
  float x, y;
};

float segment_distance(point p, point a, point b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float length2 = dx * dx + dy * dy;
  const float t = length2 > 0.0f ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0f, 1.0f) : 0.0f;
  const float ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

// A limb, a shaft or a blade: the points within r of the segment a-b.
bool capsule(point p, point a, point b, float r) { return segment_distance(p, a, b) <= r; }

bool ellipse(point p, point c, float rx, float ry) {
  const float dx = (p.x - c.x) / rx, dy = (p.y - c.y) / ry;
  return dx * dx + dy * dy <= 1.0f;
}

bool triangle(point p, point a, point b, point c) {
  const auto side = [&](point u, point v) { return (v.x - u.x) * (p.y - u.y) - (v.y - u.y) * (p.x - u.x); };
  const float s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
  return (s0 >= 0.0f && s1 >= 0.0f && s2 >= 0.0f) || (s0 <= 0.0f && s1 <= 0.0f && s2 <= 0.0f);
}

// A man on foot whose feet stand at x on the ground line: legs, body, head
// under a pointed helmet.
bool man(point p, float x, float ground) {
  return capsule(p, {x - 0.035f, ground}, {x - 0.012f, ground + 0.16f}, 0.022f) ||
         capsule(p, {x + 0.035f, ground}, {x + 0.012f, ground + 0.16f}, 0.022f) ||
         capsule(p, {x, ground + 0.17f}, {x, ground + 0.33f}, 0.05f) ||
         ellipse(p, {x, ground + 0.395f}, 0.033f, 0.038f) ||
         triangle(p, {x - 0.04f, ground + 0.41f}, {x + 0.04f, ground + 0.41f}, {x, ground + 0.47f});
}

// The four warriors, dark against the sky: 0 a rider with a lance and its
// pennant, 1 a spearman behind a round shield, 2 an archer drawing his bow,
// 3 a swordsman with his blade raised over a kite shield.
bool warrior(int which, point p, float ground) {
  switch (which) {
    case 0: {
      const float back = ground + 0.17f;
      return ellipse(p, {0.47f, back + 0.06f}, 0.17f, 0.075f) ||
             capsule(p, {0.34f, back + 0.03f}, {0.33f, ground}, 0.018f) ||
             capsule(p, {0.39f, back + 0.02f}, {0.41f, ground}, 0.018f) ||
             capsule(p, {0.55f, back + 0.02f}, {0.53f, ground}, 0.018f) ||
             capsule(p, {0.60f, back + 0.03f}, {0.63f, ground}, 0.018f) ||
             capsule(p, {0.59f, back + 0.08f}, {0.67f, back + 0.18f}, 0.042f) ||
             capsule(p, {0.68f, back + 0.19f}, {0.76f, back + 0.12f}, 0.027f) ||
             triangle(p, {0.66f, back + 0.2f}, {0.69f, back + 0.21f}, {0.665f, back + 0.25f}) ||
             capsule(p, {0.31f, back + 0.1f}, {0.26f, back - 0.02f}, 0.016f) ||
             capsule(p, {0.46f, back + 0.12f}, {0.47f, back + 0.3f}, 0.038f) ||
             capsule(p, {0.46f, back + 0.12f}, {0.5f, back + 0.02f}, 0.02f) ||
             ellipse(p, {0.47f, back + 0.355f}, 0.028f, 0.033f) ||
             ellipse(p, {0.42f, back + 0.2f}, 0.045f, 0.065f) ||
             capsule(p, {0.36f, back + 0.17f}, {0.95f, back + 0.42f}, 0.007f) ||
             triangle(p, {0.82f, back + 0.37f}, {0.9f, back + 0.4f}, {0.84f, back + 0.32f});
    }
    case 1:
      return man(p, 0.5f, ground) || ellipse(p, {0.41f, ground + 0.25f}, 0.085f, 0.095f) ||
             capsule(p, {0.53f, ground + 0.3f}, {0.63f, ground + 0.27f}, 0.018f) ||
             capsule(p, {0.64f, ground - 0.02f}, {0.64f, ground + 0.66f}, 0.007f) ||
             triangle(p, {0.62f, ground + 0.64f}, {0.66f, ground + 0.64f}, {0.64f, ground + 0.73f});
    case 2: {
      // The bow: an arc about the archer's drawing hand, its string back to it.
      const point hand{0.53f, ground + 0.3f};
      const float dx = p.x - (hand.x + 0.05f), dy = p.y - hand.y;
      const float r = std::sqrt(dx * dx + dy * dy);
      const bool bow = std::abs(r - 0.17f) < 0.009f && dx > 0.07f;
      return man(p, 0.47f, ground) || bow || capsule(p, {0.5f, ground + 0.31f}, {0.71f, ground + 0.3f}, 0.016f) ||
             capsule(p, hand, {0.45f, ground + 0.31f}, 0.016f) ||
             capsule(p, {0.43f, ground + 0.3f}, {0.76f, ground + 0.3f}, 0.004f) ||
             capsule(p, {0.655f, ground + 0.45f}, {0.43f, ground + 0.3f}, 0.002f) ||
             capsule(p, {0.655f, ground + 0.15f}, {0.43f, ground + 0.3f}, 0.002f);
    }
    default:
      return man(p, 0.5f, ground) ||
             triangle(p, {0.35f, ground + 0.33f}, {0.47f, ground + 0.33f}, {0.41f, ground + 0.12f}) ||
             ellipse(p, {0.41f, ground + 0.33f}, 0.06f, 0.035f) ||
             capsule(p, {0.54f, ground + 0.31f}, {0.62f, ground + 0.42f}, 0.018f) ||
             capsule(p, {0.6f, ground + 0.43f}, {0.68f, ground + 0.39f}, 0.008f) ||
             capsule(p, {0.64f, ground + 0.42f}, {0.78f, ground + 0.66f}, 0.011f);
  }
}

std::uint32_t mix_colour(std::uint32_t a, std::uint32_t b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  std::uint32_t out = 0xFF000000u;
  for (int k = 0; k < 3; ++k) {
    const float ca = static_cast<float>((a >> (8 * k)) & 0xFFu), cb = static_cast<float>((b >> (8 * k)) & 0xFFu);
    out |= static_cast<std::uint32_t>(std::lround(ca + (cb - ca) * t)) << (8 * k);
  }
  return out;
}

// One picture of the in-game menu: a warrior on a rise against the sky of
// one time of day, inside a wooden frame with a gilt line.
std::uint32_t warrior_picture(int which, point p) {
  struct sky {
    std::uint32_t horizon, zenith, sun, land;
    float sun_x, sun_y;
  };
  static constexpr sky skies[4] = {
      {0xE89A4C, 0x3B2A4E, 0xFFD98A, 0x3E3024, 0.28f, 0.42f},  // dusk
      {0xF0C9A0, 0x6D8FB8, 0xFFF2D0, 0x4A4A30, 0.75f, 0.5f},   // morning
      {0xC7B48A, 0x5E6A78, 0xF4E4B8, 0x43402E, 0.7f, 0.62f},   // a hazy noon
      {0xB0584A, 0x231C36, 0xF2C89A, 0x2E2420, 0.22f, 0.36f},  // a red evening
  };
  const sky& s = skies[which];
  const float edge = std::min(std::min(p.x, p.y), std::min(1.0f - p.x, 1.0f - p.y));
  const float grain = ripple(p.x * 2.0f, p.y * 3.0f);
  if (edge < 0.025f) return shade(0x3A2414, 0.8f + 0.4f * grain);
  if (edge < 0.035f) return shade(0xC9A04E, 0.9f + 0.2f * grain);
  const float ground = 0.2f + 0.02f * std::sin(p.x * 5.0f + static_cast<float>(which));
  if (warrior(which, p, ground)) return 0xFF17120Eu;
  if (p.y < ground) return shade(s.land, 0.75f + 0.2f * ripple(p.x * 3.0f, p.y * 6.0f));
  const float hills = 0.34f + 0.05f * std::sin(p.x * 7.0f + 2.0f * static_cast<float>(which)) +
                      0.02f * std::sin(p.x * 19.0f);
  if (p.y < hills) return mix_colour(s.land, s.horizon, 0.45f);
  const float dsx = p.x - s.sun_x, dsy = p.y - s.sun_y;
  if (dsx * dsx + dsy * dsy < 0.06f * 0.06f) return 0xFF000000u | s.sun;
  return mix_colour(s.horizon, s.zenith, (p.y - 0.3f) / 0.7f);
}

// The four pictures side by side in one square texture, two to a row: the
// first two in the lower half (rows are stored upwards, as the interface's
// quads show the first row at the bottom), each picture smoothed by
// sampling its texels 3 x 3.
gpu::image warrior_pictures() {
  constexpr std::uint32_t size = 512, half = size / 2;
  std::vector<std::uint32_t> texels(static_cast<std::size_t>(size) * size);
  for (std::uint32_t y = 0; y < size; ++y)
    for (std::uint32_t x = 0; x < size; ++x) {
      const int which = static_cast<int>(x / half) + 2 * static_cast<int>(y / half);
      std::uint32_t sum[3] = {};
      for (int sy = 0; sy < 3; ++sy)
        for (int sx = 0; sx < 3; ++sx) {
          const point p{((x % half) + (sx + 0.5f) / 3.0f) / half, ((y % half) + (sy + 0.5f) / 3.0f) / half};
          const std::uint32_t c = warrior_picture(which, p);
          for (int k = 0; k < 3; ++k) sum[k] += (c >> (8 * k)) & 0xFFu;
        }
      // The interface draws a texture's colours as linear light and brings
      // them to the screen's gamma: the painted colours are stored as the
      // light that shows them.
      std::uint32_t c = 0xFF000000u;
      for (int k = 0; k < 3; ++k) {
        const float shown = static_cast<float>(sum[k]) / (9.0f * 255.0f);
        c |= static_cast<std::uint32_t>(std::lround(std::pow(shown, display_gamma) * 255.0f)) << (8 * k);
      }
      texels[static_cast<std::size_t>(y) * size + x] = c;
    }
  return picture(size, size, std::move(texels));
}

}  // namespace

int main(int argc, char** argv) {
  const bool help = hm::tools::asks_for_help(argc, argv);
  if (help || argc != 2) return hm::tools::print_usage("usage: make_textures <output folder>\n", help);
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const auto white = [](float, float) { return 0xFFFFFFFFu; };
  // A soft dark blob that fades out towards the edges: the shadow under agents.
  const auto shadow = [](float u, float v) {
    const float d = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) * 2.0f;
    const float a = std::clamp(1.0f - d, 0.0f, 1.0f);
    return grey(static_cast<std::uint32_t>(a * a * 200.0f), 0);
  };
  // A muted checker for backgrounds of windows.
  const auto background = [](float u, float v) {
    const bool odd = (static_cast<int>(u * 8) + static_cast<int>(v * 8)) % 2 != 0;
    return odd ? 0xFF3A3128u : 0xFF40362Cu;
  };
  const auto matte = [](float, float) { return grey(255, 128); };
  bool ok = write(folder, "white.dds", paint(8, white));
  ok = write(folder, "pic_blank.dds", paint(8, white)) && ok;
  ok = write(folder, "matte.dds", paint(8, matte)) && ok;
  ok = write(folder, "background.dds", paint(64, background)) && ok;
  ok = write(folder, "shadow.dds", paint(32, shadow)) && ok;
  // Light parchment for the menus, reports and the conversation: their
  // texts are dark.
  ok = write(folder, "parchment.dds", paint(512, framed_sheet(0xE4D2A6, 0x4A2F1C, 0xB89448))) && ok;
  ok = write(folder, "logo.dds", logo(hm::platform::system_font_library())) && ok;
  // The in-game menu's four warriors, one texture for all.
  ok = write(folder, "pic_warriors.dds", warrior_pictures()) && ok;
  // The sample module's ground kinds and its river.
  struct tile {
    const char* name;
    std::uint32_t rgb;
    float spread;
  };
  static constexpr tile tiles[] = {
      {"ground_stone.dds", 0x7E7B76, 0.18f},   {"ground_stone_brown.dds", 0x7D6A55, 0.18f},
      {"ground_grass.dds", 0x4F7A32, 0.15f},   {"ground_steppe.dds", 0x9A9650, 0.12f},
      {"ground_snow.dds", 0xE8ECF2, 0.04f},    {"ground_earth.dds", 0x6E5438, 0.15f},
      {"ground_desert.dds", 0xD2B67E, 0.08f},  {"ground_forest.dds", 0x45502A, 0.2f},
      {"ground_pebbles.dds", 0x8C8478, 0.3f},  {"ground_village.dds", 0x857256, 0.12f},
      {"ground_path.dds", 0x9C8362, 0.1f},     {"water.dds", 0x2E5A86, 0.1f},
  };
  for (const tile& t : tiles) ok = write(folder, t.name, paint(64, ground(t.rgb, t.spread))) && ok;
  // The sea's foam along the coast: white streaks over clear water, so that
  // the foam layer, whole at the coast, shows the sea through it.
  ok = write(folder, "foam.dds", paint(64, [](float u, float v) {
         const float streak = std::pow(ripple(u, v * 0.5f), 2.0f);
         return grey(static_cast<std::uint32_t>(40.0f + 170.0f * streak), 0xF4);
       })) && ok;
  // The sun's flare: a warm glow, full in the middle and gone at the rim,
  // whose colour is its strength (the flare is added to what lies behind).
  ok = write(folder, "flare.dds", paint(64, [](float u, float v) {
         const float d = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) * 2.0f;
         const float glow = std::pow(std::clamp(1.0f - d, 0.0f, 1.0f), 2.0f);
         return grey(static_cast<std::uint32_t>(glow * 255.0f), static_cast<std::uint32_t>(glow * 255.0f));
       })) && ok;
  return ok ? 0 : 1;
}
