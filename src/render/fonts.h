// Font faces for metafile text: a face name, weight and slant resolved
// through fontconfig to a cairo font face, with the metrics text layout
// needs. The common report faces map to metric-compatible ones, so that
// text takes the width it had where it was written. A face is looked up
// among the installed fonts by its own family name: the machine's aliases
// and substitution rules (which may send "Arial" or even "Liberation Sans"
// to a face of other widths) and its hinting settings play no part, so a
// page draws the same on every machine with the same fonts. Faces are
// cached for the life of the process, across pages and documents.

#ifndef VELLARO_RENDER_FONTS_H_
#define VELLARO_RENDER_FONTS_H_

#include <cairo.h>

#include <string>
#include <string_view>

namespace vellaro::render {

// FaceMetrics: the metrics of a face, in fractions of its em.
struct FaceMetrics {
  double ascent = 0.905;            // above the baseline, of the character cell
  double descent = 0.212;           // below the baseline
  double avg_width = 0.44;          // the average character width
  double underline_position = 0.1;  // below the baseline
  double underline_thickness = 0.07;
  double strikeout_position = 0.26;  // above the baseline
};

// FaceUse: what a face draws on. Raster pages and vector documents (PDF,
// SVG) each have faces of their own: the font library serves one face to
// one thread at a time, so a PDF written beside page pictures would
// otherwise wait for the pictures' glyphs at every line of text, and they
// for its.
enum class FaceUse : unsigned char { kRaster, kVector };

struct ResolvedFace {
  cairo_font_face_t* face = nullptr;  // owned by the cache
  FaceMetrics metrics;
};

// SubstituteFamily: the family that draws `face`: Liberation Sans for
// Arial and Helvetica, Liberation Serif for Times New Roman, Liberation
// Mono for Courier New (and their older names); the face itself otherwise,
// Liberation Sans when it is empty.
std::string SubstituteFamily(std::string_view face);

// ResolveFace: the cached face for `face` at `weight` (100..900, 400
// normal) and `italic`: the installed face of SubstituteFamily(face)
// nearest in weight and slant (made bold or oblique when it is not), or
// Liberation Sans when that family is not installed. Never fails: without
// Liberation Sans, fontconfig's own choice serves. `use` picks the set of
// faces (the same fonts either way). Thread-safe.
ResolvedFace ResolveFace(std::string_view face, int weight, bool italic,
                         FaceUse use = FaceUse::kRaster);

// LoadInstalledFonts: reads the list of installed fonts (the font
// configuration's caches), which the first ResolveFace of the process does
// otherwise. Thread-safe; the list is read once.
void LoadInstalledFonts();

// IsFaceResolved: whether ResolveFace(face, weight, italic, use) answers
// from the cache.
bool IsFaceResolved(std::string_view face, int weight, bool italic,
                    FaceUse use = FaceUse::kRaster);

// ForgetFace: drops `face` (from ResolveFace) from the cache, so that the
// next ResolveFace for it makes a fresh one. For a face the font library
// failed: cairo keeps such a failure with the face for good. References
// the caller's drawing context holds stay valid.
void ForgetFace(cairo_font_face_t* face);

}  // namespace vellaro::render

#endif  // VELLARO_RENDER_FONTS_H_
