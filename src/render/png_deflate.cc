#include "render/png_deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Where the processor may compare 32 bytes at once (AVX2, chosen when the
// program runs), the match search is built a second time to do so: some 6%
// less time for a page's rows. x86-64 with GCC or Clang only.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__SSE2__)
#define VELLARO_DEFLATE_AVX2 1
#include <immintrin.h>
#endif

namespace vellaro::render {
namespace {

constexpr std::size_t kWindow = 32768;  // how far back a match may start
constexpr std::size_t kMinMatch = 3, kMaxMatch = 258;
// Symbols coded as one block with its own Huffman codes.
constexpr std::size_t kBlockSymbols = 16384;
// The shortest match taken, and the farthest back one of that length may
// start. On report pages a match of three or four bytes, or of five from
// further back, costs about the bits of the bytes it stands for, and
// taking it leaves those bytes out of the literals whose repeats the
// compressor finds (see MatchFinder): the demo's pages came out 1 to 2%
// smaller without them.
constexpr std::size_t kShortest = 5, kShortestReach = 64;

constexpr int kHashBits = 14;

// ---- The format's tables ----

constexpr int kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                 15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistanceBase[30] = {
    1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistanceExtra[30] = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                    4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                    9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which the lengths of the code-length code are sent.
constexpr int kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                      11, 4,  12, 3, 13, 2, 14, 1, 15};
constexpr int kEndOfBlock = 256;

// The code of each match length, 3 to 258, by table: a block looks one up
// twice for every match.
constexpr auto kLengthCodes = [] {
  std::array<std::uint8_t, kMaxMatch + 1> codes{};
  int c = 0;
  for (int length = 3; length <= 258; ++length) {
    while (c < 28 && kLengthBase[c + 1] <= length) ++c;
    codes[static_cast<std::size_t>(length)] = static_cast<std::uint8_t>(c);
  }
  return codes;
}();

// The code of each distance: distances up to 256 one by one, longer ones by
// their 128ths, the codes from 256 on spanning whole multiples of 128.
constexpr auto kDistanceCodes = [] {
  std::array<std::uint8_t, 512> codes{};
  int c = 0;
  for (int d = 1; d <= 256; ++d) {
    while (c < 29 && kDistanceBase[c + 1] <= d) ++c;
    codes[static_cast<std::size_t>(d - 1)] = static_cast<std::uint8_t>(c);
  }
  for (int k = 2; k < 256; ++k) {
    const int d = k * 128 + 1;  // the first distance of this 128th
    while (c < 29 && kDistanceBase[c + 1] <= d) ++c;
    codes[static_cast<std::size_t>(256 + k)] = static_cast<std::uint8_t>(c);
  }
  return codes;
}();

int LengthCode(std::size_t length) { return kLengthCodes[length]; }

int DistanceCode(std::size_t distance) {
  return distance <= 256 ? kDistanceCodes[distance - 1]
                         : kDistanceCodes[256 + ((distance - 1) >> 7)];
}

// ---- Bits ----

class BitWriter {
 public:
  explicit BitWriter(std::vector<std::uint8_t>* out) : out_(out) {}
  ~BitWriter() { Flush(); }
  BitWriter(const BitWriter&) = delete;
  BitWriter& operator=(const BitWriter&) = delete;

  // Appends the low `count` (at most 56) bits of `value`, low bit first.
  void Put(std::uint64_t value, int count) {
    bits_ |= value << count_;
    count_ += count;
    WriteWholeBytes();
  }
  // Pads with zero bits to a whole byte and hands every byte to the output.
  void AlignToByte() {
    count_ = (count_ + 7) & ~7;
    for (; count_ > 0; count_ -= 8, bits_ >>= 8) {
      if (held_ == sizeof block_) Flush();
      block_[held_++] = static_cast<std::uint8_t>(bits_);
    }
    Flush();
  }

 private:
  // Writes the whole bytes of the bits held at once: eight bytes stored,
  // the end moved by as many as are whole. No branch on how many there
  // are, which a page's codes make unpredictable.
  void WriteWholeBytes() {
    if (held_ + 8 > sizeof block_) [[unlikely]]
      Flush();
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(block_ + held_, &bits_, 8);
    } else {
      for (int k = 0; k < 8; ++k) {
        block_[held_ + std::size_t(k)] =
            static_cast<std::uint8_t>(bits_ >> 8 * k);
      }
    }
    held_ += static_cast<std::size_t>(count_ >> 3);
    bits_ >>= count_ & ~7;
    count_ &= 7;
  }
  // Hands the bytes gathered so far to the output: a call per few KiB
  // instead of one per few bytes.
  void Flush() {
    out_->insert(out_->end(), block_, block_ + held_);
    held_ = 0;
  }

