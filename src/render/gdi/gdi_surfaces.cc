// The Windows backend of the renderer: the system's own metafile player
// draws each page into a bitmap of the size asked for.
//
// The page's records are first checked and rewritten (playable_metafile.h);
// GDI then plays them into a 32-bit top-down DIB section cleared to white,
// with the mapping set from the placeable header: the picture frame is the
// window, the whole bitmap the viewport, in the anisotropic mode, so the
// page's own window records place it as its writer meant. GDI writes
// rasters only: PDF and SVG report kUnavailable in this build.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "render/gdi/playable_metafile.h"
#include "render/render.h"
#include "render/wmf_reader.h"

namespace vellaro::render {
namespace {

RenderStatus Unavailable(std::string_view format) {
  return RenderStatus::Error(
      RenderCode::kUnavailable,
      std::string(format) +
          " output is not available in this build: the system's metafile "
          "player draws pictures only");
}

RenderStatus Failed(std::string what) {
  return RenderStatus::Error(RenderCode::kOutputFailed, std::move(what));
}

// The GDI objects of one drawing: a memory device context holding a DIB
// section, and the metafile played into it. Released in reverse order.
class Canvas {
 public:
  Canvas() = default;
  ~Canvas() {
    if (metafile_ != nullptr) ::DeleteMetaFile(metafile_);
    if (dc_ != nullptr) {
      if (old_ != nullptr) ::SelectObject(dc_, old_);
      ::DeleteDC(dc_);
    }
    if (bitmap_ != nullptr) ::DeleteObject(bitmap_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Makes a white `width` x `height` bitmap to draw on.
  bool Create(int width, int height) {
    dc_ = ::CreateCompatibleDC(nullptr);
    if (dc_ == nullptr) return false;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    bitmap_ =
        ::CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    if (bitmap_ == nullptr || bits_ == nullptr) return false;
    old_ = ::SelectObject(dc_, bitmap_);
    std::memset(bits_, 0xFF, static_cast<std::size_t>(width) * height * 4);
    return true;
  }

  // Plays the metafile `playable` with the frame `page` mapped onto the
  // whole bitmap. False when the system refuses the metafile.
  bool Play(const std::vector<std::uint8_t>& playable, const PageGeometry& page,
            int width, int height) {
    metafile_ = ::SetMetaFileBitsEx(static_cast<UINT>(playable.size()),
                                    playable.data());
    if (metafile_ == nullptr) return false;
    ::SetMapMode(dc_, MM_ANISOTROPIC);
    ::SetWindowOrgEx(dc_, page.left, page.top, nullptr);
    ::SetWindowExtEx(dc_, page.right - page.left, page.bottom - page.top,
                     nullptr);
    ::SetViewportOrgEx(dc_, 0, 0, nullptr);
    ::SetViewportExtEx(dc_, width, height, nullptr);
    ::SetStretchBltMode(dc_, COLORONCOLOR);
    // A false return means some record failed to draw; the page stands
    // with what the others drew, as on any other device.
    (void)::PlayMetaFile(dc_, metafile_);
    ::GdiFlush();
    return true;
  }

  // The pixels, 0x00RRGGBB a pixel, rows top-down.
  const std::uint32_t* pixels() const {
    return static_cast<const std::uint32_t*>(bits_);
  }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  void* bits_ = nullptr;
  HMETAFILE metafile_ = nullptr;
};

void CopyToRgb(const std::uint32_t* pixels, Raster* out) {
  const std::size_t count = static_cast<std::size_t>(out->width) * out->height;
  std::uint8_t* rgb = out->rgb.data();
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t v = pixels[i];
    *rgb++ = static_cast<std::uint8_t>(v >> 16);
    *rgb++ = static_cast<std::uint8_t>(v >> 8);
    *rgb++ = static_cast<std::uint8_t>(v);
  }
}

}  // namespace

void PrepareToDraw() {}

bool VectorOutputAvailable() { return false; }

// Each drawing has its own device context and bitmap, but the system's
// player is not relied on to play two metafiles at once: one at a time.
int RasterThreads() { return 1; }

RenderStatus RenderRaster(std::span<const std::uint8_t> wmf, int width,
                          int height, Raster* out, PixelLayout /*layout*/) {
  // The system's bitmap is copied out 3 bytes a pixel whatever the caller
  // asks (out->layout says so).
  MetafileHeader header;
  if (RenderStatus s = StartRaster(wmf, width, height, out, &header); !s.ok()) {
    return s;
  }
  std::vector<std::uint8_t> playable;
  RenderStatus status = MakePlayable(wmf, header, &playable);
  Canvas canvas;
  try {
    out->rgb.resize(static_cast<std::size_t>(width) * height * 3);
  } catch (const std::bad_alloc&) {
    out->rgb = {};
    return Failed("no memory for the raster");
  }
  if (!canvas.Create(width, height)) {
    out->rgb = {};
    return Failed("the system could not make a bitmap of " +
                  std::to_string(width) + " x " + std::to_string(height));
  }
  if (!canvas.Play(playable, header.geometry, width, height) && status.ok()) {
    status =
        RenderStatus::Error(RenderCode::kMalformed,
                            "the system's metafile player refused the page");
  }
  out->layout = PixelLayout::kRgb;
  out->width = width;
  out->height = height;
  CopyToRgb(canvas.pixels(), out);
  return status;
}

// The system's player draws a page whole: the bands are the rows of one
// raster, drawn when the first is asked for.
struct PageBands::Impl {
  MetafileHeader header;
  bool drawn = false;
  Raster raster;
};

PageBands::PageBands(std::span<const std::uint8_t> wmf, int width, int height,
                     int /*band_rows*/)
    : wmf_(wmf),
      width_(width),
      height_(height),
      band_rows_(height),
      impl_(new Impl) {
  status_ = StartRaster(wmf, width, height, &impl_->raster, &impl_->header);
  drawable_ = status_.ok();
}

PageBands::~PageBands() = default;

BandedPixels PageBands::pixels() {
  return {width_, height_, PixelLayout::kRgb, height_, this};
}

std::span<const std::uint8_t> PageBands::Rows(int first, int count) {
  if (!drawable_ || first < 0 || count <= 0 || first + count > height_) {
    return {};
  }
  if (!impl_->drawn) {
    impl_->drawn = true;
    status_ = RenderRaster(wmf_, width_, height_, &impl_->raster);
  }
  return RasterRows(impl_->raster, width_, height_, first, count);
}

struct PdfDocument::Impl {};

PdfDocument::PdfDocument(ByteSink /*sink*/) : impl_(new Impl) {}
PdfDocument::~PdfDocument() = default;

RenderStatus PdfDocument::AddPage(std::span<const std::uint8_t> /*wmf*/) {
  return Unavailable("PDF");
}

RenderStatus PdfDocument::Finish() { return Unavailable("PDF"); }

RenderStatus RenderSvg(std::span<const std::uint8_t> /*wmf*/,
                       ByteSink /*sink*/) {
  return Unavailable("SVG");
}

}  // namespace vellaro::render
