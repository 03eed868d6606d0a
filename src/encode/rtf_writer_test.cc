/*
 * Tests the RTF writer against an in-memory environment whose clock, random draws, disk room and
 * read failures the tests control. RtfWriterTest builds whole documents through MakeRTFFile from
 * page files placed where PageFilePath names them. It then either compares the full text or picks
 * numbers and counts phrases within it. MetafileHexTest drives WriteMetafileHex alone, into a
 * plain file. Every page file starts with the 22 bytes the writer skips, so only the bytes after
 * them become hex.
 */
#include "encode/rtf_writer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <random>
#include <string>

#include "encode/paths.h"
#include "encode/reference_encoders.h"
#include "testing/mem_env.h"

namespace vellaro {
namespace {

// The document path that the fixture's request names and that the tests read back.
constexpr char kRtfPath[] = "/w/KQ/5.RTF";
// Prepended by PutPage, so a page's data starts right where the writer begins encoding.
const std::string kPlaceable(22, 'H');  // the header every page file skips

// The document header for 7 March 2026, 09:05, portrait A4, margins 197.
// clang-format off
const std::string kHeaderA4 =
      "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\\stshfdbch0\\stshfloch0\\stshfhich0\\stshfbi0\\deflang3081\\deflangfe3081{\\fonttbl{\\f0\\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}{\\f36\\froman\\fcharset238\\fprq2 Times New Roman CE;}" "\r\n"
      "{\\f37\\froman\\fcharset204\\fprq2 Times New Roman Cyr;}{\\f39\\froman\\fcharset161\\fprq2 Times New Roman Greek;}{\\f40\\froman\\fcharset162\\fprq2 Times New Roman Tur;}{\\f41\\froman\\fcharset177\\fprq2 Times New Roman (Hebrew);}" "\r\n"
      "{\\f42\\froman\\fcharset178\\fprq2 Times New Roman (Arabic);}{\\f43\\froman\\fcharset186\\fprq2 Times New Roman Baltic;}}{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green255\\blue255;\\red0\\green255\\blue0;\\red255\\green0\\blue255;\\red255\\green0\\blue0;" "\r\n"
      "\\red255\\green255\\blue0;\\red255\\green255\\blue255;\\red0\\green0\\blue128;\\red0\\green128\\blue128;\\red0\\green128\\blue0;\\red128\\green0\\blue128;\\red128\\green0\\blue0;\\red128\\green128\\blue0;\\red128\\green128\\blue128;\\red192\\green192\\blue192;}{\\stylesheet{" "\r\n"
      "\\ql \\li0\\ri0\\widctlpar\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin0\\itap0 \\fs24\\lang3081\\langfe3081\\cgrid\\langnp3081\\langfenp3081 \\snext0 Normal;}{\\*\\cs10 \\additive \\ssemihidden Default Paragraph Font;}{\\*" "\r\n"
      "\\ts11\\tsrowd\\trftsWidthB3\\trpaddl108\\trpaddr108\\trpaddfl3\\trpaddft3\\trpaddfb3\\trpaddfr3\\trcbpat1\\trcfpat1\\tscellwidthfts0\\tsvertalt\\tsbrdrt\\tsbrdrl\\tsbrdrb\\tsbrdrr\\tsbrdrdgl\\tsbrdrdgr\\tsbrdrh\\tsbrdrv " "\r\n"
      "\\ql \\li0\\ri0\\widctlpar\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin0\\itap0 \\fs20\\lang1024\\langfe1024\\cgrid\\langnp1024\\langfenp1024 \\snext11 \\ssemihidden Normal Table;}}{\\*\\rsidtbl \\rsid13835495}{\\*\\generator Microsoft Word 10.0.2627;}{\\info{\\title   }" "\r\n"
      "{\\author Mervane}{\\operator Mervane}{\\creatim\\yr"
      "2026" "\\mo" "3" "\\dy" "7" "\\hr" "9" "\\min" "5"
      "}{\\revtim\\yr" "2026\\mo3\\dy7\\hr9\\min5"
      "}{\\version1}{\\edmins4}{\\nofpages2}{\\nofwords0}"
      "{\\nofchars2}{\\*\\company " "Corvastel" "}{\\nofcharsws2}{\\vern16437}}" "\r\n"
      "\\psz9\\paperw11909\\paperh16834" "\\margl" "500" "\\margt" "500" "\\widowctrl\\ftnbj\\aenddoc\\noxlattoyen\\"
      "expshrtn\\noultrlspc\\dntblnsbdb\\nospaceforul\\formshade\\horzdoc\\"
      "dgmargin\\dghspace180\\dgvspace180\\dghorigin1800\\dgvorigin1440\\dghshow1\\dgvshow1" "\r\n"
      "\\jexpand\\viewkind1\\viewscale100\\pgbrdrhead\\pgbrdrfoot\\splytwnine\\"
      "ftnlytwnine\\htmautsp\\nolnhtadjtbl\\useltbaln\\alntblind\\lytcalctblwd\\"
      "lyttblrtgr\\lnbrkrule\\nobrkwrptbl\\snaptogridincell\\allowfieldendsel\\"
      "wrppunct\\asianbrkrule\\rsidroot13835495 \\fet0\\sectd " "\r\n"
      "\\linex0\\headery708\\footery708\\colsx708\\endnhere\\sectlinegrid360\\"
      "sectdefaultcl\\sftnbj {\\*\\pnseclvl1\\pnucrm\\pnstart1\\pnindent720\\"
      "pnhang {\\pntxta .}}{\\*\\pnseclvl2\\pnucltr\\pnstart1\\pnindent720\\"
      "pnhang {\\pntxta .}}{\\*\\pnseclvl3\\pndec\\pnstart1\\pnindent720\\pnhang" "\r\n"
      "{\\pntxta .}}{\\*\\pnseclvl4\\pnlcltr\\pnstart1\\pnindent720\\"
      "pnhang {\\pntxta )}}{\\*\\pnseclvl5\\pndec\\pnstart1\\pnindent720\\"
      "pnhang {\\pntxtb (}{\\pntxta )}}{\\*\\pnseclvl6\\pnlcltr\\pnstart1\\"
      "pnindent720\\pnhang {\\pntxtb (}{\\pntxta )}}{\\*\\pnseclvl7" "\r\n"
      "\\pnlcrm\\pnstart1\\pnindent720\\pnhang {\\pntxtb (}{\\pntxta )}}"
      "{\\*\\pnseclvl8\\pnlcltr\\pnstart1\\pnindent720\\pnhang {\\pntxtb (}{\\pntxta )}}"
      "{\\*\\pnseclvl9\\pnlcrm\\pnstart1\\pnindent720\\"
      "pnhang {\\pntxtb (}{\\pntxta )}}\\pard\\plain " "\r\n"
      "\\ql \\li0\\ri0\\widctlpar\\aspalpha\\aspnum\\faauto\\adjustright\\"
      "rin0\\lin0\\itap0 \\fs24\\lang3081\\langfe3081\\cgrid\\"
      "langnp3081\\langfenp3081 {\\insrsid13835495";

// The head of a picture group: portrait A4 of 8270 x 11530 at 100 percent.
std::string PageHeadA4(const std::string& tag) {
  // The expected numbers follow the writer's integer arithmetic on 8270 x 11530. Width: 8270 x 254
  // / 100 = 21005 after truncation. Height: 11530 x 254 / 100 = 29286. The goals are 21005 x 5669
  // / 10000 = 11907 and 29286 x 5669 / 10000 = 16602.
  return " {\\pict{\\*\\picprop\\shplid1026{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn fFlipH}{\\sv 0}}" "\r\n"
         "{\\sp{\\sn fFlipV}{\\sv 0}}{\\sp{\\sn pibFlags}{\\sv 2}}{\\sp{\\sn fLine}{\\sv 0}}{\\sp{\\sn fLayoutInCell}{\\sv 1}}}\\picscalex"
         "100" "\\picscaley" "100"
         "\\piccropl0\\piccropr0\\piccropt0\\piccropb0" "\r\n"
         "\\picw21005\\pich29286\\picwgoal11907\\pichgoal16602\\wmetafile8\\"
         "bliptag" + tag + "\\blipupi-58{\\*\\blipuid b09f3721717b6ae0a7a87d" + tag + "}" "\r\n";
}
// clang-format on

const std::string kSeparator = "}}{\\insrsid13835495";
// Closes the last picture group and the document after the final page.
const std::string kEnd = " \r\n\\par }}";

// Keeps the low 8 bits of each draw; the fixed seeds make the data the same on every run.
std::string RandomBytes(std::size_t n, std::mt19937& rng) {
  std::string data(n, '\0');
  for (char& c : data) c = static_cast<char>(rng() & 0xFF);
  return data;
}

// The number right after `keyword` (where a digit or "-" follows it).
long long NumberAfter(const std::string& doc, const std::string& keyword) {
  // Tries each occurrence in turn because a keyword can be a prefix of another. For example,
  // "\picw" also matches inside "\picwgoal", but there a 'g' follows, so that occurrence is
  // skipped.
  for (std::size_t at = doc.find(keyword); at != std::string::npos;
       at = doc.find(keyword, at + 1)) {
    const std::size_t start = at + keyword.size();
    if (start < doc.size() && (std::isdigit(doc[start]) || doc[start] == '-')) {
      // stoll stops at the first non-digit, so taking up to 24 characters is enough for any 64-bit
      // value.
      return std::stoll(doc.substr(start, 24));
    }
  }
  // A missing keyword fails the test and returns -1, which no expected value in these tests
  // equals.
  ADD_FAILURE() << "no number after " << keyword;
  return -1;
}

// Advances one character past each match, so overlapping occurrences are each counted.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

// Each test starts from a folder holding only the work folder, a fixed clock and a one-page
// portrait A4 request.
class RtfWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Together with instance 5, this decides where PageFilePath puts the page files.
    state_.work_folder = "/w/KQ\\";
    state_.instance = 5;
    env_.PutFolder("/w/KQ");
    // The header uses only the year through the minute; the seconds value never appears.
    env_.set_now({2026, 3, 7, 9, 5, 42});
    request_.rtf_path = kRtfPath;
    request_.paper_name = "A4";
    request_.page_count = 1;
    // A margin of 197 thousandths of an inch becomes 197 x 254 / 100 = 500 in the header.
    request_.left_margin = 197;
    request_.top_margin = 197;
    request_.page_width = 8270;
    request_.page_height = 11530;
  }