  std::vector<std::uint8_t>* out_;
  std::uint64_t bits_ = 0;  // bits not yet written: fewer than 8 between calls
  int count_ = 0;
  std::size_t held_ = 0;
  std::uint8_t block_[4096];
};

// ---- Huffman codes ----

// The depth of each symbol (sorted by rising frequency) in a Huffman tree
// of their frequencies `weights`: the two-queue method.
std::vector<int> TreeDepths(std::vector<std::uint64_t> weights) {
  const std::size_t m = weights.size();
  weights.resize(2 * m - 1);
  std::vector<std::size_t> parent(2 * m - 1, 0);
  std::size_t leaf = 0, inner = m;
  auto take = [&](std::size_t next) {
    if (leaf < m && (inner >= next || weights[leaf] <= weights[inner])) {
      return leaf++;
    }
    return inner++;
  };
  for (std::size_t next = m; next < 2 * m - 1; ++next) {
    const std::size_t a = take(next), b = take(next);
    weights[next] = weights[a] + weights[b];
    parent[a] = parent[b] = next;
  }
  std::vector<int> depth(2 * m - 1, 0);
  for (std::size_t i = 2 * m - 2; i-- > 0;) depth[i] = depth[parent[i]] + 1;
  depth.resize(m);
  return depth;
}

// Code lengths for `freq` of at most `limit` bits, for a complete code;
// `freq` must have two symbols or more that occur.
std::vector<std::uint8_t> CodeLengths(const std::vector<std::uint32_t>& freq,
                                      int limit) {
  // The symbols that occur by rising frequency, then by value: sorted as
  // one number each, the frequency above the symbol.
  std::vector<std::uint64_t> keys;
  for (std::size_t s = 0; s < freq.size(); ++s) {
    if (freq[s] != 0) keys.push_back(std::uint64_t{freq[s]} << 16 | s);
  }
  std::sort(keys.begin(), keys.end());
  std::vector<int> symbols;
  std::vector<std::uint64_t> weights;
  for (const std::uint64_t key : keys) {
    symbols.push_back(static_cast<int>(key & 0xFFFF));
    weights.push_back(key >> 16);
  }
  std::array<int, 64> count{};
  for (int d : TreeDepths(weights)) ++count[std::min(d, limit)];
  // Too deep codes were cut to `limit`; lengthen shorter ones until the
  // code is complete again.
  std::uint64_t kraft = 0;
  for (int l = 1; l <= limit; ++l)
    kraft += static_cast<std::uint64_t>(count[l]) << (limit - l);
  for (; kraft > (std::uint64_t{1} << limit); --kraft) {
    --count[limit];
    for (int l = limit - 1; l > 0; --l) {
      if (count[l] > 0) {
        --count[l];
        count[l + 1] += 2;
        break;
      }
    }
  }
  std::vector<std::uint8_t> lengths(freq.size(), 0);
  std::size_t next = 0;  // the rarest symbols take the longest codes
  for (int l = limit; l >= 1; --l) {
    for (int k = 0; k < count[l]; ++k) {
      lengths[static_cast<std::size_t>(symbols[next++])] =
          static_cast<std::uint8_t>(l);
    }
  }
  return lengths;
}

// Each byte with its bits in the reverse order.
constexpr auto kReversedBytes = [] {
  std::array<unsigned, 256> reversed{};
  for (unsigned b = 0; b < 256; ++b) {
    for (int i = 0; i < 8; ++i) reversed[b] |= (b >> i & 1) << (7 - i);
  }
  return reversed;
}();

// The canonical codes of `lengths`, bit-reversed to be written low bit
// first.
std::vector<std::uint16_t> Codes(const std::vector<std::uint8_t>& lengths) {
  std::array<int, 16> count{}, next{};
  for (std::uint8_t l : lengths) ++count[l];
  count[0] = 0;
  for (int bits = 1, code = 0; bits < 16; ++bits) {
    code = (code + count[bits - 1]) << 1;
    next[bits] = code;
  }
  std::vector<std::uint16_t> codes(lengths.size(), 0);
  for (std::size_t s = 0; s < lengths.size(); ++s) {
    if (lengths[s] == 0) continue;
    const auto v = static_cast<unsigned>(next[lengths[s]]++);
    codes[s] = static_cast<std::uint16_t>(
        (kReversedBytes[v & 0xFF] << 8 | kReversedBytes[v >> 8]) >>
        (16 - lengths[s]));
  }
  return codes;
}

// Makes sure two symbols occur, so that every code is complete.
void AtLeastTwo(std::vector<std::uint32_t>* freq) {
  int used = 0;
  for (std::uint32_t f : *freq) used += f != 0;
  for (std::size_t s = 0; used < 2; ++s) {
    if ((*freq)[s] == 0) (*freq)[s] = 1, ++used;
  }
}

struct Huffman {
  std::vector<std::uint8_t> lengths;
  std::vector<std::uint16_t> codes;

