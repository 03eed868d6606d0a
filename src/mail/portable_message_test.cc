#include "mail/portable_message.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/diagnostics.h"
#include "mail/mail_test_util.h"
#include "render/page_picture.h"

namespace vellaro {
namespace {

using testing::Crlf;

// The portable draft written without a drawing backend, as on a system
// that has none: the page parts carry the metafiles themselves.
class PortableWithoutBackendTest : public testing::MessageTest {
 protected:
  EmlResult RunPortable() {
    std::unique_ptr<WritableFile> file;
    EXPECT_EQ(env_.CreateForWriting(kMessagePath, &file), kOk);
    LineWriter out(std::move(file));
    const RunFiles files(env_, state_, params_);
    const EmlResult result =
        WritePortableMessage(env_, state_, params_, files, nullptr, out);
    EXPECT_EQ(out.Close(), kOk);
    eml_ = env_.FileContents(kMessagePath);
    return result;
  }
};

TEST_F(PortableWithoutBackendTest, PagesGoAsTypedMetafilesAndNoPdfIsMade) {
  PutPages(2);
  params_.extras = {.portable = true, .pdf = true, .attach_metafiles = true};
  ASSERT_EQ(RunPortable(), kEmlDone);
  for (int page = 1; page <= 2; ++page) {
    const std::string number = std::to_string(page);
    EXPECT_TRUE(Has(Crlf({"------=_1_", "Content-Type: image/wmf;",
                          "    name=\"" + number + ".WMF\"",
                          "Content-Transfer-Encoding: base64",
                          "Content-Disposition: inline;",
                          "    filename=\"" + number + ".WMF\"",
                          "Content-ID: <" + number + ">", ""}) +
                    ReferenceBase64(PageBytes(page))))
        << page;
    // --attach-metafiles: the same file once more, as an attachment.
    EXPECT_TRUE(Has(Crlf({"------=_0_", "Content-Type: image/wmf;",
                          "    name=\"" + number + ".WMF\"",
                          "Content-Transfer-Encoding: base64",
                          "Content-Disposition: attachment;",
                          "    filename=\"" + number + ".WMF\"", ""}) +
                    ReferenceBase64(PageBytes(page))));
  }
  EXPECT_TRUE(Has("Content-Type: application/rtf;\r\n"));
  EXPECT_FALSE(Has("application/pdf"));
  EXPECT_FALSE(env_.FileExists("/w/KQ/Report.PDF"));
  EXPECT_TRUE(eml_.ends_with("\r\n------=_0_--\r\n"));
}

TEST_F(PortableWithoutBackendTest, MissingPageEndsTheMessageAfterItsHeaders) {
  PutPages(3);
  ASSERT_EQ(env_.DeleteFile(PagePath(2)), kOk);
  params_.extras.portable = true;
  EXPECT_EQ(RunPortable(), kEmlUnreadable);
  EXPECT_TRUE(eml_.ends_with(Crlf({"Content-ID: <2>", ""})));
}

// How a page is drawn, by its file's size: whole, in part, or not at all.
PictureOutcome OutcomeBySize(std::span<const std::uint8_t> page) {
  switch (page.size() % 3) {
    case 0:
      return {};
    case 1:
      return {PictureCode::kPartial, "damaged, drawn in part"};
    default:
      return {PictureCode::kFailed, "refused"};
  }
}

// A drawing backend whose "PNG" is made of the page bytes alone, so that
// the message shows which page went where. Earlier pages take longer, so
// drawn on several threads the later ones are done first. By the page
// file's size, a page is drawn whole, in part or not at all.
class FakePictures final : public PagePictures {
 public:
  explicit FakePictures(int threads) : threads_(threads) {}

  PictureOutcome DrawPng(std::span<const std::uint8_t> page, int /*width*/,
                         int /*height*/, ByteSink& sink) override {
    std::this_thread::sleep_for(
        std::chrono::milliseconds(12 - page.size() / 40 % 12));
    const std::string bytes(page.begin(), page.end());
    sink.Take("PNG ");
    for (std::size_t at = 0; at < bytes.size(); at += 7) {
      sink.Take(std::string_view(bytes).substr(at, 7));  // odd pieces
    }
    return OutcomeBySize(page);
  }
  int ConcurrentDraws() const override { return threads_; }
  bool MakesPdf() const override { return true; }
  std::unique_ptr<PdfPages> StartPdf(ByteSink& sink) override {
    return std::make_unique<FakePdf>(sink);
  }

