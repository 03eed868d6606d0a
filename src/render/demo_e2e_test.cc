// The demo's Goods report, end to end: the host stand-in prints its pages
// as metafiles, the renderer draws each one, and the ruled lines and the
// title are found where the page's own records put them. The PDF of all
// pages is read back with poppler.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/render_test_util.h"
#include "render/wmf_reader.h"

namespace vellaro::render {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kPages = 12;
constexpr int kWidth = 794;  // A4 at 96 to the inch
constexpr std::string_view kTitle = "Report the Goods File";

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// What a page's records say: its window, its lines and where its title is.
struct PageFacts {
  int window_x = 0, window_y = 0, window_w = 1, window_h = 1;
  struct Line {
    int x1, y1, x2, y2;
  };
  std::vector<Line> lines;
  int title_x = -1, title_y = -1;
};

PageFacts ReadFacts(const Bytes& wmf) {
  PageFacts f;
  MetafileHeader header;
  EXPECT_TRUE(ParseHeaders(wmf, &header).ok());
  RecordReader reader(wmf, header);
  Record r;
  int x = 0, y = 0;
  while (reader.Next(&r)) {
    const Params& p = r.params;
    switch (r.function) {
      case kSetWindowOrg:
        f.window_x = p.I16(1), f.window_y = p.I16(0);
        break;
      case kSetWindowExt:
        f.window_w = p.I16(1), f.window_h = p.I16(0);
        break;
      case kMoveTo:
        x = p.I16(1), y = p.I16(0);
        break;
      case kLineTo:
        f.lines.push_back({x, y, p.I16(1), p.I16(0)});
        x = p.I16(1), y = p.I16(0);
        break;
      case kTextOut: {
        const std::size_t n = p.U16(0);
        const auto text = p.Bytes(2, n);
        if (std::string(text.begin(), text.end()) == kTitle) {
          const std::size_t after = 1 + (n + 1) / 2;
          f.title_x = p.I16(after + 1), f.title_y = p.I16(after);
        }
        break;
      }
      default:
        break;
    }
  }
  return f;
}

class DemoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    Output("'" VELLARO_DEMO_PROGRAM "' '" + dir_->path() +
           "/demo' >/dev/null 2>&1");
  }
  static void TearDownTestSuite() { delete dir_; }
  static std::string PagePath(int page) {
    return dir_->path() + "/demo/KQ/5" + std::to_string(page) + ".WMF";
  }
  static TempDir* dir_;
};
TempDir* DemoTest::dir_ = nullptr;

TEST_F(DemoTest, RuledLinesAndTitleAreWhereTheRecordsPutThem) {
  for (int page = 1; page <= kPages; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const Bytes wmf = ReadFile(PagePath(page));
    ASSERT_FALSE(wmf.empty());
    PageGeometry g;
    ASSERT_TRUE(ReadPageGeometry(wmf, &g).ok());
    const int height = static_cast<int>(
        std::lround(kWidth * g.HeightInches() / g.WidthInches()));
    const Raster r = Draw(wmf, kWidth, height);
    const PageFacts f = ReadFacts(wmf);
    auto px = [&](int lx) { return (lx - f.window_x) * kWidth / f.window_w; };
    auto py = [&](int ly) { return (ly - f.window_y) * height / f.window_h; };

    // Every level rule is ink from end to end on its row.
    int rules = 0;
    for (const PageFacts::Line& l : f.lines) {
      if (l.y1 != l.y2) continue;
      ++rules;
      const int y = static_cast<int>(std::lround(py(l.y1)));
      const int x1 = px(std::min(l.x1, l.x2)), x2 = px(std::max(l.x1, l.x2));
      const InkBox ink = FindInk(r, x1, y - 1, x2, y + 2);
      EXPECT_GE(ink.pixels, (x2 - x1) * 9 / 10) << "rule at y " << y;
      EXPECT_LE(ink.bottom - ink.top, 1);
    }
    EXPECT_GE(rules, 5);

    // The title: ink starting at its top-left corner, about 1.5 inches wide.
    ASSERT_GE(f.title_x, 0);
    const int tx = px(f.title_x), ty = py(f.title_y);
    const InkBox title = FindInk(r, tx - 2, ty - 2, tx + 250, ty + 20);
    ASSERT_FALSE(title.empty());
    EXPECT_NEAR(title.left, tx, 3);
    EXPECT_NEAR(title.right - title.left, 139, 15);
    EXPECT_GT(title.pixels, 300);
    // Nothing is drawn above the title.
    EXPECT_TRUE(FindInk(r, 0, 0, kWidth, ty - 2).empty());
  }
}

TEST_F(DemoTest, PdfOfAllPagesHasTheTitleOnEveryPage) {
  const std::string pdf_path = dir_->path() + "/report.pdf";
  {
    std::ofstream out(pdf_path, std::ios::binary);
    PdfDocument pdf([&](std::string_view b) {
      out.write(b.data(), static_cast<std::streamsize>(b.size()));
      return out.good();
    });
    for (int page = 1; page <= kPages; ++page) {
      ASSERT_TRUE(pdf.AddPage(ReadFile(PagePath(page))).ok());
    }
    ASSERT_TRUE(pdf.Finish().ok());
  }
  EXPECT_NE(Output("pdfinfo '" + pdf_path + "'").find("Pages:           12"),
            std::string::npos);
  for (int page = 1; page <= kPages; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const std::string text =
        Output("pdftotext -f " + std::to_string(page) + " -l " +
               std::to_string(page) + " '" + pdf_path + "' -");
    EXPECT_NE(text.find(kTitle), std::string::npos) << text.substr(0, 200);
    EXPECT_NE(text.find("Page " + std::to_string(page)), std::string::npos);
  }
}

}  // namespace
}  // namespace vellaro::render