  void PutPage(int page, const std::string& data) {
    // Replaces any earlier file for that page, so repeated Write calls reuse the same paths.
    env_.PutFile(PageFilePath(state_, page), kPlaceable + data);
  }

  // Writes the document of `pages` one-byte pages and returns it.
  std::string Write(int pages = 1,
                    EmlResult expected_result = EmlResult::kDone) {
    // Each page holds one data byte, so each picture's hex is "5A".
    for (int page = 1; page <= pages; ++page) PutPage(page, "\x5A");
    // The request field is 8 bits wide; these tests stay far below 256 pages.
    request_.page_count = static_cast<std::uint8_t>(pages);
    EXPECT_EQ(MakeRTFFile(env_, state_, request_), expected_result);
    // Returns the file as it stands whatever the result, so tests of failures can inspect it too.
    return env_.FileContents(kRtfPath);
  }

  MemEnv env_;
  AppState state_;
  RtfRequest request_;
};

// Checks the whole text byte for byte. Page 1 gives its four bytes as upper-case pairs with no CR
// LF after this short line. Page 2 has only the skipped header, so its picture group is empty. The
// trailing spaces in "A4   " still select A4.
TEST_F(RtfWriterTest, WholeDocument) {
  env_.QueueRandom(1234567890);
  PutPage(1, std::string("\x00\x1F\xA0\xFF", 4));
  env_.PutFile(PageFilePath(state_, 2), kPlaceable);  // header only: no data
  request_.page_count = 2;
  request_.paper_name = "A4   ";
  // The queued draw lies inside the tag range, so it becomes the tag unchanged.
  ASSERT_EQ(MakeRTFFile(env_, state_, request_), EmlResult::kDone);
  const std::string head = PageHeadA4("1234567890");
  EXPECT_EQ(
      env_.FileContents(kRtfPath),
      kHeaderA4 + head + "001FA0FF" + kSeparator + head + kSeparator + kEnd);
}

