#!/bin/bash
# Checks that every C++ source and header under toolbox/, launcher/, tests/ and benchmarks/ obeys the
# repository's .clang-format, as Debian's clang-format (version 14) applies it. Prints the files
# that are not formatted and exits 1 when there is one; changes nothing.
#   CLANG_FORMAT=clang-format-14 bash scripts/check-format.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
clang_format=${CLANG_FORMAT:-clang-format}
cd "$root"

if ! command -v "$clang_format" >/dev/null; then
  echo "check-format: $clang_format not found (Debian package clang-format)" >&2
  exit 2
fi

mapfile -d '' files < <(find toolbox launcher tests benchmarks -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if [ ${#files[@]} -eq 0 ]; then
  echo "check-format: no C++ file found under toolbox/, launcher/, tests/, benchmarks/" >&2
  exit 2
fi

# The style file itself must be understood: an option this version rejects is an error of its own.
if ! "$clang_format" --dump-config "${files[0]}" >/dev/null; then
  echo "check-format: $clang_format rejects .clang-format" >&2
  exit 2
fi

# One run over every file (a run per file costs a process each); the violations it reports
# start with the file's name.
status=0
report=$("$clang_format" --dry-run --Werror "${files[@]}" 2>&1) || status=$?
mapfile -t offending < <(sed -nE 's/^(.+):[0-9]+:[0-9]+: error: .*/\1/p' <<<"$report" | sort -u)
if [ "$status" -ne 0 ] && [ ${#offending[@]} -eq 0 ]; then
  echo "$report" >&2
  echo "check-format: $clang_format failed (exit $status)" >&2
  exit 2
fi

if [ ${#offending[@]} -gt 0 ]; then
  echo "check-format: ${#offending[@]} of ${#files[@]} file(s) not formatted ($("$clang_format" --version)):"
  printf '  %s\n' "${offending[@]}"
  echo "check-format: fix with: $clang_format -i <file>..."
  exit 1
fi
echo "check-format: ${#files[@]} file(s) formatted"
