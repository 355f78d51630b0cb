#!/usr/bin/env bash
# Checks that everything from the system that the build read and that the
# window and the tests start comes from a Debian package that the package
# lists install, directly or through Depends / Pre-Depends, or from one of
# priority required or essential: so a fresh machine that runs the lists
# has all of it. What is checked:
#   - each system file in the compiler's dependency files, each file the
#     build rules name (embedded files, libraries linked, CMake's own files),
#     from a Makefile build folder or a Ninja one (ninja -t deps, build.ninja);
#   - the shared libraries the built programs load (ldd);
#   - each program and run-time file in scripts/programs-used.txt.
# On a miss it names the package and the file that needs it, and fails. It
# also fails where one of those sources is empty (no dependency files, no
# link lines, no CMake files, no programs built): a check that read nothing
# would pass anything. A library that ldd cannot find is a miss too.
# Nothing is cached between runs.
#
#   bash scripts/check-packages.sh [build dir]   (default build-test, after a build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build-test}" && pwd -P)
# The source tree that build was made from: its files are ours.
root=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
root=$(cd "$root" && pwd -P)
generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$build/CMakeCache.txt")
case $generator in
  "Unix Makefiles") ;;
  Ninja)
    command -v ninja >/dev/null ||
      { echo "check-packages: $build is a Ninja build and ninja is not installed" >&2; exit 1; } ;;
  *)
    echo "check-packages: cannot read what a \"$generator\" build in $build read;" \
         "make it with the Unix Makefiles or the Ninja generator" >&2
    exit 1 ;;
esac
# empty WHAT: fails the check because one of its sources gave nothing.
empty() {
  echo "check-packages: found no $1 in $build (is it built?); nothing would be checked" >&2
  exit 1
}
# Paths in the source or build tree are ours; awk reads these two from the
# environment, as they are (awk -v would take backslashes in them as escapes).
export SRC_ROOT="$root/" BUILD_ROOT="$build/"
norm_awk=scripts/lib/path-norm.awk

lists=(scripts/packages-build.txt scripts/packages-test.txt)
used=scripts/programs-used.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The two slower steps run while the rest is gathered.
# Packages that count: the lists and everything they pull in, installed.
mapfile -t listed < <(grep -hv '^\s*#' "${lists[@]}" | tr -s ' \t' '\n' | grep .)
{
  apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
    --no-breaks --no-replaces --no-enhances "${listed[@]}" | grep -v '^[ <]'
  dpkg-query -W -f='${binary:Package} ${Priority} ${Essential}\n' |
    awk '$2 == "required" || $3 == "yes" { print $1 }'
} | sed 's/:.*//' | sort -u >"$work/ok" &
ok_job=$!

