#include "render/fonts.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

#include "base/ascii.h"

// fontconfig keeps (and, in the version this is built with, partly loses)
// memory while it parses its configuration once per process. That is not a
// leak of this renderer: under AddressSanitizer every program that draws
// text would otherwise fail its leak check.
#if defined(__SANITIZE_ADDRESS__)
#define VELLARO_RENDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELLARO_RENDER_ASAN 1
#endif
#endif
#ifdef VELLARO_RENDER_ASAN
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
#endif

namespace vellaro::render {
namespace {

// The face of text whose face is not installed.
constexpr char kDefaultFamily[] = "Liberation Sans";

struct Substitute {
  const char* face;  // lower case
  const char* family;
};

constexpr Substitute kSubstitutes[] = {
    {"arial", "Liberation Sans"},
    {"helvetica", "Liberation Sans"},
    {"ms sans serif", "Liberation Sans"},
    {"ms shell dlg", "Liberation Sans"},
    {"system", "Liberation Sans"},
    {"times new roman", "Liberation Serif"},
    {"times", "Liberation Serif"},
    {"tms rmn", "Liberation Serif"},
    {"ms serif", "Liberation Serif"},
    {"courier new", "Liberation Mono"},
    {"courier", "Liberation Mono"},
};

std::string Lower(std::string_view s) { return AsciiLowered(s); }

// The average character width as Windows fonts state it: the widths of the
// lower-case letters and the space weighted by how often English uses them
// (per 1000). Faces made to match a Windows face's widths give that face's
// average this way, whatever their own tables say.
struct LetterWeight {
  char letter;
  int weight;
};
constexpr LetterWeight kLetterWeights[] = {
    {'a', 64}, {'b', 14}, {'c', 27},  {'d', 35}, {'e', 100}, {'f', 20},
    {'g', 14}, {'h', 42}, {'i', 63},  {'j', 3},  {'k', 6},   {'l', 35},
    {'m', 20}, {'n', 56}, {'o', 56},  {'p', 17}, {'q', 4},   {'r', 49},
    {'s', 56}, {'t', 71}, {'u', 31},  {'v', 10}, {'w', 18},  {'x', 3},
    {'y', 18}, {'z', 2},  {' ', 166},
};

// The weighted average width in font units, or 0 when a letter is missing.
double WeightedAverageWidth(FT_Face ft) {
  double sum = 0;
  for (const LetterWeight& lw : kLetterWeights) {
    const FT_UInt glyph =
        FT_Get_Char_Index(ft, static_cast<FT_ULong>(lw.letter));
    if (glyph == 0 || FT_Load_Glyph(ft, glyph, FT_LOAD_NO_SCALE) != 0) return 0;
    sum += static_cast<double>(ft->glyph->advance.x) * lw.weight;
  }
  return sum / 1000;
}

// Metrics from the face's OS/2 and post tables, as a Windows program would
// see them: the cell is the Windows ascent plus descent.
FaceMetrics ReadMetrics(FT_Face ft) {
  FaceMetrics m;
  if (ft == nullptr || ft->units_per_EM == 0) return m;
  const double em = ft->units_per_EM;
  const auto* os2 =
      static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
  if (os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
    m.ascent = os2->usWinAscent / em;
    m.descent = os2->usWinDescent / em;
    if (os2->xAvgCharWidth > 0) m.avg_width = os2->xAvgCharWidth / em;
    if (const double w = WeightedAverageWidth(ft); w > 0) {
      m.avg_width = w / em;
    }
    if (os2->yStrikeoutPosition > 0) {
      m.strikeout_position = os2->yStrikeoutPosition / em;
    }
  } else {
    m.ascent = ft->ascender / em;
    m.descent = -ft->descender / em;
  }
  if (ft->underline_thickness > 0) {
    m.underline_position = -ft->underline_position / em;
    m.underline_thickness = ft->underline_thickness / em;
  }
  return m;
}

FaceMetrics MetricsOf(cairo_font_face_t* face) {
  cairo_matrix_t size, identity;
  cairo_matrix_init_scale(&size, 1000, 1000);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_scaled_font_t* scaled =
      cairo_scaled_font_create(face, &size, &identity, options);
  cairo_font_options_destroy(options);
  FaceMetrics m;
  if (cairo_scaled_font_status(scaled) == CAIRO_STATUS_SUCCESS) {
    FT_Face ft = cairo_ft_scaled_font_lock_face(scaled);
    m = ReadMetrics(ft);
    cairo_ft_scaled_font_unlock_face(scaled);
  }
  cairo_scaled_font_destroy(scaled);
  return m;
}

// The font folders and caches of the freedesktop layout, as the system's
// own configuration names them, and nothing else of it.
constexpr char kFontFolders[] =
    "<fontconfig>"
    "<dir>/usr/share/fonts</dir>"
    "<dir>/usr/local/share/fonts</dir>"
    "<dir prefix=\"xdg\">fonts</dir>"
    "<dir>~/.fonts</dir>"
    "<cachedir>/var/cache/fontconfig</cachedir>"
    "<cachedir prefix=\"xdg\">fontconfig</cachedir>"
    "</fontconfig>";

// The fonts the renderer chooses among, loaded once. Faces are found by
// name, so the system's configuration (several dozen files of aliases and
// rules, whose parsing was a fifth of the time of drawing a page in a
// process of its own) is not needed: only its font folders and caches.
// Where those folders hold no font, the system's configuration serves.
FcConfig* InstalledFonts() {
  static FcConfig* const config = [] {
    FcConfig* own = FcConfigCreate();
    if (own != nullptr &&
        FcConfigParseAndLoadFromMemory(
            own, reinterpret_cast<const FcChar8*>(kFontFolders), FcFalse) &&
        FcConfigBuildFonts(own)) {
      FcFontSet* fonts = FcConfigGetFonts(own, FcSetSystem);
      if (fonts != nullptr && fonts->nfont > 0) return own;
    }
    if (own != nullptr) FcConfigDestroy(own);
    return FcInitLoadConfigAndFonts();
  }();
  return config;
}

// An installed font file and what must be made of it.
struct FontFile {
  FcPattern* pattern = nullptr;  // only the file and index; owned
  unsigned synthesize = 0;       // cairo_ft_synthesize_t flags
};

// The lower the better: the slant first, then the nearest weight.
double MatchCost(FcPattern* font, double want_weight, bool italic) {
  double weight = FC_WEIGHT_REGULAR;
  int slant = FC_SLANT_ROMAN;
  FcPatternGetDouble(font, FC_WEIGHT, 0, &weight);
  FcPatternGetInteger(font, FC_SLANT, 0, &slant);
  return ((slant != FC_SLANT_ROMAN) != italic ? 1000 : 0) +
         std::fabs(weight - want_weight);
}

// The installed face of `family` (by its own name: no alias or rule of
// the machine's font configuration applies) nearest to `weight` (100..900)
// and `italic`, as a pattern of its file and index alone, so that the
// machine's hinting and subpixel settings do not reach the drawing either.
// No pattern when the family is not installed.
FontFile FindInstalled(const std::string& family, int weight, bool italic) {
  FcPattern* wanted = FcPatternCreate();
  FcPatternAddString(wanted, FC_FAMILY,
                     reinterpret_cast<const FcChar8*>(family.c_str()));
  FcObjectSet* fields =
      FcObjectSetBuild(FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, nullptr);
  FcFontSet* fonts = FcFontList(InstalledFonts(), wanted, fields);
  FcObjectSetDestroy(fields);
  FcPatternDestroy(wanted);
  FontFile found;
  if (fonts == nullptr) return found;
  const double want_weight = FcWeightFromOpenTypeDouble(weight);
  FcPattern* best = nullptr;
  std::string best_file;
  double best_cost = 0;
  for (int i = 0; i < fonts->nfont; ++i) {
    FcPattern* font = fonts->fonts[i];
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
    const std::string name(reinterpret_cast<const char*>(file));
    const double cost = MatchCost(font, want_weight, italic);
    // The file name breaks ties, so that the order of the list does not
    // matter.
    if (best == nullptr || cost < best_cost ||
        (cost == best_cost && name < best_file)) {
      best = font, best_file = name, best_cost = cost;
    }
  }
  if (best != nullptr) {
    int index = 0;
    double weight_found = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(best, FC_INDEX, 0, &index);
    FcPatternGetDouble(best, FC_WEIGHT, 0, &weight_found);
    FcPatternGetInteger(best, FC_SLANT, 0, &slant);
    found.pattern = FcPatternCreate();
    FcPatternAddString(found.pattern, FC_FILE,
                       reinterpret_cast<const FcChar8*>(best_file.c_str()));
    FcPatternAddInteger(found.pattern, FC_INDEX, index);
    // A face without the bold or italic asked for is made so.
    if (want_weight >= FC_WEIGHT_DEMIBOLD &&
        weight_found < FC_WEIGHT_DEMIBOLD) {
      found.synthesize |= CAIRO_FT_SYNTHESIZE_BOLD;
    }
    if (italic && slant == FC_SLANT_ROMAN) {
      found.synthesize |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
    }
  }
  FcFontSetDestroy(fonts);
  return found;
}

// Whatever the font configuration offers for `family`: the last resort
// when not even the default family is installed.
FontFile ConfiguredMatch(const std::string& family) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY,
                     reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FontFile found;
  found.pattern = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  return found;
}

// A font library of the renderer's own and the lock under which its faces
// are opened and closed: the font library is not to open or close faces of
// one library on two threads at once. Raster and vector faces each have a
// library (so none of their faces is shared) and cairo opens none of them:
// a face cairo opened itself from a file it could also close and open again
// (it keeps a few open at a time) on whichever thread drew next, unlocked,
// and pages drawn on several threads at once came out failed under load.
struct FaceLibrary {
  std::mutex mutex;
  FT_Library library = nullptr;
  // The load flags of its faces: a raster face leaves out the bitmaps some
  // fonts carry for small sizes, as cairo does for the faces it opens.
  int load_flags = FT_LOAD_DEFAULT;
  cairo_user_data_key_t key{};
};

FaceLibrary& LibraryFor(FaceUse use) {
  static FaceLibrary* const libraries = [] {
    auto* made = new FaceLibrary[2];
    for (int i = 0; i < 2; ++i) {
      if (FT_Init_FreeType(&made[i].library) != 0) made[i].library = nullptr;
    }
    made[static_cast<int>(FaceUse::kRaster)].load_flags = FT_LOAD_NO_BITMAP;
    return made;
  }();
  return libraries[static_cast<int>(use)];
}

// The closing of an FT_Face of `library`, when cairo is done with its face.
struct OwnFace {
  FaceLibrary* library;
  FT_Face ft;
};

void CloseOwnFace(void* data) {
  const std::unique_ptr<OwnFace> own(static_cast<OwnFace*>(data));
  const std::lock_guard<std::mutex> lock(own->library->mutex);
  FT_Done_Face(own->ft);
}

// A cairo face of the font file `found` names, on a face of `library`;
// null when the file cannot be opened there.
cairo_font_face_t* OpenOwnFace(const FontFile& found, FaceLibrary& library) {
  FcChar8* file = nullptr;
  int index = 0;
  if (FcPatternGetString(found.pattern, FC_FILE, 0, &file) != FcResultMatch) {
    return nullptr;
  }
  FcPatternGetInteger(found.pattern, FC_INDEX, 0, &index);
  FT_Face ft = nullptr;
  {
    const std::lock_guard<std::mutex> lock(library.mutex);
    if (library.library == nullptr ||
        FT_New_Face(library.library, reinterpret_cast<const char*>(file), index,
                    &ft) != 0) {
      return nullptr;
    }
  }
  cairo_font_face_t* face =
      cairo_ft_font_face_create_for_ft_face(ft, library.load_flags);
  auto own = std::make_unique<OwnFace>(OwnFace{&library, ft});
  if (cairo_font_face_set_user_data(face, &library.key, own.get(),
                                    &CloseOwnFace) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face);
    CloseOwnFace(own.release());
    return nullptr;
  }
  own.release();
  return face;
}

