#include "render/png_encoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "render/png_adler.h"

namespace vellaro::render {
namespace {

// A picture the tests own, with the pixels behind the RgbPixels view.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  Picture(int w, int h, std::uint32_t fill = 0xFFFFFF)
      : width(w), height(h), rgb(std::size_t(w) * std::size_t(h) * 3) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) Set(x, y, fill);
    }
  }
  void Set(int x, int y, std::uint32_t c) {
    std::uint8_t* p = &rgb[(std::size_t(y) * std::size_t(width) + x) * 3];
    p[0] = static_cast<std::uint8_t>(c >> 16);
    p[1] = static_cast<std::uint8_t>(c >> 8);
    p[2] = static_cast<std::uint8_t>(c);
  }
  RgbPixels View() const { return {width, height, rgb}; }
};

std::uint32_t BigEndian(const std::string& s, std::size_t at) {
  return std::uint32_t(std::uint8_t(s[at])) << 24 |
         std::uint32_t(std::uint8_t(s[at + 1])) << 16 |
         std::uint32_t(std::uint8_t(s[at + 2])) << 8 | std::uint8_t(s[at + 3]);
}

// What a strict reader makes of a PNG file: the chunk types in order, the
// header fields and the pixels back as RGB. Any fault (a bad CRC, a chunk
// past the end, a bad filter type, data left over) sets `error`.
struct Decoded {
  std::string error;
  std::vector<std::string> chunks;
  int width = 0, height = 0, depth = 0, color_type = -1;
  std::vector<std::uint8_t> rgb;
};

void Unfilter(std::vector<std::uint8_t>& raw, std::size_t row_bytes,
              std::size_t bpp, int height, Decoded* d) {
  std::vector<std::uint8_t> prev(row_bytes, 0);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = &raw[std::size_t(y) * (row_bytes + 1)];
    const int type = row[0];
    std::uint8_t* r = row + 1;
    for (std::size_t i = 0; i < row_bytes; ++i) {
      const int a = i >= bpp ? r[i - bpp] : 0, b = prev[i];
      const int c = i >= bpp ? prev[i - bpp] : 0;
      const int p = a + b - c;
      const int pa = std::abs(p - a), pb = std::abs(p - b),
                pc = std::abs(p - c);
      const int paeth = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
      const int predicted[] = {0, a, b, (a + b) / 2, paeth};
      if (type > 4) {
        d->error = "bad filter type";
        return;
      }
      r[i] = static_cast<std::uint8_t>(r[i] + predicted[type]);
    }
    prev.assign(r, r + row_bytes);
  }
}

