#!/usr/bin/env bash
# Compiles the demo help files: every project folder under src/ becomes chm/<folder>.chm.
# Needs chmcmd (Debian package fp-utils); the results are committed, so only run this after
# changing the sources. With arguments, compiles just the named folders (e.g. T7I10T10_eng).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
src=$here/src
out=$here/chm

if ! command -v chmcmd >/dev/null 2>&1; then
  echo "make-chm: chmcmd not found; install it with: apt-get install fp-utils" >&2
  exit 1
fi

if [[ $# -gt 0 ]]; then
  projects=("$@")
else
  projects=()
  for dir in "$src"/*/; do
    projects+=("$(basename "$dir")")
  done
fi

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$out"

for name in "${projects[@]}"; do
  dir=$src/$name
  hhp=$dir/$name.hhp
  if [[ ! -f $hhp ]]; then
    echo "make-chm: $hhp not found" >&2
    exit 1
  fi
  work=$stage/$name
  mkdir -p "$work"
  cp "$dir"/*.htm "$src/t7help.css" "$work/"
  # The sources are UTF-8. The viewer reads the project and contents files in the ANSI code page
  # of the help file's language (1252 for German and English); the pages declare UTF-8 themselves.
  iconv -f UTF-8 -t CP1252 "$hhp" >"$work/$name.hhp"
  iconv -f UTF-8 -t CP1252 "$dir/toc.hhc" >"$work/toc.hhc"
  (cd "$work" && chmcmd --verbosity 1 "$name.hhp" >"$work.log" 2>&1) || {
    cat "$work.log" >&2
    echo "make-chm: chmcmd failed for $name" >&2
    exit 1
  }
  if [[ ! -s $work/$name.chm ]]; then
    cat "$work.log" >&2
    echo "make-chm: chmcmd wrote no $name.chm" >&2
    exit 1
  fi
  # chmlib's lister (Debian package libchm-bin) shows whether the pages really went in.
  if command -v enum_chmLib >/dev/null 2>&1; then
    listing=$(enum_chmLib "$work/$name.chm" | awk '{print $NF}')
    for page in "$work"/*.htm "$work"/t7help.css "$work"/toc.hhc; do
      if ! grep -qFx "/$(basename "$page")" <<<"$listing"; then
        echo "make-chm: $(basename "$page") is missing from $name.chm" >&2
        exit 1
      fi
    done
  fi
  cp "$work/$name.chm" "$out/$name.chm"
  printf '%-20s %6d bytes\n' "$name.chm" "$(stat -c %s "$out/$name.chm")"
done
