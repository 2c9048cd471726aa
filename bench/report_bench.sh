#!/usr/bin/env bash
# Report engine benchmarks, run by hand:
#   1. 50,000 audit rows to PDF with bitacoraPorFecha.fr3, whole process, against LibreOffice
#      converting a CSV of the same rows to PDF (needs: apt-get install libreoffice-calc hyperfine),
#      told to read it as ours is written: comma, double quotes, UTF-8 (76), from the first line.
#   2. 1,000,000 audit rows to PDF: peak memory (/usr/bin/time -v) against printing the same query's
#      rows with --sql, which holds the rows and nothing else.
# Usage: bench/report_bench.sh [BUILD_DIR]   (default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$(realpath "${1:-build}")/zeviroveraze"
work="$(mktemp -d /tmp/zv-report-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT
stmt=" exec reporteBitacoraPorFecha      0,'20000101','20991231'"

echo "== 50,000 rows =="
"$bin" --demo "$work/d50k" --audit 50000 >/dev/null
cd "$work/d50k"
"$bin" --report bitacoraPorFecha.fr3 --sql "$stmt" --csv rows.csv
echo "rows in CSV: $(( $(wc -l < rows.csv) - 1 ))"
hyperfine --warmup 1 --runs 5 --export-markdown "$work/pdf50k.md" \
  "\"$bin\" --report bitacoraPorFecha.fr3 --sql \"$stmt\" --pdf out.pdf" \
  "libreoffice --headless --infilter=CSV:44,34,76,1 --convert-to pdf --outdir lo rows.csv"
cat "$work/pdf50k.md"
echo "pages: ours $(pdfinfo out.pdf | awk '/^Pages/ {print $2}'), libreoffice $(pdfinfo lo/rows.pdf | awk '/^Pages/ {print $2}')"

echo "== 1,000,000 rows =="
"$bin" --demo "$work/d1m" --audit 1000000 >/dev/null
cd "$work/d1m"
peak() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident/ {gsub(/ /,"",$2); print $2}'; }
echo "peak KB, --sql (the query's rows only): $(peak "$bin" --sql "$stmt")"
echo "peak KB, --report --pdf:                $(peak "$bin" --report bitacoraPorFecha.fr3 --sql "$stmt" --pdf out.pdf)"
echo "pages: $(pdfinfo out.pdf | awk '/^Pages/ {print $2}'), size: $(du -h out.pdf | cut -f1)"
/usr/bin/time -f "seconds, --report --pdf: %e" "$bin" --report bitacoraPorFecha.fr3 --sql "$stmt" --pdf out.pdf
