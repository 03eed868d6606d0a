// The header block of the portable draft.

#ifndef VELLARO_MAIL_PORTABLE_HEADERS_H_
#define VELLARO_MAIL_PORTABLE_HEADERS_H_

#include <string>
#include <string_view>
#include <vector>

#include "base/line_writer.h"
#include "vellaro/eml_params.h"

namespace vellaro {

// WritePortableHeaders: the header block of the portable draft, ending with
// its empty line: From, To, Cc and Bcc when given (address lists split at
// their commas as in the classic message), Subject when given,
// "MIME-Version: 1.0", a multipart/mixed body, the priority pair and
// "X-Unsent: 1". No header is empty (a draft has no Date: the mail program
// sets it when the message is sent); text outside ASCII goes as RFC 2047
// encoded words; no line is longer than 78 characters unless one address
// is.
void WritePortableHeaders(const EmlParams& params, LineWriter& out);

// PortableAddressLines: the lines of the address list `list` under
// `prefix` ("To: "): one comma-separated piece after the other, each
// continuation starting with four blanks, display names outside ASCII
// encoded, long pieces folded at blanks. A last piece that is blank is
// dropped, as in the classic message.
std::vector<std::string> PortableAddressLines(std::string_view prefix,
                                              std::string_view list);

}  // namespace vellaro

#endif  // VELLARO_MAIL_PORTABLE_HEADERS_H_
