// The PNG encoder's own deflate compressor, made for report pages.
//
// A page's redundancy is vertical: a row repeats much of the row above,
// across white runs that zlib's match search has to walk one position at
// a time to get there (a search as deep as a row: most of the time of a
// page). This compressor looks where the matches of a page are: the byte
// before (runs) and the same column one and two rows up, sixteen places
// at a time; a place with none of those is a literal unless the last
// literal with the same three bytes starts a match (letters recur across
// a page, their antialiased edges alike). It takes no match under five
// bytes, and one of five only from near by, and codes every 16384 symbols
// as a block with Huffman codes of its own. On the demo's 12 pages at density 2
// this is over twenty times faster than zlib searching a row deep (level 6),
// for the same size (1% more at 1588 pixels wide).

#ifndef VELLARO_RENDER_PNG_DEFLATE_H_
#define VELLARO_RENDER_PNG_DEFLATE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vellaro::render {

// MatchTables: the places DeflateRows remembers while it looks for
// matches (64 KiB), for a caller that compresses several parts on one
// thread: the memory is made ready once instead of for every part, and
// cleared for each, so the bytes are those of fresh tables.
class MatchTables {
 public:
  MatchTables();

 private:
  friend void DeflateAny(const std::uint8_t*, std::size_t, std::size_t,
                         std::size_t, bool, std::vector<std::uint8_t>*,
                         MatchTables*, bool);
  std::vector<std::uint32_t> head_;
};

// DeflateRows: appends to `out` raw deflate blocks (no zlib header or check
// value) holding data[begin, end) of the filtered rows in `data`, each
// `stride` bytes long (the filter byte included). Matches may reach back
// before `begin`, up to 32 KiB, so that a part compressed apart joins the
// parts before it. With `last` the final block ends the stream; otherwise
// the blocks end on a byte boundary, ready for the next part. `tables`,
// when given, are those of the parts of `data` before this one compressed
// on this thread (see MatchTables).
void DeflateRows(const std::uint8_t* data, std::size_t begin, std::size_t end,
                 std::size_t stride, bool last, std::vector<std::uint8_t>* out,
                 MatchTables* tables = nullptr);

// DeflateRowsNarrow: DeflateRows comparing 16 bytes at a time, as it does
// on processors without AVX2 (where DeflateRows compares 32): the same
// bytes. For the tests of both.
void DeflateRowsNarrow(const std::uint8_t* data, std::size_t begin,
                       std::size_t end, std::size_t stride, bool last,
                       std::vector<std::uint8_t>* out,
                       MatchTables* tables = nullptr);

}  // namespace vellaro::render

#endif  // VELLARO_RENDER_PNG_DEFLATE_H_
