// The surfaces a page is drawn on: a raster, PDF pages and an SVG picture.

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "render/dc_state.h"
#include "render/fonts.h"
#include "render/player.h"
#include "render/record_functions.h"
#include "render/render.h"
#include "render/wmf_reader.h"

namespace vellaro::render {
namespace {

constexpr double kPointsPerInch = 72.0;
constexpr double kPixelsPerInch = 96.0;
// Vector pages: the width of a 0 pen, one pixel at 96 to the inch.
constexpr double kPointsPerPixel = kPointsPerInch / kPixelsPerInch;

cairo_status_t WriteToSink(void* closure, const unsigned char* data,
                           unsigned int length) {
  auto* sink = static_cast<ByteSink*>(closure);
  const std::string_view bytes(reinterpret_cast<const char*>(data), length);
  return (*sink)(bytes) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// Held while a vector document draws a page, writes a page or writes its
// end (which embeds the fonts): one document at a time. Raster pages are
// drawn on several threads at once, on faces of their own
// (FaceUse::kRaster) that only the font cache opens (see fonts.cc), so a
// PDF is written beside page pictures without either waiting for the
// other.
std::unique_lock<std::mutex> VectorLock() {
  static std::mutex mutex;
  return std::unique_lock<std::mutex>(mutex);
}

// How text is drawn: unhinted metrics keep text as wide as the font says
// at every size. Pixels are lightly hinted for crisp text; a vector
// document embeds the font's own outlines and takes only metrics from the
// glyphs it loads, so hinting them would be work thrown away (a twentieth
// of a PDF's time). The caller destroys the options.
cairo_font_options_t* TextOptions(bool raster) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(
      options, raster ? CAIRO_HINT_STYLE_SLIGHT : CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  return options;
}

// Plays `wmf` (whose headers gave `header`) on a fresh context of
// `surface`, with raster output's font rendering where `frame` is a raster.
RenderStatus PlayOn(cairo_surface_t* surface, std::span<const std::uint8_t> wmf,
                    const MetafileHeader& header, const DeviceFrame& frame) {
  std::unique_lock<std::mutex> drawing;
  if (!frame.raster) drawing = VectorLock();
  cairo_t* cr = cairo_create(surface);
  cairo_font_options_t* options = TextOptions(frame.raster);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  Player player(cr, header, frame);
  RenderStatus status = player.Play(wmf);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS && status.ok()) {
    status = RenderStatus::Error(RenderCode::kOutputFailed,
                                 std::string("drawing failed: ") +
                                     cairo_status_to_string(cairo_status(cr)));
  }
  cairo_destroy(cr);
  return status;
}

// Packs the surface's 0x00RRGGBB pixels, which start at `rgb`, into RGB
// bytes in the same memory, four pixels (sixteen bytes read, twelve
// written) a step where it can: each step writes only below what it has
// read, so the conversion needs no second buffer (a large share of a
// page's time went to faulting in and clearing one).
void PackToRgb(cairo_surface_t* surface, int width, int height,
               std::uint8_t* rgb) {
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const std::size_t stride =
      static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
  const std::size_t packed = static_cast<std::size_t>(width) * 3;
  std::uint8_t* out = rgb;
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = data + y * stride;
    // A row that repeats the row above (most rows of a page) repeats its
    // packed bytes. From the fourth row on, the packed rows written so far
    // end before the row above starts, so it can still be compared.
    if (y >= 4 && std::memcmp(row, row - stride, 4 * std::size_t(width)) == 0) {
      std::memcpy(out, out - packed, packed);
      out += packed;
      continue;
    }
    int x = 0;
    for (; x + 4 <= width; x += 4, out += 12) {
      std::uint32_t p[4];
      std::memcpy(p, row + 4 * x, sizeof p);
      // Most of a page is white paper.
      if ((p[0] & p[1] & p[2] & p[3] & 0xFFFFFF) == 0xFFFFFF) {
        std::memset(out, 0xFF, 12);
        continue;
      }
      for (std::uint32_t& v : p) {
        // 0x00RRGGBB to the bytes R, G, B in memory order.
        v = (v >> 16 & 0xFF) | (v & 0xFF00) | (v & 0xFF) << 16;
      }
      const std::uint32_t words[3] = {p[0] | p[1] << 24, p[1] >> 8 | p[2] << 16,
                                      p[2] >> 16 | p[3] << 8};
      std::memcpy(out, words, sizeof words);
    }
    for (; x < width; ++x) {
      std::uint32_t v;
      std::memcpy(&v, row + 4 * x, sizeof v);
      *out++ = static_cast<std::uint8_t>(v >> 16);
      *out++ = static_cast<std::uint8_t>(v >> 8);
      *out++ = static_cast<std::uint8_t>(v);
    }
  }
}

// What a vector surface cannot express (the raster operations it has no
// blend mode for) it draws as an image at its fallback resolution, 300 to
// the inch unless told otherwise. On a large page such an image would pass
// the drawing library's size limit, failing the page, or take gigabytes:
// the resolution is lowered so that an image of the whole page stays within
// kMaxFallbackSide a side and kMaxFallbackPixels. Pages of usual sizes keep
// the default.
constexpr double kDefaultFallbackPerInch = 300.0;
constexpr double kMaxFallbackSide = 32000.0;
constexpr double kMaxFallbackPixels = 16.0 * 1024 * 1024;

// `width` x `height` in the surface's units, 72 to the inch.
void LimitFallbackResolution(cairo_surface_t* surface, double width,
                             double height) {
  const double per_unit =
      std::min({kDefaultFallbackPerInch / kPointsPerInch,
                kMaxFallbackSide / std::max(width, height),
                std::sqrt(kMaxFallbackPixels / (width * height))});
  const double per_inch = per_unit * kPointsPerInch;
  cairo_surface_set_fallback_resolution(surface, per_inch, per_inch);
}

// The status of a surface after drawing, as a render status.
RenderStatus SurfaceStatus(cairo_surface_t* surface) {
  const cairo_status_t s = cairo_surface_status(surface);
  if (s == CAIRO_STATUS_SUCCESS) return RenderStatus::Ok();
  return RenderStatus::Error(RenderCode::kOutputFailed,
                             s == CAIRO_STATUS_WRITE_ERROR
                                 ? "the output refused the bytes"
                                 : cairo_status_to_string(s));
}

// The first failure of the drawing and of the surface; a malformed page
// still drew, so a surface failure takes precedence over it.
RenderStatus Worse(RenderStatus drawn, RenderStatus surface) {
  return surface.ok() ? drawn : surface;
}

}  // namespace

