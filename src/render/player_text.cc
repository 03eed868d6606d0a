// Text: TextOut and ExtTextOut, each glyph placed where the record's
// advances (or the font's, with the character extra and justification)
// put it.

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>
#include <vector>

#include "render/code_pages.h"
#include "render/fonts.h"
#include "render/player.h"

namespace vellaro::render {
namespace {

constexpr int kEtoOpaque = 0x2;
constexpr int kEtoClipped = 0x4;
// Glyphs above this em (device pixels) are drawn as outlines on a raster.
constexpr double kLargeGlyphEm = 160;
// The largest em in device units, across and up. The font library refuses
// sizes from 65536 pixels an em, and a size it refuses leaves the face
// failed for every later page of the process.
constexpr double kMaxEm = 32768;

// The glyph and advance the font gives a byte of text, once looked up.
struct ByteGlyph {
  unsigned long index = 0;
  double advance = 0;  // along the baseline, in user space
  bool blank = false;  // no ink: a space
  bool known = false;
};

// The glyphs of every byte a scaled font has laid out, by character set,
// kept with the font (its user data): a page's texts are a few dozen
// characters over and over, and every band of a raster page lays out its
// text anew: asking the font for each character each time was 3% of the
// instructions of the demo's portable draft. Raster pages are drawn on
// several threads at once with the same scaled fonts: the tables are read
// and filled under TablesMutex.
struct GlyphTables {
  std::vector<std::pair<int, std::array<ByteGlyph, 256>>> by_charset;
};

const cairo_user_data_key_t kGlyphTablesKey{};

// The lock a raster's glyphs are drawn under. The drawing library draws
// the glyphs of every raster under one lock of its own (its cache of glyph
// images), so two threads drawing text take turns anyway; each turn is
// short (a line of text), and a thread that sleeps on the library's lock
// and is woken after it waits longer for the wake than for the turn
// itself. A thread that finds this lock held spins a while (some tens of
// microseconds at most) before it sleeps.
class TextLock {
 public:
  void lock() {
    for (int spin = 0; spin < kSpins; ++spin) {
      int expected = kFree;
      if (state_.load(std::memory_order_relaxed) == kFree &&
          state_.compare_exchange_weak(expected, kHeld,
                                       std::memory_order_acquire)) {
        return;
      }
      Pause();
    }
    while (state_.exchange(kContended, std::memory_order_acquire) != kFree) {
      state_.wait(kContended, std::memory_order_relaxed);
    }
  }
  void unlock() {
    if (state_.exchange(kFree, std::memory_order_release) == kContended) {
      state_.notify_one();
    }
  }

