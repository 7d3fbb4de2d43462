#!/usr/bin/env bash
# Set-up, build, run and test Kestrova on a Debian machine.
#   tools/dev.sh run    install what is missing, build, start Kestrova on the demo
#   tools/dev.sh test   install what is missing, build, run the whole test suite
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"
jobs=$(nproc 2>/dev/null || echo 2)

packages=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libgtest-dev libgmock-dev
          libbenchmark-dev gcc-sh4-linux-gnu binutils-sh4-linux-gnu xorriso clang
          libclang-rt-14-dev qemu-user xvfb xauth)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

configure_and_build() {
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  ninja -C "$build" -j "$jobs"
}

run_tests() {
  ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600
  # The unit tests again with AddressSanitizer and UndefinedBehaviorSanitizer, built
  # with clang so that the libFuzzer targets are built and run briefly as well.
  cmake -S "$top" -B "$build-sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTROVA_SANITIZE=ON \
        -DKESTROVA_GUI=OFF -DKESTROVA_BENCH=OFF \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  ninja -C "$build-sanitize" -j "$jobs"
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$build-sanitize" --output-on-failure -j "$jobs" --timeout 900
}

run_demo() {
  "$build/tools/kestrova-run" --load "$build/demo/hello.bin@0x8C010000" --pc 0x8C010000
}

case "${1:-}" in
  run) install_missing; configure_and_build; run_demo ;;
  test) install_missing; configure_and_build; run_tests ;;
  *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac
