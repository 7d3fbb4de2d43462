#!/usr/bin/env bash
# The walls between the layers: what the platform, the services and the core include,
# and what their library targets link.
#   check_walls.sh SOURCE_DIR GRAPH_DIR CMAKE GENERATOR GUI
# Includes: platform/ uses only platform/; services/ also services/; the core (cpu/
# machine/ media/ display/ plugins/host/) also the core. None of them includes Qt.
# Links: a fresh configure of SOURCE_DIR in GRAPH_DIR writes the target graph
# (cmake --graphviz); the platform, services and core targets must not reach the
# shell, the debugger, the front ends or Qt, directly or through another target, and
# no target reaches itself.
set -u
src=$1 graph=$2 cmake=$3 generator=$4 gui=$5
failures=0
fail() {
  echo "$*"
  failures=$((failures + 1))
}

core="cpu machine media display plugins/host"
check_includes() {
  local allowed=$1
  shift
  local dir file line target
  for dir in "$@"; do
    while IFS= read -r file; do
      while IFS= read -r line; do
        target=${line#*\"}
        target=${target%%\"*}
        local ok=0 prefix
        for prefix in $allowed; do
          [[ $target == "$prefix"/* ]] && ok=1
        done
        [ $ok -eq 1 ] || fail "${file#"$src"/}: includes \"$target\" (allowed: $allowed)"
      done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
      while IFS= read -r line; do
        fail "${file#"$src"/}: includes Qt: $line"
      done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(Q|qt)' "$file")
    done < <(find "$src/$dir" -maxdepth 1 -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
  done
}
check_includes "platform" platform
check_includes "platform services" services
# shellcheck disable=SC2086
check_includes "platform services $core" $core

rm -rf "$graph"
mkdir -p "$graph"
if ! "$cmake" -S "$src" -B "$graph/build" -G "$generator" -DKESTROVA_GUI="$gui" \
     -DKESTROVA_TESTS=OFF -DKESTROVA_BENCH=OFF -DKESTROVA_SH4_PROGRAMS=OFF \
     --graphviz="$graph/targets.dot" >"$graph/configure.log" 2>&1; then
  cat "$graph/configure.log"
  fail "configure for the target graph failed"
fi
# Edges as "from to", from the comments graphviz writes after each edge.
edges=$(sed -n 's|.*// \(.*\) -> \(.*\)$|\1 \2|p' "$graph/targets.dot" 2>/dev/null | sort -u)
[ -n "$edges" ] || fail "no target graph in $graph/targets.dot"

reach() {  # every target reachable from $1
  local todo=("$1") seen=" $1 " t next
  while [ ${#todo[@]} -gt 0 ]; do
    t=${todo[0]}
    todo=("${todo[@]:1}")
    for next in $(awk -v t="$t" '$1 == t { print $2 }' <<<"$edges"); do
      [[ $seen == *" $next "* ]] && continue
      seen="$seen$next "
      todo+=("$next")
    done
  done
  echo "$seen"
}
ground="kestrova-platform kestrova_services kestrova_core"
[ "$gui" = ON ] && ground="$ground kestrova_services_release kestrova_core_release"
for t in $ground; do
  grep -q "label = \"$t\"" "$graph/targets.dot" || fail "target $t missing from the graph"
  for dep in $(reach "$t"); do
    [ "$dep" = "$t" ] && continue
    case $dep in
      kestrova_shell* | kestrova_debugger* | kestrova_qt* | Qt6::* | Qt::*)
        fail "$t links $dep" ;;
    esac
  done
done

# No cycle: no target of the program reaches itself.
for t in $(awk '$1 ~ /^kestrova/ { print $1 }' <<<"$edges" | sort -u); do
  for first in $(awk -v t="$t" '$1 == t { print $2 }' <<<"$edges"); do
    [[ $(reach "$first") == *" $t "* ]] && fail "cycle: $t -> $first -> ... -> $t"
  done
done

if [ $failures -ne 0 ]; then
  echo "$failures wall(s) broken"
  exit 1
fi
echo "walls hold"
