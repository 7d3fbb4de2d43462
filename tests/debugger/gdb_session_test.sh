#!/usr/bin/env bash
# The real gdb against kestrova-run --gdb: gdb_session.gdb drives a session on the
# compiled gdb_target program, and its output is checked line by line.
# usage: gdb_session_test.sh KESTROVA_RUN GDB PROGRAM.elf COMMANDS.gdb
set -u
run=$1 gdb=$2 elf=$3 commands=$4
work=$(mktemp -d)
runner=
cleanup() {
  [ -n "$runner" ] && kill "$runner" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$run" --elf "$elf" --gdb 0 --quiet 2>"$work/run.err" &
runner=$!
port=
for _ in $(seq 200); do
  port=$(sed -n 's/^kestrova-run: GDB server listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/run.err")
  [ -n "$port" ] && break
  sleep 0.05
done
if [ -z "$port" ]; then
  echo "kestrova-run did not report its port:"; cat "$work/run.err"; exit 1
fi

timeout 120 "$gdb" -batch -nx -ex 'set architecture sh4' -ex "target remote 127.0.0.1:$port" \
  -x "$commands" "$elf" >"$work/gdb.out" 2>&1
gdb_status=$?
wait "$runner"
run_status=$?
runner=

failures=0
expect() {  # expect REGEX WHAT
  if ! grep -Eq -- "$1" "$work/gdb.out"; then
    echo "missing: $2 (/$1/)"; failures=$((failures + 1))
  fi
}
refuse() {
  if grep -Eq -- "$1" "$work/gdb.out"; then
    echo "unexpected: $2 (/$1/)"; failures=$((failures + 1))
  fi
}

bp=$(sed -n 's/^Breakpoint 1 at 0x\([0-9a-f]*\): file .*gdb_target\.c.*/\1/p' "$work/gdb.out")
[ -n "$bp" ] || { echo "missing: the breakpoint on work"; failures=$((failures + 1)); }
expect "^Breakpoint 1, work \(n=5\) at .*gdb_target\.c" "stop at work"
expect "^pc +0x$bp " "pc at the breakpoint"
expect "^r4 +0x5 " "the argument n in r4"
expect "^r15 +0x8cffe[0-9a-f]{3} " "the stack pointer below 0x8CFFF000"
expect "^gbr +0x8c000000 " "gbr as the reset leaves it"
expect "^sr +0x700000f[01] " "sr with MD, RB, BL and IMASK 15"
expect "^vbr +0x8c000000 " "vbr as the reset leaves it"
expect "^\\\$1 = 5$" "print n"
expect "0x11111111[[:space:]]+0x22222222[[:space:]]+0x33333333[[:space:]]+0x44444444" "x/4wx &table"
expect "^[0-9]+[[:space:]]+for \(int i = 0; i < n; \+\+i\)" "next to the loop"
expect "^[0-9]+[[:space:]]+acc = add\(acc, i\);" "next into the loop body"
expect "^add \(a=100, b=0\) at .*gdb_target\.c" "step into add"
expect "^0x[0-9a-f]+ in work \(n=5\) at .*gdb_target\.c:[0-9]+$" "finish back in work"
expect "^Value returned is \\\$[0-9]+ = 100$" "finish's value"
expect "^Hardware watchpoint 2: total" "watch total"
expect "^Old value = 0$" "the watch's old value"
expect "^New value = 210$" "the watch's new value"
expect "^\\\$[0-9]+ = 99$" "set var counter"
expect "^0x[0-9a-f]+ <counter>:[[:space:]]+99$" "counter in memory"
expect "^fpscr +0x" "info float: fpscr"
expect "^fr5 +2\.5 +\(raw 0x40200000\)" "info float: fr5 written and read back"
expect "^Breakpoint 3, spin \(\) at" "stop at spin"
expect "^Program received signal SIGINT, Interrupt\." "Ctrl-C"
expect "^#0 .*spin \(\) at .*gdb_target\.c" "interrupted in spin"
expect "^\[Inferior 1 \(Remote target\) exited with code 0161\]$" "the program's exit code"
refuse "Remote 'g' packet|Invalid remote reply|Remote failure|Cannot access memory|Remote connection closed" "a protocol error"

if [ "$gdb_status" -ne 0 ]; then echo "gdb ended with status $gdb_status"; failures=$((failures + 1)); fi
if [ "$run_status" -ne 113 ]; then
  echo "kestrova-run ended with status $run_status, not the program's 113"; failures=$((failures + 1))
fi
if [ "$failures" -ne 0 ]; then
  echo "--- gdb output"; cat "$work/gdb.out"; echo "--- kestrova-run"; cat "$work/run.err"
  exit 1
fi
