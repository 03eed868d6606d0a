// The reading half of the renderer: the two headers of a placeable metafile
// and its records, every size checked against the bytes before it is used.

#ifndef VELLARO_RENDER_WMF_READER_H_
#define VELLARO_RENDER_WMF_READER_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "render/render.h"

namespace vellaro::render {

// MetafileHeader: what the two headers say about the picture.
struct MetafileHeader {
  PageGeometry geometry;
  int objects = 0;             // slots of the object table, cut to kMaxObjects
  std::size_t records_at = 0;  // offset of the first record
  std::size_t end = 0;         // end of the bytes the records may use
};

// ParseHeaders: checks the placeable header (key, frame of positive size,
// units per inch) and the metafile header behind it (type, header size,
// version) and fills `out`. kNotAMetafile with the reason when they are
// wrong. The checksum is not enforced: writers get it wrong and the picture
// does not depend on it.
[[nodiscard]] RenderStatus ParseHeaders(std::span<const std::uint8_t> wmf,
                                        MetafileHeader* out);

// StartRaster: the checks every raster backend makes before it draws:
// `width` x `height` within kMaxRasterSide and kMaxRasterPixels
// (kInvalidArgument), then the headers of `wmf` into `header`. On failure
// `out` is left empty; on success its size is still 0 x 0 for the backend
// to set once it has memory for the pixels.
[[nodiscard]] RenderStatus StartRaster(std::span<const std::uint8_t> wmf,
                                       int width, int height, Raster* out,
                                       MetafileHeader* header);

// RasterRows: rows [first, first + count) of `raster`, a page drawn whole
// (PageBands' bands when it draws a page whole); empty unless the raster
// holds `width` x `height` pixels of its layout (nothing could be drawn).
std::span<const std::uint8_t> RasterRows(const Raster& raster, int width,
                                         int height, int first, int count);

// Params: the parameter bytes of one record, read as little-endian words.
// Reads outside the record return 0 and mark the view short; a caller
// checks Fits() before it reads, or short() after.
class Params {
 public:
  Params() = default;
  explicit Params(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t size() const { return bytes_.size(); }
  std::size_t words() const { return bytes_.size() / 2; }
  // Fits: whether `count` bytes from byte `at` lie inside the record.
  bool Fits(std::size_t at, std::size_t count) const {
    return at <= bytes_.size() && count <= bytes_.size() - at;
  }
  std::uint16_t U16(std::size_t word) const;
  std::int16_t I16(std::size_t word) const {
    return static_cast<std::int16_t>(U16(word));
  }
  // U32: two words from `word`, the low one first.
  std::uint32_t U32(std::size_t word) const {
    return U16(word) | static_cast<std::uint32_t>(U16(word + 1)) << 16;
  }
  std::uint8_t Byte(std::size_t at) const;
  // Bytes: `count` bytes from byte `at`, or an empty span if they do not fit.
  std::span<const std::uint8_t> Bytes(std::size_t at, std::size_t count) const;
  bool short_read() const { return short_; }

 private:
  std::span<const std::uint8_t> bytes_;
  mutable bool short_ = false;
};

// Record: one record of the file.
struct Record {
  std::uint16_t function = 0;
  std::size_t offset = 0;  // from the start of the file
  int index = 0;           // 1 for the first record
  Params params;
};

// RecordReader: walks the records from the metafile header to the end
// record. Next fills `record` and returns true, or returns false at the end
// record or at a fault, which status() then names.
class RecordReader {
 public:
  RecordReader(std::span<const std::uint8_t> wmf, const MetafileHeader& header)
      : wmf_(wmf), at_(header.records_at), end_(header.end) {}

  bool Next(Record* record);
  // ok after the end record; kMalformed when a record does not fit the file
  // or the file ends without an end record.
  const RenderStatus& status() const { return status_; }

 private:
  std::span<const std::uint8_t> wmf_;
  std::size_t at_;
  std::size_t end_;
  int index_ = 0;
  bool done_ = false;
  RenderStatus status_;
};

// RecordName: the name of a record function for diagnostics, such as
// "META_POLYGON", or "unknown record 0x1234".
std::string RecordName(std::uint16_t function);

// RecordDiagnostic: "record 12 (META_POLYGON) at offset 345: " + `why`.
std::string RecordDiagnostic(const Record& record, std::string_view why);

}  // namespace vellaro::render

#endif  // VELLARO_RENDER_WMF_READER_H_