# Shared libraries the programs and tests we built load.
# A library ldd cannot find ("=> not found") goes to loads.missing.
mapfile -t programs < <(find "$build" -name CMakeFiles -prune -o -type f -perm -u+x -print)
[ ${#programs[@]} -gt 0 ] || empty "programs"
# A path may hold spaces: it is what stands between "=> " and " (0x...)".
{ ldd "${programs[@]}" 2>/dev/null | awk -v missing="$work/loads.missing" '
    BEGIN { build = ENVIRON["BUILD_ROOT"] }
    /^[^ \t].*:$/ {
      who = substr($0, 1, length($0) - 1)
      if (index(who, build) == 1) who = substr(who, length(build) + 1)
      next
    }
    $2 == "=>" && $3 == "not" && $4 == "found" { print "shared library " $1 " (ldd: not found)\t" who " (loads)" >missing; next }
    { sub(/^[ \t]+/, ""); sub(/ \(0x[0-9a-f]+\)$/, "") }
    / => \// { sub(/^[^ ]+ => /, ""); print $0 "\t" who " (loads)"; next }
    /^\// { print $0 "\t" who " (loads)" }' >"$work/loads" || true; } &

# --- What is needed: lines "path<TAB>who needs it" ------------------------
# What cannot be found at all goes to "missing".
: >"$work/missing"

# Build rules and link lines, each path read as the build wrote it
# (scripts/lib/build-rules.awk): a Makefile build's dependency files,
# build.make and link.txt; a Ninja build's recorded dependencies and its
# build.ninja (build statements, which name CMake's own files too, and the
# libraries each link names). "-lNAME" is resolved below.
if [ "$generator" = Ninja ]; then
  ninja -C "$build" -t deps >"$work/deps" ||
    { echo "check-packages: ninja -t deps failed in $build" >&2; exit 1; }
  grep -q '^[^ ].*: #deps [1-9]' "$work/deps" || empty "recorded dependencies (ninja -t deps)"
  grep -q '^build [^:]*: [A-Z_]*_LINKER_' "$build/build.ninja" || empty "link lines in build.ninja"
  grep -q '^build build\.ninja: RERUN_CMAKE .*/' "$build/build.ninja" || empty "CMake's files in build.ninja"
  rules=(kind=ninja-deps "$work/deps" kind=ninja "$build/build.ninja")
else
  mapfile -d '' -t make_rules < <(find "$build" \( -name '*.o.d' -o -name compiler_depend.make \
                                       -o -name build.make \) -type f -print0)
  mapfile -d '' -t link_lines < <(find "$build" -name link.txt -type f -print0)
  # Not through a pipe to grep -q: under pipefail, the writer cut off once
  # grep has its match would read as "none".
  dep_files=0
  for f in "${make_rules[@]}"; do [[ $f == *.o.d ]] && { dep_files=1; break; }; done
  [ "$dep_files" = 1 ] || empty "compiler dependency files (*.o.d)"
  [ ${#link_lines[@]} -gt 0 ] || empty "link lines (link.txt)"
  rules=(kind=make "${make_rules[@]}" kind=shell "${link_lines[@]}")
fi
awk -f "$norm_awk" -f scripts/lib/build-rules.awk "${rules[@]}" >"$work/needed"

# The pkg-config files CMake asked for.
sed -n 's/^__pkg_config_arguments_[^:]*:INTERNAL=//p' "$build/CMakeCache.txt" | tr ';' '\n' |
  { grep -v -x -e REQUIRED -e QUIET -e IMPORTED_TARGET -e GLOBAL -e NO_CMAKE_PATH \
      -e NO_CMAKE_ENVIRONMENT_PATH || true; } | sed 's/[<>=].*//' | sort -u |
  while read -r module; do
    if pc=$(pkg-config --path "$module" 2>/dev/null); then
      printf '%s\t%s\n' "$pc" "CMake configuration (pkg-config $module)"
    else
      printf '%s\t%s\n' "pkg-config module $module" "CMake configuration" >>"$work/missing"
    fi
  done >>"$work/needed"

# Files CMake read while configuring (its modules, the packages' CMake
# files); a Ninja build names them in build.ninja, read above.
if [ "$generator" != Ninja ]; then
  [ -f "$build/CMakeFiles/Makefile.cmake" ] || empty "CMakeFiles/Makefile.cmake"
  sed -n 's/^ *"\(\/[^"]*\)" *$/\1/p' "$build/CMakeFiles/Makefile.cmake" |
    awk 'index($0, ENVIRON["SRC_ROOT"]) != 1 && index($0, ENVIRON["BUILD_ROOT"]) != 1 {
           print $0 "\tCMake configuration" }' >"$work/cmake-files"
  [ -s "$work/cmake-files" ] || empty "CMake's files in CMakeFiles/Makefile.cmake"
  cat "$work/cmake-files" >>"$work/needed"
fi

# compiler_file CC FILE WHO: the file CC finds for FILE (a library).
compiler_file() {
  local found
  if ! command -v "$1" >/dev/null; then
    printf '%s\t%s\n' "program $1" "$3" >>"$work/missing"; return
  fi
  found=$("$1" -print-file-name="$2")
  if [ "$found" = "$2" ] || [ ! -e "$found" ]; then
    printf '%s\t%s\n' "$2 (as found by $1)" "$3" >>"$work/missing"; return
  fi
  printf '%s\t%s\n' "$(realpath -s -m "$found")" "$3" >>"$work/needed"
}

# Libraries linked by name.
while IFS=$'\t' read -r lib who; do
  if found=$(c++ -print-file-name="lib$lib.so") && [ "$found" != "lib$lib.so" ]; then
    printf '%s\t%s\n' "$(realpath -s -m "$found")" "$who" >>"$work/needed"
  else
    compiler_file c++ "lib$lib.a" "$who"
  fi
done < <(grep '^lib:' "$work/needed" | sed 's/^lib://' | sort -u -t$'\t' -k1,1)
sed -i '/^lib:/d' "$work/needed"

# The programs and run-time files listed by hand.
while read -r what who; do
  case $what in
    '' | '#'*) continue ;;
    python3:*)
      mod=${what#python3:}
      if origin=$(/usr/bin/python3 -c 'import importlib.util, sys
spec = importlib.util.find_spec(sys.argv[1])
print(spec.origin if spec and spec.origin else "")' "$mod" 2>/dev/null) && [ -n "$origin" ]; then
        printf '%s\t%s\n' "$origin" "$who" >>"$work/needed"
      else
        printf '%s\t%s\n' "python3 module $mod" "$who" >>"$work/missing"
      fi ;;
    *:*) compiler_file "${what%%:*}" "${what#*:}" "$who" ;;
    /*)
      if [ -e "$what" ]; then printf '%s\t%s\n' "$what" "$who" >>"$work/needed"
      else printf '%s\t%s\n' "$what" "$who" >>"$work/missing"; fi ;;
    *)
      if path=$(command -v "$what"); then printf '%s\t%s\n' "$path" "$who" >>"$work/needed"
      else printf '%s\t%s\n' "program $what" "$who" >>"$work/missing"; fi ;;
  esac
done <"$used"

# --- Where each one may come from -------------------------------------------
# Lines "id<TAB>rank<TAB>candidate": the path and, where it is a symlink, what
# it points to, in order (an alternative's link belongs to no package, its
# target does). /bin, /sbin and /lib are the same folders as under /usr, but
# dpkg knows each file under one of the two names.
wait "$ok_job" || { echo "check-packages: cannot list what the listed packages depend on" >&2; exit 1; }
wait
[ -s "$work/loads" ] || empty "shared libraries that the programs load (ldd)"
[ ! -f "$work/loads.missing" ] || cat "$work/loads.missing" >>"$work/missing"
sort -u -t$'\t' -k1,1 "$work/needed" "$work/loads" >"$work/needed.sorted"
awk -F'\t' '{ print NR "\t" $1 }' "$work/needed.sorted" >"$work/level"
: >"$work/candidates"
for rank in 0 1 2 3 4 5 6 7; do
  [ -s "$work/level" ] || break
  awk -F'\t' -v rank="$rank" '{
    print $1 "\t" rank "\t" $2
    if ($2 ~ /^\/usr\/(s?bin|lib|lib64)\//) print $1 "\t" rank "\t" substr($2, 5)
    else if ($2 ~ /^\/(s?bin|lib|lib64)\//) print $1 "\t" rank "\t/usr" $2
  }' "$work/level" >>"$work/candidates"
  cut -f2 "$work/level" | sort -u | tr '\n' '\0' |
    find -files0-from - -maxdepth 0 -type l -printf '%p\t%l\n' >"$work/links" 2>/dev/null || true
  awk -F'\t' "$(cat "$norm_awk")"'
    NR == FNR { to[$1] = $2; next }
    $2 in to {
      t = to[$2]
      if (t !~ /^\//) { d = $2; sub(/[^\/]*$/, "", d); t = d t }
      print $1 "\t" norm(t)
    }' "$work/links" "$work/level" >"$work/level.next"
  mv "$work/level.next" "$work/level"
done

# --- One pass over dpkg's file lists ------------------------------------------
shopt -s nullglob
awk -F'\t' -v ok_file="$work/ok" -v cand_file="$work/candidates" -v needed_file="$work/needed.sorted" \
    -v missing_file="$work/missing" -v lists="${lists[*]}" '
  BEGIN {
    while ((getline line < ok_file) > 0) ok[line] = 1
    n = 0
    while ((getline line < needed_file) > 0) {
      split(line, f, "\t"); n++; path[n] = f[1]; who[n] = f[2]
    }
    while ((getline line < cand_file) > 0) {
      split(line, f, "\t")
      want[f[3]] = 1; cand[f[1], f[2], ++count[f[1], f[2]]] = f[3]
      if (f[2] > top[f[1]]) top[f[1]] = f[2]
    }
    FS = "\n"
  }
  FNR == 1 {
    pkg = FILENAME; sub(/.*\//, "", pkg); sub(/\.list$/, "", pkg); sub(/:.*/, "", pkg)
  }
  $0 in want { owners[$0] = owners[$0] " " pkg }
  END {
    bad = 0
    while ((getline line < missing_file) > 0) {
      split(line, f, "\t")
      printf "check-packages: %s is not installed; needed by %s\n", f[1], f[2]
      bad++
    }
    for (i = 1; i <= n; i++) {
      verdict = "none"
      for (r = 0; r <= top[i] && verdict == "none"; r++) {
        for (c = 1; c <= count[i, r]; c++) {
          o = owners[cand[i, r, c]]
          if (o == "") continue
          k = split(o, who_owns, " ")
          for (j = 1; j <= k; j++) if (who_owns[j] in ok) verdict = "ok"
          if (verdict != "ok") { verdict = "outside"; by = who_owns[1] }
        }
      }
      if (verdict == "ok") continue
      bad++
      if (verdict == "none") {
        printf "check-packages: no Debian package provides %s; needed by %s\n", path[i], who[i]
      } else if (!(by in reported)) {
        reported[by] = i
      } else {
        more[by]++
      }
    }
    for (p in reported) {
      i = reported[p]
      printf "check-packages: package %s is needed but %s do not install it: %s, needed by %s%s\n",
             p, lists, path[i], who[i], more[p] ? " (and " more[p] " more of its files)" : ""
    }
    if (bad) exit 1
    printf "check-packages: %d files and programs, each from a listed package\n", n
  }' /var/lib/dpkg/info/*.list
