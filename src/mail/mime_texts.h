// The MIME structure of the message, kept in one place: the boundaries of
// its two multipart levels, their delimiter lines, and the transfer
// encodings its parts declare.
//
// The outer level (multipart/related) holds the bodies and every data part;
// the inner one (multipart/alternative) holds the plain-text and HTML
// bodies. A delimiter line is "--" and the boundary; the closing one adds
// "--".

#ifndef VELLARO_MAIL_MIME_TEXTS_H_
#define VELLARO_MAIL_MIME_TEXTS_H_

#include <string_view>

namespace vellaro {

// The outer level: the boundary parameter of the header block and its lines.
inline constexpr std::string_view kRelatedBoundary =
    R"(    boundary="----=_1_")";
inline constexpr std::string_view kRelatedDelimiter = "------=_1_";
inline constexpr std::string_view kRelatedClosingDelimiter = "------=_1_--";

// The inner level, opened by the first part of the outer one.
inline constexpr std::string_view kAlternativeBoundary =
    R"(    boundary="----=_2_")";
inline constexpr std::string_view kAlternativeDelimiter = "------=_2_";
inline constexpr std::string_view kAlternativeClosingDelimiter = "------=_2_--";

// The transfer encodings: the bodies are quoted-printable, data parts base64.
inline constexpr std::string_view kQuotedPrintableEncoding =
    "Content-Transfer-Encoding: quoted-printable";
inline constexpr std::string_view kBase64Encoding =
    "Content-Transfer-Encoding: base64";

}  // namespace vellaro

#endif  // VELLARO_MAIL_MIME_TEXTS_H_
