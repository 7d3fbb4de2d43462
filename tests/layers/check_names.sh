#!/usr/bin/env bash
# Mutable file-scope state is marked: in the core, services/, platform/ and the debugger every variable
# at file scope that is `static` or in an anonymous namespace and not const starts with s_.
#   check_names.sh SOURCE_DIR
# A line-based look at clang-formatted sources, so it stays free of false alarms rather
# than complete. It looks at declarations that start in column 0 (namespace bodies are
# not indented) and name one variable right after the type:
#   static uint32_t Count = 0;   std::mutex Lock;   Entry Table[4] = {   T Name{...};
# It does not see: names after the first in `int a, b;`, function pointers
# (`void (*Hook)()`), declarations split before the name, pointers to const
# (`const char* p`, taken as constant), function-local statics and class members.
set -u
src=$1
failures=0

# Files left out of the check (none today); one path a line.
skipped="
"

# Tables whose names are part of the machine's documented interface keep them.
named=" SliceIndexTable "

dirs="cpu machine media display plugins/host services platform debugger debugger/qt"
for dir in $dirs; do
  while IFS= read -r file; do
    rel=${file#"$src"/}
    [[ $skipped == *$'\n'"$rel"$'\n'* ]] && continue
    while IFS= read -r hit; do
      name=${hit#*: }
      name=${name%% *}
      [[ $named == *" $name "* ]] && continue
      echo "$rel:$hit"
      failures=$((failures + 1))
    done < <(awk '
      /^namespace *\{/ { stack[++depth] = 1; next }
      /^namespace [A-Za-z_][A-Za-z0-9_:]* *\{/ { stack[++depth] = 0; next }
      /^\} *\/\/ *namespace/ { if (depth > 0) depth--; next }
      {
        line = $0
        marked = 0
        while (match(line, /^(static|thread_local|inline) +/)) {
          if (line ~ /^static/) marked = 1
          line = substr(line, RLENGTH + 1)
        }
        if (!marked && !(depth > 0 && stack[depth] == 1)) next
        if (line ~ /^(const|constexpr|constinit|consteval|extern|using|typedef|template|struct|class|union|enum|namespace|friend|return|operator)[^A-Za-z0-9_]/) next
        if (!match(line, /^[A-Za-z_][A-Za-z0-9_:]*(<[^;=]*>)?[*& ]+[A-Za-z_][A-Za-z0-9_]*(\[[^];]*\])* *(=|\{|;)/)) next
        decl = substr(line, 1, RLENGTH)
        sub(/(\[[^];]*\])* *(=|\{|;)$/, "", decl)
        name = decl
        sub(/^.*[*& ]/, "", name)
        if (name ~ /^s_/ || name ~ /^k[A-Z]/) next
        print NR ": " name " is mutable file-scope state without the s_ mark"
      }' "$file")
  done < <(find "$src/$dir" -maxdepth 1 -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
done

if [ $failures -ne 0 ]; then
  echo "$failures unmarked file-scope variable(s)"
  exit 1
fi
echo "file-scope state marked"