Decoded Decode(const std::string& png) {
  Decoded d;
  if (png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
    d.error = "no signature";
    return d;
  }
  std::string idat, plte;
  std::size_t at = 8;
  while (at + 12 <= png.size()) {
    const std::uint32_t length = BigEndian(png, at);
    if (length > png.size() - at - 12) break;
    const std::string type = png.substr(at + 4, 4);
    const std::string data = png.substr(at + 8, length);
    const uLong crc =
        crc32(0L, reinterpret_cast<const Bytef*>(&png[at + 4]), length + 4);
    if (crc != BigEndian(png, at + 8 + length)) d.error = "bad CRC in " + type;
    d.chunks.push_back(type);
    if (type == "IHDR") {
      d.width = int(BigEndian(data, 0));
      d.height = int(BigEndian(data, 4));
      d.depth = std::uint8_t(data[8]);
      d.color_type = std::uint8_t(data[9]);
    }
    if (type == "PLTE") plte = data;
    if (type == "IDAT") idat += data;
    at += 12 + length;
  }
  if (at != png.size()) d.error = "bytes after the last chunk";
  if (!d.error.empty()) return d;

  const std::size_t channels = d.color_type == 2 ? 3 : 1;
  const std::size_t row_bytes =
      (std::size_t(d.width) * channels * std::size_t(d.depth) + 7) / 8;
  std::vector<std::uint8_t> raw((row_bytes + 1) * std::size_t(d.height) + 1);
  uLongf size = uLongf(raw.size());
  if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(idat.data()),
                 uLong(idat.size())) != Z_OK ||
      size != raw.size() - 1) {
    d.error = "pixel data of the wrong size";
    return d;
  }
  Unfilter(raw, row_bytes, d.color_type == 2 ? 3 : 1, d.height, &d);
  for (int y = 0; y < d.height; ++y) {
    const std::uint8_t* r = &raw[std::size_t(y) * (row_bytes + 1) + 1];
    for (int x = 0; x < d.width; ++x) {
      if (d.color_type == 2) {
        d.rgb.insert(d.rgb.end(), r + 3 * x, r + 3 * x + 3);
        continue;
      }
      const int per_byte = 8 / d.depth;
      const int shift = 8 - d.depth * (x % per_byte + 1);
      const int v = (r[x / per_byte] >> shift) & ((1 << d.depth) - 1);
      if (d.color_type == 3) {
        if (std::size_t(3 * v + 2) >= plte.size()) {
          d.error = "index outside the palette";
          return d;
        }
        for (int k = 0; k < 3; ++k)
          d.rgb.push_back(std::uint8_t(plte[3 * v + k]));
      } else {
        const auto grey = std::uint8_t(v * 255 / ((1 << d.depth) - 1));
        d.rgb.insert(d.rgb.end(), {grey, grey, grey});
      }
    }
  }
  return d;
}

// A page-like picture: white, a black rule, grey antialiased text edges,
// and `colors` further colours sprinkled (0: none).
Picture Page(int colors, bool grey_only = false) {
  Picture p(97, 61);
  for (int x = 3; x < 90; ++x) p.Set(x, 10, 0x000000);
  std::mt19937 rng(7);
  for (int i = 0; i < colors; ++i) {
    const std::uint32_t c =
        grey_only ? (i % 256) * 0x010101u : 0x100000u * (i % 15) + 37 * i;
    p.Set(int(rng() % 97), 12 + int(rng() % 49), c);
  }
  return p;
}

TEST(PngEncoderTest, ChoosesTheNarrowestLosslessForm) {
  struct Case {
    const char* name;
    Picture picture;
    PngColorType type;
    int depth;
  };
  Picture two_colors(40, 9, 0xFFFFFF);
  two_colors.Set(5, 5, 0x0000FF);
  Picture three_greys(40, 9, 0xFFFFFF);  // 0, 0x55, 0xFF: 2-bit grey
  three_greys.Set(1, 1, 0x555555);
  three_greys.Set(2, 2, 0x000000);
  Picture odd_greys(40, 9, 0xFFFFFF);  // 0x80 fits no depth below 8
  odd_greys.Set(1, 1, 0x808080);
  Picture distinct_16(4, 4);  // exactly 16 colours: 4-bit palette
  for (int i = 0; i < 16; ++i) distinct_16.Set(i % 4, i / 4, 0x010203u * i + 9);
  Case cases[] = {
      {"white page", Picture(50, 20), PngColorType::kGrey, 1},
      {"black and white", Page(0), PngColorType::kGrey, 1},
      {"two colours", two_colors, PngColorType::kPalette, 1},
      {"three levels of 85", three_greys, PngColorType::kGrey, 2},
      {"one odd grey: palette narrower", odd_greys, PngColorType::kPalette, 1},
      {"16 colours", distinct_16, PngColorType::kPalette, 4},
      {"18 greys", Page(17, true), PngColorType::kGrey, 8},
      {"200 greys", Page(200, true), PngColorType::kGrey, 8},
      {"200 colours", Page(200), PngColorType::kPalette, 8},
      {"300 colours", Page(300), PngColorType::kRgb, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string png;
    ASSERT_EQ(EncodePngToString(c.picture.View(), &png), PngStatus::kOk);
    const Decoded d = Decode(png);
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.color_type, int(c.type));
    EXPECT_EQ(d.depth, c.depth);
    EXPECT_EQ(d.width, c.picture.width);
    EXPECT_EQ(d.height, c.picture.height);
    EXPECT_EQ(d.rgb, c.picture.rgb);
    const std::vector<std::string> plain = {"IHDR", "IDAT", "IEND"};
    const std::vector<std::string> paletted = {"IHDR", "PLTE", "IDAT", "IEND"};
    EXPECT_EQ(d.chunks, c.type == PngColorType::kPalette ? paletted : plain);
  }
}

