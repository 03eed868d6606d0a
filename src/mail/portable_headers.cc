/*
 * Writes the portable draft's header block. Each given address list is split at its commas; each
 * piece is clipped, encoded and folded, the first piece under its header prefix and later ones
 * under a four-blank lead. Subject, the fixed MIME lines, the priority lines, the unsent mark and
 * the closing empty line follow, in that order.
 */
#include "mail/portable_headers.h"

#include "base/text.h"
#include "mail/headers.h"
#include "mail/mime_encoding.h"
#include "mail/portable_texts.h"

namespace vellaro {
namespace {

constexpr std::string_view kContinuation = "    ";

struct AddressHeader {
  std::string_view prefix;
  // A pointer to member, so that one loop reads each address field of the given EmlParams.
  const std::string EmlParams::*field;
};

// The address headers, in the order written; each only when given.
constexpr AddressHeader kAddressHeaders[] = {
    {"From: ", &EmlParams::mail_from},
    {"To: ", &EmlParams::mail_to},
    {"Cc: ", &EmlParams::mail_cc},
    {"Bcc: ", &EmlParams::mail_bcc},
};
constexpr std::string_view kSubject = "Subject: ";

void AppendLines(const std::vector<std::string>& lines, LineWriter& out) {
  for (const std::string& line : lines) out.AppendLine(line);
}

// True when `piece` would be written as an empty line.
bool WritesEmpty(std::string_view piece) {
  return piece.find_first_not_of(" \r\n") == std::string_view::npos;
}

void AppendPiece(std::string_view lead, std::string_view piece,
                 std::vector<std::string>& lines) {
  for (std::string& line :
       FoldHeaderText(lead, EncodedAddressPiece(Clip(piece)))) {
    lines.push_back(std::move(line));
  }
}

}  // namespace

std::vector<std::string> PortableAddressLines(std::string_view prefix,
                                              std::string_view list) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  std::string_view lead = prefix;
  for (std::size_t comma = list.find(','); comma != std::string_view::npos;
       comma = list.find(',', start)) {
    // The piece keeps its trailing comma: "a@x, b@y" gives the pieces "a@x," and " b@y".
    AppendPiece(lead, list.substr(start, comma + 1 - start), lines);
    lead = kContinuation;
    start = comma + 1;
  }
  const std::string_view last = list.substr(start);
  // With no comma at all, the whole list is written even if blank. After a comma, a blank tail is
  // dropped, so "a@x," yields one line.
  if (lines.empty() || !WritesEmpty(last)) AppendPiece(lead, last, lines);
  return lines;
}

void WritePortableHeaders(const EmlParams& params, LineWriter& out) {
  for (const AddressHeader& header : kAddressHeaders) {
    const std::string& list = params.*header.field;
    if (!IsBlank(list))
      AppendLines(PortableAddressLines(header.prefix, list), out);
  }
  if (!IsBlank(params.mail_subject)) {
    AppendLines(EncodedHeaderLines(kSubject, params.mail_subject), out);
  }
  out.AppendLine(portable::kMimeVersion);
  out.AppendLine(portable::kMixedType);
  out.AppendLine(portable::kMixedBoundary);
  WritePriorityLines(params.priority, out);
  out.AppendLine(portable::kUnsent);
  out.AppendEmptyLine();
}

}  // namespace vellaro
