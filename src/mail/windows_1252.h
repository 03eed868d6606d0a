// The host's texts are Windows-1252 bytes; headers that carry them as
// Unicode (RFC 2231 values, RFC 2047 words) need their UTF-8 form.

#ifndef VELLARO_MAIL_WINDOWS_1252_H_
#define VELLARO_MAIL_WINDOWS_1252_H_

#include <string>

namespace vellaro {

// Utf8Of1252: the UTF-8 bytes (1 to 3) of the Windows-1252 byte `c`. The
// five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// become the code points of the same value, as Windows converts them.
std::string Utf8Of1252(char c);

}  // namespace vellaro

#endif  // VELLARO_MAIL_WINDOWS_1252_H_
