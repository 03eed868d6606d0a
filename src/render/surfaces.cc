#include "render/render.h"

namespace vellaro::render {

double PageGeometry::WidthInches() const {
  return units_per_inch > 0 ? static_cast<double>(right - left) / units_per_inch
                            : 0.0;
}

double PageGeometry::HeightInches() const {
  return units_per_inch > 0 ? static_cast<double>(bottom - top) / units_per_inch
                            : 0.0;
}

RenderStatus ReadPageGeometry(std::span<const std::uint8_t>, PageGeometry*) {
  return RenderStatus::Error(RenderCode::kNotAMetafile, "not implemented");
}

RenderStatus RenderRaster(std::span<const std::uint8_t>, int, int, Raster*) {
  return RenderStatus::Error(RenderCode::kNotAMetafile, "not implemented");
}

struct PdfDocument::Impl {
  ByteSink sink;
};

PdfDocument::PdfDocument(ByteSink sink) : impl_(new Impl{std::move(sink)}) {}
PdfDocument::~PdfDocument() = default;

RenderStatus PdfDocument::AddPage(std::span<const std::uint8_t>) {
  return RenderStatus::Error(RenderCode::kNotAMetafile, "not implemented");
}

RenderStatus PdfDocument::Finish() { return RenderStatus::Ok(); }

RenderStatus RenderSvg(std::span<const std::uint8_t>, ByteSink) {
  return RenderStatus::Error(RenderCode::kNotAMetafile, "not implemented");
}

}  // namespace vellaro::render
