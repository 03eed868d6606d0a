// The page frame of a metafile, shared by every drawing backend.

#include <algorithm>

#include "render/render.h"
#include "render/wmf_reader.h"

namespace vellaro::render {

// Returns 0 when units_per_inch is not positive, so a frame without a unit gives no size instead
// of dividing by zero. HeightInches does the same.
double PageGeometry::WidthInches() const {
  return units_per_inch > 0 ? static_cast<double>(right - left) / units_per_inch
                            : 0.0;
}

double PageGeometry::HeightInches() const {
  return units_per_inch > 0 ? static_cast<double>(bottom - top) / units_per_inch
                            : 0.0;
}

// Only ever shrinks: a 10 x 8 inch page with max_inches 5 gives 5 / 10 = 0.5, while a page already
// within the limit keeps 1.0.
double PageGeometry::FitScale(double max_inches) const {
  const double larger = std::max(WidthInches(), HeightInches());
  return larger > max_inches ? max_inches / larger : 1.0;
}

// `out` is written only when the headers parse, and is otherwise left as it was.
RenderStatus ReadPageGeometry(std::span<const std::uint8_t> wmf,
                              PageGeometry* out) {
  MetafileHeader header;
  RenderStatus status = ParseHeaders(wmf, &header);
  if (status.ok()) *out = header.geometry;
  return status;
}

}  // namespace vellaro::render