  Huffman(std::vector<std::uint32_t> freq, int limit) {
    AtLeastTwo(&freq);
    lengths = CodeLengths(freq, limit);
    codes = Codes(lengths);
  }
  void Write(BitWriter* bits, std::size_t symbol) const {
    bits->Put(codes[symbol], lengths[symbol]);
  }
};

// ---- Blocks ----

// A literal byte or a match, as it is written: a literal is a match with
// the distance code kNoDistance and no extra bits.
struct Symbol {
  std::uint16_t code;            // the byte, or 257 + the length's code
  std::uint16_t distance_extra;  // the distance less its code's base
  std::uint8_t length_extra;     // the length less its code's base
  std::uint8_t distance_code;
};
constexpr std::uint8_t kNoDistance = 30;

// The symbols of a block as they come, and how often each code occurs in
// them, counted as they come.
class BlockSymbols {
 public:
  // Room for `most` symbols.
  explicit BlockSymbols(std::size_t most)
      : symbols_(std::make_unique_for_overwrite<Symbol[]>(most)) {
    Clear();
  }

  void AddLiteral(std::uint8_t byte) {
    symbols_[count_++] = {byte, 0, 0, kNoDistance};
    ++literal_freq_[byte];
  }
  void AddMatch(std::size_t length, std::size_t distance) {
    const auto lc = static_cast<std::uint8_t>(LengthCode(length));
    const auto dc = static_cast<std::uint8_t>(DistanceCode(distance));
    symbols_[count_++] = {
        static_cast<std::uint16_t>(257 + lc),
        static_cast<std::uint16_t>(distance - std::size_t(kDistanceBase[dc])),
        static_cast<std::uint8_t>(length - std::size_t(kLengthBase[lc])), dc};
    ++literal_freq_[257 + std::size_t{lc}];
    ++distance_freq_[dc];
  }

  std::size_t size() const { return count_; }
  std::span<const Symbol> symbols() const { return {symbols_.get(), count_}; }
  const std::vector<std::uint32_t>& literal_freq() const {
    return literal_freq_;
  }
  const std::vector<std::uint32_t>& distance_freq() const {
    return distance_freq_;
  }

  // Empties the block for the next.
  void Clear() {
    count_ = 0;
    std::fill(literal_freq_.begin(), literal_freq_.end(), 0);
    std::fill(distance_freq_.begin(), distance_freq_.end(), 0);
  }

 private:
  std::unique_ptr<Symbol[]> symbols_;
  std::size_t count_ = 0;
  std::vector<std::uint32_t> literal_freq_ = std::vector<std::uint32_t>(286);
  std::vector<std::uint32_t> distance_freq_ = std::vector<std::uint32_t>(30);
};

// A code length and, for the repeat codes 16, 17 and 18, its count.
struct LengthRun {
  int code;
  int extra;
};

// The code lengths of both codes, run-length coded as the format does.
std::vector<LengthRun> RunLengths(const std::vector<std::uint8_t>& all) {
  std::vector<LengthRun> runs;
  for (std::size_t i = 0; i < all.size();) {
    const int v = all[i];
    std::size_t run = 1;
    while (i + run < all.size() && all[i + run] == v) ++run;
    i += run;
    if (v != 0 && run >= 4) {
      runs.push_back({v, 0});
      for (--run; run >= 3; run -= std::min<std::size_t>(run, 6)) {
        runs.push_back(
            {16, static_cast<int>(std::min<std::size_t>(run, 6)) - 3});
      }
    }
    for (; v == 0 && run >= 11; run -= std::min<std::size_t>(run, 138)) {
      runs.push_back(
          {18, static_cast<int>(std::min<std::size_t>(run, 138)) - 11});
    }
    if (v == 0 && run >= 3)
      runs.push_back({17, static_cast<int>(run) - 3}), run = 0;
    for (; run > 0; --run) runs.push_back({v, 0});
  }
  return runs;
}

// Writes the block header: the sizes of both codes and their lengths.
void WriteCodes(const Huffman& literals, const Huffman& distances,
                BitWriter* bits) {
  int hlit = 286, hdist = 30;
  while (hlit > 257 && literals.lengths[hlit - 1] == 0) --hlit;
  while (hdist > 1 && distances.lengths[hdist - 1] == 0) --hdist;
  std::vector<std::uint8_t> all(literals.lengths.begin(),
                                literals.lengths.begin() + hlit);
  all.insert(all.end(), distances.lengths.begin(),
             distances.lengths.begin() + hdist);
  const std::vector<LengthRun> runs = RunLengths(all);
  std::vector<std::uint32_t> freq(19, 0);
  for (const LengthRun& r : runs) ++freq[r.code];
  const Huffman lengths(freq, 7);
  int hclen = 19;
  while (hclen > 4 && lengths.lengths[kCodeLengthOrder[hclen - 1]] == 0)
    --hclen;
  bits->Put(hlit - 257, 5);
  bits->Put(hdist - 1, 5);
  bits->Put(hclen - 4, 4);
  for (int i = 0; i < hclen; ++i)
    bits->Put(lengths.lengths[kCodeLengthOrder[i]], 3);
  constexpr int kExtraBits[3] = {2, 3, 7};  // of codes 16, 17 and 18
  for (const LengthRun& r : runs) {
    lengths.Write(bits, r.code);
    if (r.code >= 16) bits->Put(r.extra, kExtraBits[r.code - 16]);
  }
}

// Writes `block` as one block with Huffman codes of its own.
void WriteBlock(const BlockSymbols& block, bool final, BitWriter* bits) {
  std::vector<std::uint32_t> lit_freq = block.literal_freq();
  ++lit_freq[kEndOfBlock];
  const Huffman literals(std::move(lit_freq), 15),
      distances(block.distance_freq(), 15);
  bits->Put(final ? 1 : 0, 1);
  bits->Put(2, 2);  // dynamic Huffman codes
  WriteCodes(literals, distances, bits);
  // Each symbol is one write, a literal's code or a match's four fields:
  // the codes of both kinds and their extra bits by table (the distance
  // code kNoDistance writes nothing), so that no branch tells literals
  // from matches, which come in no order a processor foresees.
  std::array<std::uint16_t, 286> lcodes{};
  std::array<std::uint8_t, 286> lbits{}, lextra{};
  for (std::size_t c = 0; c < 286; ++c) {
    lcodes[c] = literals.codes[c];
    lbits[c] = literals.lengths[c];
    lextra[c] = c > 256 ? std::uint8_t(kLengthExtra[c - 257]) : 0;
  }
  std::array<std::uint16_t, kNoDistance + 1> dcodes{};
  std::array<std::uint8_t, kNoDistance + 1> dbits{}, dextra{};
  for (std::size_t c = 0; c < kNoDistance; ++c) {
    dcodes[c] = distances.codes[c];
    dbits[c] = distances.lengths[c];
    dextra[c] = std::uint8_t(kDistanceExtra[c]);
  }
  for (const Symbol& s : block.symbols()) {
    // At most 15 + 5 + 15 + 13 bits.
    std::uint64_t value = lcodes[s.code];
    int count = lbits[s.code];
    value |= std::uint64_t{s.length_extra} << count;
    count += lextra[s.code];
    value |= std::uint64_t{dcodes[s.distance_code]} << count;
    count += dbits[s.distance_code];
    value |= std::uint64_t{s.distance_extra} << count;
    count += dextra[s.distance_code];
    bits->Put(value, count);
  }
  literals.Write(bits, kEndOfBlock);
}

// ---- Matches ----

// Finds matches in data[begin, end) reaching back as far as the window, in
// two kinds of place. Most bytes of a report page repeat the byte before
// (white runs) or the same column one or two rows up (rules, the rows of
// a letter): each place is looked up there first, sixteen places at a
// time. A place with no such match is a literal, unless the last place
// its three bytes were seen at as a literal starts one: the same letters
// recur across a page, their antialiased edges the same bytes each time.
// Only literals are remembered: the places inside matches are the white
// and the rows above, found without them. Against remembering every place
// and deferring short matches by a byte, this takes two fifths less time
// on the demo's pages, for the same size at density 2 (1268 pixels wide)
// and 1% more at 1588.
#if defined(VELLARO_DEFLATE_AVX2)
// Bit k set: byte k of the 32 at `a` equals byte k of those at `b`.
__attribute__((target("avx2"))) inline std::uint32_t Equal32Avx2(
    const std::uint8_t* a, const std::uint8_t* b) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
  const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
  return static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(x, y)));
}
#endif

