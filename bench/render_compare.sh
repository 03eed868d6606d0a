#!/usr/bin/env bash
# The renderer's figures, one a line, side by side with its peers in the
# same run (bench/compare.sh runs this after its own figures; it runs alone
# too):
#
#   png_794 / png_1588    wall time per page of vellaro-render drawing
#                         the 12 pages of the demo's Goods report to PNG
#                         at 794 x 1107 (an A4 page at 100% on a screen)
#                         and at twice that, one process a page started
#                         from a shell loop (the loop's cost counted)
#   vs_libreoffice_*      LibreOffice (soffice --headless --convert-to png,
#                         the 12 pages in one call) against that, as the
#                         median of the rounds' ratios; target at least 20x
#   vs_wmf2gd_*           libwmf's wmf2gd (one call a page, from a shell
#                         loop likewise); target 5x
#   png_size_1588_KB      the average size of the PNGs of the 12 pages at
#                         1588 wide; target under 60 KB (the largest is
#                         printed beside it)
#   pdf_peak_rss_*        peak resident memory of vellaro-render writing
#                         the PDF of a 12-page and of a 120-page report;
#                         target: 120 pages within 10% of 12
#
# A peer that is not installed is skipped with a line that says so (Debian:
# libreoffice-draw-nogui; libwmf-bin with fonts-urw-base35). The programs
# take turns in REPS rounds (default 5): vellaro-render's 12 pages, then
# each peer's, so that each round's ratios are taken under the same load
# on a machine whose speed drifts; times and ratios are the rounds'
# medians. LibreOffice first makes one untimed call that sets up its
# profile. Exits 1 when a target is missed.
#
# Usage: bench/render_compare.sh [build folder]   (default build/bench,
# configured Release and built here when it is not)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/bench}"
reps="${REPS:-5}"

"$root/scripts/bootstrap.sh" time >&2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVELLARO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target vellaro vellaro-demo vellaro-render >/dev/null

render="$build/src/render/vellaro-render"
timed=(python3 "$root/bench/run_timed.py")
work="$(mktemp -d "${TMPDIR:-/tmp}/vellaro-render-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failed=0

median() {
  printf '%s\n' "$@" | sort -g |
    awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] \
                                           : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

# check NAME VALUE TEST DETAILS, as in compare.sh.
check() {
  local name="$1" value="$2" test="$3" details="$4" verdict=ok
  if ! awk -v v="$value" "BEGIN {exit !($test)}"; then
    verdict=MISSED
    failed=1
  fi
  printf '%-28s %10s   %s  [%s]\n' "$name" "$value" "$details" "$verdict"
}

skipped() {
  printf '%-28s %10s   %s\n' "$1" "skipped" "$2"
}

# The demo's report: 12 pages of 300 records, and 120 pages of 3120 (26
# records a page).
"$build/examples/vellaro-demo" --vellaro "$build/src/shell/vellaro" \
  "$work/d12" >/dev/null
"$build/examples/vellaro-demo" --vellaro "$build/src/shell/vellaro" \
  --records 3120 "$work/d120" >/dev/null
pages=()
for ((i = 1; i <= 12; i++)); do pages+=("$work/d12/KQ/5$i.WMF"); done
pages120=()
for ((i = 1; ; i++)); do
  [ -f "$work/d120/KQ/5$i.WMF" ] || break
  pages120+=("$work/d120/KQ/5$i.WMF")
done
mkdir -p "$work/out"

# ms_per_page SECONDS COUNT
ms_per_page() {
  awk -v s="$1" -v n="$2" 'BEGIN {printf "%.1f", s * 1000 / n}'
}

# The 12 pages in one timed command: for vellaro-render and wmf2gd a shell
# loop that starts the program once a page (as a script converting a
# report's pages would; the loop's own cost counts against them), for
# LibreOffice its one call. Each writes into a folder emptied before
# (outside the timing), so that every file it writes is new.
# timed_pages NAME -> prints the seconds; the commands are set below.
timed_pages() {
  rm -rf "$work/out/$1"
  mkdir -p "$work/out/$1"
  case "$1" in
    ours)
      "${timed[@]}" --stdout "$work/out/ours.log" -- sh -c 'out=$1 w=$2; shift 2; n=0
        for page; do n=$((n + 1))
          "$0" --width "$w" -o "$out/$n.png" "$page" || exit 1; done' \
        "$render" "$work/out/ours" "$width" "${pages[@]}" ;;
    lo)
      "${timed[@]}" --stdout "$work/out/lo.log" -- "${lo[@]}" \
        --outdir "$work/out/lo" "${pages[@]}" 2>/dev/null ;;
    wmf2gd)
      "${timed[@]}" --stdout "$work/out/wmf2gd.log" -- sh -c 'out=$1 w=$2 h=$3; shift 3; n=0
        for page; do n=$((n + 1))
          wmf2gd --maxwidth="$w" --maxheight="$h" --maxpect \
            -o "$out/$n.png" "$page" 2>/dev/null || exit 1; done' \
        sh "$work/out/wmf2gd" "$width" "$height" "${pages[@]}" ;;
  esac
}