// Picture sizes are written to both \picw and \picwgoal, so each case fixes all four sizes and
// both margins.
TEST_F(RtfWriterTest, PictureSizesAndMarginsUseExactArithmetic) {
  const struct {
    std::uint8_t landscape;
    std::int32_t width, height, margin;
    long long picw, pich, picwgoal, pichgoal, margin_out;
  } cases[] = {
      {0, 8270, 11530, 197, 21005, 29286, 11907, 16602, 500},
      {1, 8270, 11530, 197, 29286, 22399, 16602, 11907, 500},
      // 780000 x 0.5669 is exactly 442182; in binary floating point the
      // product falls just below it.
      {0, 307087, 100, 0, 780000, 254, 442182, 143, 0},
      {0, -8270, 11530, -197, -21005, 29286, -11907, 16602, -500},
      // Sizes past 32 bits are written whole, not wrapped.
      {0, 2000000000, 100, 0, 5080000000, 254, 2879852000, 143, 0},
  };
  for (const auto& c : cases) {
    request_.landscape = c.landscape;
    request_.page_width = c.width;
    request_.page_height = c.height;
    request_.left_margin = c.margin;
    request_.top_margin = c.margin;
    const std::string doc = Write();
    // Tells the failing case apart, since every case shares the same expectations.
    SCOPED_TRACE(testing::Message()
                 << c.width << " landscape " << +c.landscape);
    EXPECT_EQ(NumberAfter(doc, "\\picw"), c.picw);
    EXPECT_EQ(NumberAfter(doc, "\\pich"), c.pich);
    EXPECT_EQ(NumberAfter(doc, "\\picwgoal"), c.picwgoal);
    EXPECT_EQ(NumberAfter(doc, "\\pichgoal"), c.pichgoal);
    EXPECT_EQ(NumberAfter(doc, "\\margl"), c.margin_out);
    EXPECT_EQ(NumberAfter(doc, "\\margt"), c.margin_out);
  }
}

