#!/bin/sh
# A start-up bench wrapper for a sanitized (ASan) build, whose resident memory says little:
# writes the program's live heap (what it allocated and has not freed, without the sanitizer's
# own) at roster +12 s, one line per run, to the file HEAP_PROBE_OUT names.
#   HEAP_PROBE_OUT=heap.txt ASAN_OPTIONS=detect_leaks=0 \
#     ZARN_STARTUP_WRAPPER="$PWD/bench/app/sanitized_heap_probe.sh" \
#     build/asan/bench/startup_bench --benchmark_filter=friends_1000
out="${HEAP_PROBE_OUT:?HEAP_PROBE_OUT names the file for the figures}"
(
  while ! grep -q roster "$ZARN_EVENT_TRACE_FOR_TESTING" 2>/dev/null; do sleep 0.1; done
  sleep 12
  # $$ is the program's pid once exec below has run.
  gdb --readnever -p $$ -batch -ex 'print (long)__sanitizer_get_current_allocated_bytes()' \
    2>/dev/null | sed -n 's/^\$[0-9]* = //p' >> "$out"
) &
exec "$@"