// The match search. `kWide`: 32 bytes compared at once with AVX2, only in
// code built for it (DeflateAvx2); the same matches either way.
template <typename Position, bool kWide>
class MatchFinder {
 public:
  static constexpr Position kNoPosition = std::numeric_limits<Position>::max();

  // `head` (1 << kHashBits places) is the table of last places, all
  // kNoPosition (see MatchTables).
  MatchFinder(const std::uint8_t* data, std::size_t end, std::size_t stride,
              Position* head)
      : data_(data),
        end_(end),
        stride_(std::max<std::size_t>(stride, 1)),  // no match 0 back
        head_(head) {}

  // Bit k (k < 16) set: place i + k has a worthwhile match from the byte
  // before or the same column one or two rows up, those within `reach` of
  // i: as many equal bytes as Worthwhile asks for at that distance.
  std::uint32_t NearAhead(std::size_t i, std::size_t reach) const {
    std::uint32_t near = 0;
#if defined(__SSE2__)
    if (i + 32 <= end_) {
      // The 32 bytes from i against those `d` back, a bit each: bit k of
      // the bits from k on, `need` of them, says whether place k matches.
      for (const std::size_t d : Near()) {
        if (d > reach) break;  // the ones after reach farther still
        const std::uint32_t equal = Equal32(i, i - d);
        // Bits k to k + 4 (and k + 5 where six are needed).
        static_assert(kShortest == 5);
        std::uint32_t matches = equal & equal >> 1;
        matches &= matches >> 2;
        matches &= equal >> 4;
        if (Needed(d) > kShortest) matches &= equal >> kShortest;
        near |= matches;
      }
      return near & 0xFFFF;
    }
#endif
    for (std::size_t k = 0; k < 16; ++k) {
      for (const std::size_t d : Near()) {
        if (d > reach) break;
        const std::size_t need = Needed(d);
        if (i + k + need <= end_ &&
            std::memcmp(data_ + i + k, data_ + i + k - d, need) == 0) {
          near |= 1u << k;
          break;
        }
      }
    }
    return near;
  }

  // The longest worthwhile match at `i` from the byte before or the rows
  // above within `reach` (0 when none), its distance in `*distance`.
  std::size_t NearLongest(std::size_t i, std::size_t reach,
                          std::size_t* distance) const {
    if (i + kMinMatch > end_) return 0;
    const std::size_t longest = std::min(kMaxMatch, end_ - i);
    std::size_t best = 0;
    for (const std::size_t d : Near()) {
      if (d > reach) break;
      // Only a match that reaches a byte further can be longer.
      if (best > 0 && data_[i - d + best] != data_[i + best]) continue;
      const std::size_t length = Length(i, i - d);
      if (length <= best) continue;
      best = length;
      *distance = d;
      if (best == longest) break;
    }
    return Worthwhile(best, *distance);
  }

  // Remembers literal place `i` as the last place its three bytes were
  // seen; returns the worthwhile match at `i` from the place remembered
  // before it, if that is within `reach` (0 when none).
  std::size_t Remembered(std::size_t i, std::size_t reach,
                         std::size_t* distance) {
    if (i + kMinMatch > end_) return 0;
    const std::uint32_t bytes = Bytes(i);
    Position& slot = head_[HashOf(bytes)];
    const Position before = std::exchange(slot, static_cast<Position>(i));
#if defined(__SSE2__)
    if (i + 32 <= end_) {
      // Without a branch up to the rare match (which place, whether it is
      // in reach and whether its bytes are the same are a coin's toss on a
      // page's letters): the bytes are compared where they were seen, or
      // with themselves when that is out of reach, and taken only when in
      // reach and as many as Worthwhile asks for (three equal bytes, the
      // first test, come with them).
      const std::size_t back = i - before;  // huge for kNoPosition
      const bool in_reach = back <= reach;
      const std::size_t d = in_reach ? back : 0;
      const std::uint32_t equal = Equal32(i, i - d);
      const std::size_t run = std::size_t(std::countr_one(equal));
      if (!in_reach || run < Needed(d)) [[likely]]
        return 0;
      *distance = d;
      return run < 32 ? run : Length(i, i - d);
    }
#endif
    if (before == kNoPosition || i - before > reach || Bytes(before) != bytes) {
      return 0;
    }
    *distance = i - before;
    return Worthwhile(Length(i, before), *distance);
  }

