// The RTF document that holds every page of a report as a picture.

#ifndef VELLARO_ENCODE_RTF_WRITER_H_
#define VELLARO_ENCODE_RTF_WRITER_H_

#include <vellaro/vellaro.h>
#include <cstdint>
#include <functional>
#include <string_view>

#include "base/app_state.h"
#include "base/buffered_writer.h"
#include "env/env.h"

namespace vellaro {

// What MakeRTFFile needs besides the page files.
struct RtfRequest {
  std::string_view rtf_path;    // the document to write; used clipped
  std::string_view paper_name;  // "A4", "A5", "Letter"; anything else is A4
  std::uint8_t page_count = 0;
  std::uint8_t scale_percent = 0;  // 0 means 100
  std::int32_t left_margin = 0;    // thousandths of an inch
  std::int32_t top_margin = 0;
  std::int32_t page_width = 0;
  std::int32_t page_height = 0;
  std::uint8_t landscape = 0;  // non-zero: landscape
  // Receives every byte of the document as it is written (null: none).
  ByteSink* tap = nullptr;
  // Called with the path of the complete document, still under its
  // temporary name, just before it is put in place (empty: nothing to
  // call): copies made there are copies of this run's own document,
  // whatever other runs put under the final name meanwhile.
  std::function<void(std::string_view document)> on_complete;
};

// MakeRTFFile: writes the RTF document of pages 1..page_count, whose files
// are named by `state` (PageFilePath).
//
// The document shows every page as a \wmetafile8 picture, scaled by
// scale_percent, in one paragraph, with paper words, margins and the time
// of writing (env.Now()) in its header. One picture tag, drawn from
// env.RandomBetween, serves every page of the document. The clock and the
// tag are read before page_count is checked. The document is written to a
// temporary beside its name and put in place whole (OutputFile): until then
// the name keeps the document it held, and a link there is replaced, never
// written through.
//
// Returns kDone when the document was written and put in place; kUnreadable
// when a page file cannot be opened or read to its end (the document is put
// in place as it stands, ending with that page's picture prefix and picture
// text); kNotWritten when page_count is 0 (nothing touched), when the
// document cannot be created (a folder stands at its name, say: decided
// before any of it is written), or when a write to it or its putting in
// place fails (then nothing of it is left). The values are those of
// MakeEMLFile's results.
EmlResult MakeRTFFile(Env& env, const AppState& state,
                      const RtfRequest& request);

// WriteMetafileHex: appends page file `path` to `out` as upper-case
// hexadecimal text, skipping its 22-byte placeable header; CR LF after every
// 128 digits, none after a shorter last line. The path is used clipped and
// cut at 256 characters. Returns OK when copied, or the error of the open or
// of a read that failed before its end, with the path; nothing of the file
// stays in `out` then (digits written before a failed read are taken back,
// though a tap of `out` has seen those that left its buffer).
Status WriteMetafileHex(Env& env, std::string_view path, BufferedWriter& out);

}  // namespace vellaro

#endif  // VELLARO_ENCODE_RTF_WRITER_H_