// Every filter, at odd widths where packed rows end part way into a byte,
// gives back the exact pixels.
TEST(PngEncoderTest, EveryFilterAndDepthRoundTrips) {
  std::mt19937 rng(11);
  for (int colors : {2, 4, 16, 256, 5000}) {
    for (int width : {1, 7, 33}) {
      Picture p(width, 13);
      for (int y = 0; y < 13; ++y) {
        for (int x = 0; x < width; ++x) {
          // Runs of one colour, as on pages, and changes between them.
          if (rng() % 3 == 0)
            p.Set(x, y, 0x3F5A2Bu * std::uint32_t(rng() % colors));
        }
      }
      for (PngFilter f :
           {PngFilter::kNone, PngFilter::kSub, PngFilter::kUp,
            PngFilter::kAverage, PngFilter::kPaeth, PngFilter::kAdaptive}) {
        SCOPED_TRACE(testing::Message() << colors << " colours, width " << width
                                        << ", filter " << int(f));
        std::string png;
        ASSERT_EQ(EncodePngToString(p.View(), &png, {.level = 6, .filter = f}),
                  PngStatus::kOk);
        const Decoded d = Decode(png);
        ASSERT_EQ(d.error, "");
        EXPECT_EQ(d.rgb, p.rgb);
      }
    }
  }
}

// A picture larger than one IDAT chunk's worth of compressed data arrives
// in several bounded blocks (and is large enough to be compressed in two
// halves, which must join into one stream with the right check value), and
// a sink that refuses stops the encoder.
TEST(PngEncoderTest, StreamsInBoundedBlocksAndStopsOnAFailedWrite) {
  Picture noise(300, 300);
  std::mt19937 rng(3);
  for (std::uint8_t& b : noise.rgb) b = static_cast<std::uint8_t>(rng());
  std::string png;
  std::size_t blocks = 0, largest = 0;
  ASSERT_EQ(EncodePng(noise.View(),
                      [&](std::string_view data) {
                        png.append(data);
                        ++blocks;
                        largest = std::max(largest, data.size());
                        return true;
                      }),
            PngStatus::kOk);
  EXPECT_GT(blocks, 5u);
  EXPECT_LE(largest, 64u * 1024 + 12);
  EXPECT_EQ(Decode(png).rgb, noise.rgb);

  for (std::size_t fail_at : {0u, 1u, 3u}) {
    std::size_t calls = 0;
    EXPECT_EQ(EncodePng(noise.View(),
                        [&](std::string_view) { return calls++ < fail_at; }),
              PngStatus::kSinkFailed);
    EXPECT_EQ(calls, fail_at + 1);
  }
}

