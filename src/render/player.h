// Player: plays the records of one metafile page onto a cairo context.
//
// A state machine over the context: records change the drawing state
// (DcState) or draw with it. The context's matrix stays the identity; the
// player maps every point itself, so that pens are as wide in every
// direction as the format wants and raster output can snap to pixels.
// Every record is checked against its own size before its fields are
// used; a record that does not fit, or breaks a limit, ends the page with a
// diagnostic naming it.

#ifndef VELLARO_RENDER_PLAYER_H_
#define VELLARO_RENDER_PLAYER_H_

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "render/dc_state.h"
#include "render/fonts.h"
#include "render/render.h"
#include "render/wmf_reader.h"

namespace vellaro::render {

// DeviceFrame: the device the page is drawn on.
struct DeviceFrame {
  double width = 0, height = 0;  // device units
  bool raster = false;  // snap to whole pixels, as a raster device does
  double pixel = 1.0;   // device units of one pixel: the width of a 0 pen
  // The rows of the device the surface holds, [visible_top,
  // visible_bottom): a band of a raster page. Text wholly above or below
  // them is not laid out, since nothing of it would show.
  double visible_top = -HUGE_VAL, visible_bottom = HUGE_VAL;
};

// The size and stretch of a font on the device.
struct FontSize {
  double em = 0;       // device units
  double stretch = 1;  // horizontal scale for a font of given width
};

// FontFromRecord: the font a CreateFontIndirect record's parameters `p`
// (kFontRecordBytes or more) describe.
inline constexpr std::size_t kFontRecordBytes = 18;
Font FontFromRecord(const Params& p);

class Player {
 public:
  // `work_limit` bounds the drawing work of the page (tests lower it).
  Player(cairo_t* cr, const MetafileHeader& header, const DeviceFrame& frame,
         std::int64_t work_limit = kMaxDrawingWork);

  // Play: draws the records of `wmf` (whose headers gave `header`). ok, or
  // kMalformed with the diagnostic of the record that ended the page.
  [[nodiscard]] RenderStatus Play(std::span<const std::uint8_t> wmf);

 private:
  using Handler = bool (Player::*)(const Params&);
  struct Entry {
    std::uint16_t function;
    std::uint16_t min_bytes;  // parameter bytes the record must have
    Handler handler;
  };
  static const Entry kEntries[];

  bool Dispatch(const Record& record);
  bool Fail(std::string why);
  // Spend: counts drawing work against kMaxDrawingWork.
  bool Spend(std::int64_t work);

  // State records (player_state.cc).
  bool Ignore(const Params&) { return true; }
  bool SetMapMode(const Params& p);
  bool SetWindowOrg(const Params& p);
  bool SetWindowExt(const Params& p);
  bool SetViewportOrg(const Params& p);
  bool SetViewportExt(const Params& p);
  bool OffsetWindowOrg(const Params& p);
  bool OffsetViewportOrg(const Params& p);
  bool ScaleWindowExt(const Params& p);
  bool ScaleViewportExt(const Params& p);
  bool SaveDc(const Params& p);
  bool RestoreDc(const Params& p);
  bool SetTextColor(const Params& p);
  bool SetBkColor(const Params& p);
  bool SetBkMode(const Params& p);
  bool SetTextAlign(const Params& p);
  bool SetTextCharExtra(const Params& p);
  bool SetTextJustification(const Params& p);
  bool SetRop2(const Params& p);
  bool SetPolyFillMode(const Params& p);
  bool SetStretchBltMode(const Params& p);
  bool MoveTo(const Params& p);
  bool IntersectClipRect(const Params& p);
  bool ExcludeClipRect(const Params& p);
  bool OffsetClipRgn(const Params& p);
  bool SelectClipRegion(const Params& p);
  bool ClipChanged();

  // The object table (player_objects.cc).
  bool CreatePen(const Params& p);
  bool CreateBrush(const Params& p);
  bool CreatePatternBrush(const Params& p);
  bool DibCreatePatternBrush(const Params& p);
  bool CreateFont(const Params& p);
  bool CreatePalette(const Params& p);
  bool CreateRegion(const Params& p);
  bool SelectObject(const Params& p);
  bool SelectPalette(const Params& p);
  bool DeleteObject(const Params& p);
  bool AddObject(GdiObject object);
  bool AddPatternBrush(const DibResult& dib);

