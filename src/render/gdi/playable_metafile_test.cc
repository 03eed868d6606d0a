/*
 * Tests for MakePlayable. The Playable helper runs a WmfBuilder page through it, checks the
 * rewritten 18-byte header, and returns the records as function and parameter-word pairs. The
 * cases cover three things: sound records pass while escapes and unknown functions are dropped;
 * the object table grows to fit the objects the page creates; and the first faulty record ends the
 * page, with its diagnostic naming that record.
 */
#include "render/gdi/playable_metafile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/wmf_builder_for_test.h"

namespace vellaro::render {
namespace {

// The records of a playable metafile: (function, parameter words).
struct Played {
  std::uint16_t function;
  std::size_t words;
  bool operator==(const Played&) const = default;
};

std::uint16_t Word(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// Makes `wmf` playable, checks the rewritten header, and lists its records.
std::vector<Played> Playable(const std::vector<std::uint8_t>& wmf,
                             RenderStatus* status, int* objects = nullptr) {
  MetafileHeader header;
  EXPECT_TRUE(ParseHeaders(wmf, &header).ok());
  std::vector<std::uint8_t> out;
  *status = MakePlayable(wmf, header, &out);
  EXPECT_EQ(Word(out, 0), 1);       // in memory
  EXPECT_EQ(Word(out, 4), 0x0300);  // version 3
  // The total size is in 16-bit words and is split across two header words, low half first.
  EXPECT_EQ(Word(out, 6) | Word(out, 8) << 16, out.size() / 2);
  if (objects != nullptr) *objects = Word(out, 10);
  std::vector<Played> records;
  std::size_t largest = 0;
  // Records start after the 18-byte header. A record's 32-bit size counts its own three header
  // words, so it has size - 3 parameter words, and the next record is 2 * size bytes on.
  for (std::size_t at = 18; at + 6 <= out.size();) {
    const std::size_t size = Word(out, at) | Word(out, at + 2) << 16;
    records.push_back({Word(out, at + 4), size - 3});
    largest = std::max(largest, size);
    at += 2 * size;
  }
  // The largest-record field must equal the biggest size found while walking, which includes the
  // final end record.
  EXPECT_EQ(Word(out, 12) | Word(out, 14) << 16, largest);
  EXPECT_EQ(records.back(), (Played{kEof, 0}));
  return records;
}

WmfBuilder Page() { return WmfBuilder(0, 0, 1000, 1000, 1000, 2); }

TEST(PlayableMetafileTest, SoundRecordsPassEscapesAndUnknownsDoNot) {
  const std::vector<std::uint8_t> wmf = Page()
                                            .Rec(kSetMapMode, {8})
                                            .Rec(kEscape, {15, 2, 0})
                                            .Rec(0x0999, {1, 2})
                                            .Rect(1, 2, 3, 4)
                                            .Font(-12, "Arial")
                                            .Text(5, 5, "abc")
                                            .Finish();
  RenderStatus status;
  const std::vector<Played> records = Playable(wmf, &status);
  EXPECT_TRUE(status.ok()) << status.diagnostic;
  // The font record is padded to its full face-name field.
  const std::vector<Played> expected = {{kSetMapMode, 1},
                                        {kRectangle, 4},
                                        {kCreateFontIndirect, 25},
                                        {kTextOut, 5},
                                        {kEof, 0}};
  EXPECT_EQ(records, expected);
}

// A page that creates more objects than its header says gets the slots.
TEST(PlayableMetafileTest, ObjectTableFitsWhatThePageCreates) {
  WmfBuilder page = Page();
  for (int i = 0; i < 5; ++i) page.Brush(0, 0x0000FF);
  // Selecting index 4 needs a fifth slot. CheckRecord rejects any object index at or above the
  // slot count, so this only passes if the table grew to fit all five brushes.
  page.Select(4);
  RenderStatus status;
  int objects = 0;
  const std::vector<Played> records =
      Playable(page.Finish(), &status, &objects);
  EXPECT_TRUE(status.ok()) << status.diagnostic;
  EXPECT_EQ(objects, 5);
  // The seven records are the five brush records, the select and the end record.
  EXPECT_EQ(records.size(), 7u);
}

// Each fault ends the page at its record: what came before is kept, the
// diagnostic names the record and why.
TEST(PlayableMetafileTest, AFaultyRecordEndsThePage) {
  // A 40-byte bitmap header with width 4000, height 4000, one plane, 24 bits and no compression.
  // Each row is (4000 * 24 + 31) / 32 * 4 = 12000 bytes, so the pixels need 48,000,000 bytes.
  std::vector<std::uint8_t> dib_header = {40, 0, 0, 0};
  for (int v : {4000, 0, 4000, 0, 1, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) {
    dib_header.push_back(static_cast<std::uint8_t>(v));
    dib_header.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  // CheckStretchDib looks for the bitmap at byte 22. Word 2 is zero here, so the colour table is
  // not read as palette indices.
  std::vector<std::uint8_t> stretch_dib(22, 0);
  stretch_dib.insert(stretch_dib.end(), dib_header.begin(), dib_header.end());
  stretch_dib.resize(stretch_dib.size() + 64, 0);  // 64 of 48 MB of pixels
  struct Case {
    const char* name;
    WmfBuilder page;
    std::string why;
  };
  // Worked shortfalls for each case: polygon, 3 points need 1 + 6 = 7 words and only 5 are given;
  // polypolygon, 6 points need 15; text, 40 bytes need 23; ext text, option bit 4 brings a 4-word
  // rectangle, so 9 bytes need 4 + 4 + 5 = 13; palette, 50 entries need 102.
  Case cases[] = {
      {"polygon", Page().Rec(kPolygon, {3, 0, 0, 10, 10}), "point count 3"},
      {"polypolygon", Page().Rec(kPolyPolygon, {2, 3, 3, 0, 0}),
       "point counts exceed"},
      {"text", Page().Rec(kTextOut, {40, 0x6261, 0, 0}), "text length"},
      {"ext text", Page().Rec(kExtTextOut, {0, 0, 9, 4, 0, 0, 9, 9, 0x6161}),
       "text length"},
      {"short", Page().Rec(kRectangle, {1, 2, 3}), "needs at least 4"},
      {"object", Page().Rec(kSelectObject, {7}), "object index 7"},
      {"bitmap", Page().Raw(kStretchDib, stretch_dib), "bitmap's pixels"},
      {"palette", Page().Rec(kCreatePalette, {0x300, 50, 0}),
       "palette entries"},
      {"framing", Page().Bytes({0xFF, 0xFF, 0, 0, 0x1B, 0x04}), "record size"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderStatus status;
    const std::vector<Played> records =
        Playable(c.page.Rec(kRectangle, {1, 2, 3, 4}).Finish(), &status);
    EXPECT_EQ(status.code, RenderCode::kMalformed);
    EXPECT_NE(status.diagnostic.find(c.why), std::string::npos)
        << status.diagnostic;
    EXPECT_NE(status.diagnostic.find("record 1 "), std::string::npos)
        << status.diagnostic;
    EXPECT_EQ(records, (std::vector<Played>{{kEof, 0}}));
  }
}

}  // namespace
}  // namespace vellaro::render
