/*
 * Checks MakeEMLFile through the MessageTest fixture, which runs the builder over an in-memory
 * environment and loads the written message into eml_. One test spells out a complete message with
 * every section, byte for byte. The others cover the refusal of zero pages, replacing an existing
 * file, paths that cannot be written, the content and NoRTF modes, a page that vanishes, read-only
 * inputs and a disk that fills up.
 */
#include "mail/make_eml_file.h"

#include <gtest/gtest.h>

#include <string>

#include "mail/mail_test_util.h"

namespace vellaro {
namespace {

using testing::Crlf;
using testing::kGoldenBodyEnd;
using testing::kGoldenBodyStart;
using testing::MessageTest;
using testing::SomeBytes;

using MakeEMLFileTest = MessageTest;

// A whole message with every section in it, spelled out line by line.
TEST_F(MakeEMLFileTest, WholeMessage) {
  // Sets the page count to 2; the page files it puts are replaced just below with sizes picked for
  // the base64 layout.
  PutPages(2);
  // 114 bytes make exactly 152 base64 characters, whole groups with no padding.
  const std::string page1 = SomeBytes(114, 1);  // two full lines, then empty
  const std::string page2 = SomeBytes(130, 2);
  env_.PutFile(PagePath(1), page1);
  env_.PutFile(PagePath(2), page2);
  const std::string up = SomeBytes(20, 3);
  const std::string down = SomeBytes(21, 4);
  const std::string sound = SomeBytes(58, 5);
  const std::string terms = "Terms and conditions\r\n";
  env_.PutFile("/w/art/up.gif", up);
  env_.PutFile("/w/art/down.gif", down);
  env_.PutFile("/w/chime.wav", sound);
  env_.PutFile("/w/docs/terms.txt", terms);
  state_.message_text = {"Dear customer,", "please find the report below."};
  state_.attachments = {"/w/docs/terms.txt"};
  params_.mail_from = "Reports <reports@example.com>";
  params_.mail_to = "ann@example.com, bob@example.com";
  params_.mail_cc = "boss@example.com";
  params_.mail_subject = "Goods report";
  // At half scale the fixture's 8270 by 11530 page size gives the width 396 and height 553 that
  // the picture tags below expect.
  params_.scale_percent = 50;
  params_.up_image = "/w/art/up.gif";
  params_.down_image = "/w/art/down.gif";
  params_.font_face = "Arial";
  params_.font_size = 2;
  params_.sound_file = "/w/chime.wav";
  // The expectation pairs "Twice" with loop=3D2 in the BGSOUND tag, and "Low" with X-Priority 5
  // and X-MSMail-Priority Low.
  params_.sound_loop = "Twice";
  params_.priority = "Low";

  // The RTF document is written to the work folder as 5.RTF (instance 5); its bytes are read back
  // rather than spelled out and enter the expectation only through ReferenceBase64.
  ASSERT_EQ(Run(), kEmlDone);
  const std::string rtf = env_.FileContents("/w/KQ/5.RTF");
  ASSERT_FALSE(rtf.empty());

  // Each page part's base64 is followed by an extra CR LF, the arrow and sound parts are not; page
  // 1 links to anchor 2 with the down arrow and page 2 back to 1 with the up arrow; two empty
  // lines come before the closing delimiter.
  const std::string expected =
      Crlf({
          "From: Reports <reports@example.com>",
          "To: ann@example.com,",
          "     bob@example.com",
          "Cc: boss@example.com",
          "Subject: Goods report",
          "Date:",
          "MIME-Version:",
          "Content-Type: multipart/related;",
          "    type=\"multipart/alternative\";",
          "    boundary=\"----=_1_\"",
          "X-Priority: 5",
          "X-MSMail-Priority: Low",
          "X-Unsent: 1",
          "X-MimeOLE:",
          "",
      }) +
      kGoldenBodyStart +
      Crlf({
          "<BGSOUND =",
          "balance=3D0=20",
          "loop=3D2 src=3D\"cid:sf\" =",
          "volume=3D0>",
          "<STYLE></STYLE></HEAD><BODY bgColor=3D#FFFFFF>",
          "<FONT face=3DArial size=3D2 color=3D#000000>",
          "Dear customer,<br>",
          "please find the report below.<br>",
          "</FONT>",
          "<DIV><FONT face=3DArial size=3D1>",
          "<A name=3D\"1\"></A><A href=3D\"#2\">",
          "<IMG alt=3D\"\" hspace=3D0=20src=3D\"cid:d\" "
          "align=3Dright=20border=3D0></A><BR><BR>",
          "<IMG height=3D553 =",
          "src=3D\"cid:1\" width=3D396=20",
          "border=3D0><BR>",
          "<A name=3D\"2\"></A><A href=3D\"#1\">",
          "<IMG alt=3D\"\" hspace=3D0=20src=3D\"cid:u\" "
          "align=3Dright=20border=3D0></A><BR><BR>",
          "<IMG height=3D553 =",
          "src=3D\"cid:2\" width=3D396=20",
          "border=3D0><BR>",
      }) +
      kGoldenBodyEnd +
      Crlf({
          "------=_1_",
          "Content-Type: application/octet-stream;",
          "    name=\"Report.RTF\"",
          "Content-Transfer-Encoding: base64",
          "Content-Disposition: attachment;",
          "    filename=\"Report.RTF\"",
          "",
      }) +
      ReferenceBase64(rtf) + "\r\n" +
      Crlf({
          "------=_1_",
          "Content-Type: application/octet-stream;",
          "    name=\"1.WMF\"",
          "Content-Transfer-Encoding: base64",
          "Content-ID: <1>",
          "",
      }) +
      ReferenceBase64(page1) + "\r\n" +
      Crlf({
          "------=_1_",
          "Content-Type: application/octet-stream;",
          "    name=\"2.WMF\"",
          "Content-Transfer-Encoding: base64",
          "Content-ID: <2>",
          "",
      }) +
      ReferenceBase64(page2) + "\r\n" +
      Crlf({
          "------=_1_",
          "Content-Type: application/octet-stream;",
          "    name=\"u.gif\"",
          "Content-Transfer-Encoding: base64",
          "Content-ID: <u>",
          "",
      }) +
      ReferenceBase64(up) +
      Crlf({
          "------=_1_",
          "Content-Type: application/octet-stream;",
          "    name=\"d.gif\"",
          "Content-Transfer-Encoding: base64",
          "Content-ID: <d>",
          "",
      }) +
      ReferenceBase64(down) +
      Crlf({
          "------=_1_",
          "Content-Type: audio/basic;",
          "    name=\"snd.wav\"",
          "Content-Transfer-Encoding: base64",
          "Content-ID: <sf>",
          "",
      }) +
      ReferenceBase64(sound) +
      Crlf({
          "------=_1_",
          "Content-Type: application/octet-stream;",
          "    name=\"terms.txt\"",
          "Content-Transfer-Encoding: base64",
          "Content-Disposition: attachment;",
          "    filename=\"terms.txt\"",
          "",
      }) +
      ReferenceBase64(terms) + Crlf({"", "", "------=_1_--"});
  // One comparison over the whole file, so any added, lost or reordered byte fails the test.
  EXPECT_EQ(eml_, expected);

  // What is left on disk: the RTF work file and its copy, not the work copy
  // of the attachment; the page files are untouched.
  EXPECT_EQ(env_.FileContents("/w/KQ/Report.RTF"), rtf);
  EXPECT_FALSE(env_.FileExists("/w/KQ/terms.txt"));
  EXPECT_EQ(env_.FileContents("/w/docs/terms.txt"), terms);
  EXPECT_EQ(env_.FileContents(PagePath(1)), page1);
  // Deleting the message succeeds only once no handle holds it, so this shows the builder closed
  // the file.
  EXPECT_TRUE(MessageClosed());
}

// A zero page count returns before the old message is deleted or the RTF work file made, so both
// stay as they were.
TEST_F(MakeEMLFileTest, NoPagesTouchesNothing) {
  env_.PutFile(kMessagePath, "keep me");
  params_.page_count = 0;
  EXPECT_EQ(Run(), kEmlNotWritten);
  EXPECT_EQ(eml_, "keep me");
  EXPECT_FALSE(env_.FileExists("/w/KQ/5.RTF"));
}

// The old file is far longer than the new message: no '~' left shows its bytes were dropped, not
// overwritten with a tail left over. With no From set, the message begins with an empty To header.
TEST_F(MakeEMLFileTest, ReplacesAnExistingMessage) {
  PutPages(1);
  env_.PutFile(kMessagePath, std::string(100000, '~'));
  EXPECT_EQ(Run(), kEmlDone);
  EXPECT_EQ(eml_.find('~'), std::string::npos);
  EXPECT_TRUE(eml_.starts_with("To:\r\n")) << eml_;
  EXPECT_TRUE(eml_.ends_with("\r\n\r\n------=_1_--\r\n"));
}

// Three refusals: a read-only file that cannot be deleted or created over keeps its contents; a
// path into a missing folder fails the create; a name of blanks yields an empty field path and is
// refused before any file is touched.
TEST_F(MakeEMLFileTest, UnwritableMessageGivesTwo) {
  PutPages(1);
  env_.PutFile(kMessagePath, "read-only");
  env_.SetReadOnly(kMessagePath);
  EXPECT_EQ(Run(), kEmlNotWritten);
  EXPECT_EQ(eml_, "read-only");
  params_.eml_file_name = "/missing/folder/out.eml";
  EXPECT_EQ(MakeEMLFile(env_, state_, params_), kEmlNotWritten);
  params_.eml_file_name = "   ";
  EXPECT_EQ(MakeEMLFile(env_, state_, params_), kEmlNotWritten);
}

// Each case gives content_mode and no_rtf, then whether the page pictures, page parts and arrows
// appear and whether the RTF document is attached and left in the work folder; mode 255 stands for
// a value outside the listed ones.
TEST_F(MakeEMLFileTest, ContentModes) {
  const struct {
    int mode;
    int no_rtf;
    bool pages;  // pictures, page parts and arrows
    bool rtf;
  } cases[] = {
      {0, 0, true, true},     {0, 1, true, false},  {1, 0, false, false},
      {2, 0, false, true},    {2, 1, false, false}, {3, 0, false, true},
      {4, 0, true, false},    {5, 0, false, true},  {6, 0, false, false},
      {255, 0, false, false},
  };
  PutPages(2);
  params_.scale_percent = 100;
  // The arrow images name files that do not exist; the cases still expect kEmlDone and the u and d
  // parts whenever pages are shown.
  params_.up_image = "/w/missing-up.gif";
  params_.down_image = "/w/missing-down.gif";
  for (const auto& c : cases) {
    params_.content_mode = static_cast<std::uint8_t>(c.mode);
    params_.no_rtf = static_cast<std::uint8_t>(c.no_rtf);
    // The document of the case before, or none.
    (void)env_.DeleteFile("/w/KQ/5.RTF");
    SCOPED_TRACE(::testing::Message()
                 << "mode " << c.mode << " NoRTF " << c.no_rtf);
    ASSERT_EQ(Run(), kEmlDone);
    EXPECT_EQ(Has("src=3D\"cid:1\""), c.pages);
    EXPECT_EQ(Has("Content-ID: <2>"), c.pages);
    EXPECT_EQ(Has("Content-ID: <u>") && Has("Content-ID: <d>"), c.pages);
    EXPECT_EQ(Has("name=\"Report.RTF\""), c.rtf);
    EXPECT_EQ(env_.FileExists("/w/KQ/5.RTF"), c.rtf);
    // With neither pages nor RTF, the end of the alternative part is followed directly by empty
    // lines and the closing delimiter of the related part.
    if (!c.pages && !c.rtf) {
      EXPECT_TRUE(eml_.ends_with(
          "</FONT></DIV></BODY></HTML>\r\n\r\n------=_2_--\r\n\r\n\r\n"
          "\r\n------=_1_--\r\n"));
    }
  }
}

// Mode 4 writes page parts without the RTF document, so page 1's part comes first, then page 2's,
// whose file is gone: the message must end right after page 2's headers with kEmlUnreadable.
TEST_F(MakeEMLFileTest, MissingPageEndsTheMessageAfterItsHeaders) {
  PutPages(3);
  ASSERT_EQ(env_.DeleteFile(PagePath(2)), kOk);
  params_.content_mode = 4;
  EXPECT_EQ(Run(), kEmlUnreadable);
  EXPECT_TRUE(eml_.ends_with(
      ReferenceBase64(PageBytes(1)) + "\r\n" +
      Crlf({"------=_1_", "Content-Type: application/octet-stream;",
            "    name=\"2.WMF\"", "Content-Transfer-Encoding: base64",
            "Content-ID: <2>", ""})))
      << eml_;
  // The unreadable path still closes the message file.
  EXPECT_TRUE(MessageClosed());
}

// Read-only inputs must still be opened for reading and embedded; one GIF serves as both arrows.
TEST_F(MakeEMLFileTest, ReadOnlyFilesAreEmbedded) {
  PutPages(2);
  env_.PutFile("/w/up.gif", "GIF89a up");
  env_.PutFile("/w/snd.wav", "RIFF");
  env_.SetReadOnly(PagePath(2));
  env_.SetReadOnly("/w/up.gif");
  env_.SetReadOnly("/w/snd.wav");
  params_.up_image = "/w/up.gif";
  params_.down_image = "/w/up.gif";
  params_.sound_file = "/w/snd.wav";
  EXPECT_EQ(Run(), kEmlDone);
  EXPECT_TRUE(Has("Content-ID: <2>\r\n\r\n" + ReferenceBase64(PageBytes(2))));
  EXPECT_TRUE(Has("Content-ID: <u>\r\n\r\n" + ReferenceBase64("GIF89a up")));
  EXPECT_TRUE(Has("Content-ID: <sf>\r\n\r\n" + ReferenceBase64("RIFF")));
}

TEST_F(MakeEMLFileTest, FullDiskGivesTwoAndLeavesNoBrokenMessage) {
  PutPages(3);
  for (int page = 1; page <= 3; ++page) {
    env_.PutFile(PagePath(page), SomeBytes(100000, page));
  }
  params_.content_mode = 4;
  params_.sound_file = "/w/snd.wav";
  env_.PutFile("/w/snd.wav", "RIFF");
  // Room for the pages and a little more, but not for the message too.
  env_.SetDiskCapacity(300000 + 4 + 50000);
  // 300000 bytes of pages plus the 4-byte sound leave 50000 bytes, less than the base64 of the
  // pages alone, so a write fails midway.
  EXPECT_EQ(Run(), kEmlNotWritten);
  // The broken message is closed and removed (a held file could not be).
  EXPECT_FALSE(env_.FileExists(kMessagePath));

  // A disk that fills up while the last lines are flushed counts too.
  env_.SetDiskCapacity(UINT64_MAX);
  ASSERT_EQ(Run(), kEmlDone);
  const std::size_t whole = eml_.size();
  // The old message is deleted before the new one is created, so the room left is whole - 1 bytes:
  // the disk runs out on the very last byte written.
  env_.SetDiskCapacity(300000 + 4 + whole - 1);
  EXPECT_EQ(Run(), kEmlNotWritten);
  EXPECT_FALSE(env_.FileExists(kMessagePath));
}

}  // namespace
}  // namespace vellaro
