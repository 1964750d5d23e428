#!/bin/sh
# Builds the token-stream fuzzer with clang (the main build uses GCC) and runs it for
# a bounded time. Usage: run-fuzzer.sh <work folder> [seconds]
# Exit 77 (skipped) when clang or its fuzzer runtime is missing.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../../../../src" && pwd)
tests=$(cd "$here/../../.." && pwd)
work=${1:?work folder}
seconds=${2:-45}

if ! command -v clang++ >/dev/null 2>&1; then
    echo "clang++ is not installed; the fuzzer is skipped."
    exit 77
fi
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
    clang++ -x c++ -fsanitize=fuzzer -o /dev/null - >/dev/null 2>&1; then
    echo "clang++ has no libFuzzer runtime; the fuzzer is skipped."
    exit 77
fi

if ! pkg-config --exists Qt6Core; then
    echo "pkg-config does not find Qt6Core; the fuzzer is skipped."
    exit 77
fi

mkdir -p "$work/corpus"
cp "$here"/corpus/* "$work/corpus/" 2>/dev/null || true

tds="$src/platform/tds"
sources="$here/TokenStreamFuzzer.cpp
$tds/ReplyStream.cpp $tds/TokenReader.cpp $tds/TypeInfo.cpp $tds/RowData.cpp $tds/ValueView.cpp
$tds/Collation.cpp $tds/WireError.cpp $tds/TdsDataReader.cpp $tds/Deadline.cpp $tds/PreLogin.cpp
$src/foundation/Error.cpp $src/foundation/SqlServerError.cpp"

# shellcheck disable=SC2086
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -DQT_NO_KEYWORDS -I"$src" -I"$tests" $(pkg-config --cflags Qt6Core) -fPIC \
    $sources $(pkg-config --libs Qt6Core) -o "$work/TokenStreamFuzzer"

# Leaks count as failures; a slow unit (a hang) fails after 10 s.
"$work/TokenStreamFuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -detect_leaks=1 -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus"