bool VectorOutputAvailable() { return true; }

void PrepareToDraw() { LoadInstalledFonts(); }

int RasterThreads() {
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

RenderStatus RenderRaster(std::span<const std::uint8_t> wmf, int width,
                          int height, Raster* out, PixelLayout layout) {
  // The pixel buffer is kept for reuse: a caller drawing page after page
  // into one Raster allocates (and clears) it once.
  MetafileHeader header;
  if (RenderStatus s = StartRaster(wmf, width, height, out, &header); !s.ok()) {
    return s;
  }
  // The page is drawn 4 bytes a pixel into the Raster's own memory and
  // packed to 3 there: one buffer to fault in and clear, not two.
  const std::size_t count = static_cast<std::size_t>(width) * height;
  try {
    if (out->rgb.capacity() < count * 4) {
      // Fresh memory (in large pages: see Raster) rather than a copy of the
      // old pixels into a larger block.
      out->rgb = {};
      out->rgb.reserve(count * 4);
    }
    // White: every byte 0xFF (the unused fourth byte included).
    out->rgb.assign(count * 4, 0xFF);
  } catch (const std::bad_alloc&) {
    out->rgb = {};
    return RenderStatus::Error(RenderCode::kOutputFailed,
                               "no memory for the raster");
  }
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      out->rgb.data(), CAIRO_FORMAT_RGB24, width, height, width * 4);
  const DeviceFrame frame{static_cast<double>(width),
                          static_cast<double>(height), true, 1.0};
  RenderStatus status = PlayOn(surface, wmf, header, frame);
  if (layout == PixelLayout::kXrgb32) {
    cairo_surface_flush(surface);
  } else {
    PackToRgb(surface, width, height, out->rgb.data());
    out->rgb.resize(count * 3);
  }
  cairo_surface_destroy(surface);
  out->layout = layout;
  out->width = width;
  out->height = height;
  return status;
}

