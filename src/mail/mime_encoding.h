// The encodings of the portable draft's texts: quoted-printable bodies
// whose lines keep RFC 2045's limit, and header text outside ASCII as
// RFC 2047 encoded words.

#ifndef VELLARO_MAIL_MIME_ENCODING_H_
#define VELLARO_MAIL_MIME_ENCODING_H_

#include <string>
#include <string_view>
#include <vector>

#include "base/line_writer.h"

namespace vellaro {

// The longest line of a quoted-printable body (RFC 2045), soft break
// included, and the longest header line the portable draft writes.
inline constexpr std::size_t kQuotedPrintableWidth = 76;
inline constexpr std::size_t kHeaderWidth = 78;

// WriteQuotedPrintable: appends `text` quoted-printable to `out`. Its lines
// end in CR LF or LF; each becomes one or more lines of at most 76
// characters (soft breaks "=" where it is split). "=", bytes outside
// printable ASCII and a blank or tab at a line's end are escaped ("=3D"),
// and so is the "F" of a line that begins "From ", which some mail stores
// would otherwise alter. A last line without a line end is written too.
void WriteQuotedPrintable(std::string_view text, LineWriter& out);

// DecodeQuotedPrintable: the text that quoted-printable `lines` (joined by
// CR LF, as a message file holds them) stand for: soft breaks joined, "=XX"
// escapes replaced by their byte, lines ended by CR LF. An "=" not followed
// by two hexadecimal digits stays as it is, as mail readers leave it.
std::string DecodeQuotedPrintable(std::string_view lines);

// EncodedHeaderLines: the header `prefix` ("Subject: ") followed by the
// Windows-1252 text `text`, clipped, as lines of at most 78 characters.
// Printable ASCII stays as it is, folded at blanks; a text with any other
// byte, or a word too long for a line, is written as RFC 2047 encoded
// words ("=?utf-8?Q?...?="), split between characters, never inside one.
std::vector<std::string> EncodedHeaderLines(std::string_view prefix,
                                            std::string_view text);

// FoldHeaderText: `lead` and `text` as lines of at most 78 characters,
// broken before blanks (each later line starts with the blank, which makes
// it a continuation). A word longer than a line stays whole on a line of
// its own.
std::vector<std::string> FoldHeaderText(std::string_view lead,
                                        std::string_view text);

// EncodedAddressPiece: one piece of an address list as the portable draft
// writes it: the words of a display name that hold bytes outside ASCII as
// encoded words, the addresses themselves (the words holding "@" or "<")
// as they are.
std::string EncodedAddressPiece(std::string_view piece);

}  // namespace vellaro

#endif  // VELLARO_MAIL_MIME_ENCODING_H_