  // Lines and shapes (player_draw.cc).
  bool LineTo(const Params& p);
  bool Polyline(const Params& p);
  bool Polygon(const Params& p);
  bool PolyPolygon(const Params& p);
  bool Rectangle(const Params& p);
  bool RoundRect(const Params& p);
  bool Ellipse(const Params& p);
  bool Arc(const Params& p);
  bool Pie(const Params& p);
  bool Chord(const Params& p);
  bool SetPixel(const Params& p);
  bool ArcShape(const Params& p, int kind);
  // Draws a shape: fills the path `trace` makes with the brush (when
  // `fill`), then strokes it with the pen. `trace` gets the offset that
  // puts a line on pixel centres (0 for vector output).
  bool FillAndStroke(const std::function<void(bool for_stroke)>& trace,
                     bool fill);
  bool StrokeWithPen();
  bool FillWithBrush();
  cairo_pattern_t* HatchPattern() const;
  double StrokeOffset() const;
  DeviceRect ShapeBox(int left, int top, int right, int bottom,
                      bool for_stroke) const;
  // CheckPoints: `count` points from word `first_word` fit the record and
  // the limits. TracePoints: adds them to the path.
  bool CheckPoints(const Params& p, std::size_t first_word, std::int64_t count);
  bool TracePoints(const Params& p, std::size_t first_word, std::size_t count,
                   bool close, double offset);

  // Text (player_text.cc).
  bool TextOut(const Params& p);
  bool ExtTextOut(const Params& p);
  // DrawText: `bytes` at logical (x, y) by the text alignment, with the
  // record's advances `dx` (logical units) when it has them.
  void DrawText(double x, double y, std::span<const std::uint8_t> bytes,
                const std::vector<double>* dx);
  FontSize SizeOf(const Font& font, const FaceMetrics& m) const;
  // The advance of each glyph of `bytes`: the record's `dx`, or the
  // font's `font_advances` with the character extra and justification.
  std::vector<double> Advances(const std::vector<double>& font_advances,
                               std::span<const std::uint8_t> bytes,
                               const std::vector<double>* dx) const;
  void DrawLines(const Font& font, const FaceMetrics& m, double em, double x0,
                 double base, double width);
  // Whether level text of `font` whose baseline is at device row
  // `baseline` (cell `ascent` over, `descent` under, in device units) is
  // wholly outside the frame's visible rows.
  bool OutsideVisibleRows(const Font& font, double baseline, double ascent,
                          double descent, double em) const;

  // Bitmaps and raster operations (player_bitmap.cc).
  bool PatBlt(const Params& p);
  bool BitBlt(const Params& p);
  bool StretchBlt(const Params& p);
  bool DibBitBlt(const Params& p);
  bool DibStretchBlt(const Params& p);
  bool StretchDib(const Params& p);
  bool SetDibToDev(const Params& p);
  // Blit: draws `source` (or, when null, the brush) into the logical
  // rectangle (x, y, w, h), from the source rectangle (sx, sy, sw, sh), with
  // raster operation `rop`.
  // Accept: false (ending the page) for a malformed bitmap; the pixels of a
  // decoded one count as drawing work.
  bool Accept(const DibResult& bitmap);
  // The colours of the selected palette (none when there is none).
  const std::vector<ColorRef>& PaletteColors() const;
  bool DrawDib(const Params& p, std::size_t at, bool indices, std::uint32_t rop,
               const double dest[4], const double src[4]);
  bool Blit(cairo_surface_t* source, std::uint32_t rop, double x, double y,
            double w, double h, double sx, double sy, double sw, double sh);

  // Geometry helpers (player.cc).
  DevicePoint Dev(double x, double y) const;
  // A logical rectangle on the device, ordered; snapped for raster output.
  DeviceRect DevRect(int left, int top, int right, int bottom) const;
  double PenWidth() const;  // device units
  void SetColor(ColorRef color);
  ColorRef Resolve(ColorRef color) const;
  // Sets the operator and source colour for ROP2 drawing with `color`;
  // false when the mode draws nothing.
  bool UseRop2(ColorRef color);
  void ApplyClip();

  cairo_t* cr_;
  MetafileHeader header_;
  DeviceFrame frame_;
  DcState dc_;
  std::vector<DcState> saved_;
  std::vector<GdiObject> objects_;
  std::int64_t work_ = 0;
  std::int64_t work_limit_;
  std::string why_;
  bool clip_dirty_ = true;
};

}  // namespace vellaro::render

#endif  // VELLARO_RENDER_PLAYER_H_
