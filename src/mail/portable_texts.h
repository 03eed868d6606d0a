// The fixed texts of the portable draft (--portable), kept in one place:
// its three multipart levels, the part headers and the words of the
// plain-text body.
//
// The outer level (multipart/mixed) holds the pictured report, a
// multipart/related of the alternative bodies and the pictures the HTML
// shows, then the attachments. Boundaries hold "=_", which neither base64
// nor quoted-printable text can contain.

#ifndef VELLARO_MAIL_PORTABLE_TEXTS_H_
#define VELLARO_MAIL_PORTABLE_TEXTS_H_

#include <string_view>

#include "mail/mime_texts.h"

namespace vellaro::portable {

inline constexpr std::string_view kMimeVersion = "MIME-Version: 1.0";
inline constexpr std::string_view kMixedType = "Content-Type: multipart/mixed;";
inline constexpr std::string_view kMixedBoundary = R"(    boundary="----=_0_")";
inline constexpr std::string_view kMixedDelimiter = "------=_0_";
inline constexpr std::string_view kMixedClosingDelimiter = "------=_0_--";
inline constexpr std::string_view kUnsent = "X-Unsent: 1";

inline constexpr std::string_view kPreamble =
    "This is a multi-part message in MIME format.";

// The related level, first part of the mixed one.
inline constexpr std::string_view kRelatedStart[] = {
    kMixedDelimiter,
    "Content-Type: multipart/related;",
    R"(    type="multipart/alternative";)",
    kRelatedBoundary,
    "",
    kRelatedDelimiter,
    "Content-Type: multipart/alternative;",
    kAlternativeBoundary,
    "",
};

// The two bodies: the host's texts are Windows-1252.
inline constexpr std::string_view kPlainTextHeaders[] = {
    kAlternativeDelimiter,
    R"(Content-Type: text/plain; charset="windows-1252")",
    kQuotedPrintableEncoding,
    "",
};
inline constexpr std::string_view kHtmlHeaders[] = {
    kAlternativeDelimiter,
    R"(Content-Type: text/html; charset="windows-1252")",
    kQuotedPrintableEncoding,
    "",
};
inline constexpr std::string_view kAlternativeEnd[] = {
    "",
    kAlternativeClosingDelimiter,
    "",
};
inline constexpr std::string_view kRelatedEnd[] = {
    "",
    kRelatedClosingDelimiter,
    "",
};

// The pieces of the part headers.
inline constexpr std::string_view kContentTypeStart = "Content-Type: ";
inline constexpr std::string_view kInline = "Content-Disposition: inline;";
inline constexpr std::string_view kAttachment =
    "Content-Disposition: attachment;";
inline constexpr std::string_view kContentIdStart = "Content-ID: <";
inline constexpr std::string_view kContentIdEnd = ">";
inline constexpr std::string_view kPngType = "image/png";
inline constexpr std::string_view kPngExtension = ".png";
inline constexpr std::string_view kMetafileType = "image/wmf";
inline constexpr std::string_view kMetafileExtension = ".WMF";

// The plain-text body, after the message text: what the HTML shows and
// what is attached, in words. "The report has " N " pages." and so on.
inline constexpr std::string_view kReportHas = "The report has ";
inline constexpr std::string_view kOnePage = " page.";
inline constexpr std::string_view kPages = " pages.";
inline constexpr std::string_view kShownInHtml =
    "They are shown as pictures in the HTML version of this message.";
inline constexpr std::string_view kAttachedAs = "It is attached as ";
inline constexpr std::string_view kRtfDocument = "an RTF document (";
inline constexpr std::string_view kPdfDocument = "a PDF document (";
inline constexpr std::string_view kDocumentEnd = ")";
inline constexpr std::string_view kAnd = " and as ";
inline constexpr std::string_view kSentenceEnd = ".";

}  // namespace vellaro::portable

#endif  // VELLARO_MAIL_PORTABLE_TEXTS_H_
