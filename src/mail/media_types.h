// The media type of an attached file, by the extension of its name.

#ifndef VELLARO_MAIL_MEDIA_TYPES_H_
#define VELLARO_MAIL_MEDIA_TYPES_H_

#include <string_view>

namespace vellaro {

// MediaTypeOf: the media type ("audio/wav") a file named `name` is sent as,
// by its extension in any letter case; "application/octet-stream" when the
// extension is not known.
std::string_view MediaTypeOf(std::string_view name);

}  // namespace vellaro

#endif  // VELLARO_MAIL_MEDIA_TYPES_H_
