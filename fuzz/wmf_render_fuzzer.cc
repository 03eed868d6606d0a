// Fuzz target: the metafile reader and player, over the raster surface and
// in turn the SVG or PDF surface, and the PNG encoder over what was drawn.
//
// Properties beyond "no crash, no sanitizer report, no hang, bounded
// memory": a file the header check refuses is refused by the player too and
// leaves no raster; any other file gives a raster of exactly the size asked
// for (a damaged page is drawn as far as it goes), which the PNG encoder
// takes, and the same page drawn in bands is told alike and encoded; the
// vector surfaces never call a file a metafile that the header check
// refused.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "render/png_encoder.h"
#include "render/render.h"

namespace vellaro::render {
namespace {

// Small, and not square, so that scaling and rounding are exercised.
constexpr int kWidth = 96;
constexpr int kHeight = 136;
// Bands of the fewest rows drawn, ending part way down the picture.
constexpr int kBandRows = 16;

// The page drawn in bands (as the page pictures are): every band of the
// size asked for, told alike, and the encoder takes them. (The pixels are
// not compared: where the drawing library cuts a glyph or a shape at a
// band's edge, a hostile page can come out a few pixels apart there; the
// render tests compare ordinary pages pixel for pixel.)
void CheckBands(std::span<const std::uint8_t> wmf, const RenderStatus& drawn) {
  PageBands bands(wmf, kWidth, kHeight, kBandRows);
  FUZZ_CHECK(bands.drawable(), "a metafile that cannot be drawn in bands");
  const std::size_t row = std::size_t{kWidth} * 4;
  for (int y0 = 0; y0 < kHeight; y0 += kBandRows) {
    const int rows = std::min(kBandRows, kHeight - y0);
    FUZZ_CHECK(bands.Rows(y0, rows).size() == row * std::size_t(rows),
               "a band of a wrong size");
  }
  FUZZ_CHECK(bands.status().code == drawn.code &&
                 bands.status().diagnostic == drawn.diagnostic,
             "the bands tell otherwise than the page drawn whole");
  PageBands again(wmf, kWidth, kHeight, kBandRows);
  FUZZ_CHECK(
      EncodePngBands(again.pixels(), [](std::string_view) { return true; }) ==
          PngStatus::kOk,
      "the PNG encoder refused the bands");
}

void CheckRaster(std::span<const std::uint8_t> wmf, bool is_metafile) {
  Raster raster;
  const RenderStatus drawn = RenderRaster(wmf, kWidth, kHeight, &raster);
  if (!is_metafile) {
    FUZZ_CHECK(drawn.code == RenderCode::kNotAMetafile,
               "the player took a file the header check refused");
    FUZZ_CHECK(raster.rgb.empty(), "a raster for a file that is no metafile");
    return;
  }
  FUZZ_CHECK(
      drawn.code == RenderCode::kOk || drawn.code == RenderCode::kMalformed,
      "a metafile neither drawn nor malformed");
  FUZZ_CHECK(drawn.ok() || !drawn.diagnostic.empty(),
             "a malformed page without a diagnostic");
  FUZZ_CHECK(raster.width == kWidth && raster.height == kHeight &&
                 raster.rgb.size() == std::size_t{kWidth} * kHeight * 3,
             "the raster is not the size asked for");
  std::string png;
  FUZZ_CHECK(EncodePngToString({raster.width, raster.height, raster.rgb},
                               &png) == PngStatus::kOk,
             "the PNG encoder refused a raster");
  CheckBands(wmf, drawn);
}

// Plays `wmf` onto the SVG or the PDF surface, by the input's length, so
// that each run pays for one of them only.
void CheckVector(std::span<const std::uint8_t> wmf, bool is_metafile) {
  std::size_t written = 0;
  const ByteSink sink = [&written](std::string_view data) {
    written += data.size();
    return true;
  };
  RenderStatus status;
  if (wmf.size() % 2 == 0) {
    status = RenderSvg(wmf, sink);
  } else {
    PdfDocument document(sink);
    status = document.AddPage(wmf);
    const RenderStatus finished = document.Finish();
    FUZZ_CHECK(finished.ok(), "a PDF document could not be finished");
  }
  if (!is_metafile) {
    FUZZ_CHECK(status.code == RenderCode::kNotAMetafile,
               "a vector surface took a file the header check refused");
  } else {
    FUZZ_CHECK(
        status.code == RenderCode::kOk || status.code == RenderCode::kMalformed,
        "a metafile neither drawn nor malformed on a vector surface");
    FUZZ_CHECK(written > 0, "a drawn page wrote nothing");
  }
}

}  // namespace
}  // namespace vellaro::render

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::span<const std::uint8_t> wmf(data, size);
  vellaro::render::PageGeometry geometry;
  const bool is_metafile =
      vellaro::render::ReadPageGeometry(wmf, &geometry).ok();
  vellaro::render::CheckRaster(wmf, is_metafile);
  vellaro::render::CheckVector(wmf, is_metafile);
  return 0;
}
