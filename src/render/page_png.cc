#include "render/page_png.h"

#include <string>
#include <utility>

namespace vellaro::render {
namespace {

// The raster of the page being written, kept per thread so that a run of
// pages reuses one buffer; one larger than kKeptBytes is released after
// its page.
constexpr std::size_t kKeptBytes = 32 * 1024 * 1024;

Raster& ScratchRaster() {
  thread_local Raster raster;
  return raster;
}

RenderStatus FromPng(PngStatus status) {
  switch (status) {
    case PngStatus::kOk:
      return RenderStatus::Ok();
    case PngStatus::kBadPicture:
      return RenderStatus::Error(RenderCode::kInvalidArgument,
                                 "the picture cannot be a PNG");
    case PngStatus::kSinkFailed:
      return RenderStatus::Error(RenderCode::kOutputFailed,
                                 "the output refused the bytes");
    case PngStatus::kOutOfMemory:
      break;
  }
  return RenderStatus::Error(RenderCode::kOutputFailed,
                             "no memory to compress the picture");
}

}  // namespace

RenderStatus DrawPagePng(std::span<const std::uint8_t> wmf, int width,
                         int height, const ByteSink& sink,
                         const PngOptions& options) {
  Raster& raster = ScratchRaster();
  RenderStatus drawn = RenderRaster(wmf, width, height, &raster);
  const bool has_picture = drawn.ok() || drawn.code == RenderCode::kMalformed;
  RenderStatus status = std::move(drawn);
  if (has_picture) {
    const RenderStatus written = FromPng(EncodePng(
        RgbPixels{raster.width, raster.height, raster.rgb}, sink, options));
    if (!written.ok()) status = written;
  }
  if (raster.rgb.capacity() > kKeptBytes) raster = Raster();
  return status;
}

}  // namespace vellaro::render
