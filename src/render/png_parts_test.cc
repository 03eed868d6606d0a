#include "render/png_parts.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "render/png_deflate.h"

namespace vellaro::render {
namespace {

// Rows of a page: white, with lines of marks of a few greys (so that the
// same three bytes come back often, as in text), each row its filter byte
// first.
std::vector<std::uint8_t> PageRows(std::size_t width, std::size_t height) {
  std::mt19937 rng(5);
  std::vector<std::uint8_t> rows((width + 1) * height, 0xFF);
  for (std::size_t y = 0; y < height; ++y) {
    std::uint8_t* row = rows.data() + (width + 1) * y;
    row[0] = 0;
    if (y % 9 < 6) {
      for (std::size_t x = 1 + rng() % 40; x <= width; x += 1 + rng() % 5) {
        row[x] = static_cast<std::uint8_t>(rng() % 4 * 60);
      }
    }
  }
  return rows;
}

// The rows back from a zlib stream of `data` (header, data, check value).
std::vector<std::uint8_t> Inflate(const CompressedRows& data,
                                  std::size_t size) {
  std::vector<std::uint8_t> stream = {0x78, 0x9C};
  stream.insert(stream.end(), data.bytes.begin(), data.bytes.end());
  for (int shift = 24; shift >= 0; shift -= 8) {
    stream.push_back(static_cast<std::uint8_t>(data.adler >> shift));
  }
  std::vector<std::uint8_t> out(size + 1);
  uLongf length = static_cast<uLongf>(out.size());
  EXPECT_EQ(uncompress(out.data(), &length, stream.data(),
                       static_cast<uLong>(stream.size())),
            Z_OK);
  out.resize(length);
  return out;
}

// However the rows are cut into parts, and whether they are handed over
// at once or band by band (to two threads, whose tables have seen other
// parts and pictures before), the data is that of each part compressed
// afresh; on one thread, of the rows as one part. Both inflate to the rows
// with the right check value.
TEST(RowCompressorTest, PartsJoinIntoOneStreamWhateverTheThreads) {
  for (const auto& [width, height] :
       {std::pair<std::size_t, std::size_t>{97, 61},
        {794, 1107},
        {1588, 2214}}) {
    SCOPED_TRACE(width);
    const std::vector<std::uint8_t> rows = PageRows(width, height);
    const std::size_t stride = width + 1;
    const auto parts = RowParts(rows.size(), stride);
    ASSERT_EQ(parts.front().first, 0u);
    ASSERT_EQ(parts.back().second, rows.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
      EXPECT_EQ(parts[i].first % stride, 0u);
      if (i > 0) {
        EXPECT_EQ(parts[i].first, parts[i - 1].second);
      }
    }
    EXPECT_EQ(parts.size() > 1, rows.size() >= 256 * 1024);

    // Each part compressed with tables of its own.
    std::vector<std::uint8_t> fresh, whole;
    for (const auto& [begin, end] : parts) {
      DeflateRows(rows.data(), begin, end, stride, end == rows.size(), &fresh);
    }
    DeflateRows(rows.data(), 0, rows.size(), stride, true, &whole);
    CompressedRows alone;
    {
      RowCompressor compressor(rows.data(), rows.size(), stride, false);
      ASSERT_TRUE(compressor.Finish(&alone));
    }
    EXPECT_EQ(alone.bytes, whole);
    EXPECT_EQ(Inflate(alone, rows.size()), rows);
    for (std::size_t band : {std::size_t{0}, std::size_t{7}, height / 3}) {
      SCOPED_TRACE(band);
      RowCompressor compressor(rows.data(), rows.size(), stride, true);
      for (std::size_t y = band; band > 0 && y < height; y += band) {
        compressor.Ready(y * stride);
      }
      CompressedRows both;
      ASSERT_TRUE(compressor.Finish(&both));
      EXPECT_EQ(both.bytes, fresh);
      EXPECT_EQ(both.adler, alone.adler);
      EXPECT_EQ(Inflate(both, rows.size()), rows);
    }
  }
}

// The bytes back from raw deflate blocks.
std::vector<std::uint8_t> InflateRaw(const std::vector<std::uint8_t>& data,
                                     std::size_t size) {
  std::vector<std::uint8_t> out(size + 1);
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

// Whatever the bytes, the stride and the cuts between parts (row
// boundaries or not, the last few bytes of a part looked at one by one),
// the blocks inflate back to the bytes, and comparing 16 bytes at a time
// gives the same blocks as comparing 32.
TEST(DeflateRowsTest, InflatesBackWhateverTheBytes) {
  std::mt19937 rng(11);
  const auto random = [&](std::size_t n, int values) {
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng() % values);
    return v;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::size_t stride;
  };
  std::vector<std::uint8_t> period3(90000);
  for (std::size_t i = 0; i < period3.size(); ++i) {
    period3[i] = static_cast<std::uint8_t>(i % 3 * 70 + (i / 3000) % 2);
  }
  std::vector<std::uint8_t> wide = random(20000, 3);  // rows of 20000
  for (int r = 0; r < 4; ++r)
    wide.insert(wide.end(), wide.begin(), wide.begin() + 20000);
  const Case cases[] = {
      {"random", random(100000, 256), 1000},
      {"few values", random(100000, 3), 997},
      {"one value", std::vector<std::uint8_t>(100000, 0xFF), 1000},
      {"page", PageRows(300, 200), 301},
      {"period of three", period3, 3000},
      {"two rows beyond the window", wide, 20000},
      {"stride of one", random(5000, 2), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t n = c.bytes.size();
    for (const std::size_t parts : {1, 3, 7}) {
      std::vector<std::uint8_t> out, narrow;
      for (std::size_t k = 0; k < parts; ++k) {
        const std::size_t begin = n * k / parts, end = n * (k + 1) / parts;
        const bool last = k + 1 == parts;
        DeflateRows(c.bytes.data(), begin, end, c.stride, last, &out);
        DeflateRowsNarrow(c.bytes.data(), begin, end, c.stride, last, &narrow);
      }
      EXPECT_EQ(InflateRaw(out, n), c.bytes) << parts << " parts";
      EXPECT_TRUE(narrow == out) << parts << " parts";
    }
  }
  // A few bytes, fewer than a match and around the sixteen looked at once.
  for (std::size_t n : {1, 2, 3, 4, 17, 18, 19, 33}) {
    const std::vector<std::uint8_t> bytes = random(n, 2);
    std::vector<std::uint8_t> out, narrow;
    DeflateRows(bytes.data(), 0, n, 5, true, &out);
    DeflateRowsNarrow(bytes.data(), 0, n, 5, true, &narrow);
    EXPECT_EQ(InflateRaw(out, n), bytes) << n << " bytes";
    EXPECT_TRUE(narrow == out) << n << " bytes";
  }
}

// A compressor let go of before Finish (the rows changed after all) stops
// its second thread, whatever it was doing.
TEST(RowCompressorTest, LetGoOfHalfWayStopsCleanly) {
  const std::vector<std::uint8_t> rows = PageRows(1588, 2214);
  for (std::size_t ready : {std::size_t{0}, rows.size() / 2, rows.size()}) {
    RowCompressor compressor(rows.data(), rows.size(), 1589, true);
    compressor.Ready(ready);
  }
}

}  // namespace
}  // namespace vellaro::render
