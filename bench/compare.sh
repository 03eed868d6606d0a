#!/usr/bin/env bash
# Whole-process figures of Vellaro, each measured side by side with a peer
# in the same run and printed as a ratio, one figure a line:
#
#   base64      the base64 encoder (bench/encode_file) against
#               `base64 -w 76` on the same 256 MiB file, both into a new file
#   hex         the RTF hex writer against `xxd -p -c 64` on that file
#   whole run   vellaro on 8 pages of 8 MiB (content mode 0, both arrows)
#               against bench/eml_peer.py, the same message built with
#               Python's email package from the same files
#   whole vs copy
#               the same whole run against a plain copy of its output bytes:
#               `cat` of files as large as the run's outputs (the message
#               and both RTF files) into new files in the same folders
#   small run   median wall time of 50 runs on one 20 KB page (mode 4)
#   memory      peak resident memory of the whole run at 8 x 8 MiB and
#               8 x 64 MiB pages
#   portable    the demo's 12 report pages with --portable --pdf against
#               the same call without options (the classic message); the
#               average size of its PNG pages at density 2; peak memory of
#               --portable --pdf at 12 and at 255 pages
#   renderer    vellaro-render against LibreOffice and wmf2gd, from
#               bench/render_compare.sh (see there for its figures and targets)
#
# Targets: base64 at least 2x, hex at least 10x, whole run at least 50x
# and at most 1.2 times the time of the copy, peak memory under 16 MiB and
# the same at both page sizes, small run under 10 ms; portable at most 5x
# the classic run and under 150 ms, its PNG pages under 60 KB on average,
# its peak memory under 64 MiB at 255 pages.
#
# Times are medians of REPS repetitions (default 5; the Python peer
# PEER_REPS, default 3; the run against the copy COPY_REPS, default 11, as
# both are short; the portable draft against the classic run PAIR_REPS,
# default 41, and its figure the median of the ratios pair by pair, as the
# two take a few milliseconds each and the machine's speed drifts over
# seconds); the encoders and their peers take turns, and so do the run and
# the copy. Every run writes fresh files: outputs are deleted and
# the disk synced before each timed run, outside the timing. Exits 1 when a
# target is missed.
#
# Usage: bench/compare.sh [build folder]
# The build folder (default build/bench) is configured Release with the
# benchmarks on and built first. Inputs live in a temporary folder under
# TMPDIR (about 5 GB at peak), removed at the end.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/bench}"
reps="${REPS:-5}"
peer_reps="${PEER_REPS:-3}"
copy_reps="${COPY_REPS:-11}"
pair_reps="${PAIR_REPS:-41}"
small_runs="${SMALL_RUNS:-50}"

"$root/scripts/bootstrap.sh" coreutils xxd time libbenchmark-dev >&2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVELLARO_BUILD_BENCH=ON -DVELLARO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target vellaro vellaro-demo encode_file >/dev/null

vellaro="$build/src/shell/vellaro"
encode_file="$build/bench/encode_file"
timed=(python3 "$root/bench/run_timed.py")

work="$(mktemp -d "${TMPDIR:-/tmp}/vellaro-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

failed=0

# median VALUE...: the middle value (the mean of the two middle ones).
median() {
  printf '%s\n' "$@" | sort -g |
    awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] \
                                           : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

# check NAME VALUE TEST DETAILS: prints one figure line; TEST is an awk
# condition on v that holds when the target is met.
check() {
  local name="$1" value="$2" test="$3" details="$4" verdict=ok
  if ! awk -v v="$value" "BEGIN {exit !($test)}"; then
    verdict=MISSED
    failed=1
  fi
  printf '%-28s %10s   %s  [%s]\n' "$name" "$value" "$details" "$verdict"
}

# fresh FILE...: deletes the outputs of the run before and syncs the disk,
# so that no run pays for the writes of the one before.
fresh() {
  rm -f "$@"
  sync
}

# make_pages FOLDER COUNT SIZE: pages KQ/1<i>.WMF of instance 1, each SIZE
# random bytes behind a 22-byte placeable header.
make_pages() {
  mkdir -p "$1/KQ"
  python3 - "$1/KQ" "$2" "$3" <<'EOF'
import os, struct, sys
folder, count, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
words = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 1440, 1440, 1440, 0)
checksum = 0
for (word,) in struct.iter_unpack("<H", words):
    checksum ^= word
header = words + struct.pack("<H", checksum)
for page in range(1, count + 1):
    with open(os.path.join(folder, f"1{page}.WMF"), "wb") as f:
        f.write(header)
        for offset in range(0, size, 1 << 20):
            f.write(os.urandom(min(1 << 20, size - offset)))
EOF
}