 private:
  // The byte before, and the same column one and two rows up.
  std::array<std::size_t, 3> Near() const { return {1, stride_, 2 * stride_}; }

  // The fewest equal bytes a match from `distance` back is taken for.
  static std::size_t Needed(std::size_t distance) {
    return distance <= kShortestReach ? kShortest : kShortest + 1;
  }

  // `length`, or 0 where a match that short and far is not taken.
  static std::size_t Worthwhile(std::size_t length, std::size_t distance) {
    return length >= Needed(distance) ? length : 0;
  }

  // The three bytes at `i` as one number, the first the highest.
  std::uint32_t Bytes(std::size_t i) const {
    return std::uint32_t{data_[i]} << 16 | std::uint32_t{data_[i + 1]} << 8 |
           data_[i + 2];
  }
  static std::uint32_t HashOf(std::uint32_t bytes) {
    return bytes * 2654435761u >> (32 - kHashBits);
  }

#if defined(__SSE2__)
  // Bit k set: byte i + k equals byte j + k, for k < 32.
  std::uint32_t Equal32(std::size_t i, std::size_t j) const {
#if defined(VELLARO_DEFLATE_AVX2)
    if constexpr (kWide) return Equal32Avx2(data_ + i, data_ + j);
#endif
    return Equal16(i, j) | Equal16(i + 16, j + 16) << 16;
  }
  // The same for k < 16.
  std::uint32_t Equal16(std::size_t i, std::size_t j) const {
    const __m128i a =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(data_ + i));
    const __m128i b =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(data_ + j));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
  }
#endif

  // How many bytes from `i` repeat those from `j` (< i), 32 or 16 compared
  // at a time where the processor compares as many at once (every x86-64
  // one), eight elsewhere: most matches on a page are long runs.
  std::size_t Length(std::size_t i, std::size_t j) const {
    const std::size_t most = std::min(kMaxMatch, end_ - i);
    const std::uint8_t* a = data_ + i;
    const std::uint8_t* b = data_ + j;
    std::size_t n = 0;
#if defined(__SSE2__)
    for (; n + 32 <= most; n += 32) {
      const std::uint32_t equal = Equal32(i + n, j + n);
      if (equal != 0xFFFFFFFFu) {
        return n + static_cast<std::size_t>(std::countr_one(equal));
      }
    }
    for (; n + 16 <= most; n += 16) {
      const std::uint32_t equal = Equal16(i + n, j + n);
      if (equal != 0xFFFFu) {
        return n + static_cast<std::size_t>(std::countr_one(equal));
      }
    }
#endif
    for (; n + 8 <= most; n += 8) {
      std::uint64_t x, y;
      std::memcpy(&x, a + n, 8);
      std::memcpy(&y, b + n, 8);
      if (x == y) continue;
      if constexpr (std::endian::native == std::endian::little) {
        // The first differing byte holds the lowest differing bit.
        return n + static_cast<std::size_t>(std::countr_zero(x ^ y) / 8);
      }
      break;
    }
    while (n < most && a[n] == b[n]) ++n;
    return n;
  }

  const std::uint8_t* data_;
  std::size_t end_;
  std::size_t stride_;
  Position* head_;
};