// The encoder's own compressor, decoded by zlib: on a page of text lines
// (glyphs of grey edges repeated along a line, ruled columns, in two
// halves whose matches cross the split), and on bytes whose frequencies
// make a Huffman code deeper than the format's 15 bits, which the code
// lengths must be cut to, and on runs of one grey. zlib's path decodes the
// same.
TEST(PngEncoderTest, BothCompressorsDecodeOnPagesAndSkewedBytes) {
  Picture page(1000, 700);
  std::mt19937 rng(5);
  std::vector<std::vector<std::uint8_t>> glyphs(40);
  for (auto& g : glyphs) {
    g.resize(12 * 9);
    for (std::uint8_t& v : g) v = rng() % 3 ? 0xFF : std::uint8_t(rng() % 256);
  }
  for (int line = 0; line < 40; ++line) {
    std::vector<int> text(70);
    for (int& c : text) c = int(rng() % glyphs.size());
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 70 * 9; ++x) {
        const std::uint8_t v = glyphs[text[x / 9]][y * 9 + x % 9];
        page.Set(100 + x, 20 + line * 17 + y, v * 0x010101u);
      }
    }
  }
  for (int y = 0; y < 700; ++y) {
    for (int x : {90, 400, 750, 900}) page.Set(x, y, 0x000000);
  }
  Picture skewed(400, 300);
  std::vector<std::uint8_t> symbols;  // symbol k about 1.6^k times
  for (int k = 0; k < 26; ++k) {
    symbols.insert(symbols.end(), std::size_t(std::pow(1.6, k)),
                   std::uint8_t(9 * k));
  }
  for (std::uint8_t& b : skewed.rgb) b = symbols[rng() % symbols.size()];
  // Runs of one grey of every length, across rows, the halves' split and
  // the end of the picture (runs are remembered a run at a time).
  Picture runs(1200, 300);
  for (std::size_t at = 0; at < runs.rgb.size() / 3;) {
    const std::size_t length = std::size_t{1} << (rng() % 13);
    const std::uint8_t v = std::uint8_t(3 + rng() % 4 * 80);  // 8-bit grey
    for (std::size_t k = 0; k < length && at < runs.rgb.size() / 3; ++k, ++at) {
      runs.Set(int(at % 1200), int(at / 1200), v * 0x010101u);
    }
  }
  for (const Picture* p : {&page, &skewed, &runs}) {
    std::string own, zlib;
    ASSERT_EQ(EncodePngToString(p->View(), &own), PngStatus::kOk);
    ASSERT_EQ(EncodePngToString(p->View(), &zlib,
                                {.compressor = PngCompressor::kZlib}),
              PngStatus::kOk);
    for (const std::string* png : {&own, &zlib}) {
      const Decoded d = Decode(*png);
      ASSERT_EQ(d.error, "");
      EXPECT_EQ(d.rgb, p->rgb);
    }
  }
}

// The pixels of `p` as the drawing library lays them out: a 32-bit word a
// pixel, 0xRRGGBB in its low bits; its top byte takes values that must not
// matter.
std::vector<std::uint8_t> AsXrgb32(const Picture& p, std::mt19937& rng) {
  std::vector<std::uint8_t> words(p.rgb.size() / 3 * 4);
  for (std::size_t i = 0; i < p.rgb.size() / 3; ++i) {
    const std::uint32_t word =
        std::uint32_t(rng() % 4 == 0 ? rng() : 0xFF) << 24 |
        std::uint32_t(p.rgb[3 * i]) << 16 |
        std::uint32_t(p.rgb[3 * i + 1]) << 8 | p.rgb[3 * i + 2];
    std::memcpy(&words[4 * i], &word, 4);
  }
  return words;
}

// Four bytes a pixel give the very bytes of the same picture at three, in
// every form (grey, palettes of each depth, RGB), at widths that end part
// way into a step of the survey, and on a picture compressed in parts;
// without a second thread, that picture is one part and the same pixels.
TEST(PngEncoderTest, FourBytePixelsEncodeAsTheSamePicture) {
  std::mt19937 rng(13);
  std::vector<Picture> pictures = {Page(0),   Page(2),    Page(12),
                                   Page(200), Page(3000), Page(300, true)};
  for (int width : {1, 3, 5, 17, 67}) {
    Picture p(width, 9);
    for (int y = 0; y < 9; ++y) {
      for (int x = 0; x < width; ++x) {
        if (rng() % 4 == 0) p.Set(x, y, 0x202020u * std::uint32_t(rng() % 8));
      }
    }
    pictures.push_back(p);
  }
  Picture large(700, 400);  // over the size compressed in two halves
  for (int y = 0; y < 400; y += 3) {
    for (int x = y % 50; x < 700; x += 7) large.Set(x, y, 0x10101u * (x % 256));
  }
  pictures.push_back(large);
  for (const Picture& p : pictures) {
    SCOPED_TRACE(testing::Message() << p.width << " x " << p.height);
    const std::vector<std::uint8_t> words = AsXrgb32(p, rng);
    const RgbPixels four{p.width, p.height, words, PixelLayout::kXrgb32};
    std::string from_rgb, from_words, one_thread;
    ASSERT_EQ(EncodePngToString(p.View(), &from_rgb), PngStatus::kOk);
    ASSERT_EQ(EncodePngToString(four, &from_words), PngStatus::kOk);
    ASSERT_EQ(EncodePngToString(four, &one_thread, {.second_thread = false}),
              PngStatus::kOk);
    EXPECT_EQ(from_words, from_rgb);
    EXPECT_EQ(Decode(one_thread).rgb, p.rgb);
    const PngFormat a = ChoosePngFormat(four), b = ChoosePngFormat(p.View());
    EXPECT_EQ(a.color_type, b.color_type);
    EXPECT_EQ(a.bit_depth, b.bit_depth);
    EXPECT_EQ(a.palette, b.palette);
    const Decoded d = Decode(from_words);
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.rgb, p.rgb);
  }
}