// The bytes of a band: one large page of memory, which stays in the
// processor's cache while it is drawn, surveyed and packed. A page at
// density 2 (1268 x 1768) is drawn in 5 bands of 413 rows, each band
// playing the page's records and the drawing library leaving out most of
// their pixels.
constexpr std::size_t kBandBytes = kLargePageBytes;
// The fewest rows of a band (unless the page has fewer): the drawing
// library shades some antialiased edges of a surface one row high a step
// differently from the same rows of a taller one.
constexpr std::size_t kMinBandRows = 16;

// Curves and polygons: cut at a band's edge, the drawing library can shade
// what is left of them otherwise than on the whole page (by much, for
// shapes reaching far outside it).
constexpr std::uint16_t kCutShapes[] = {kArc,     kChord,       kEllipse,  kPie,
                                        kPolygon, kPolyPolygon, kRoundRect};

// Whether the page draws the same in bands as whole: it has no curve or
// polygon (kCutShapes), and no dashed or dotted pen, whose dashes the
// drawing library can start a step off at a band's edge.
bool DrawsAlikeInBands(std::span<const std::uint8_t> wmf,
                       const MetafileHeader& header) {
  RecordReader records(wmf, header);
  Record record;
  while (records.Next(&record)) {
    if (std::find(std::begin(kCutShapes), std::end(kCutShapes),
                  record.function) != std::end(kCutShapes)) {
      return false;
    }
    if (record.function == kCreatePenIndirect && record.params.words() >= 1) {
      const int style = record.params.U16(0) & 0x0F;
      if (style >= kPenDash && style <= kPenDashDotDot) return false;
    }
  }
  return true;
}

// The most faces of a page made ready ahead of its drawing.
constexpr std::size_t kMostFacesAhead = 8;

// The faces the page's text asks for that are not resolved yet, each
// once, up to kMostFacesAhead.
std::vector<Font> FacesToResolve(std::span<const std::uint8_t> wmf,
                                 const MetafileHeader& header) {
  std::vector<Font> faces;
  RecordReader records(wmf, header);
  Record record;
  while (faces.size() < kMostFacesAhead && records.Next(&record)) {
    if (record.function != kCreateFontIndirect ||
        record.params.size() < kFontRecordBytes) {
      continue;
    }
    Font font = FontFromRecord(record.params);
    const bool seen =
        std::any_of(faces.begin(), faces.end(), [&](const Font& f) {
          return f.face == font.face && f.weight == font.weight &&
                 f.italic == font.italic;
        });
    if (!seen && !IsFaceResolved(font.face, font.weight, font.italic)) {
      faces.push_back(std::move(font));
    }
  }
  return faces;
}

// Resolves `faces` and has the font library load a glyph of each as the
// drawing will, hinted: the library's first look at a face (its tables,
// and the hinter's study of the face's scripts) and the search of the
// installed fonts were a fifth of the time of a page drawn in a process
// of its own. Done beside the rest of the page's setting up.
void ResolveAhead(const std::vector<Font>& faces) {
  cairo_font_options_t* options = TextOptions(/*raster=*/true);
  cairo_matrix_t size, identity;
  cairo_matrix_init_scale(&size, 16, 16);
  cairo_matrix_init_identity(&identity);
  for (const Font& font : faces) {
    const ResolvedFace face = ResolveFace(font.face, font.weight, font.italic);
    cairo_scaled_font_t* scaled =
        cairo_scaled_font_create(face.face, &size, &identity, options);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_status(scaled) == CAIRO_STATUS_SUCCESS &&
        cairo_scaled_font_text_to_glyphs(scaled, 0, 0, "H", 1, &glyphs, &count,
                                         nullptr, nullptr,
                                         nullptr) == CAIRO_STATUS_SUCCESS) {
      cairo_text_extents_t extents;
      cairo_scaled_font_glyph_extents(scaled, glyphs, count, &extents);
    }
    cairo_glyph_free(glyphs);
    cairo_scaled_font_destroy(scaled);
  }
  cairo_font_options_destroy(options);
}

