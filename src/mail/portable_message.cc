#include "mail/portable_message.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string>

#include "base/ordered_jobs.h"
#include "base/text.h"
#include "encode/paths.h"
#include "mail/content_mode.h"
#include "mail/mime_encoding.h"
#include "mail/pdf_part.h"
#include "mail/portable_headers.h"
#include "mail/portable_parts.h"
#include "mail/portable_texts.h"

namespace vellaro {
namespace {

namespace t = portable;

// The largest picture drawn: a side, and pixels in all (16 million: an A4
// page at full size and density 4 fits; drawing takes 4 bytes a pixel and
// the picture 3 more, so a call cannot make the run take gigabytes).
constexpr std::int64_t kMaxPictureSide = 16384;
constexpr std::int64_t kMaxPicturePixels = 16'000'000;
constexpr int kDefaultDensity = 2;
constexpr int kMaxDensity = 4;
// The most threads drawing pictures and the PDF at once.
constexpr int kMaxConcurrentDraws = 4;

// The picture of a page whose size the call does not give: A4 at 96
// pixels to the inch.
constexpr PictureSize kFallbackPage = {794, 1123};

// Keeps what is written in a string: the HTML text is built whole (it is
// small: some hundred bytes a page) and then re-encoded.
class StringFile final : public WritableFile {
 public:
  explicit StringFile(std::string& text) : text_(text) {}
  Status Append(std::string_view data) override {
    text_.append(data);
    return Status();
  }
  Status Truncate(std::uint64_t size) override {
    text_.resize(static_cast<std::size_t>(size));
    return Status();
  }
  Status Close() override { return Status(); }

