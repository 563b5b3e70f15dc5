#!/usr/bin/env bash
# Runs a fuzz target once over each of its seed inputs with a private temporary directory and
# fails when the target leaves anything behind in it.
# Usage: check-no-leftovers.sh <fuzz target> <seed directory>
set -euo pipefail
target=$1
seeds=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/private"
mapfile -t inputs < <(find "$seeds" -type f | sort)
TMPDIR=$tmp/private "$target" "${inputs[@]}" > "$tmp/log" 2>&1 || { cat "$tmp/log"; exit 1; }
left=$(find "$tmp/private" -mindepth 1)
if [ -n "$left" ]; then
  echo "$(basename "$target") left behind:"
  echo "$left"
  exit 1
fi
