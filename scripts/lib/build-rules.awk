# The files a build folder says it read, as lines "path<TAB>who needs it",
# each path as the build wrote it (spaces, "$" and ":" in it included). The
# kind of the files that follow is set between them on the command line:
#   kind=make        compiler dependency files, compiler_depend.make,
#                    build.make: Make's "\ ", "\#" and "$$"; a line that ends
#                    in "\" goes on; recipes and variable values are shell words
#   kind=shell       link.txt: one shell command
#   kind=ninja-deps  the output of ninja -t deps: one path a line, unescaped
#   kind=ninja       build.ninja: "$ ", "$:", "$$", "$" at a line's end; the
#                    link variables' values are shell words
# Paths under ENVIRON["SRC_ROOT"] or ENVIRON["BUILD_ROOT"] (each ending in
# "/") are ours and left out; relative ones are relative to the build
# folder. "-lNAME" on a link line comes out as "lib:NAME".
# Needs path-norm.awk.
BEGIN { root = ENVIRON["SRC_ROOT"]; build = ENVIRON["BUILD_ROOT"]; UNSET = "\001" }

function who(t) {
  if (index(t, build) == 1) t = substr(t, length(build) + 1)
  if (t == "build.ninja") return "CMake configuration"
  sub(/CMakeFiles\/[^\/]*\.dir\//, "", t); sub(/\.o$/, "", t)
  return t
}

# emit(t): t is a path the build read.
function emit(t) {
  if (index(t, UNSET)) return          # holds a variable the build expands
  if (t !~ /^\//) { if (t == "" || kind != "ninja-deps") return; t = build t }
  t = norm(t)
  if (index(t "/", root) == 1 || index(t "/", build) == 1) return
  print t "\t" target
}

# word(w, ends_rule): one word of a rule line; a relative one that ends the
# outputs ("x:") names who needs the rest.
function word(w, ends_rule) {
  if (ends_rule && w !~ /^\//) { target = who(w); return }
  if (linking && w ~ /^-l./) { print "lib:" substr(w, 3) "\t" target " (linked)"; return }
  emit(w)
}

# make_expand(s): s with Make's "$$" made "$", its variables made UNSET.
function make_expand(s,   out, c, i, n) {
  out = ""; n = length(s)
  for (i = 1; i <= n; i++) {
    c = substr(s, i, 1)
    if (c != "$") { out = out c; continue }
    c = substr(s, ++i, 1)
    if (c == "$") { out = out "$"; continue }
    if (c == "(" || c == "{") while (i < n && substr(s, i, 1) != (c == "(" ? ")" : "}")) i++
    out = out UNSET
  }
  return out
}

# shell_words(s): each word of the command s, its quotes taken out.
function shell_words(s,   w, c, q, i, n, have) {
  w = ""; q = ""; have = 0; n = length(s)
  for (i = 1; i <= n; i++) {
    c = substr(s, i, 1)
    if (q == "'") { if (c == "'") q = ""; else w = w c; continue }
    if (q == "\"") {
      if (c == "\"") q = ""
      else if (c == "\\" && index("$`\"\\", substr(s, i + 1, 1))) w = w substr(s, ++i, 1)
      else w = w c
      continue
    }
    if (c == " " || c == "\t") { if (have) word(w, 0); w = ""; have = 0; continue }
    have = 1
    if (c == "'" || c == "\"") q = c
    else if (c == "\\") w = w substr(s, ++i, 1)
    else w = w c
  }
  if (have) word(w, 0)
}

# make_rule(s): the words of a Make rule line; the one before an unescaped
# ":" ("x:" or "x :") ends the outputs.
function make_rule(s,   w, c, i, n, k, words, ends) {
  s = make_expand(s); w = ""; n = length(s); k = 0
  for (i = 1; i <= n + 1; i++) {
    c = i > n ? " " : substr(s, i, 1)
    if (c == "\\" && index(" \t#", substr(s, i + 1, 1))) { w = w substr(s, ++i, 1); continue }
    if (c == ":" && (i == n || index(" \t", substr(s, i + 1, 1)))) {
      if (w != "") words[++k] = w
      if (k) ends[k] = 1
      w = ""; continue
    }
    if (c == " " || c == "\t") { if (w != "") words[++k] = w; w = ""; continue }
    w = w c
  }
  for (i = 1; i <= k; i++) word(words[i], i in ends)
}

# ninja_expand(s, split_words): s with Ninja's escapes taken out and its
# variables made UNSET; with split_words, each word goes to word() and "x:"
# ends the outputs, else the text is returned.
function ninja_expand(s, split_words,   w, c, i, n) {
  w = ""; n = length(s)
  for (i = 1; i <= n; i++) {
    c = substr(s, i, 1)
    if (c == "$") {
      c = substr(s, ++i, 1)
      if (c == " " || c == ":" || c == "$") w = w c
      else {
        if (c == "{") while (i < n && substr(s, i, 1) != "}") i++
        else while (i < n && substr(s, i + 1, 1) ~ /[A-Za-z0-9_-]/) i++
        w = w UNSET
      }
      continue
    }
    if (split_words && c == ":") { word(w, 1); w = ""; continue }
    if (split_words && c == " ") { if (w != "") word(w, 0); w = ""; continue }
    w = w c
  }
  if (!split_words) return w
  if (w != "") word(w, 0)
}

FNR == 1 {
  target = FILENAME
  if (index(target, build) == 1) target = substr(target, length(build) + 1)
  linking = kind == "shell"
  if (linking) { sub(/CMakeFiles\//, "", target); sub(/\.dir\/link\.txt$/, "", target) }
  target = who(target)
}

kind == "ninja-deps" {
  if ($0 ~ /^[ \t]/) { sub(/^[ \t]+/, ""); if ($0 != "") emit($0) }
  else if (match($0, /: #deps [0-9]/)) target = who(substr($0, 1, RSTART - 1))
  next
}

kind == "shell" { shell_words($0); next }

kind == "make" {
  while (/(^|[^\\])(\\\\)*\\$/ && (getline more) > 0) $0 = substr($0, 1, length($0) - 1) " " more
  if (/^[ \t]*#/) next
  if (/^\t/) shell_words(make_expand($0))
  else if (/^[A-Za-z_][A-Za-z0-9_.]*[ \t]*[:+?]?=/) { sub(/^[^=]*=/, ""); shell_words(make_expand($0)) }
  else make_rule($0)
  next
}

kind == "ninja" {
  while (/(^|[^$])(\$\$)*\$$/ && (getline more) > 0) { sub(/^[ \t]+/, "", more); $0 = substr($0, 1, length($0) - 1) more }
  if (/^build /) { linking = 0; ninja_expand(substr($0, 7), 1) }
  else if (/^[ \t]+LINK_(LIBRARIES|PATH)[ \t]*=/) {
    linking = 1; sub(/^[^=]*=/, ""); shell_words(ninja_expand($0, 0)); linking = 0
  }
  next
}
