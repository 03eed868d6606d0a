// The systems without a drawing backend yet: pages cannot be drawn, and
// the builder says so and writes the message without page pictures.

#include "render/page_picture.h"

namespace vellaro {

PagePictures* NativePagePictures() { return nullptr; }

}  // namespace vellaro
