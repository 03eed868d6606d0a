// A page picture for a message: one metafile page drawn at a given size and
// written as the smallest lossless PNG, whichever backend draws it (cairo on
// Linux, the system's metafile player on Windows).

#ifndef VELLARO_RENDER_PAGE_PNG_H_
#define VELLARO_RENDER_PAGE_PNG_H_

#include <cstdint>
#include <span>

#include "render/png_encoder.h"
#include "render/render.h"

namespace vellaro::render {

// DrawPagePng: draws the page of `wmf` scaled to `width` x `height` pixels
// onto white and writes it to `sink` as a complete PNG file (see
// png_encoder.h for the form chosen).
//   kOk            the whole page went out.
//   kMalformed     the page went out as far as it could be drawn; the
//                  diagnostic names the faulty record.
//   kNotAMetafile, kInvalidArgument (a size out of range): nothing was
//                  written.
//   kOutputFailed  the sink refused bytes (it has part of the file) or no
//                  memory was left for the picture.
// The pixel buffers are kept per thread between calls, as RenderRaster's.
[[nodiscard]] RenderStatus DrawPagePng(std::span<const std::uint8_t> wmf,
                                       int width, int height,
                                       const ByteSink& sink,
                                       const PngOptions& options = {});

}  // namespace vellaro::render

#endif  // VELLARO_RENDER_PAGE_PNG_H_