 private:
  static constexpr int kFree = 0, kHeld = 1, kContended = 2;
  static constexpr int kSpins = 4000;
  static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  std::atomic<int> state_{kFree};
};

TextLock& RasterTextLock() {
  static TextLock lock;
  return lock;
}

std::mutex& TablesMutex() {
  static std::mutex mutex;
  return mutex;
}

// The table of `font` for `charset`, made on first use; null when the
// font cannot keep one.
std::array<ByteGlyph, 256>* GlyphTableOf(cairo_scaled_font_t* font,
                                         int charset) {
  auto* tables = static_cast<GlyphTables*>(
      cairo_scaled_font_get_user_data(font, &kGlyphTablesKey));
  if (tables == nullptr) {
    auto made = std::make_unique<GlyphTables>();
    if (cairo_scaled_font_set_user_data(
            font, &kGlyphTablesKey, made.get(), [](void* data) {
              delete static_cast<GlyphTables*>(data);
            }) != CAIRO_STATUS_SUCCESS) {
      return nullptr;
    }
    tables = made.release();
  }
  for (auto& [set, table] : tables->by_charset) {
    if (set == charset) return &table;
  }
  return &tables->by_charset.emplace_back(charset, std::array<ByteGlyph, 256>{})
              .second;
}

// Looks `byte` up in `font`: the glyph of its character and that glyph's
// advance. False when the font gives no single glyph for it.
bool LookUpByte(cairo_scaled_font_t* font, std::uint8_t byte, int charset,
                ByteGlyph* out) {
  const std::string utf8 = DecodeText({&byte, 1}, charset);
  cairo_glyph_t* glyphs = nullptr;
  int n = 0;
  const cairo_status_t status = cairo_scaled_font_text_to_glyphs(
      font, 0, 0, utf8.data(), static_cast<int>(utf8.size()), &glyphs, &n,
      nullptr, nullptr, nullptr);
  const bool one = status == CAIRO_STATUS_SUCCESS && n == 1;
  if (one) {
    cairo_text_extents_t e;
    cairo_scaled_font_glyph_extents(font, glyphs, 1, &e);
    *out = {glyphs[0].index, e.x_advance, e.width <= 0 || e.height <= 0, true};
  }
  cairo_glyph_free(glyphs);
  return one;
}

// The glyphs of `bytes` in `font` (at 0, 0), the font's advance of each
// and whether each is blank, from the font's tables; none when the font
// has no glyph for one of them. Bytes not in the tables yet are looked up
// outside the lock: a lookup loads the glyph, and holding the lock for it
// kept the other threads' text waiting.
void LayOutBytes(cairo_scaled_font_t* font, std::span<const std::uint8_t> bytes,
                 int charset, std::vector<cairo_glyph_t>* glyphs,
                 std::vector<double>* advances, std::vector<bool>* blanks) {
  std::vector<ByteGlyph> found(bytes.size());
  bool missing = false;
  {
    const std::lock_guard<std::mutex> lock(TablesMutex());
    const std::array<ByteGlyph, 256>* table = GlyphTableOf(font, charset);
    for (std::size_t i = 0; table != nullptr && i < bytes.size(); ++i) {
      found[i] = (*table)[bytes[i]];
    }
  }
  glyphs->clear();
  advances->clear();
  blanks->clear();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (!found[i].known) {
      if (!LookUpByte(font, bytes[i], charset, &found[i])) {
        glyphs->clear();
        advances->clear();
        blanks->clear();
        return;
      }
      missing = true;
    }
    glyphs->push_back({found[i].index, 0, 0});
    advances->push_back(found[i].advance);
    blanks->push_back(found[i].blank);
  }
  if (missing) {
    const std::lock_guard<std::mutex> lock(TablesMutex());
    std::array<ByteGlyph, 256>* table = GlyphTableOf(font, charset);
    for (std::size_t i = 0; table != nullptr && i < bytes.size(); ++i) {
      (*table)[bytes[i]] = found[i];
    }
  }
}

// How many of `glyphs` (placed) are drawn, moved to the front. Blank
// glyphs (spaces) draw nothing, yet the drawing library does a glyph's
// work for each, and a report has many: a quarter of the demo's glyphs
// are the spaces that right-align its numbers. On a raster every blank
// glyph is left out; a vector document keeps those between words, which
// its readers take as the words' breaks, and leaves out those before and
// after the ink.
std::size_t KeepInkedGlyphs(std::vector<cairo_glyph_t>* glyphs,
                            const std::vector<bool>& blanks, bool raster) {
  std::size_t first = 0, last = glyphs->size();
  while (first < last && blanks[first]) ++first;
  while (last > first && blanks[last - 1]) --last;
  std::size_t kept = 0;
  for (std::size_t i = first; i < last; ++i) {
    if (raster && blanks[i]) continue;
    (*glyphs)[kept++] = (*glyphs)[i];
  }
  return kept;
}

}  // namespace

bool Player::TextOut(const Params& p) {
  const std::size_t count = p.U16(0);
  const std::size_t padded = (count + 1) / 2 * 2;
  if (!p.Fits(2, padded + 4)) {
    return Fail("text of " + std::to_string(count) +
                " bytes exceeds the record");
  }
  const std::size_t after = (2 + padded) / 2;
  if (!Spend(static_cast<std::int64_t>(count))) return false;
  ApplyClip();
  DrawText(p.I16(after + 1), p.I16(after), p.Bytes(2, count), nullptr);
  return true;
}