// Each expected phrase ends in "\margl" so that it matches only in the header position, right
// before the margins.
TEST_F(RtfWriterTest, PaperWordsAndOrientation) {
  const std::string a4 = "\\psz9\\paperw11909\\paperh16834\\margl";
  const std::string a4_side = "\\psz9\\paperw16834\\paperh11909\\margl";
  const struct {
    const char* paper;
    std::uint8_t landscape;
    std::string words;
  } cases[] = {
      {"A4", 0, a4},
      {"A4", 1, a4_side},
      {"A5", 0, "\\psz11\\paperw8395\\paperh11909\\margl"},
      {"A5  ", 1, "\\psz11\\paperw11909\\paperh8395\\margl"},
      {"Letter", 0, "\\psz1\\paperw12270\\paperh15880\\margl"},
      {"Letter", 1, "\\psz1\\paperw15880\\paperh12270\\margl"},
      {"a5", 0, a4},
      {" A5", 0, a4},
      {"", 0, a4},
      {"Legal", 1, a4_side},
  };
  for (const auto& c : cases) {
    request_.paper_name = c.paper;
    request_.landscape = c.landscape;
    const std::string doc = Write();
    SCOPED_TRACE(testing::Message() << '"' << c.paper << "\" " << +c.landscape);
    EXPECT_EQ(Count(doc, c.words), 1u);
    // The landscape words appear exactly once when landscape is set, and never otherwise; the
    // portrait line check below is the complement.
    EXPECT_EQ(Count(doc, "\\sectd \\lndscpsxn\r\n"), c.landscape);
    EXPECT_EQ(Count(doc, "\\sectd \r\n"), 1u - c.landscape);
  }
}

// Two pages are written so the check also shows that the scale words repeat in every page head.
TEST_F(RtfWriterTest, ScaleWords) {
  const struct {
    std::uint8_t scale;
    const char* words;
  } cases[] = {
      {0, "\\picscalex100\\picscaley100\\piccropl0"},
      {75, "\\picscalex75\\picscaley75\\piccropl0"},
      {255, "\\picscalex255\\picscaley255\\piccropl0"},
  };
  for (const auto& c : cases) {
    request_.scale_percent = c.scale;
    EXPECT_EQ(Count(Write(2), c.words), 2u) << +c.scale;
  }
}

// Each Write draws one tag, and that tag fills both places in every page head of the document.
TEST_F(RtfWriterTest, OneTagPerDocumentDrawnInRange) {
  env_.QueueRandom(1300000001);
  env_.QueueRandom(1300000002);
  // The last two cases expect a queued value below or above the range to come back as the nearest
  // bound.
  env_.QueueRandom(1);            // below the range
  env_.QueueRandom(99999999999);  // above it
  const struct {
    int pages;
    const char* tag;
  } cases[] = {{3, "1300000001"},
               {1, "1300000002"},
               {1, "1111111111"},
               {1, "1410065407"}};
  for (const auto& c : cases) {
    const std::string doc = Write(c.pages);
    const std::string tag(c.tag);
    EXPECT_EQ(Count(doc, "\\bliptag" + tag + "\\blipupi-58"), c.pages) << tag;
    EXPECT_EQ(Count(doc, "\\blipuid b09f3721717b6ae0a7a87d" + tag + "}"),
              c.pages)
        << tag;
    // Counts every \bliptag, so no stray tag from another draw slips in.
    EXPECT_EQ(Count(doc, "\\bliptag"), c.pages);
  }
}

