// The name parameters of the message's parts, whatever names they are given.

#ifndef VELLARO_MAIL_MIME_PARAMETER_H_
#define VELLARO_MAIL_MIME_PARAMETER_H_

#include <string>
#include <string_view>
#include <vector>

namespace vellaro {

// MimeParameterLines: the lines that give the header before them the
// parameter `attribute` (a token such as "name" or "filename") with the
// value `value`, a text in the host's code page (Windows-1252).
//
// Each line starts with four blanks, continuing the header; all lines but
// the last end in ";". The value always reads back whole and unchanged:
//  - Printable ASCII that fits one line of the message file (256
//    characters) is one quoted string, a double quote and a backslash
//    escaped by a backslash: `    name="May report.RTF"`. Without either,
//    these are the bytes the value always had.
//  - A value with any other byte (8-bit, control) that fits is one RFC 2231
//    extended value, UTF-8, percent-encoded:
//    `    name*=utf-8''R%C3%A9sum%C3%A9.RTF`. It stands alone: a plain
//    fallback next to it would make the parameter appear twice, which
//    readers report as a fault and some resolve in favour of the fallback.
//  - A longer value is split into RFC 2231 sections of at most 78
//    characters a line (`name*0="...";`, `name*1="..."`, or for the other
//    bytes `name*0*=utf-8''...;`, `name*1*=...`), never inside an escape,
//    a percent triplet or the bytes of one character.
// UTF-8 is the one charset every reader of RFC 2231 values decodes; the
// five bytes Windows-1252 leaves undefined become the code points of the
// same value, as Windows converts them.
std::vector<std::string> MimeParameterLines(std::string_view attribute,
                                            std::string_view value);

}  // namespace vellaro

#endif  // VELLARO_MAIL_MIME_PARAMETER_H_