// Hands out the rows of a whole picture band by band, counting the calls
// and checking that the bands come in order.
class BandsOf final : public PixelBands {
 public:
  BandsOf(std::span<const std::uint8_t> pixels, std::size_t row_bytes)
      : pixels_(pixels), row_bytes_(row_bytes) {}
  std::span<const std::uint8_t> Rows(int first, int count) override {
    EXPECT_TRUE(first == next_ || first == 0) << first;
    next_ = first + count;
    ++calls;
    return pixels_.subspan(std::size_t(first) * row_bytes_,
                           std::size_t(count) * row_bytes_ + short_by);
  }
  int calls = 0;
  std::ptrdiff_t short_by = 0;

 private:
  std::span<const std::uint8_t> pixels_;
  std::size_t row_bytes_;
  int next_ = 0;
};

// A picture in bands, of every form and either layout, at band heights
// that split rows every way (one row, a few, more than the picture), gives
// the bytes of the picture whole. Only a picture with colours other than
// greys has its bands asked for twice; a band of the wrong size is refused.
TEST(PngEncoderTest, BandsEncodeAsThePictureWhole) {
  std::mt19937 rng(17);
  Picture large(700, 400);  // compressed in two halves
  for (int y = 0; y < 400; y += 3) {
    for (int x = y % 50; x < 700; x += 7) large.Set(x, y, 0x10101u * (x % 256));
  }
  // Greys past the half, whose compression then starts early, and a colour
  // near the end, which makes the encoder start over.
  Picture late_colour = large;
  late_colour.Set(5, 390, 0x336699);
  Picture rows_repeat(33, 40, 0x336699);  // runs of repeated rows
  for (int x = 0; x < 33; x += 2) rows_repeat.Set(x, 20, 0x000000);
  Picture few_greys(29, 11);  // greys that take a 2-bit palette
  for (int y = 0; y < 11; ++y) {
    for (int x = y % 3; x < 29; x += 3) {
      few_greys.Set(x, y, (y % 2 ? 0x10u : 0x80u) * 0x010101u);
    }
  }
  const std::vector<Picture> pictures = {
      Page(0),         Page(2),   Page(12),    Page(200), Page(3000),
      Page(300, true), few_greys, rows_repeat, large,     late_colour};
  for (const Picture& p : pictures) {
    Picture noise(p.width, p.height);
    for (std::uint8_t& byte : noise.rgb)
      byte = static_cast<std::uint8_t>(rng());
    for (PixelLayout layout : {PixelLayout::kRgb, PixelLayout::kXrgb32}) {
      const std::vector<std::uint8_t> words = AsXrgb32(p, rng);
      const bool four = layout == PixelLayout::kXrgb32;
      const std::span<const std::uint8_t> bytes =
          four ? std::span<const std::uint8_t>(words) : p.rgb;
      const std::size_t row_bytes = std::size_t(p.width) * (four ? 4 : 3);
      for (PngFilter filter : {PngFilter::kNone, PngFilter::kAdaptive}) {
        std::string whole;
        ASSERT_EQ(EncodePngToString(p.View(), &whole, {.filter = filter}),
                  PngStatus::kOk);
        bool greys = true;
        for (std::size_t i = 0; i < p.rgb.size(); i += 3) {
          greys = greys && p.rgb[i] == p.rgb[i + 1] && p.rgb[i] == p.rgb[i + 2];
        }
        for (int band_rows : {1, 7, 64, 1000}) {
          SCOPED_TRACE(testing::Message()
                       << p.width << " x " << p.height << ", layout "
                       << int(layout) << ", filter " << int(filter) << ", "
                       << band_rows << " rows a band");
          // The encoder keeps its buffer of rows from picture to picture:
          // other bytes are left in it first, so that every byte of the
          // rows has to be written anew.
          std::string scratch;
          ASSERT_EQ(EncodePngToString(noise.View(), &scratch,
                                      {.filter = PngFilter::kSub}),
                    PngStatus::kOk);
          BandsOf bands(bytes, row_bytes);
          std::string banded;
          ASSERT_EQ(
              EncodePngBands({p.width, p.height, layout, band_rows, &bands},
                             [&banded](std::string_view data) {
                               banded.append(data);
                               return true;
                             },
                             {.filter = filter}),
              PngStatus::kOk);
          EXPECT_EQ(banded, whole);
          // A page of greys is drawn once; other pictures twice, the first
          // pass stopping where a 257th colour comes.
          const int per_pass = (p.height + band_rows - 1) / band_rows;
          EXPECT_GE(bands.calls, greys ? per_pass : per_pass + 1);
          EXPECT_LE(bands.calls, greys ? per_pass : 2 * per_pass);
        }
      }
    }
  }
  Picture small = Page(12);
  BandsOf short_band(small.rgb, std::size_t(small.width) * 3);
  short_band.short_by = -1;
  EXPECT_EQ(EncodePngBands(
                {small.width, small.height, PixelLayout::kRgb, 8, &short_band},
                [](std::string_view) { return true; }),
            PngStatus::kBadPicture);
}

