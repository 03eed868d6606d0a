// The drawing backend of PagePictures over the renderer (render.h): its
// own player on cairo on Linux, the system's metafile player on Windows;
// PNG files from the project's own encoder on both.

#include <algorithm>
#include <string_view>

#include "render/page_picture.h"
#include "render/png_encoder.h"
#include "render/render.h"

namespace vellaro {
namespace {

// The outcome of playing a page, in the terms of PagePictures.
PictureOutcome OutcomeOf(const render::RenderStatus& status) {
  switch (status.code) {
    case render::RenderCode::kOk:
      return {};
    case render::RenderCode::kMalformed:
      return {PictureCode::kPartial,
              status.diagnostic + "; drawn up to that record"};
    case render::RenderCode::kNotAMetafile:
      return {PictureCode::kPartial, "not a placeable metafile"};
    default:
      return {PictureCode::kFailed, status.diagnostic};
  }
}

// The compression of the page pictures. A message carries many pages and
// is written while the host waits: zlib level 4 without the deep match
// search takes about 40% of the time of the encoder's default on the
// demo's pages at density 2 (whole run, 12 pages: 0.24 s of CPU against
// 0.61 s) for pictures some 7% larger (45 KB a page against 42 KB).
// Pages are drawn several at once (ConcurrentDraws), so each picture is
// compressed on the thread that drew it.
constexpr render::PngOptions kPageOptions = {
    .level = 4,
    .filter = render::PngFilter::kNone,
    .deep_search = false,
    .second_thread = false,
};

class RenderPdfPages final : public PdfPages {
 public:
  explicit RenderPdfPages(ByteSink& sink)
      : document_([&sink](std::string_view data) {
          sink.Take(data);
          return true;
        }) {}

  PictureOutcome AddPage(std::span<const std::uint8_t> page) override {
    PictureOutcome outcome = OutcomeOf(document_.AddPage(page));
    if (outcome.code != PictureCode::kFailed) pages_ += 1;
    return outcome;
  }

  bool Finish() override { return document_.Finish().ok() && pages_ > 0; }

 private:
  render::PdfDocument document_;
  int pages_ = 0;
};

class RenderPagePictures final : public PagePictures {
 public:
  PictureOutcome DrawPng(std::span<const std::uint8_t> page, int width,
                         int height, ByteSink& sink) override {
    // One raster a thread, reused from page to page, so that a run
    // allocates it once for each thread that draws.
    thread_local render::Raster raster;
    // The encoder reads the page as it was drawn, 4 bytes a pixel.
    PictureOutcome outcome = OutcomeOf(render::RenderRaster(
        page, width, height, &raster, render::PixelLayout::kXrgb32));
    if (outcome.code == PictureCode::kFailed) return outcome;
    if (raster.width != width || raster.height != height) {
      // Nothing could be drawn (no metafile): the picture stays white.
      raster.width = width;
      raster.height = height;
      raster.layout = render::PixelLayout::kRgb;
      raster.rgb.assign(static_cast<std::size_t>(width) * height * 3, 0xFF);
    }
    const render::PngStatus encoded = render::EncodePng(
        render::RgbPixels{raster.width, raster.height, raster.rgb,
                          raster.layout},
        [&sink](std::string_view data) {
          sink.Take(data);
          return true;
        },
        kPageOptions);
    if (encoded != render::PngStatus::kOk) {
      return {PictureCode::kFailed, "the picture cannot be encoded as PNG"};
    }
    return outcome;
  }

  int ConcurrentDraws() const override { return render::RasterThreads(); }

  bool MakesPdf() const override { return render::VectorOutputAvailable(); }

  std::unique_ptr<PdfPages> StartPdf(ByteSink& sink) override {
    return std::make_unique<RenderPdfPages>(sink);
  }
};

}  // namespace

PagePictures* NativePagePictures() {
  static RenderPagePictures pictures;
  return &pictures;
}

}  // namespace vellaro