struct PageBands::Impl {
  MetafileHeader header;
  bool whole = false;  // drawn whole once: a large page file
  bool drawn = false;  // a band (or the whole page) has been drawn
  Raster raster;       // the whole page, when `whole`
  std::thread faces;   // resolving the page's faces ahead (ResolveAhead)

  // Waits for the faces, if they are being resolved.
  void FacesReady() {
    if (faces.joinable()) faces.join();
  }
  ~Impl() { FacesReady(); }
};

PageBands::PageBands(std::span<const std::uint8_t> wmf, int width, int height,
                     int band_rows)
    : wmf_(wmf),
      width_(width),
      height_(height),
      band_rows_(band_rows),
      impl_(new Impl) {
  status_ = StartRaster(wmf, width, height, &impl_->raster, &impl_->header);
  drawable_ = status_.ok();
  impl_->whole = wmf.size() > kMaxBandedPageBytes ||
                 (drawable_ && !DrawsAlikeInBands(wmf, impl_->header));
  if (!drawable_) return;
  std::vector<Font> faces = FacesToResolve(wmf, impl_->header);
  if (faces.empty()) return;
  try {
    impl_->faces = std::thread(ResolveAhead, std::move(faces));
  } catch (const std::system_error&) {
    // No thread to be had: the drawing resolves the faces as it goes.
  }
}

PageBands::~PageBands() = default;

BandedPixels PageBands::pixels() {
  std::size_t rows = static_cast<std::size_t>(std::max(height_, 1));
  if (band_rows_ > 0) {
    rows = std::min(rows, std::size_t(band_rows_));
  } else if (!impl_->whole && drawable_) {
    const std::size_t fit = kBandBytes / (std::size_t(width_) * 4);
    rows = std::min(rows, std::max(fit, kMinBandRows));
  }
  return {width_, height_, PixelLayout::kXrgb32, static_cast<int>(rows), this};
}

std::span<const std::uint8_t> PageBands::Rows(int first, int count) {
  if (!drawable_ || first < 0 || count <= 0 || first + count > height_) {
    return {};
  }
  const std::size_t row = std::size_t(width_) * 4;
  if (impl_->whole) {
    if (!impl_->drawn) {
      impl_->drawn = true;
      impl_->FacesReady();
      status_ = RenderRaster(wmf_, width_, height_, &impl_->raster,
                             PixelLayout::kXrgb32);
    }
    return RasterRows(impl_->raster, width_, height_, first, count);
  }
  // A band buffer a thread, kept for its next page.
  thread_local std::vector<std::uint8_t, LargePageAllocator<std::uint8_t>> band;
  try {
    // At least a whole large page, so that it is one (see kBandBytes).
    band.reserve(std::max(kBandBytes, row * std::size_t(count)));
    band.assign(row * std::size_t(count), 0xFF);  // white
  } catch (const std::bad_alloc&) {
    band = {};
    status_ = RenderStatus::Error(RenderCode::kOutputFailed,
                                  "no memory for the raster");
    return {};
  }
  impl_->FacesReady();
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      band.data(), CAIRO_FORMAT_RGB24, width_, count, width_ * 4);
  // The band's rows are the page's rows first to first + count.
  cairo_surface_set_device_offset(surface, 0, -first);
  DeviceFrame frame{static_cast<double>(width_), static_cast<double>(height_),
                    true, 1.0};
  frame.visible_top = first;
  frame.visible_bottom = first + count;
  RenderStatus drawn = PlayOn(surface, wmf_, impl_->header, frame);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  // Every band plays the same records; a band that fails in the drawing
  // library where an earlier one did not is told all the same.
  if (!impl_->drawn || (status_.ok() && !drawn.ok()))
    status_ = std::move(drawn);
  impl_->drawn = true;
  return band;
}

struct PdfDocument::Impl {
  ByteSink sink;
  cairo_surface_t* surface = nullptr;
  bool finished = false;
};

PdfDocument::PdfDocument(ByteSink sink) : impl_(new Impl{std::move(sink)}) {}

PdfDocument::~PdfDocument() {
  if (impl_->surface == nullptr) return;
  // An unfinished document is abandoned: cairo would finish it on the way
  // out, through a sink whose owner may be gone by now.
  impl_->sink = [](std::string_view) { return false; };
  const std::unique_lock<std::mutex> drawing = VectorLock();
  cairo_surface_destroy(impl_->surface);
}

