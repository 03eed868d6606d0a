/*
 * Runs a fixed layout over numbered records, parses every page picture with the strict metafile
 * reader, and checks the places, fonts, shapes and texts found against values worked out from the
 * layout, along with the printing rules of EndReport and Close and the text and number formatting.
 */
#include "report/report_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "report/wmf_test_util.h"

namespace vellaro {
namespace {

// A page header with a bold title over a grey box split by a line, a detail
// band of 280 with both fields and a rule, a page footer with the page
// number in a smaller font: the shape of the reports the program runs.
ReportDefinition TestDefinition() {
  ReportFont bold;
  bold.bold = true;
  ReportFont small;
  small.points = 8;
  ReportDefinition definition;
  // Header controls land at the band place plus their offsets: the title at (1000, 1020), the box
  // from (1000, 1260) to (7000, 1540).
  definition.page_header.rect = {1000, 1000, 6000, 540};
  definition.page_header.controls = {
      {ControlKind::kText, {0, 20, 6000, 220}, "Title", 0, 0, bold},
      {ControlKind::kBox, {0, 260, 6000, 280}, "", 0, 0xC0C0C0, {}},
      {ControlKind::kLine, {3000, 260, 0, 280}, "", 0, 0, {}},
      {ControlKind::kText, {50, 310, 2900, 170}, "Cus ID", 0, 0, {}}};
  definition.detail.rect = {0, 0, 6000, 280};
  definition.detail.controls = {
      {ControlKind::kField, {50, 50, 2900, 170}, "n-14", 0, 0, {}},
      {ControlKind::kField, {3050, 50, 2900, 170}, "s20", 1, 0, {}},
      {ControlKind::kLine, {50, 280, 5900, 0}, "", 0, 0, {}}};
  // The detail area ends at 1540 + 7460 = 9000, where the footer starts, leaving room for 26
  // details of 280.
  definition.detail_area = {1000, 1540, 6000, 7460};
  definition.page_footer.rect = {1000, 9000, 6000, 219};
  definition.page_footer.controls = {{ControlKind::kPageNumber,
                                      {5250, 30, 700, 135},
                                      "Page <<<#",
                                      0,
                                      0,
                                      small}};
  return definition;
}

class RecordingPrinter : public PagePrinter {
 public:
  void PrintPage(const PagePicture& page) override { pages.push_back(page); }
  std::vector<PagePicture> pages;
};

// Field 0 is the number and field 1 the text "Item N".
Record Goods(int id) { return Record{id, "Item " + std::to_string(id)}; }

// The text `text` of a page picture, or a text with no characters.
WmfText FindText(const WmfFile& file, const std::string& text) {
  for (const WmfText& found : WmfTexts(file)) {
    if (found.text == text) return found;
  }
  // A miss gives a default WmfText, so checking .text against "" asserts that a text is absent.
  return WmfText{};
}

// The parameter words of the records of `function`, in order.
std::vector<std::vector<int>> Shapes(const WmfFile& file,
                                     std::uint16_t function, int words) {
  std::vector<std::vector<int>> shapes;
  for (const WmfRecord& record : file.records) {
    if (record.function != function) continue;
    std::vector<int>& shape = shapes.emplace_back();
    for (int i = 0; i < words; ++i) {
      shape.push_back(record.Word(static_cast<std::size_t>(i)));
    }
  }
  return shapes;
}

TEST(ReportTest, PagesAreMetafilesOfTheirControlsInPlace) {
  ReportDefinition definition = TestDefinition();
  PageList page_list;
  RecordingPrinter printer;
  Report report(definition, &page_list, &printer);
  for (int id = 1; id <= 2500; ++id) report.PrintDetail(Goods(id));
  // 26 details per page: 96 × 26 = 2496, and the last 4 fill page 97.
  EXPECT_EQ(report.page_count(), 97u);  // 96 full pages and 4 details
  report.EndReport();

  ASSERT_EQ(printer.pages.size(), 97u);
  ASSERT_EQ(page_list.size(), 97u);
  EXPECT_EQ(std::set<std::string>(page_list.begin(), page_list.end()).size(),
            97u);
  for (std::size_t i = 0; i < printer.pages.size(); ++i) {
    const PagePicture& page = printer.pages[i];
    EXPECT_EQ(page.number, static_cast<int>(i + 1));
    EXPECT_EQ(page.name, page_list[i]);
    WmfFile file = ReadWmf(page.metafile);
    ASSERT_EQ(file.error, "") << "page " << page.number;
    EXPECT_EQ(file.right, 8270);
    EXPECT_EQ(file.bottom, 11530);
    EXPECT_EQ(file.units_per_inch, 1000);
  }

  WmfFile first = ReadWmf(printer.pages[0].metafile);
  // 10 pt rounds to a height of 139, drawn as -139, and bold weighs 700.
  EXPECT_EQ(FindText(first, "Title"),
            (WmfText{1000, 1020, "Title", -139, 700}));
  EXPECT_EQ(FindText(first, "Cus ID").font_weight, 400);
  // Item 26 is the last detail of page 1: x 1000 + 3050, y the 26th band's top plus the field's
  // 50.
  EXPECT_EQ(FindText(first, "Item 26"),
            (WmfText{4050, 1540 + 25 * 280 + 50, "Item 26", -139, 400}));
  EXPECT_EQ(FindText(first, "Item 27").text, "");
  // The footer control sits at (1000 + 5250, 9000 + 30), in 8 pt, which rounds to 111.
  EXPECT_EQ(FindText(first, "Page 1"),
            (WmfText{6250, 9030, "Page 1", -111, 400}));
  // The grey box under the headings (bottom, right, top, left), filled by a
  // solid brush of its colour, and the header line before the detail rules.
  EXPECT_EQ(Shapes(first, kMetaRectangle, 4),
            (std::vector<std::vector<int>>{{1540, 7000, 1260, 1000}}));
  std::vector<std::vector<int>> brushes =
      Shapes(first, kMetaCreateBrushIndirect, 3);
  // The brush record holds style 0 and then the colour as two words; Word reads them signed, so
  // the low half 0xC0C0 is cast to int16 to match.
  EXPECT_NE(
      std::find(brushes.begin(), brushes.end(),
                std::vector<int>{0, static_cast<std::int16_t>(0xC0C0), 0xC0}),
      brushes.end());
  std::vector<std::vector<int>> moves = Shapes(first, kMetaMoveTo, 2);
  std::vector<std::vector<int>> lines = Shapes(first, kMetaLineTo, 2);
  // One header line and one rule for each of the 26 details.
  ASSERT_EQ(moves.size(), 1u + 26u);
  // MoveTo and LineTo store y before x: the header line runs down from (4000, 1260) to (4000,
  // 1540).
  EXPECT_EQ(moves[0], (std::vector<int>{1260, 4000}));
  EXPECT_EQ(lines[0], (std::vector<int>{1540, 4000}));
  // The first detail rule is at y 1540 + 280, from x 1050 to 1050 + 5900.
  EXPECT_EQ(moves[1], (std::vector<int>{1820, 1050}));
  EXPECT_EQ(lines[1], (std::vector<int>{1820, 6950}));

  WmfFile second = ReadWmf(printer.pages[1].metafile);
  EXPECT_EQ(FindText(second, "Item 27").y, 1590);
  // "n-14" right-aligns 27 in 14 characters: twelve spaces, then the digits, at x 1000 + 50.
  EXPECT_EQ(FindText(second, "            27").x, 1050);
  EXPECT_EQ(FindText(second, "Page 2").y, 9030);

  WmfFile last = ReadWmf(printer.pages[96].metafile);
  EXPECT_EQ(FindText(last, "Item 2500").y, 1540 + 3 * 280 + 50);
  EXPECT_EQ(Shapes(last, kMetaMoveTo, 2).size(), 1u + 4u);
}

TEST(ReportTest, OnlyTheEndOfReportPrints) {
  ReportDefinition definition = TestDefinition();
  PageList page_list;
  RecordingPrinter printer;

  Report closed(definition, &page_list, &printer);
  for (int id = 1; id <= 30; ++id) closed.PrintDetail(Goods(id));
  EXPECT_EQ(closed.page_count(), 2u);
  // 26 details fill page 1, so details 27 to 30 sit on page 2, which is not yet drawn.
  EXPECT_EQ(closed.pictures().size(), 1u) << "page 2 is still laid out";
  closed.Close();
  EXPECT_TRUE(printer.pages.empty());
  EXPECT_TRUE(closed.pictures().empty());
  EXPECT_EQ(closed.page_count(), 0u);
  EXPECT_EQ(page_list.size(), 2u) << "the list is its owner's to empty";

  // The same list and printer are reused, so the list grows to four names.
  Report ended(definition, &page_list, &printer);
  for (int id = 1; id <= 30; ++id) ended.PrintDetail(Goods(id));
  ended.EndReport();
  ASSERT_EQ(printer.pages.size(), 2u);
  EXPECT_EQ(printer.pages[1].number, 2);
  // A second EndReport and a later detail are ignored because ending closes the report.
  ended.EndReport();
  ended.PrintDetail(Goods(31));
  EXPECT_EQ(printer.pages.size(), 2u) << "an ended report is closed";

  Report empty(definition, &page_list, &printer);
  empty.EndReport();
  EXPECT_EQ(printer.pages.size(), 2u) << "no record, no page";
}

TEST(ReportTest, TextsAreDrawnInTheAnsiCodePage) {
  struct Case {
    std::string utf8;
    std::string ansi;
  };
  const Case cases[] = {
      {"Oak desk 12", "Oak desk 12"},
      {"Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\x65", "Cr\xE8me br\xFBl\xE9\x65"},
      {"\xE2\x82\xAC 5 \xE2\x80\x93 6", "\x80 5 \x96 6"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", "??"},
      {"\xF0\x9F\x93\xA6 box", "? box"},
      {"caf\xE9", "caf\xE9"},    // already in the code page
      {"cut \xC3", "cut \xC3"},  // a sequence cut short
      {"\xC0\xAF", "\xC0\xAF"},  // never UTF-8
      {"\xE0\x81\x81", "?"},     // an overlong "A"
  };
  for (const Case& c : cases) EXPECT_EQ(AnsiText(c.utf8), c.ansi) << c.utf8;

  ReportDefinition definition = TestDefinition();
  RecordingPrinter printer;
  Report report(definition, nullptr, &printer);
  report.PrintDetail(Record{1, "Cr\xC3\xA8me"});
  report.EndReport();
  ASSERT_EQ(printer.pages.size(), 1u);
  // The second field is drawn at 1000 + 3050, its UTF-8 converted to the code page.
  EXPECT_EQ(FindText(ReadWmf(printer.pages[0].metafile), "Cr\xE8me").x, 4050);
}

TEST(ReportTest, PicturesFormatNumbersTextsAndPageNumbers) {
  EXPECT_EQ(FormatPicture("n-14", FieldValue(1234)), "          1234");
  // INT_MIN is spelled -2147483647 - 1 because 2147483648 does not fit an int; its eleven
  // characters get three spaces.
  EXPECT_EQ(FormatPicture("n-14", FieldValue(-2147483647 - 1)),
            "   -2147483648");
  EXPECT_EQ(FormatPicture("n3", FieldValue(12345)), "###");
  EXPECT_EQ(FormatPicture("s5", FieldValue(std::string("abcdefg"))), "abcde");
  EXPECT_EQ(FormatPicture("s20", FieldValue(std::string("short"))), "short");
  EXPECT_EQ(FormatPageNumber("Page <<<#", 12), "Page 12");
  // The run is replaced by the whole number, even one longer than the run.
  EXPECT_EQ(FormatPageNumber("<<<# of them", 12345), "12345 of them");
}

}  // namespace
}  // namespace vellaro