for width in 794 1588; do
  height=$(((width * 11530 * 2 + 8270) / (8270 * 2)))
  peers=()
  if command -v soffice >/dev/null 2>&1; then
    filter="png:draw_png_Export:{\"PixelWidth\":{\"type\":\"long\",\"value\":\"$width\"},\"PixelHeight\":{\"type\":\"long\",\"value\":\"$height\"}}"
    lo=(soffice "-env:UserInstallation=file://$work/lo-profile" --headless
        --convert-to "$filter")
    # Sets up the profile, untimed.
    "${lo[@]}" --outdir "$work/out/lo" "${pages[0]}" >/dev/null 2>&1
    peers+=(lo)
  fi
  command -v wmf2gd >/dev/null 2>&1 && peers+=(wmf2gd)
  # Rounds of ours and each peer in turn, so that the ratio of each round
  # is taken under the same load; the medians of the rounds are printed.
  declare -A times=() ratios=()
  for ((r = 0; r < reps; r++)); do
    ours="$(timed_pages ours)"
    times[ours]+=" $ours"
    for peer in "${peers[@]}"; do
      theirs="$(timed_pages "$peer")"
      [ "$(ls "$work/out/$peer" | wc -l)" -eq 12 ] ||
        { echo "$peer did not convert every page" >&2; exit 1; }
      times[$peer]+=" $theirs"
      ratios[$peer]+=" $(awk -v a="$theirs" -v b="$ours" 'BEGIN {print a / b}')"
    done
  done
  # shellcheck disable=SC2086
  ours_ms="$(ms_per_page "$(median ${times[ours]})" 12)"
  check "png_${width}_ms_per_page" "$ours_ms" 'v > 0' \
    "ms, vellaro-render at ${width} x ${height}, one process a page; median of $reps rounds of 12 pages"
  if [ "$width" -eq 1588 ]; then
    largest=0
    total=0
    for page in "${pages[@]}"; do
      "$render" --width 1588 -o "$work/out/size.png" "$page"
      size="$(stat -c %s "$work/out/size.png")"
      total=$((total + size))
      [ "$size" -gt "$largest" ] && largest="$size"
    done
    check png_size_1588_KB \
      "$(awk -v b="$total" -v n="${#pages[@]}" 'BEGIN {printf "%.1f", b / n / 1000}')" \
      'v < 60' "KB, the average of the 12 pages at 1588 x ${height} (largest $(awk -v b="$largest" 'BEGIN {printf "%.1f", b / 1000}') KB); target < 60"
  fi

  if [[ " ${peers[*]} " == *" lo "* ]]; then
    # shellcheck disable=SC2086
    check "vs_libreoffice_${width}" \
      "$(awk -v v="$(median ${ratios[lo]})" 'BEGIN {printf "%.1f", v}')" \
      'v >= 20' "x faster (median of $reps rounds): $ours_ms ms against $(ms_per_page "$(median ${times[lo]})" 12) ms a page (12 in one call); target >= 20"
  else
    skipped "vs_libreoffice_${width}" \
      "LibreOffice not installed (libreoffice-draw-nogui)"
  fi
  if [[ " ${peers[*]} " == *" wmf2gd "* ]]; then
    # shellcheck disable=SC2086
    check "vs_wmf2gd_${width}" \
      "$(awk -v v="$(median ${ratios[wmf2gd]})" 'BEGIN {printf "%.1f", v}')" \
      'v >= 5' "x faster (median of $reps rounds): $ours_ms ms against $(ms_per_page "$(median ${times[wmf2gd]})" 12) ms a page (one call a page); target >= 5"
  else
    skipped "vs_wmf2gd_${width}" \
      "wmf2gd not installed (libwmf-bin, fonts-urw-base35)"
  fi
done

# Memory against the number of pages: the PDF of 12 and of 120 pages.
declare -A peak
for set in 12 120; do
  if [ "$set" -eq 12 ]; then list=("${pages[@]}"); else list=("${pages120[@]}"); fi
  /usr/bin/time -f %M -o "$work/rss" "$render" -o "$work/out/r.pdf" "${list[@]}"
  peak[$set]="$(cat "$work/rss")"
done
check pdf_peak_rss_12_pages_KiB "${peak[12]}" 'v > 0' \
  "KiB, the PDF of the 12-page report"
check pdf_peak_rss_${#pages120[@]}_pages_KiB "${peak[120]}" \
  "v <= ${peak[12]} * 1.10" "KiB; target: within 10% of 12 pages"

exit "$failed"