// Whether `face` is on a face of the renderer's own library for `use`.
bool IsOwnFace(cairo_font_face_t* face, FaceUse use) {
  return cairo_font_face_get_user_data(face, &LibraryFor(use).key) != nullptr;
}

// Held while cairo opens a face of its own (see OpenFace): one at a time.
std::mutex& CairoFaceMutex() {
  static std::mutex mutex;
  return mutex;
}

// The cairo face of `found` for `use`: on a face of its own library, or,
// where the file cannot be opened there, as cairo opens it. Such a face
// (and the last-resort faces of MatchFace) is opened when the cache reads
// its metrics, under CairoFaceMutex, and stays open: those few are within
// what cairo keeps open at a time.
cairo_font_face_t* OpenFace(const FontFile& found, FaceUse use) {
  cairo_font_face_t* face = OpenOwnFace(found, LibraryFor(use));
  if (face == nullptr) {
    face = cairo_ft_font_face_create_for_pattern(found.pattern);
  }
  if (found.synthesize != 0)
    cairo_ft_font_face_set_synthesize(face, found.synthesize);
  return face;
}

// The face for `family`: the family itself when installed, else the
// default family, else what the font configuration offers.
cairo_font_face_t* MatchFace(const std::string& family, int weight, bool italic,
                             FaceUse use) {
  FontFile found = FindInstalled(family, weight, italic);
  if (found.pattern == nullptr) {
    found = FindInstalled(kDefaultFamily, weight, italic);
  }
  if (found.pattern == nullptr) found = ConfiguredMatch(family);
  if (found.pattern == nullptr) {
    return cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL,
                                      CAIRO_FONT_WEIGHT_NORMAL);
  }
  cairo_font_face_t* face = OpenFace(found, use);
  FcPatternDestroy(found.pattern);
  return face;
}