// The clock and tag are read even here, but no file is created, replaced or removed.
TEST_F(RtfWriterTest, NoPagesTouchesNothing) {
  env_.PutFile(kRtfPath, "earlier");
  request_.page_count = 0;
  EXPECT_EQ(MakeRTFFile(env_, state_, request_), EmlResult::kNotWritten);
  EXPECT_EQ(env_.FileContents(kRtfPath), "earlier");
  request_.rtf_path = "/w/KQ/new.RTF";
  EXPECT_EQ(MakeRTFFile(env_, state_, request_), EmlResult::kNotWritten);
  EXPECT_FALSE(env_.FileExists("/w/KQ/new.RTF"));
}

// A parent folder that does not exist prevents the document from being created.
TEST_F(RtfWriterTest, UncreatableDocumentGivesTwo) {
  PutPage(1, "x");
  request_.rtf_path = "/w/missing/5.RTF";
  EXPECT_EQ(MakeRTFFile(env_, state_, request_), EmlResult::kNotWritten);

  // A folder at the name is never replaced.
  env_.PutFolder(kRtfPath);
  request_.rtf_path = kRtfPath;
  EXPECT_EQ(MakeRTFFile(env_, state_, request_), EmlResult::kNotWritten);
  EXPECT_TRUE(env_.FolderExists(kRtfPath));
  // No temporary file is left behind after the refused attempt.
  EXPECT_EQ(env_.FilePaths().size(), 1u);  // the page only
}

// Page 2 is missing, so the document ends right after page 2's picture head. Page 3 is never read,
// and the file is still put in place.
TEST_F(RtfWriterTest, MissingPageEndsDocumentInsideItsGroup) {
  env_.QueueRandom(1234567890);
  PutPage(1, "\x01");
  PutPage(3, "\x03");
  request_.page_count = 3;
  EXPECT_EQ(MakeRTFFile(env_, state_, request_), EmlResult::kUnreadable);
  const std::string head = PageHeadA4("1234567890");
  EXPECT_EQ(env_.FileContents(kRtfPath),
            kHeaderA4 + head + "01" + kSeparator + head);

  // A page another program is writing cannot be read either.
  PutPage(2, "\x02");
  // The second run replaces the first document; only its result is checked here.
  env_.HoldForWriting(PageFilePath(state_, 2));
  EXPECT_EQ(MakeRTFFile(env_, state_, request_), EmlResult::kUnreadable);
}

// A read error is no end of the page: the document ends as it does for a
// page that cannot be opened, also when megabytes of the page's digits had
// gone to the file already.
TEST_F(RtfWriterTest, ReadErrorEndsDocumentLikeAMissingPage) {
  // Page 2 is large enough that 600000 bytes of it become about 1.2 MB of digits.
  std::mt19937 rng(11);
  PutPage(1, "\x01");
  PutPage(2, RandomBytes(700000, rng));
  PutPage(3, "\x03");
  request_.page_count = 3;
  const std::string head = PageHeadA4("1234567890");
  // One failure comes early and one late; either way none of page 2's digits stay in the document.
  for (std::uint64_t fail_after : {22u + 100u, 22u + 600000u}) {
    // Queued anew for each run, since each MakeRTFFile draws one tag.
    env_.QueueRandom(1234567890);
    env_.FailReadsAfter(PageFilePath(state_, 2), fail_after);
    EXPECT_EQ(MakeRTFFile(env_, state_, request_), EmlResult::kUnreadable)
        << fail_after;
    EXPECT_EQ(env_.FileContents(kRtfPath),
              kHeaderA4 + head + "01" + kSeparator + head)
        << fail_after;
  }
}