TEST(PngAdlerTest, AgreesWithZlibAcrossLengthsAndSplits) {
  // Lengths around the 16- and 32-byte steps and the stretches after which
  // the sums are reduced; all-0xFF bytes give the largest sums.
  std::mt19937 random(7);
  std::vector<std::uint8_t> noise(200000), full(200000, 0xFF);
  for (std::uint8_t& b : noise) b = static_cast<std::uint8_t>(random());
  for (const auto* bytes : {&noise, &full}) {
    for (std::size_t n : {0, 1, 15, 16, 17, 31, 32, 33, 5536, 5537, 5551, 5552,
                          5553, 5567, 200000}) {
      SCOPED_TRACE(n);
      const std::uint32_t want =
          static_cast<std::uint32_t>(adler32_z(1, bytes->data(), n));
      EXPECT_EQ(Adler32(1, bytes->data(), n), want);
      // Continued from a value part way, at an odd place.
      const std::size_t half = n / 2 + (n > 2 ? 1 : 0);
      EXPECT_EQ(Adler32(Adler32(1, bytes->data(), half), bytes->data() + half,
                        n - half),
                want);
    }
  }
}

TEST(PngEncoderTest, RefusesMalformedPictures) {
  std::vector<std::uint8_t> six(6);
  const RgbPixels bad[] = {
      {0, 2, {}},
      {2, -1, six},
      {2, 2, six},                        // needs 12 bytes
      {2, 1, six, PixelLayout::kXrgb32},  // needs 8 bytes
      {kMaxPngSide + 1, 1, {}},
  };
  for (const RgbPixels& p : bad) {
    std::string png = "left";
    EXPECT_EQ(EncodePngToString(p, &png), PngStatus::kBadPicture);
    EXPECT_EQ(png, "");
  }
}

}  // namespace
}  // namespace vellaro::render