# The call of a whole run: 8 pages, content mode 0 (pages and RTF), arrows.
whole_call="MakeEMLFileSW('out.eml','8','reader@example.com','Report','0',\
'100','','','0','Report','','u.gif','d.gif','Arial','2','0','0','197','197',\
'8270','11530','','','Normal','0','A4','')"
# The call of a small run: one page, content mode 4 (pages only).
small_call="MakeEMLFileSW('small.eml','1','reader@example.com','Report','0',\
'100','','','0','Report','','','','Arial','2','0','4','197','197','8270',\
'11530','','','Normal','0','A4','')"
whole_outputs=(out.eml peer.eml KQ/1.RTF KQ/Report.RTF)

# ---- Encoders against coreutils and xxd ----

head -c $((256 << 20)) /dev/urandom >"$work/in.bin"
cd "$work"

ours=() theirs=()
for ((i = 0; i < reps; i++)); do
  fresh out.ours
  ours+=("$("${timed[@]}" -- "$encode_file" base64 in.bin out.ours)")
  fresh out.coreutils
  theirs+=("$("${timed[@]}" --stdout out.coreutils -- base64 -w 76 in.bin)")
done
# The same text, but for the line ends.
tr -d '\r' <out.ours | cmp -s - out.coreutils ||
  { echo "base64 output differs from base64 -w 76" >&2; exit 1; }
o="$(median "${ours[@]}")" t="$(median "${theirs[@]}")"
check base64_vs_coreutils "$(awk -v o="$o" -v t="$t" 'BEGIN {printf "%.2f", t / o}')" \
  'v >= 2' "x faster: $o s against $t s for 256 MiB; target >= 2"

ours=() theirs=()
for ((i = 0; i < reps; i++)); do
  fresh out.ours
  ours+=("$("${timed[@]}" -- "$encode_file" hex in.bin out.ours)")
  fresh out.xxd
  theirs+=("$("${timed[@]}" --stdout out.xxd -- xxd -p -c 64 in.bin)")
done
# 128 digits and CR LF for every 64 bytes after the 22-byte header.
data=$(((256 << 20) - 22))
[ "$(stat -c %s out.ours)" -eq $((2 * data + 2 * (data / 64))) ] ||
  { echo "hex output has the wrong size" >&2; exit 1; }
o="$(median "${ours[@]}")" t="$(median "${theirs[@]}")"
check hex_vs_xxd "$(awk -v o="$o" -v t="$t" 'BEGIN {printf "%.2f", t / o}')" \
  'v >= 10' "x faster: $o s against $t s for 256 MiB; target >= 10"
fresh out.* in.bin

# ---- The whole program ----

for size in 8 64; do
  make_pages "$work/run$size" 8 $((size << 20))
  python3 "$root/tools/make_arrows.py" --out-dir "$work/run$size"
done
make_pages "$work/small" 1 20000

# The first run of each folder creates GOODS.db; the timed runs find it.
for dir in run8 run64 small; do
  (cd "$work/$dir" && "$vellaro" 0 </dev/null >/dev/null 2>&1)
done

cd "$work/run8"
ours=() theirs=()
# Each side runs its repetitions in a row, vellaro after one untimed run.
fresh "${whole_outputs[@]}"
"$vellaro" 1 "$whole_call" </dev/null
for ((i = 0; i < reps; i++)); do
  fresh "${whole_outputs[@]}"
  ours+=("$("${timed[@]}" -- "$vellaro" 1 "$whole_call")")
  [ "$(tail -c 14 out.eml)" = $'------=_1_--\r' ] ||
    { echo "vellaro did not finish the message" >&2; exit 1; }
done
for ((i = 0; i < peer_reps; i++)); do
  fresh "${whole_outputs[@]}"
  theirs+=("$("${timed[@]}" -- python3 "$root/bench/eml_peer.py" KQ 1 8 \
    u.gif d.gif peer.eml Report)")
done
o="$(median "${ours[@]}")" t="$(median "${theirs[@]}")"
check whole_run_vs_python_email \
  "$(awk -v o="$o" -v t="$t" 'BEGIN {printf "%.1f", t / o}')" 'v >= 50' \
  "x faster: $o s against $t s for 8 x 8 MiB pages; target >= 50"

# The whole run against a plain copy of the same bytes: the outputs of one
# run become the sources of `cat`, which writes them anew next to where the
# run writes its own. The two take turns.
fresh "${whole_outputs[@]}"
"$vellaro" 1 "$whole_call" </dev/null
run_outputs=(out.eml KQ/1.RTF KQ/Report.RTF)
sources=() copies=() copy_all=""
for f in "${run_outputs[@]}"; do
  mv "$f" "$f.source"
  sources+=("$f.source")
  copies+=("$f.copy")
  copy_all+="cat $f.source >$f.copy && "
done
copy_all+="true"
copied_mib="$(stat -c %s "${sources[@]}" |
  awk '{n += $1} END {printf "%.0f", n / 1048576}')"
ours=() theirs=()
for ((i = 0; i < copy_reps; i++)); do
  fresh "${whole_outputs[@]}"
  ours+=("$("${timed[@]}" -- "$vellaro" 1 "$whole_call")")
  fresh "${copies[@]}"
  theirs+=("$("${timed[@]}" -- sh -c "$copy_all")")
