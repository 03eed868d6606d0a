#include "mail/portable_message.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mail/mail_test_util.h"

namespace vellaro {
namespace {

using testing::Base64Lines;
using testing::Crlf;

// The portable draft written without a drawing backend, as on a system
// that has none: the page parts carry the metafiles themselves.
class PortableWithoutBackendTest : public testing::MessageTest {
 protected:
  EmlResult RunPortable() {
    std::unique_ptr<WritableFile> file;
    EXPECT_EQ(env_.CreateForWriting(kMessagePath, &file), kOk);
    LineWriter out(std::move(file));
    const EmlResult result =
        WritePortableMessage(env_, state_, params_, nullptr, out);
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
                    Base64Lines(PageBytes(page))))
        << page;
    // --attach-metafiles: the same file once more, as an attachment.
    EXPECT_TRUE(Has(Crlf({"------=_0_", "Content-Type: image/wmf;",
                          "    name=\"" + number + ".WMF\"",
                          "Content-Transfer-Encoding: base64",
                          "Content-Disposition: attachment;",
                          "    filename=\"" + number + ".WMF\"", ""}) +
                    Base64Lines(PageBytes(page))));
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

}  // namespace
}  // namespace vellaro
