// WmfBuilder: writes placeable metafiles byte by byte for the renderer's
// tests, record by record with the words in file order, so that a test can
// build any record, sound or broken.

#ifndef VELLARO_RENDER_WMF_BUILDER_FOR_TEST_H_
#define VELLARO_RENDER_WMF_BUILDER_FOR_TEST_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "render/record_functions.h"

namespace vellaro::render {

class WmfBuilder {
 public:
  // A page of frame (left, top, right, bottom) at `units_per_inch`, with
  // `objects` slots in its object table.
  WmfBuilder(int left, int top, int right, int bottom, int units_per_inch,
             int objects = 32)
      : frame_{left, top, right, bottom},
        units_per_inch_(units_per_inch),
        objects_(objects) {}

  // Rec: a record of 16-bit `words` (signed or not), in file order.
  WmfBuilder& Rec(std::uint16_t function, std::initializer_list<int> words) {
    std::vector<std::uint8_t> params;
    for (int w : words) Put16(&params, w);
    return Raw(function, params);
  }
  // Raw: a record with parameter bytes `params` (padded to a word).
  WmfBuilder& Raw(std::uint16_t function, std::vector<std::uint8_t> params) {
    if (params.size() % 2) params.push_back(0);
    Put32(&records_, static_cast<std::uint32_t>(3 + params.size() / 2));
    Put16(&records_, function);
    records_.insert(records_.end(), params.begin(), params.end());
    return *this;
  }
  // Bytes: raw bytes appended as they are (for broken records).
  WmfBuilder& Bytes(const std::vector<std::uint8_t>& bytes) {
    records_.insert(records_.end(), bytes.begin(), bytes.end());
    return *this;
  }

  // Common records, with their arguments in the natural order.
  WmfBuilder& Pen(int style, int width, std::uint32_t color) {
    return Rec(kCreatePenIndirect, {style, width, 0, Lo(color), Hi(color)});
  }
  WmfBuilder& Brush(int style, std::uint32_t color, int hatch = 0) {
    return Rec(kCreateBrushIndirect, {style, Lo(color), Hi(color), hatch});
  }
  WmfBuilder& Select(int index) { return Rec(kSelectObject, {index}); }
  WmfBuilder& Rect(int l, int t, int r, int b) {
    return Rec(kRectangle, {b, r, t, l});
  }
  WmfBuilder& Font(int height, std::string_view face, int weight = 400,
                   int escapement = 0, int charset = 0, int width = 0) {
    std::vector<std::uint8_t> p;
    for (int w : {height, width, escapement, escapement, weight}) {
      Put16(&p, w);
    }
    for (int b : {0, 0, 0, charset, 0, 0, 0, 0}) {
      p.push_back(static_cast<std::uint8_t>(b));
    }
    p.insert(p.end(), face.begin(), face.end());
    p.push_back(0);
    return Raw(kCreateFontIndirect, p);
  }
  WmfBuilder& Text(int x, int y, std::string_view text) {
    std::vector<std::uint8_t> p;
    Put16(&p, static_cast<int>(text.size()));
    p.insert(p.end(), text.begin(), text.end());
    if (p.size() % 2) p.push_back(0);
    Put16(&p, y);
    Put16(&p, x);
    return Raw(kTextOut, p);
  }
  WmfBuilder& ExtText(int x, int y, std::string_view text, int options = 0,
                      std::vector<int> rect = {}, std::vector<int> dx = {}) {
    std::vector<std::uint8_t> p;
    for (int w : {y, x, static_cast<int>(text.size()), options}) Put16(&p, w);
    for (int w : rect) Put16(&p, w);
    p.insert(p.end(), text.begin(), text.end());
    if (p.size() % 2) p.push_back(0);
    for (int w : dx) Put16(&p, w);
    return Raw(kExtTextOut, p);
  }
  WmfBuilder& Colorref(std::uint16_t function, std::uint32_t color) {
    return Rec(function, {Lo(color), Hi(color)});
  }

  // Finish: both headers, the records and, unless `eof` is false, the
  // end record.
  std::vector<std::uint8_t> Finish(bool eof = true) {
    if (eof) Rec(kEof, {});
    std::vector<std::uint8_t> out;
    Put32(&out, 0x9AC6CDD7);
    Put16(&out, 0);
    for (int v : frame_) Put16(&out, v);
    Put16(&out, units_per_inch_);
    Put32(&out, 0);
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < out.size(); i += 2) {
      sum ^= static_cast<std::uint16_t>(out[i] | out[i + 1] << 8);
    }
    Put16(&out, sum);
    Put16(&out, 1);       // in memory
    Put16(&out, 9);       // header words
    Put16(&out, 0x0300);  // version
    Put32(&out, static_cast<std::uint32_t>(9 + records_.size() / 2));
    Put16(&out, objects_);
    Put32(&out, 0);  // largest record: not checked by the reader
    Put16(&out, 0);
    out.insert(out.end(), records_.begin(), records_.end());
    return out;
  }

  static int Lo(std::uint32_t v) { return static_cast<int>(v & 0xFFFF); }
  static int Hi(std::uint32_t v) { return static_cast<int>(v >> 16); }
  static void Put16(std::vector<std::uint8_t>* out, int v) {
    out->push_back(static_cast<std::uint8_t>(v & 0xFF));
    out->push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  }
  static void Put32(std::vector<std::uint8_t>* out, std::uint32_t v) {
    Put16(out, static_cast<int>(v & 0xFFFF));
    Put16(out, static_cast<int>(v >> 16));
  }

 private:
  int frame_[4];
  int units_per_inch_;
  int objects_;
  std::vector<std::uint8_t> records_;
};

}  // namespace vellaro::render

#endif  // VELLARO_RENDER_WMF_BUILDER_FOR_TEST_H_
