// The metafile renderer: reads placeable Windows metafiles and draws their
// pages as an RGB raster, a PDF document or an SVG picture.
//
// Two backends implement this interface. On Linux the pages are played by
// the renderer's own player onto cairo surfaces (raster, PDF, SVG). On
// Windows they are played by the system's own metafile player (GDI) into a
// bitmap: rasters only, so there PdfDocument and RenderSvg report
// kUnavailable (VectorOutputAvailable() tells which).
//
// Bytes in, bytes out: nothing here opens a file; the Windows backend's only
// calls into the system are GDI's drawing ones (src/render/gdi/). Vector
// documents are written through a ByteSink the caller owns.
// Every page is played on its own, so memory stays bounded however many
// pages a document has.
//
// A hostile file cannot make the renderer crash, hang or allocate without
// bound: every record size and count is checked against the file, and the
// limits below bound what a single page may ask for. A record that breaks
// them ends the page there; what was drawn before it stands and the status
// says why (kMalformed). The Windows backend checks the records' sizes
// against the file the same way and hands the system's player only the
// records before a faulty one; what the player does within a well-formed
// record is the system's own behaviour.

#ifndef VELLARO_RENDER_RENDER_H_
#define VELLARO_RENDER_RENDER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "env/memory_advice.h"
#include "render/png_encoder.h"

namespace vellaro::render {

// Limits of a single page.
//
// kMaxObjects: slots of the object table (pens, brushes, fonts, palettes,
//   regions). The header's count sizes the table; a page that creates more
//   objects than it says gets more slots up to this, and a create past it
//   ends the page.
// kMaxSaveDepth: SaveDC nesting; a deeper SaveDC ends the page.
// kMaxBitmapPixels: pixels of one bitmap (width x height), checked before
//   anything is allocated; 4 bytes of memory each once decoded.
// kMaxPointsPerRecord: points of one polyline, polygon or polypolygon.
// kMaxClipRects: rectangles of the clipping region; a clip that would need
//   more is simplified to its bounding box.
// kMaxDrawingWork: the drawing work of a page, counted as records, points,
//   characters and bitmap pixels at one unit each, periods of a dash
//   pattern at four and clip rectangles at sixteen each time the clip
//   changes. A page that exceeds it ends; it also bounds the decoded
//   bitmaps a page may hold at once.
// kMaxRasterSide, kMaxRasterPixels: the width or height, and width x
//   height, of a raster RenderRaster may draw.
// kMaxPageInches: the largest side of a PDF or SVG page. A page whose
//   frame is larger (the header allows some 65000 inches) is drawn scaled
//   down to fit, keeping its aspect ratio: PDF readers refuse pages over
//   200 inches, and the device coordinates of a larger page would leave
//   the range the drawing library computes in.
inline constexpr int kMaxObjects = 4096;
inline constexpr int kMaxSaveDepth = 256;
inline constexpr std::int64_t kMaxBitmapPixels = 16 * 1024 * 1024;
inline constexpr std::int64_t kMaxPointsPerRecord = 1 << 20;
inline constexpr std::size_t kMaxClipRects = 4096;
inline constexpr std::int64_t kMaxDrawingWork = 64 * 1024 * 1024;
inline constexpr int kMaxRasterSide = 32767;
inline constexpr std::int64_t kMaxRasterPixels = 100 * 1000 * 1000;
inline constexpr double kMaxPageInches = 200;

// What a render call came to.
enum class RenderCode {
  kOk,
  kNotAMetafile,     // the headers are not those of a placeable metafile
  kMalformed,        // a record broke the format or a limit: the page ended
                     // there, what was drawn before it stands
  kOutputFailed,     // the sink refused bytes or the surface failed
  kInvalidArgument,  // a raster size out of range, a finished document
  kUnavailable,      // this build cannot write the format (see above)
};

// RenderStatus: a code and, unless kOk, a diagnostic for a person, such as
// "record 123 (META_POLYGON) at offset 4567: point count 90000 exceeds the
// record".
struct [[nodiscard]] RenderStatus {
  RenderCode code = RenderCode::kOk;
  std::string diagnostic;

  bool ok() const { return code == RenderCode::kOk; }
  static RenderStatus Ok() { return {}; }
  static RenderStatus Error(RenderCode code, std::string diagnostic) {
    return {code, std::move(diagnostic)};
  }
};

// VectorOutputAvailable: whether this build writes PDF and SVG (true with
// the cairo backend, false with the system player's raster-only one).
bool VectorOutputAvailable();

// PrepareToDraw: does now, on the calling thread, what the first page
// drawn in the process would do before it could draw (the cairo backend
// reads the list of installed fonts); nothing where there is nothing to
// prepare. For a caller that knows pages will be drawn and has other work
// to do first: run on a thread of its own, it takes that time off the
// first page. Thread-safe.
void PrepareToDraw();

// RasterThreads: how many RenderRaster calls may run at once, on threads
// of their own, to keep the machine busy. The cairo backend: the machine's
// processors, each drawing a page of its own (the faces are shared; the
// font library draws a glyph of one face on one thread at a time).
// Vector documents draw with faces of their own, beside the rasters. The
// system player's backend is kept to one thread at a time: 1.
int RasterThreads();

// PageGeometry: the page frame of the placeable header, in its own units.
struct PageGeometry {
  int left = 0, top = 0, right = 0, bottom = 0;
  int units_per_inch = 0;

