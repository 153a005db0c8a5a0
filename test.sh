#!/usr/bin/env bash
# The same set-up and build as run.sh, then the whole test suite, headless.
#   ./test.sh             the normal build (build/)
#   ./test.sh --sanitize  an AddressSanitizer and UndefinedBehaviorSanitizer build (build-sanitize/)
#   ./test.sh [--sanitize] --shuffle [seed...]
#                         every test program run whole in shuffled order, once per seed (1, 2
#                         and 4242 unless given), instead of the suite case by case
# Further arguments go to ctest (for example -R Packet).
set -euo pipefail
cd "$(dirname "$0")"
source Tools/setup/setup.sh

build_dir=build
cmake_options=()
if [ "${1:-}" = "--sanitize" ]; then
  shift
  build_dir=build-sanitize
  cmake_options+=(-DQUELMARVIK_SANITIZE=ON)
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi

shuffle=0
if [ "${1:-}" = "--shuffle" ]; then
  shift
  shuffle=1
fi

quelmarvik_install_packages
quelmarvik_build "$build_dir" "${cmake_options[@]}"

# Headless: no display (SDL draws offscreen through EGL), no sound device, no message boxes.
unset DISPLAY WAYLAND_DISPLAY
export SDL_VIDEODRIVER=offscreen
export SDL_AUDIODRIVER=dummy
export ALSOFT_DRIVERS=null
export QUELMARVIK_TEST_RUN=1

# Tests never reach another machine: the suite runs in a network namespace of its own. Its one
# network is a veth pair with both ends inside the namespace. qmlan0 has an address of its own
# (in 198.51.100.0/24, a range kept for documentation), so a LAN game finds a non-loopback
# address to bind wherever the suite runs, whether or not the host name resolves;
# and the multicast group is routed through qmlan0, as a real machine routes it through its
# network interface. What leaves qmlan0 arrives at qmlan1, which has no address and forwards
# nothing. The tests that must run nowhere else look for exactly these interfaces
# (Game/Tests/Support/TestNamespace.h). Where no veth pair can be made, the group is
# routed through loopback alone.
isolate='ip link set lo up && ip link set lo multicast on &&
  if ip link add qmlan0 type veth peer name qmlan1 2>/dev/null; then
    ip addr add 198.51.100.1/24 dev qmlan0 && ip link set qmlan0 up && ip link set qmlan1 up &&
      ip route add 224.0.0.0/4 dev qmlan0
  else
    echo "No veth pair can be made here: the test namespace has only loopback." >&2 &&
      ip route add 224.0.0.0/4 dev lo
  fi && exec "$@"'
unshare_flags=(-n)
[ "$(id -u)" -ne 0 ] && unshare_flags=(-r -n)
ctest_command=(ctest --test-dir "$build_dir" --output-on-failure -j"$(quelmarvik_jobs)" "$@")
if [ "$shuffle" -eq 1 ]; then
  # Whole programs share one process between their cases, so leaks are not what this looks for.
  export ASAN_OPTIONS="detect_leaks=0"
  ctest_command=(Tools/setup/shuffle-tests.sh "$build_dir" "$(quelmarvik_jobs)" "$@")
fi
if unshare "${unshare_flags[@]}" true 2>/dev/null; then
  unshare "${unshare_flags[@]}" sh -c "$isolate" sh "${ctest_command[@]}"
else
  if [ "$shuffle" -eq 1 ]; then
    echo "No network namespace available here: the LAN tests skip themselves." >&2
    "${ctest_command[@]}"
  else
    echo "No network namespace available here: the LAN tests are skipped." >&2
    "${ctest_command[@]}" -LE lan
  fi
fi