template <typename Position, bool kWide = false>
void Deflate(const std::uint8_t* data, std::size_t begin, std::size_t end,
             std::size_t stride, bool last, std::vector<std::uint8_t>* out,
             Position* head) {
  MatchFinder<Position, kWide> finder(data, end, stride, head);
  BitWriter bits(out);
  // A step adds at most 16 symbols before the block is checked for being
  // full.
  constexpr std::size_t kMostPerStep = 16;
  BlockSymbols block(kBlockSymbols + kMostPerStep);
  for (std::size_t i = begin; i < end;) {
    const std::size_t reach = std::min(i, kWindow - 1);
    const std::uint32_t near = finder.NearAhead(i, reach);
    std::size_t distance = 0;
    const std::size_t length =
        (near & 1) != 0 ? finder.NearLongest(i, reach, &distance) : 0;
    if (length != 0) {
      block.AddMatch(length, distance);
      i += length;
    } else {
      // The places up to the next with a near match: literals, unless one
      // starts a match from where its bytes were last seen.
      const std::uint32_t later = near & ~1u;
      const std::size_t stop = std::min(
          end, i + (later == 0 ? 16 : std::size_t(std::countr_zero(later))));
      while (i < stop) {
        const std::size_t repeat =
            finder.Remembered(i, std::min(i, kWindow - 1), &distance);
        if (repeat != 0) {
          block.AddMatch(repeat, distance);
          i += repeat;
          break;
        }
        block.AddLiteral(data[i++]);
      }
    }
    if (block.size() >= kBlockSymbols) {
      WriteBlock(block, false, &bits);
      block.Clear();
    }
  }
  WriteBlock(block, last, &bits);
  if (!last) {
    // An empty stored block brings the stream to a byte boundary.
    bits.Put(0, 3);
    bits.AlignToByte();
    bits.Put(0x0000, 16);
    bits.Put(0xFFFF, 16);
  }
  bits.AlignToByte();
}

#if defined(VELLARO_DEFLATE_AVX2)
// Deflate built for processors that compare 32 bytes at once. All it
// calls is built into it (flatten), so none of the program's shared code
// is built for those processors only.
__attribute__((target("avx2,bmi,bmi2"), flatten)) void DeflateAvx2(
    const std::uint8_t* data, std::size_t begin, std::size_t end,
    std::size_t stride, bool last, std::vector<std::uint8_t>* out,
    std::uint32_t* head) {
  Deflate<std::uint32_t, true>(data, begin, end, stride, last, out, head);
}
#endif

// Deflate with 32-bit places, `wide` where the processor allows.
void Deflate32(const std::uint8_t* data, std::size_t begin, std::size_t end,
               std::size_t stride, bool last, std::vector<std::uint8_t>* out,
               std::uint32_t* head, bool wide) {
#if defined(VELLARO_DEFLATE_AVX2)
  static const bool avx2 =
      __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
  if (wide && avx2) {
    DeflateAvx2(data, begin, end, stride, last, out, head);
    return;
  }
#else
  (void)wide;
#endif
  Deflate<std::uint32_t>(data, begin, end, stride, last, out, head);
}

}  // namespace

MatchTables::MatchTables()
    : head_(std::size_t{1} << kHashBits,
            MatchFinder<std::uint32_t, false>::kNoPosition) {}

// DeflateRows, with the widest comparisons the processor has when `wide`.
void DeflateAny(const std::uint8_t* data, std::size_t begin, std::size_t end,
                std::size_t stride, bool last, std::vector<std::uint8_t>* out,
                MatchTables* tables, bool wide) {
  // Every place and the mark for none fit 32 bits below 4 GiB of rows.
  if (end < std::numeric_limits<std::uint32_t>::max()) {
    if (tables != nullptr) {
      std::fill(tables->head_.begin(), tables->head_.end(),
                MatchFinder<std::uint32_t, false>::kNoPosition);
      Deflate32(data, begin, end, stride, last, out, tables->head_.data(),
                wide);
      return;
    }
    MatchTables own;
    Deflate32(data, begin, end, stride, last, out, own.head_.data(), wide);
  } else {
    using Position = std::size_t;
    std::vector<Position> head(std::size_t{1} << kHashBits,
                               MatchFinder<Position, false>::kNoPosition);
    Deflate<Position>(data, begin, end, stride, last, out, head.data());
  }
}

void DeflateRows(const std::uint8_t* data, std::size_t begin, std::size_t end,
                 std::size_t stride, bool last, std::vector<std::uint8_t>* out,
                 MatchTables* tables) {
  DeflateAny(data, begin, end, stride, last, out, tables, /*wide=*/true);
}

void DeflateRowsNarrow(const std::uint8_t* data, std::size_t begin,
                       std::size_t end, std::size_t stride, bool last,
                       std::vector<std::uint8_t>* out, MatchTables* tables) {
  DeflateAny(data, begin, end, stride, last, out, tables, /*wide=*/false);
}

}  // namespace vellaro::render