  double WidthInches() const;
  double HeightInches() const;
  // FitScale: 1, or less for a page larger than `max_inches` a side: the
  // scale that brings its larger side to `max_inches`.
  double FitScale(double max_inches = kMaxPageInches) const;
};

// ReadPageGeometry: parses and checks the placeable header and the metafile
// header of `wmf` (key, a frame of positive size, units per inch, metafile
// type, header size and version) and fills `out`. kNotAMetafile when any of
// them is wrong. The placeable header's checksum is not enforced: writers
// get it wrong and nothing depends on it.
[[nodiscard]] RenderStatus ReadPageGeometry(std::span<const std::uint8_t> wmf,
                                            PageGeometry* out);

// Raster: a picture, rows top-down with no padding between them, its
// pixels in `layout` (3 bytes a pixel unless asked otherwise).
struct Raster {
  int width = 0, height = 0;
  PixelLayout layout = PixelLayout::kRgb;
  // In large pages where the system has them: a raster is several MiB
  // cleared at once.
  std::vector<std::uint8_t, LargePageAllocator<std::uint8_t>> rgb;
};

// RenderRaster: draws the page of `wmf` scaled to `width` x `height` pixels
// onto white. On kMalformed `out` holds what was drawn before the faulty
// record; on kNotAMetafile and kInvalidArgument it is left empty. Passing
// the same Raster for page after page reuses its memory. With the cairo
// backend the page is drawn at 4 bytes a pixel in the Raster's own memory,
// so its capacity stays 4 bytes a pixel.
//
// `layout` asks for a layout of the pixels: kRgb packs the drawn page to 3
// bytes a pixel in place; kXrgb32 (for the PNG encoder, which reads it as
// it is) leaves the page as drawn where the backend draws in that layout.
// out->layout says which the raster holds.
[[nodiscard]] RenderStatus RenderRaster(std::span<const std::uint8_t> wmf,
                                        int width, int height, Raster* out,
                                        PixelLayout layout = PixelLayout::kRgb);

// PageBands: the page of `wmf` drawn at `width` x `height` pixels onto
// white a band of rows at a time, for EncodePngBands. Each band is drawn
// by playing the page onto a surface of just those rows (the drawing
// library leaves out what falls outside them), and memory holds one band:
// a thread's band buffer is kept for its next page. A report page of
// text, rules and boxes comes out as RenderRaster draws it, pixel for
// pixel. Where the drawing library cuts a shape at a band's edge, it can
// shade the edge otherwise than on the whole page: pages with curves,
// polygons, or dashed or dotted lines are drawn whole once, as are page
// files over kMaxBandedPageBytes (whose records would be played once a
// band) and every page where the backend cannot draw part of one
// (Windows). Fuzzing found hostile pages (glyphs of degenerate fonts at a
// band's edge) that still come out a few pixels apart.
class PageBands final : public PixelBands {
 public:
  // Checks the size and the headers as RenderRaster does; status() says
  // how that went until a band is drawn. `band_rows` (for tests): the rows
  // of a band; 0 chooses (as many as fill a large page of memory, and at
  // least 16).
  PageBands(std::span<const std::uint8_t> wmf, int width, int height,
            int band_rows = 0);
  ~PageBands() override;
  PageBands(const PageBands&) = delete;
  PageBands& operator=(const PageBands&) = delete;

  // Whether the page can be drawn (size and headers are good); only then
  // may Rows be called.
  bool drawable() const { return drawable_; }

  // How the page was drawn: after the first band, as RenderRaster's
  // status (kMalformed: what was drawn before the faulty record); before,
  // the checks' (kNotAMetafile and kInvalidArgument: nothing to draw).
  const RenderStatus& status() const { return status_; }

  // The picture for EncodePngBands.
  BandedPixels pixels();

  std::span<const std::uint8_t> Rows(int first, int count) override;

 private:
  struct Impl;
  std::span<const std::uint8_t> wmf_;
  int width_, height_;
  int band_rows_;
  bool drawable_ = false;
  RenderStatus status_;
  std::unique_ptr<Impl> impl_;
};

// The largest page file PageBands draws band by band.
inline constexpr std::size_t kMaxBandedPageBytes = 256 * 1024;

// ByteSink: receives output bytes in order; returns false to fail the
// output (the render call then reports kOutputFailed).
using ByteSink = std::function<bool(std::string_view)>;

// PdfDocument: a PDF written page by page, one page per metafile, its size
// the metafile's frame (at most kMaxPageInches a side). Text stays text (fonts
// embedded as subsets), lines and fills stay vectors, bitmaps are images. Bytes
// reach the sink as pages are finished; Finish writes the rest. A document with
// no page is empty and Finish writes nothing. A document destroyed before
// Finish writes nothing more: its output is incomplete.
class PdfDocument {
 public:
  explicit PdfDocument(ByteSink sink);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // AddPage: plays `wmf` onto a new page. kNotAMetafile adds no page;
  // kMalformed adds the page as far as it was drawn.
  [[nodiscard]] RenderStatus AddPage(std::span<const std::uint8_t> wmf);

  // Finish: completes the document. No page can be added afterwards.
  [[nodiscard]] RenderStatus Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// RenderSvg: writes the page of `wmf` as one SVG picture, sized in pixels
// at 96 to the inch (at most kMaxPageInches a side), to `sink`.
[[nodiscard]] RenderStatus RenderSvg(std::span<const std::uint8_t> wmf,
                                     ByteSink sink);

}  // namespace vellaro::render

#endif  // VELLARO_RENDER_RENDER_H_