// The faces resolved so far, by lower-cased name, weight, slant and use.
using FaceKey = std::tuple<std::string, int, bool, FaceUse>;
using FaceCache = std::map<FaceKey, ResolvedFace>;

std::mutex& FaceCacheMutex() {
  static std::mutex mutex;
  return mutex;
}

FaceCache& Faces() {
  static auto* cache = new FaceCache();
  return *cache;
}

// The key of a face in the cache. Weights snap to the hundreds: 400 and
// 401 are the same face. 0 means "any weight": normal.
FaceKey KeyOf(std::string_view face, int weight, bool italic, FaceUse use) {
  const int snapped =
      weight <= 0 ? 400 : std::clamp((weight + 50) / 100 * 100, 100, 900);
  return std::make_tuple(Lower(face), snapped, italic, use);
}

}  // namespace

std::string SubstituteFamily(std::string_view face) {
  const std::string lower = Lower(face);
  if (lower.empty()) return kDefaultFamily;
  auto it = std::find_if(std::begin(kSubstitutes), std::end(kSubstitutes),
                         [&](const Substitute& s) { return lower == s.face; });
  return it != std::end(kSubstitutes) ? it->family : std::string(face);
}

ResolvedFace ResolveFace(std::string_view face, int weight, bool italic,
                         FaceUse use) {
  std::mutex& mutex = FaceCacheMutex();
  FaceCache* cache = &Faces();
  auto key = KeyOf(face, weight, italic, use);
  {
    const std::lock_guard<std::mutex> lock(mutex);
    // The cache is bounded: a hostile file naming thousands of faces gets
    // the default face once the cache is full (a few more faces may come
    // in while threads resolve at once).
    if (cache->size() >= 256 && cache->find(key) == cache->end()) {
      key = std::make_tuple(std::string(), 400, false, use);
    }
    const auto it = cache->find(key);
    if (it != cache->end()) return it->second;
  }
  // Resolved outside the cache's lock: a PDF's first faces and the first
  // picture's were found one after the other, the drawing of both waiting.
  ResolvedFace resolved;
  resolved.face = MatchFace(SubstituteFamily(std::get<0>(key)),
                            std::get<1>(key), std::get<2>(key), use);
  if (IsOwnFace(resolved.face, use)) {
    resolved.metrics = MetricsOf(resolved.face);
  } else {
    // cairo opens its own faces as their metrics are read (see OpenFace).
    const std::lock_guard<std::mutex> lock(CairoFaceMutex());
    resolved.metrics = MetricsOf(resolved.face);
  }
  const std::lock_guard<std::mutex> lock(mutex);
  const auto [it, added] = cache->emplace(std::move(key), resolved);
  // Another thread resolved the same face meanwhile: its face serves.
  if (!added) cairo_font_face_destroy(resolved.face);
  return it->second;
}

void LoadInstalledFonts() { (void)InstalledFonts(); }

bool IsFaceResolved(std::string_view face, int weight, bool italic,
                    FaceUse use) {
  const std::lock_guard<std::mutex> lock(FaceCacheMutex());
  return Faces().count(KeyOf(face, weight, italic, use)) != 0;
}

void ForgetFace(cairo_font_face_t* face) {
  const std::lock_guard<std::mutex> lock(FaceCacheMutex());
  FaceCache& cache = Faces();
  for (auto it = cache.begin(); it != cache.end();) {
    if (it->second.face == face) {
      cairo_font_face_destroy(it->second.face);
      it = cache.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace vellaro::render