TEST_F(RtfWriterTest, FailedWriteGivesTwoAndRemovesTheBrokenDocument) {
  std::mt19937 rng(5);
  PutPage(1, RandomBytes(100000, rng));
  PutPage(2, "\x01");
  // Room for the page files and a part of the document only.
  env_.SetDiskCapacity(2 * (100000 + 22 + 1) + 70000);
  request_.page_count = 2;
  EXPECT_EQ(MakeRTFFile(env_, state_, request_), EmlResult::kNotWritten);
  // The broken document is discarded rather than put in place.
  EXPECT_FALSE(env_.FileExists(kRtfPath));
}

// WriteMetafileHex on its own, into a document file.
class MetafileHexTest : public ::testing::Test {
 protected:
  // The path is given with trailing spaces to show that WriteMetafileHex uses it clipped.
  std::string Hex(const std::string& file_data) {
    env_.PutFile("/w/p.WMF", file_data);
    std::unique_ptr<WritableFile> file;
    EXPECT_EQ(env_.CreateForWriting("/w/doc.rtf", &file), kOk);
    BufferedWriter out(std::move(file));
    EXPECT_EQ(WriteMetafileHex(env_, "/w/p.WMF  ", out), kOk);
    EXPECT_EQ(out.Close(), kOk);
    return env_.FileContents("/w/doc.rtf");
  }

  MemEnv env_;
};

// Zero bytes encode as "00", so each expected line is plain zeros.
TEST_F(MetafileHexTest, LineEnds) {
  const std::string line(128, '0');
  const struct {
    std::size_t size;
    std::string expected;
  } cases[] = {
      {0, ""},
      {10, ""},
      {22, ""},
      {23, "00"},
      {22 + 64, line + "\r\n"},
      {22 + 65, line + "\r\n00"},
      {22 + 128, line + "\r\n" + line + "\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(std::string(c.size, '\0')), c.expected) << c.size;
  }
  // Digits are upper case, with the high nibble first.
  EXPECT_EQ(Hex(kPlaceable + std::string("\x09\x7F\x80\xFE", 4)), "097F80FE");
}

// ReadsInBlocks allows at most 65 reads for 4 MiB, about 64 KiB a read. These sizes therefore
// place block ends before, at and after the 64 KiB marks, shifted by the header skip and falling
// inside lines.
TEST_F(MetafileHexTest, MatchesSimpleWriterAcrossBlockBoundaries) {
  std::mt19937 rng(42);
  for (std::size_t size : {65535u, 65536u, 65537u, 65536u + 22u, 65536u + 23u,
                           131072u + 64u, 3u * 1024u * 1024u + 5u}) {
    const std::string data = RandomBytes(size, rng);
    // The reference result encodes the data after the 22 header bytes.
    EXPECT_EQ(Hex(data), ReferenceHex(data.substr(22))) << size;
  }
}

TEST_F(MetafileHexTest, ReadsInBlocks) {
  std::mt19937 rng(1);
  const std::string data = RandomBytes(4 * 1024 * 1024, rng);
  const std::uint64_t reads = env_.read_calls();
  Hex(data);
  // Bounds the number of file reads, so the file is read in large blocks rather than a little at a
  // time.
  EXPECT_LE(env_.read_calls() - reads, 65u);
  // The hex is 65536 lines of 130 bytes, 8519680 bytes in all, so at most 140 appends means each
  // append carries about 60 KB on average.
  EXPECT_LE(env_.append_calls(), 140u);  // 8.4 MB of hex text
}

// Both failures come from opening the file: one file is missing and the other is held for writing.
TEST_F(MetafileHexTest, UnopenablePageWritesNothing) {
  env_.PutFile("/w/held.WMF", kPlaceable + "data");
  env_.HoldForWriting("/w/held.WMF");
  std::unique_ptr<WritableFile> file;
  ASSERT_EQ(env_.CreateForWriting("/w/doc.rtf", &file), kOk);
  BufferedWriter out(std::move(file));
  const Status missing = WriteMetafileHex(env_, "/w/missing.WMF", out);
  EXPECT_EQ(missing, kFileNotFound);
  // The returned status carries the path that failed.
  EXPECT_EQ(missing.path(), "/w/missing.WMF");
  EXPECT_EQ(WriteMetafileHex(env_, "/w/held.WMF", out), kFileIsLocked);
  EXPECT_EQ(out.Close(), kOk);
  // Neither failed call left anything in the document.
  EXPECT_EQ(env_.FileContents("/w/doc.rtf"), "");
}

}  // namespace
}  // namespace vellaro
