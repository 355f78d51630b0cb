#!/usr/bin/env bash
# scripts/lib/build-rules.awk on the files a build writes, in a checkout whose
# path has spaces and a "$": every system path comes out whole, unescaped, and
# with who needs it; nothing of the checkout's own paths comes out at all.
#   bash build_rules_test.sh SCRIPTS_DIR
set -euo pipefail
scripts=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
root="$tmp/My Projects \$x/kw"
build="$root/build dir"
mkdir -p "$build/src/CMakeFiles/kestorwillow.dir" "$build/src/CMakeFiles/kw_app.dir/app"
make_root=${root//\$/\$\$}; make_root=${make_root// /\\ }        # Make: "\ ", "$$"
shell_root=${root//\$/\\\$\$}                                     # recipe: "\$$" in "..."
ninja_root=${root//\$/\$\$}; ninja_root=${ninja_root// /\$ }     # Ninja: "$ ", "$$"

cat >"$build/src/CMakeFiles/kw_app.dir/app/main.cpp.o.d" <<END
src/CMakeFiles/kw_app.dir/app/main.cpp.o: $make_root/src/app/main.cpp \\
 /usr/include/stdc-predef.h /opt/with\\ space/inc\\#1.h \\
 /opt/dollar\$\$sign/a.h $make_root/src/app/a.h \\
 /usr/include/c++/12/../../../include/x.h
/usr/include/stdc-predef.h:
END
cat >"$build/src/CMakeFiles/kestorwillow.dir/build.make" <<END
# a comment /opt/not/this
CMAKE_COMMAND = /usr/bin/cmake
CMAKE_SOURCE_DIR = "$shell_root"
src/CMakeFiles/kestorwillow.dir/main.cpp.o: $make_root/src/main.cpp
src/kestorwillow : /usr/lib/x86_64-linux-gnu/libcurl.so \\
  /opt/more\\ libs/libm.a /opt/\$(CONFIG)/lib.a
kestorwillow_EXTERNAL_OBJECTS = \\
"/opt/ext objs/e.o"
	cd "$shell_root/build dir/src" && /usr/bin/c++ \$(CXX_FLAGS) -c "$shell_root/src/main.cpp" \$(CXX_DIR)/x \$(wildcard /opt/not/this)
END
cat >"$build/src/CMakeFiles/kestorwillow.dir/link.txt" <<END
/usr/bin/c++ -O2 CMakeFiles/kestorwillow.dir/main.cpp.o -o kestorwillow  "${root//\$/\\\$}/build dir/src/libkw_app.a" /usr/lib/x86_64-linux-gnu/libcurl.so -lpthread '/opt/q uote/libq.a'
END
cat >"$tmp/deps" <<END
src/CMakeFiles/kw_app.dir/app/main.cpp.o: #deps 4, deps mtime 1 (VALID)
    $root/src/app/main.cpp
    /usr/include/with space.h
    src/generated.h
    ../../../../../../../../../../../usr/include/up.h

src/CMakeFiles/kestorwillow.dir/main.cpp.o: #deps 1, deps mtime 1 (VALID)
    /usr/include/stdio.h
END
cat >"$tmp/build.ninja" <<END
# Folder: $root
cmake_ninja_workdir = $ninja_root/build$ dir/
build src/CMakeFiles/kw_app.dir/app/main.cpp.o: CXX_COMPILER__kw_app_ $ninja_root/src/app/main.cpp || cmake_object_order_depends_target_kw_app
build src/kestorwillow: CXX_EXECUTABLE_LINKER__kestorwillow_ src/CMakeFiles/kestorwillow.dir/main.cpp.o | src/libkw_app.a /usr/lib/x86_64-linux-gnu/libcurl.so \$
    /opt/colon\$:dir/libc.so /opt/split\$
    word.h /opt/\${config}/x.a || src/libkw_app.a
  FLAGS = -O2 -I/opt/not/this
  LINK_LIBRARIES = src/libkw_app.a  /usr/lib/x86_64-linux-gnu/libcurl.so  -lpthread  "/opt/sp ace/libs.a"
build build.ninja: RERUN_CMAKE | /usr/share/cmake-3.25/Modules/CMakeCXXInformation.cmake $ninja_root/CMakeLists.txt /opt/cm\$ ake/F.cmake
END

cat >"$tmp/expected" <<END
/usr/include/stdc-predef.h	src/app/main.cpp
/opt/with space/inc#1.h	src/app/main.cpp
/opt/dollar\$sign/a.h	src/app/main.cpp
/usr/include/x.h	src/app/main.cpp
/usr/bin/cmake	src/build.make
/usr/lib/x86_64-linux-gnu/libcurl.so	src/kestorwillow
/opt/more libs/libm.a	src/kestorwillow
/opt/ext objs/e.o	src/kestorwillow
/usr/bin/c++	src/kestorwillow
/opt/q uote/libq.a	src/kestorwillow
lib:pthread	src/kestorwillow (linked)
/usr/include/with space.h	src/app/main.cpp
/usr/include/up.h	src/app/main.cpp
/usr/include/stdio.h	src/main.cpp
/opt/colon:dir/libc.so	src/kestorwillow
/opt/splitword.h	src/kestorwillow
/opt/sp ace/libs.a	src/kestorwillow
/usr/share/cmake-3.25/Modules/CMakeCXXInformation.cmake	CMake configuration
/opt/cm ake/F.cmake	CMake configuration
END
SRC_ROOT="$root/" BUILD_ROOT="$build/" awk -f "$scripts/lib/path-norm.awk" -f "$scripts/lib/build-rules.awk" \
  kind=make "$build/src/CMakeFiles/kw_app.dir/app/main.cpp.o.d" "$build/src/CMakeFiles/kestorwillow.dir/build.make" \
  kind=shell "$build/src/CMakeFiles/kestorwillow.dir/link.txt" \
  kind=ninja-deps "$tmp/deps" kind=ninja "$tmp/build.ninja" >"$tmp/got"
if ! diff <(sort -u "$tmp/expected") <(sort -u "$tmp/got"); then
  echo "build-rules.awk: lines '>' came out and should not, lines '<' should and did not" >&2
  exit 1
fi
echo "build-rules.awk: $(sort -u "$tmp/got" | wc -l) paths, as written"
