// PagePictures: report pages drawn as pictures for the message, behind a
// small interface so that each system plugs in the drawing backend it has
// (the renderer's own player on cairo on Linux; the system's metafile
// player on Windows, which makes pictures but no PDF).
//
// Bytes in, bytes out: a page arrives as the bytes of its page file (a
// placeable metafile) and leaves as a PNG file or PDF pages through a
// ByteSink, so the message builder streams pictures straight into its
// base64 parts and never opens a file for them.

#ifndef VELLARO_RENDER_PAGE_PICTURE_H_
#define VELLARO_RENDER_PAGE_PICTURE_H_

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/buffered_writer.h"

namespace vellaro {

// How drawing one page went.
enum class PictureCode {
  kDrawn,    // the whole page was drawn
  kPartial,  // the page is damaged or no metafile: what could be drawn of
             // it (perhaps nothing) was written; `reason` says why
  kFailed,   // nothing usable was written (out of memory, a size refused)
};

struct PictureOutcome {
  PictureCode code = PictureCode::kDrawn;
  std::string reason;  // for a person; empty when kDrawn
};

// PdfPages: one PDF document written page by page to the sink it was
// started with.
class PdfPages {
 public:
  virtual ~PdfPages() = default;

  // Adds the page file `page` as the next page, at the page's own size.
  // kPartial: a damaged page is added as far as it could be drawn; a file
  // that is no metafile adds no page.
  virtual PictureOutcome AddPage(std::span<const std::uint8_t> page) = 0;

  // Writes the rest of the document. False when the document could not be
  // completed; what reached the sink is then no usable PDF.
  virtual bool Finish() = 0;
};

// PagePictures: the drawing backend.
class PagePictures {
 public:
  virtual ~PagePictures() = default;

  // Draws the page file `page` scaled to `width` x `height` pixels onto
  // white and writes one complete PNG file of it to `sink`. Unless
  // kFailed, the sink has had a whole PNG of that size: for kPartial it
  // shows what was drawn before the fault (white for a file that is no
  // metafile).
  // May run on several threads at once, up to ConcurrentDraws() calls,
  // each with its own sink.
  virtual PictureOutcome DrawPng(std::span<const std::uint8_t> page, int width,
                                 int height, ByteSink& sink) = 0;

  // Starts getting the drawing ready (render::PrepareToDraw) on a thread of
  // its own and returns at once, so that the caller's work before its
  // first page overlaps it. Optional: the first drawing does it otherwise.
  // Idempotent; from one thread.
  virtual void Prepare() {}

  // How many DrawPng calls may run at once, each on a thread of its own,
  // to keep the machine busy: at least 1 (then calls come one at a time).
  // The cairo backend: the machine's processors. The system's metafile
  // player on Windows: 1.
  virtual int ConcurrentDraws() const = 0;

  // Whether this backend makes PDF documents (false on Windows, where the
  // system's metafile player draws pictures only). StartPdf may be called
  // only when it does.
  virtual bool MakesPdf() const = 0;

  // Starts a PDF document that writes to `sink`, which must outlive it.
  virtual std::unique_ptr<PdfPages> StartPdf(ByteSink& sink) = 0;
};

// NativePagePictures: the backend of the system the program was built for,
// or null where there is none yet. Lives for the rest of the process.
PagePictures* NativePagePictures();

}  // namespace vellaro

#endif  // VELLARO_RENDER_PAGE_PICTURE_H_
