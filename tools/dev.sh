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
          libclang-rt-14-dev qemu-user xvfb xauth gdb-multiarch libsdl2-dev)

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
  # The libFuzzer targets (label "fuzz") run from their seed corpora in tests/fuzz/corpus
  # for about three minutes in all.
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$build-sanitize" --output-on-failure -j "$jobs" --timeout 900
  # The unit and threading tests, the Qt ones included, once more with ThreadSanitizer.
  # Qt itself is not instrumented: reports from inside it are ignored
  # (ignore_noninstrumented_modules) and tests/tsan.supp names Qt's own frames.
  cmake -S "$top" -B "$build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKESTROVA_SANITIZE_THREAD=ON -DKESTROVA_BENCH=OFF \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  ninja -C "$build-tsan" -j "$jobs"
  TSAN_OPTIONS="ignore_noninstrumented_modules=1 halt_on_error=1 suppressions=$top/tests/tsan.supp" \
    ctest --test-dir "$build-tsan" --output-on-failure -j "$jobs" --timeout 900
}

# The demo disc in a folder of its own, build/demo-run: IP.BIN, 1ST_READ.BIN (scrambled,
# as on a disc) and kestrova-demo.iso, with a Kestrova.ini that loads the built keyboard
# plug-in from the folder the Input dialog lists (both plug-ins are there), and that
# scrambles a boot file called 1ST_READ.BIN, shows the splash screen (but no box
# about the BIOS that is not there) and gives the demo a caption of its own. The
# settings file is written only when it is missing, so changes made in Kestrova stay;
# delete it to start afresh. kestrova-debug -lx then loads IP.BIN and its boot file from
# there and starts at once; "Load ISO Image..." in the File menu puts the disc in.
run_demo() {
  local run="$build/demo-run" plugin="$build/Plugins/keypadin.so"
  mkdir -p "$run"
  cp "$build/demo/IP.BIN" "$build/demo/1ST_READ.BIN" "$build/demo/kestrova-demo.iso" \
     "$build/readme.txt" "$run/"
  if [ ! -f "$run/Kestrova.ini" ]; then
    cat >"$run/Kestrova.ini" <<EOF
[Settings]
ControllerPlugin=$plugin
PluginDir=$build/Plugins
DefaultDir=$run
ShowSplashScreen=1
ShowUnspecifiedBIOSErrors=0
[Default]
Scrambled=2
[KESTROVA DEMO]
Alttitle=Kestrova Demo Disc
EOF
  fi
  cd "$run"
  if [ -x "$build/kestrova-debug" ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
    echo "Starting kestrova-debug -lx in $run"
    echo "Keys: X C S D = A B X Y, V = Start, A F = triggers, H N B M = d-pad" \
         "(controller B: J K U I, L, Y O, arrow keys)"
    exec "$build/kestrova-debug" -lx
  fi
  # No window to show it in (no Qt build, or no display): run the demo with the
  # windowless runner and keep its picture.
  local status=0
  "$build/tools/kestrova-run" --quiet --ipbin IP.BIN --iso kestrova-demo.iso --plugin "$plugin" \
    --max-steps 40000000 --dump-frame "$run/demo-frame.png" || status=$?
  if [ "$status" -ne 202 ] || [ ! -f "$run/demo-frame.png" ]; then
    echo "kestrova-run could not run the demo (status $status)" >&2
    exit 1
  fi
  echo "No display for kestrova-debug; the demo's frame after 40,000,000 instructions is in"
  echo "  $run/demo-frame.png"
}

case "${1:-}" in
  run) install_missing; configure_and_build; run_demo ;;
  test) install_missing; configure_and_build; run_tests ;;
  *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac
