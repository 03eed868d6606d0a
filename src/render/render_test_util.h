// Helpers for the renderer's tests: drawing a built page and reading the
// pixels back.

#ifndef VELLARO_RENDER_RENDER_TEST_UTIL_H_
#define VELLARO_RENDER_RENDER_TEST_UTIL_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/render.h"
#include "render/wmf_builder_for_test.h"
#include "testing/temp_folder.h"

namespace vellaro::render {

// Colours as 0xRRGGBB for probes, and as colour references for records.
inline constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000,
                               kRed = 0xFF0000, kGreen = 0x00FF00,
                               kBlue = 0x0000FF, kCyan = 0x00FFFF;
inline std::uint32_t Ref(std::uint32_t rgb) {
  return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16;
}

// Draws `wmf` at `width` x `height` and expects it to succeed.
inline Raster Draw(const std::vector<std::uint8_t>& wmf, int width = 100,
                   int height = 100) {
  Raster raster;
  RenderStatus status = RenderRaster(wmf, width, height, &raster);
  EXPECT_TRUE(status.ok()) << status.diagnostic;
  return raster;
}

// The pixel at (x, y) as 0xRRGGBB.
inline std::uint32_t At(const Raster& r, int x, int y) {
  if (x < 0 || y < 0 || x >= r.width || y >= r.height) return 0xDEADBEEF;
  const std::uint8_t* p =
      &r.rgb[3 * (static_cast<std::size_t>(y) * r.width + x)];
  return static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
}

// The box of the pixels darker than mid-grey ("ink") in a region, or an
// empty box (right < left) when there is none.
struct InkBox {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int pixels = 0;
  bool empty() const { return right < left; }
};
inline InkBox FindInk(const Raster& r, int x0 = 0, int y0 = 0, int x1 = -1,
                      int y1 = -1) {
  if (x1 < 0) x1 = r.width;
  if (y1 < 0) y1 = r.height;
  InkBox box;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const std::uint32_t c = At(r, x, y);
      const int lum = (c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF);
      if (lum >= 3 * 128) continue;
      ++box.pixels;
      box.left = std::min(box.left, x), box.right = std::max(box.right, x);
      box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

// Output: what a shell command writes to standard output.
inline std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// TempDir: a fresh folder, removed with what it holds.
using TempDir = testing::TempFolder;

}  // namespace vellaro::render

#endif  // VELLARO_RENDER_RENDER_TEST_UTIL_H_