 private:
  // A "PDF" of the page sizes, with the outcomes of DrawPng; slow enough
  // that, made ahead, it is still being made while pictures are written.
  class FakePdf final : public PdfPages {
   public:
    explicit FakePdf(ByteSink& sink) : sink_(sink) {}
    PictureOutcome AddPage(std::span<const std::uint8_t> page) override {
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
      sink_.Take("page of " + std::to_string(page.size()) + " bytes\n");
      return OutcomeBySize(page);
    }
    bool Finish() override {
      sink_.Take("end\n");
      return true;
    }

   private:
    ByteSink& sink_;
  };

  int threads_;
};

// Keeps the lines it is told.
class RecordingDiagnostics final : public Diagnostics {
 public:
  void Line(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

class PortablePicturesTest : public testing::MessageTest {
 protected:
  void SetUp() override {
    MessageTest::SetUp();
    state_.diagnostics = &told_;
    params_.extras.portable = true;
  }

  // The draft with pages drawn by FakePictures(threads): its result, and
  // the message and what --verbose told in eml_ and told_.
  EmlResult RunWith(int threads) {
    FakePictures pictures(threads);
    told_.lines.clear();
    std::unique_ptr<WritableFile> file;
    EXPECT_EQ(env_.CreateForWriting(kMessagePath, &file), kOk);
    LineWriter out(std::move(file));
    const RunFiles files(env_, state_, params_);
    const EmlResult result =
        WritePortableMessage(env_, state_, params_, files, &pictures, out);
    EXPECT_EQ(out.Close(), kOk);
    eml_ = env_.FileContents(kMessagePath);
    return result;
  }

  RecordingDiagnostics told_;
};

// Drawn several pages at once, the draft is the one drawn a page at a
// time, byte for byte, and so is what --verbose tells: pages in order,
// a refused picture leaving its part empty, a partial one kept. The PDF,
// made ahead beside the pictures when there are several threads, comes in
// its turn, with what its making told, and is left in place.
TEST_F(PortablePicturesTest, DraftIsTheSameDrawnOnOneThreadOrSeveral) {
  PutPages(10);
  params_.extras.pdf = true;
  ASSERT_EQ(RunWith(1), kEmlDone);
  const std::string one_thread = eml_;
  const std::vector<std::string> one_thread_told = told_.lines;
  const std::string pdf = env_.FileContents("/w/KQ/5.PDF");
  EXPECT_TRUE(pdf.starts_with("page of 62 bytes\n") && pdf.ends_with("end\n"))
      << pdf;
  EXPECT_TRUE(Has("filename=\"Report.pdf\"\r\n\r\n" + ReferenceBase64(pdf)));
  // Page 2 (102 bytes) is drawn whole, page 3 (142) in part, page 4 (182)
  // is refused.
  for (int page : {2, 3}) {
    EXPECT_TRUE(Has("Content-ID: <" + std::to_string(page) + ">\r\n\r\n" +
                    ReferenceBase64("PNG " + PageBytes(page))))
        << page;
  }
  EXPECT_TRUE(Has("Content-ID: <4>\r\n\r\n\r\n------=_1_"));
  ASSERT_FALSE(one_thread_told.empty());
  for (int threads : {2, 3, 4, 16}) {
    ASSERT_EQ(env_.DeleteFile("/w/KQ/5.PDF"), kOk);
    ASSERT_EQ(RunWith(threads), kEmlDone);
    EXPECT_TRUE(eml_ == one_thread) << threads << " threads";
    EXPECT_EQ(told_.lines, one_thread_told) << threads << " threads";
    EXPECT_EQ(env_.FileContents("/w/KQ/5.PDF"), pdf) << threads << " threads";
  }
}

// A page that cannot be read ends the message after its headers, the
// pages before it whole, however many pages were being drawn ahead; a PDF
// being made ahead is dropped unseen and untold, as it is never begun on
// one thread.
TEST_F(PortablePicturesTest, UnreadablePageEndsTheDraftAsOnOneThread) {
  PutPages(8);
  params_.extras.pdf = true;
  ASSERT_EQ(env_.DeleteFile(PagePath(3)), kOk);
  ASSERT_EQ(RunWith(1), kEmlUnreadable);
  const std::string one_thread = eml_;
  const std::vector<std::string> one_thread_told = told_.lines;
  EXPECT_TRUE(eml_.ends_with(Crlf({"Content-ID: <3>", ""})));
  EXPECT_TRUE(Has(ReferenceBase64("PNG " + PageBytes(2))));
  for (int threads : {2, 4}) {
    ASSERT_EQ(RunWith(threads), kEmlUnreadable);
    EXPECT_TRUE(eml_ == one_thread) << threads << " threads";
    EXPECT_EQ(told_.lines, one_thread_told) << threads << " threads";
    EXPECT_FALSE(env_.FileExists("/w/KQ/5.PDF")) << threads << " threads";
  }
}

}  // namespace
}  // namespace vellaro