done
fresh "${whole_outputs[@]}" "${copies[@]}" "${sources[@]}"
o="$(median "${ours[@]}")" t="$(median "${theirs[@]}")"
check whole_run_vs_cat \
  "$(awk -v o="$o" -v t="$t" 'BEGIN {printf "%.2f", o / t}')" 'v <= 1.2' \
  "x the time of cat: $o s against $t s for $copied_mib MiB written; target <= 1.2"

declare -A peak
for size in 8 64; do
  cd "$work/run$size"
  fresh "${whole_outputs[@]}"
  /usr/bin/time -f %M -o rss "$vellaro" 1 "$whole_call" </dev/null
  peak[$size]="$(cat rss)"
  fresh "${whole_outputs[@]}"
done
check peak_memory_8x8MiB_KiB "${peak[8]}" 'v < 16384' "target < 16384 KiB"
check peak_memory_8x64MiB_KiB "${peak[64]}" \
  "v <= ${peak[8]} * 1.05" "target: within 5% of 8 x 8 MiB (${peak[8]} KiB)"

cd "$work/small"
runs=()
for ((i = 0; i < small_runs; i++)); do
  rm -f small.eml KQ/Report.RTF
  runs+=("$("${timed[@]}" -- "$vellaro" 1 "$small_call")")
done
ms="$(awk -v s="$(median "${runs[@]}")" 'BEGIN {printf "%.2f", s * 1000}')"
check small_run_median_ms "$ms" 'v < 10' \
  "ms, median of $small_runs runs, one 20 KB page; target < 10"

# ---- The portable draft against the classic message ----
# The demo's report: 12 pages of the Goods report, instance 5; the timed
# runs use the call vellaro-demo makes.
cd "$work"
"$build/examples/vellaro-demo" --vellaro "$vellaro" "$work/demo" >/dev/null
cd "$work/demo"
demo_call="MakeEMLFileSW('report.eml','12','ann@example.com','Goods report',\
'0','80','','','0','Goods','saved','up.gif','down.gif','Arial','2','0','0',\
'197','197','8270','11530','','','Normal','0','A4','reports@example.com')"
demo_outputs=(report.eml KQ/5.RTF KQ/5.PDF KQ/Goods.RTF KQ/Goods.PDF
              saved/Goods.RTF saved/Goods.PDF)
ours=() theirs=() ratios=()
for ((i = 0; i < pair_reps; i++)); do
  fresh "${demo_outputs[@]}"
  ours+=("$("${timed[@]}" -- "$vellaro" --portable --pdf 5 "$demo_call")")
  fresh "${demo_outputs[@]}"
  theirs+=("$("${timed[@]}" -- "$vellaro" 5 "$demo_call")")
  ratios+=("$(awk -v o="${ours[i]}" -v t="${theirs[i]}" 'BEGIN {print o / t}')")
done
o="$(median "${ours[@]}")" t="$(median "${theirs[@]}")"
check portable_pdf_vs_classic \
  "$(awk -v r="$(median "${ratios[@]}")" 'BEGIN {printf "%.2f", r}')" \
  'v <= 5' \
  "x the time of the classic run, pair by pair (medians $o s against $t s), 12 demo pages; target <= 5"
check portable_pdf_ms "$(awk -v o="$o" 'BEGIN {printf "%.1f", o * 1000}')" \
  'v < 150' "ms, median, 12 demo pages with --portable --pdf; target < 150"
fresh "${demo_outputs[@]}"
"$vellaro" --portable --pdf 5 "$demo_call"
png_kb="$(python3 - <<'EOF'
import email, email.policy
with open("report.eml", "rb") as f:
    message = email.message_from_binary_file(f, policy=email.policy.default)
sizes = [len(p.get_content()) for p in message.walk()
         if p.get_content_type() == "image/png"]
print(f"{sum(sizes) / len(sizes) / 1000:.1f}")
EOF
)"
check portable_png_average_KB "$png_kb" 'v < 60' \
  "KB a page at density 2 (1268 x 1768); target < 60"
# Peak memory at 12 pages, and at 255 (the demo's pages over and over,
# as instance 1).
fresh "${demo_outputs[@]}"
/usr/bin/time -f %M -o rss "$vellaro" --portable --pdf 5 "$demo_call"
peak12="$(cat rss)"
for ((page = 1; page <= 255; page++)); do
  cp "KQ/5$(((page - 1) % 12 + 1)).WMF" "KQ/1$page.WMF"
done
call255="${demo_call/\'12\'/\'255\'}"
/usr/bin/time -f %M -o rss "$vellaro" --portable --pdf 1 "$call255"
peak255="$(cat rss)"
check portable_peak_12_pages_KiB "$peak12" 'v < 65536' "target < 65536 KiB"
check portable_peak_255_pages_KiB "$peak255" 'v < 65536' \
  "target < 65536 KiB (12 pages: $peak12 KiB)"
cd "$work"
rm -rf "$work/demo"

# ---- The renderer against LibreOffice and libwmf ----
"$root/bench/render_compare.sh" "$build" || failed=1

exit "$failed"
