#!/usr/bin/env bash
# Checks that the C++ files follow .clang-format: those changed since the given revision, or every tracked one.
#   check_format.sh [revision]
# It prints each file that would change and exits 1; `clang-format -i <file>` mends one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if [ $# -gt 0 ]; then
  mapfile -t files < <(git diff --name-only --diff-filter=d "$1" -- '*.cpp' '*.h')
else
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
fi
[ ${#files[@]} -eq 0 ] && exit 0
if ! printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format --dry-run -Werror >/dev/null 2>&1; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format --dry-run 2>&1 |
    grep -oE '^[^ :]+\.(cpp|h):[0-9]+:' | cut -d: -f1 | sort -u | sed 's/^/not formatted: /' >&2
  echo "Run clang-format -i on the files above (the style is .clang-format)." >&2
  exit 1
fi