RenderStatus PdfDocument::AddPage(std::span<const std::uint8_t> wmf) {
  if (impl_->finished) {
    return RenderStatus::Error(RenderCode::kInvalidArgument,
                               "the document is finished");
  }
  MetafileHeader header;
  if (RenderStatus s = ParseHeaders(wmf, &header); !s.ok()) return s;
  const double scale = header.geometry.FitScale() * kPointsPerInch;
  const double w = header.geometry.WidthInches() * scale;
  const double h = header.geometry.HeightInches() * scale;
  if (impl_->surface == nullptr) {
    impl_->surface =
        cairo_pdf_surface_create_for_stream(WriteToSink, &impl_->sink, w, h);
  } else {
    cairo_pdf_surface_set_size(impl_->surface, w, h);
  }
  LimitFallbackResolution(impl_->surface, w, h);
  if (RenderStatus s = SurfaceStatus(impl_->surface); !s.ok()) return s;
  const DeviceFrame frame{w, h, false, kPointsPerPixel};
  RenderStatus drawn = PlayOn(impl_->surface, wmf, header, frame);
  {
    const std::unique_lock<std::mutex> drawing = VectorLock();
    cairo_surface_show_page(impl_->surface);
  }
  return Worse(std::move(drawn), SurfaceStatus(impl_->surface));
}

RenderStatus PdfDocument::Finish() {
  if (impl_->finished) return RenderStatus::Ok();
  impl_->finished = true;
  if (impl_->surface == nullptr) return RenderStatus::Ok();
  {
    const std::unique_lock<std::mutex> drawing = VectorLock();
    cairo_surface_finish(impl_->surface);
  }
  return SurfaceStatus(impl_->surface);
}

// Draws `wmf` as an SVG document of `version` into `out`.
RenderStatus DrawSvg(std::span<const std::uint8_t> wmf,
                     const MetafileHeader& header, cairo_svg_version_t version,
                     std::string* out) {
  const double scale = header.geometry.FitScale() * kPixelsPerInch;
  const double w = header.geometry.WidthInches() * scale;
  const double h = header.geometry.HeightInches() * scale;
  ByteSink sink = [out](std::string_view bytes) {
    out->append(bytes);
    return true;
  };
  cairo_surface_t* surface =
      cairo_svg_surface_create_for_stream(WriteToSink, &sink, w, h);
  cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
  cairo_svg_surface_restrict_to_version(surface, version);
  LimitFallbackResolution(surface, w, h);
  RenderStatus drawn =
      PlayOn(surface, wmf, header, DeviceFrame{w, h, false, 1.0});
  {
    const std::unique_lock<std::mutex> drawing = VectorLock();
    cairo_surface_finish(surface);
  }
  RenderStatus status = Worse(std::move(drawn), SurfaceStatus(surface));
  cairo_surface_destroy(surface);
  return status;
}

RenderStatus RenderSvg(std::span<const std::uint8_t> wmf, ByteSink sink) {
  MetafileHeader header;
  if (RenderStatus s = ParseHeaders(wmf, &header); !s.ok()) return s;
  // SVG 1.1 has no blend modes: cairo draws a raster operation other than
  // plain painting as an image of the area it covers, which shows it as
  // drawn but can fail the whole picture (text under an exclusive-or pen
  // in a stretched font, for one). Such a page is drawn again as SVG 1.2,
  // where those operations are "comp-op" attributes that browsers ignore:
  // they show as plain painting, and the picture is whole. The document is
  // built in memory so that only the one that worked reaches the sink.
  std::string svg;
  RenderStatus status = DrawSvg(wmf, header, CAIRO_SVG_VERSION_1_1, &svg);
  if (status.code == RenderCode::kOutputFailed) {
    svg.clear();
    status = DrawSvg(wmf, header, CAIRO_SVG_VERSION_1_2, &svg);
  }
  if (status.code == RenderCode::kOutputFailed) return status;
  if (!sink(svg)) {
    return RenderStatus::Error(RenderCode::kOutputFailed,
                               "the output refused the bytes");
  }
  return status;
}

}  // namespace vellaro::render