 private:
  std::string& text_;
};

void WriteLines(std::span<const std::string_view> lines, LineWriter& out) {
  for (std::string_view line : lines) out.AppendLine(line);
}

// Page 1's frame at 96 pixels to the inch, from its placeable header
// (bounding box and units per inch, little-endian 16-bit values at bytes 6
// to 15); the fallback when it cannot be read.
PictureSize FirstPageSize(Env& env, const AppState& state) {
  std::unique_ptr<SequentialFile> file;
  char header[16] = {};
  std::size_t got = 0;
  if (!env.OpenForReading(PageFilePath(state, 1), &file).ok() ||
      !file->Read(header, sizeof header, &got).ok() || got < sizeof header) {
    return kFallbackPage;
  }
  const auto word = [&header](int at) {
    return static_cast<std::int16_t>(
        static_cast<std::uint16_t>(static_cast<unsigned char>(header[at])) |
        static_cast<std::uint16_t>(static_cast<unsigned char>(header[at + 1])
                                   << 8));
  };
  const std::int64_t width = std::int64_t{word(10)} - word(6);
  const std::int64_t height = std::int64_t{word(12)} - word(8);
  const std::int64_t per_inch = static_cast<std::uint16_t>(word(14));
  if (width <= 0 || height <= 0 || per_inch <= 0) return kFallbackPage;
  return {width * 96 / per_inch, height * 96 / per_inch};
}

// The plain-text body: the message text, then in words, a sentence a
// line, what the HTML shows and what is attached.
std::string PlainText(const EmlParams& params, const AppState& state,
                      PagePictures* pictures) {
  std::string text;
  for (const std::string& line : state.message_text) {
    text.append(FieldText(line, kFieldWidth)).append("\r\n");
  }
  if (!text.empty()) text += "\r\n";
  text.append(t::kReportHas).append(Decimal(params.page_count));
  text.append(params.page_count == 1 ? t::kOnePage : t::kPages);
  if (ShowsPages(params)) text.append("\r\n").append(t::kShownInHtml);
  std::string documents;
  if (AttachesRtf(params)) {
    documents.append(t::kRtfDocument)
        .append(Clip(params.rtf_name))
        .append(".RTF")
        .append(t::kDocumentEnd);
  }
  if (params.extras.pdf && pictures != nullptr && pictures->MakesPdf()) {
    if (!documents.empty()) documents.append(t::kAnd);
    documents.append(t::kPdfDocument)
        .append(PdfBaseName(params))
        .append(".pdf")
        .append(t::kDocumentEnd);
  }
  if (!documents.empty()) {
    text.append("\r\n").append(t::kAttachedAs).append(documents);
    text.append(t::kSentenceEnd);
  }
  return text.append("\r\n");
}

// The classic HTML, with explicit picture sizes and without the background
// sound (the sound travels as an attachment), in lines of at most 76.
void WriteHtmlText(const EmlParams& params, const AppState& state,
                   PictureSize shown, LineWriter& out) {
  std::string stored;
  {
    LineWriter html(std::make_unique<StringFile>(stored));
    WriteHtml(params, state, shown, HtmlForm{false, true}, html);
    (void)html.Close();  // a string cannot fail
  }
  WriteQuotedPrintable(DecodeQuotedPrintable(stored), out);
}

void WriteBodies(const EmlParams& params, const AppState& state,
                 PagePictures* pictures, PictureSize shown, LineWriter& out) {
  out.AppendLine(t::kPreamble);
  out.AppendEmptyLine();
  WriteLines(t::kRelatedStart, out);
  WriteLines(t::kPlainTextHeaders, out);
  WriteQuotedPrintable(PlainText(params, state, pictures), out);
  WriteLines(t::kHtmlHeaders, out);
  WriteHtmlText(params, state, shown, out);
  WriteLines(t::kAlternativeEnd, out);
}

}  // namespace

PictureFrame PortablePictureFrame(Env& env, const AppState& state,
                                  const EmlParams& params) {
  PictureSize shown = ComputePictureSize(params);
  if (shown.width <= 0 || shown.height <= 0) {
    const PictureSize page = FirstPageSize(env, state);
    const std::int64_t scale =
        params.scale_percent == 0 ? 100 : params.scale_percent;
    shown = {std::max<std::int64_t>(1, page.width * scale / 100),
             std::max<std::int64_t>(1, page.height * scale / 100)};
  }
  int density = params.extras.density;
  if (density < 1 || density > kMaxDensity) density = kDefaultDensity;
  PictureSize pixels;
  for (;; --density) {
    pixels = {shown.width * density, shown.height * density};
    const bool fits = pixels.width <= kMaxPictureSide &&
                      pixels.height <= kMaxPictureSide &&
                      pixels.width * pixels.height <= kMaxPicturePixels;
    if (fits || density == 1) break;
  }
  // A page too large even at density 1 is drawn smaller than shown.
  while (pixels.width > kMaxPictureSide || pixels.height > kMaxPictureSide ||
         pixels.width * pixels.height > kMaxPicturePixels) {
    pixels = {std::max<std::int64_t>(1, pixels.width / 2),
              std::max<std::int64_t>(1, pixels.height / 2)};
  }
  return {shown, pixels};
}

EmlResult WritePortableMessage(Env& env, const AppState& state,
                               const EmlParams& params, const RunFiles& files,
                               PagePictures* pictures, LineWriter& out) {
  const PictureFrame frame = PortablePictureFrame(env, state, params);
  // One thread a processor the backend can draw on (one alone gains
  // nothing over the caller's): the PDF is made first, beside the first
  // pictures; its part comes after them.
  const bool draws =
      pictures != nullptr && (ShowsPages(params) || params.extras.pdf);
  const int threads =
      draws ? std::clamp(pictures->ConcurrentDraws(), 1, kMaxConcurrentDraws)
            : 1;
  OrderedJobs jobs(threads > 1 ? threads : 0);  // ends after pdf_ahead
  PdfAhead pdf_ahead(env, state, params, pictures, jobs);
  WritePortableHeaders(params, out);
  WriteBodies(params, state, pictures, frame.shown, out);
  out.raw().Flush();
  if (!out.ok()) return kEmlNotWritten;
  EmlResult result =
      WritePictureParts(env, state, params, pictures, frame, jobs, out);
  // No job comes after the pictures: the threads end (and give back their
  // memory) beside the attachments once the PDF is made.
  jobs.Close();
  if (result != kEmlDone) return result;
  WriteLines(t::kRelatedEnd, out);
  result =
      WriteAttachments(env, state, params, files, pictures, out, &pdf_ahead);
  if (result != kEmlDone) return result;
  out.AppendEmptyLine();
  out.AppendLine(t::kMixedClosingDelimiter);
  return out.ok() ? kEmlDone : kEmlNotWritten;
}

}  // namespace vellaro