// ExtTextOut: y, x, count, options, the rectangle when the options name
// one, the text (padded to a word), then optionally one advance a byte.
bool Player::ExtTextOut(const Params& p) {
  const std::size_t count = p.U16(2);
  const int options = p.U16(3);
  const bool has_rect = (options & (kEtoOpaque | kEtoClipped)) != 0;
  const std::size_t text_at = has_rect ? 16 : 8;
  const std::size_t padded = (count + 1) / 2 * 2;
  if (!p.Fits(text_at, count)) {
    return Fail("text of " + std::to_string(count) +
                " bytes exceeds the record");
  }
  if (!Spend(static_cast<std::int64_t>(count))) return false;
  std::vector<double> dx;
  const bool has_dx = p.Fits(text_at + padded, 2 * count);
  for (std::size_t i = 0; has_dx && i < count; ++i) {
    dx.push_back(p.I16((text_at + padded) / 2 + i));
  }
  ApplyClip();
  cairo_save(cr_);
  if (has_rect) {
    const DeviceRect r = DevRect(p.I16(4), p.I16(5), p.I16(6), p.I16(7));
    cairo_rectangle(cr_, r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (options & kEtoOpaque) {
      SetColor(dc_.bk_color);
      cairo_fill_preserve(cr_);
    }
    if (options & kEtoClipped) cairo_clip(cr_);
    cairo_new_path(cr_);
  }
  DrawText(p.I16(1), p.I16(0), p.Bytes(text_at, count), has_dx ? &dx : nullptr);
  cairo_restore(cr_);
  return true;
}

FontSize Player::SizeOf(const Font& font, const FaceMetrics& m) const {
  const double sx = std::fabs(dc_.mapping.ScaleX());
  const double sy = std::fabs(dc_.mapping.ScaleY());
  // Height < 0: the em; > 0: the cell (ascent + descent); 0: 12 points.
  FontSize size;
  size.em = font.height < 0   ? -font.height * sy
            : font.height > 0 ? font.height * sy / (m.ascent + m.descent)
                              : 16 * frame_.pixel;
  // Glyphs are bounded so that a lying font cannot ask for huge masks, up
  // and across (a stretched em is em x stretch wide).
  const double max_em =
      std::min(2 * std::max(frame_.width, frame_.height), kMaxEm);
  size.em = std::min(size.em, max_em);
  if (font.width != 0 && size.em > 0) {
    size.stretch = std::clamp(
        std::fabs(font.width * sx) / (size.em * m.avg_width), 0.01, 100.0);
    size.stretch = std::min(size.stretch, max_em / size.em);
  }
  return size;
}

std::vector<double> Player::Advances(const std::vector<double>& font_advances,
                                     std::span<const std::uint8_t> bytes,
                                     const std::vector<double>* dx) const {
  // The record's advances, or the font's plus the character extra and the
  // justification's share for each break character.
  const double sx = std::fabs(dc_.mapping.ScaleX());
  std::vector<double> advance(font_advances.size());
  for (std::size_t u = 0; u < advance.size(); ++u) {
    if (dx != nullptr) {
      advance[u] = (*dx)[u] * sx;
      continue;
    }
    advance[u] = font_advances[u] + dc_.char_extra * sx;
    if (bytes[u] == ' ' && dc_.break_count > 0) {
      advance[u] += dc_.break_extra * sx / dc_.break_count;
    }
  }
  return advance;
}

void Player::DrawText(double x, double y, std::span<const std::uint8_t> bytes,
                      const std::vector<double>* dx) {
  if (bytes.empty()) return;
  const Font& font = dc_.font;
  const ResolvedFace face =
      ResolveFace(font.face, font.weight, font.italic,
                  frame_.raster ? FaceUse::kRaster : FaceUse::kVector);
  const FaceMetrics& m = face.metrics;
  const FontSize size = SizeOf(font, m);
  if (!(size.em > 0.01)) return;
  const bool update_cp = (dc_.text_align & kAlignUpdateCp) != 0;
  const DevicePoint ref = update_cp ? Dev(dc_.cur_x, dc_.cur_y) : Dev(x, y);
  const int h_align = dc_.text_align & kAlignCenter;
  const int v_align = dc_.text_align & kAlignBaseline;
  const double ascent = m.ascent * size.em, descent = m.descent * size.em;
  const double base = v_align == kAlignBaseline ? 0
                      : v_align == kAlignBottom ? -descent
                                                : ascent;
  // Level text whose lines lie wholly outside the visible rows (in another
  // band) draws nothing; only text that moves the current position has to
  // be laid out all the same.
  if (!update_cp &&
      OutsideVisibleRows(font, ref.y + base, ascent, descent, size.em)) {
    return;
  }

  // The text is laid out along the x axis of a frame at the reference
  // point, turned by the escapement.
  cairo_save(cr_);
  cairo_translate(cr_, ref.x, ref.y);
  cairo_rotate(cr_, -font.escapement / 10.0 * std::numbers::pi / 180);
  cairo_set_font_face(cr_, face.face);
  cairo_matrix_t fm;
  cairo_matrix_init_scale(&fm, size.em * size.stretch, size.em);
  cairo_set_font_matrix(cr_, &fm);
  cairo_scaled_font_t* sf = cairo_get_scaled_font(cr_);
  if (cairo_scaled_font_status(sf) != CAIRO_STATUS_SUCCESS) {
    // The font library refused this face at this size: the text is left
    // out, and the face goes, so that later text and pages get a sound one.
    ForgetFace(face.face);
    cairo_restore(cr_);
    return;
  }
  std::vector<cairo_glyph_t> glyphs;
  std::vector<double> font_advances;
  std::vector<bool> blanks;
  LayOutBytes(sf, bytes, font.charset, &glyphs, &font_advances, &blanks);
  const std::vector<double> advance = Advances(font_advances, bytes, dx);
  double width = 0;
  for (double a : advance) width += a;
  const double x0 = h_align == kAlignCenter  ? -width / 2
                    : h_align == kAlignRight ? -width
                                             : 0;
  if (dc_.bk_mode == 2) {
    SetColor(dc_.bk_color);
    cairo_rectangle(cr_, x0, base - ascent, width, ascent + descent);
    cairo_fill(cr_);
  }
  double pen_x = x0;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    glyphs[i].x = pen_x;
    glyphs[i].y = base;
    pen_x += advance[i];
  }
  const int n =
      static_cast<int>(KeepInkedGlyphs(&glyphs, blanks, frame_.raster));
  SetColor(dc_.text_color);
  if (frame_.raster && size.em > kLargeGlyphEm) {
    // Large glyphs are filled as outlines: cairo would otherwise keep an
    // em-square mask of each in its glyph cache.
    cairo_glyph_path(cr_, glyphs.data(), n);
    cairo_fill(cr_);
  } else if (n > 0) {
    if (frame_.raster) {
      const std::lock_guard<TextLock> lock(RasterTextLock());
      cairo_show_glyphs(cr_, glyphs.data(), n);
    } else {
      cairo_show_glyphs(cr_, glyphs.data(), n);
    }
  }
  DrawLines(font, m, size.em, x0, base, width);
  cairo_restore(cr_);
  if (update_cp && h_align != kAlignCenter && dc_.mapping.ScaleX() != 0) {
    const double moved = width / dc_.mapping.ScaleX();
    dc_.cur_x += h_align == kAlignRight ? -moved : moved;
  }
}

bool Player::OutsideVisibleRows(const Font& font, double baseline,
                                double ascent, double descent,
                                double em) const {
  if (font.escapement != 0) return false;  // turned: reaches along its run
  // The cell, with an em to spare on each side for glyphs, accents and
  // synthesized slants that reach beyond the font's stated ascent and
  // descent, and for the rows the antialiased edges touch.
  const double margin = em + 2 * frame_.pixel;
  return baseline + descent + margin < frame_.visible_top ||
         baseline - ascent - margin > frame_.visible_bottom;
}

// Underline and strike-out, in the text colour already set.
void Player::DrawLines(const Font& font, const FaceMetrics& m, double em,
                       double x0, double base, double width) {
  const double thick = std::max(m.underline_thickness * em, frame_.pixel);
  if (font.underline) {
    cairo_rectangle(cr_, x0, base + m.underline_position * em, width, thick);
  }
  if (font.strikeout) {
    cairo_rectangle(cr_, x0, base - m.strikeout_position * em, width, thick);
  }
  cairo_fill(cr_);
}

}  // namespace vellaro::render
