// The drawing backend of PagePictures over the renderer (render.h): its
// own player on cairo on Linux, the system's metafile player on Windows;
// PNG files from the project's own encoder on both.

#include <algorithm>
#include <string_view>
#include <system_error>
#include <thread>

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

// The compression of the page pictures: the encoder's own compressor
// (which finds the row above without a filter). Pages are drawn several
// at once (ConcurrentDraws), so each picture is compressed on the thread
// that drew it, without a second thread of its own.
constexpr render::PngOptions kPageOptions = {
    .filter = render::PngFilter::kNone,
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
    const auto to_sink = [&sink](std::string_view data) {
      sink.Take(data);
      return true;
    };
    // Drawn a band at a time and encoded as the bands come.
    render::PageBands bands(page, width, height);
    if (!bands.drawable()) {
      const PictureOutcome outcome = OutcomeOf(bands.status());
      if (outcome.code == PictureCode::kFailed) return outcome;
      // Nothing can be drawn (no metafile): the picture stays white.
      thread_local std::vector<std::uint8_t> white;
      white.assign(static_cast<std::size_t>(width) * height * 3, 0xFF);
      if (render::EncodePng(render::RgbPixels{width, height, white}, to_sink,
                            kPageOptions) != render::PngStatus::kOk) {
        return {PictureCode::kFailed, "the picture cannot be encoded as PNG"};
      }
      return outcome;
    }
    const render::PngStatus encoded =
        render::EncodePngBands(bands.pixels(), to_sink, kPageOptions);
    const PictureOutcome outcome = OutcomeOf(bands.status());
    if (outcome.code == PictureCode::kFailed) return outcome;
    if (encoded != render::PngStatus::kOk) {
      return {PictureCode::kFailed, "the picture cannot be encoded as PNG"};
    }
    return outcome;
  }

  ~RenderPagePictures() override {
    if (preparing_.joinable()) preparing_.join();
  }

  void Prepare() override {
    if (prepared_) return;
    prepared_ = true;
    try {
      preparing_ = std::thread(render::PrepareToDraw);
    } catch (const std::system_error&) {
      // No thread to be had: the first drawing prepares.
    }
  }

  int ConcurrentDraws() const override { return render::RasterThreads(); }

  bool MakesPdf() const override { return render::VectorOutputAvailable(); }

  std::unique_ptr<PdfPages> StartPdf(ByteSink& sink) override {
    return std::make_unique<RenderPdfPages>(sink);
  }

 private:
  bool prepared_ = false;
  std::thread preparing_;
};

}  // namespace

PagePictures* NativePagePictures() {
  static RenderPagePictures pictures;
  return &pictures;
}

}  // namespace vellaro
