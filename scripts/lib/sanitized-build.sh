# Shared by the scripts that use the AddressSanitizer build (test-asan.sh, run-fuzzers.sh): one
# configuration, so that both build in the same directory without reconfiguring each other.
# Source it, then call: configure_asan_build <build dir>
configure_asan_build() {
    cmake -S "$(dirname "${BASH_SOURCE[0]}")/../.." -B "$1" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DHALVANE_SANITIZE=address -DHALVANE_BUILD_FUZZERS=ON \
        -DHALVANE_BUILD_TESTS=ON -DHALVANE_BUILD_BENCHMARKS=OFF
}

# Reports stop the program; leaks are reported too.
export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1:suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/tests/ubsan-suppressions.txt}"
# Leaks inside the framework's bundled LV2 libraries are listed (with reasons) in the suppressions file.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/tests/lsan-suppressions.txt}"
