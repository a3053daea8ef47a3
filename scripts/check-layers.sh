#!/usr/bin/env bash
# Checks the layering the CMake files declare: a file may include headers of its own folder and of
# the folders of the targets its target links (and of what those link PUBLIC); a header that other
# folders include may reach only what its target links PUBLIC. Every include that breaks this is
# named with its file and line, and the exit status is 1.
#   bash scripts/check-layers.sh [source-root]
# The compiler refuses the same includes (each target sees only its own include root, see
# cmake/Monvista.cmake); this says it before a build, for every file at once, in plain words.
# Test helpers that are headers only (tests/**/*.h) are left to the compiler: they are checked in
# each test that includes them. So are bench/ and fuzz/, whose programs share folders.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

cmake_files=$(find . \( -name build -o -name .git \) -prune -o -name CMakeLists.txt -print | sed 's#^\./##' | sort)
source_files=$(find . \( -name build -o -name .git \) -prune -o \( -name '*.h' -o -name '*.cpp' \) -print |
               sed 's#^\./##' | sort)
[ -n "$cmake_files" ] || { echo "check-layers: no CMakeLists.txt below $root" >&2; exit 2; }

# shellcheck disable=SC2086
awk -v sources="$source_files" '
function dirOf(path) { return (path ~ /\//) ? substr(path, 1, match(path, /\/[^\/]*$/) - 1) : "" }
function addLink(t, scope, d) {
    if (d ~ /^\$/ || d ~ /::/ || d == "monvista_options") return
    links[t] = links[t] " " d
    if (scope == "PUBLIC" || scope == "INTERFACE") pub[t] = pub[t] " " d
}
function setFolder(t, f) { folder[t] = f; owner[f] = t; split(f, parts, "/"); top[parts[1]] = 1 }
# One command of a CMake file: its name and the words between its parentheses.
function command(file, name, args,    n, w, k, t, mode, f, v) {
    n = split(args, w, /[ \t\n]+/)
    k = 1; while (k <= n && w[k] == "") k++
    t = w[k]
    if (name == "file" && t == "GLOB") {
        v = w[k + 1]
        for (k = k + 2; k <= n; k++)
            if (w[k] ~ /^\$\{PROJECT_SOURCE_DIR\}\//) {
                f = w[k]; sub(/^\$\{PROJECT_SOURCE_DIR\}\//, "", f)
                globs[file SUBSEP v] = globs[file SUBSEP v] " " dirOf(f)
            }
        return
    }
    if (t == "" || t ~ /^\$/) return
    if (name == "monvista_add_library") {
        setFolder(t, dirOf(file)); mode = "PRIVATE"
        for (k++; k <= n; k++) {
            if (w[k] == "SHARED") continue
            if (w[k] == "PUBLIC_DEPS") { mode = "PUBLIC"; continue }
            if (w[k] == "DEPS") { mode = "PRIVATE"; continue }
            addLink(t, mode, w[k])
        }
    } else if (name == "monvista_add_test" || name == "monvista_add_host_app") {
        if (name == "monvista_add_test") { setFolder(t, dirOf(file)); addLink(t, "PRIVATE", "monvista_test_support"); isTest[t] = 1 }
        else { setFolder(t, dirOf(file) "/" t); addLink(t, "PRIVATE", "apps_common") }
        isProgram[t] = 1
        mode = ""
        for (k++; k <= n; k++) {
            if (w[k] == "DEPS" || w[k] == "EXTRA_SOURCES" || w[k] == "PLUGINS") { mode = w[k]; continue }
            if (w[k] == "LABEL" || w[k] == "TIMEOUT") { k++; continue }
            if (mode == "DEPS") addLink(t, "PRIVATE", w[k])
            else if (mode == "EXTRA_SOURCES") extra[t] = extra[t] " " w[k] "@" file
        }
    } else if (name == "add_library" && t == "monvista_test_support") {
        setFolder(t, dirOf(file) "/support"); isTest[t] = 1
    } else if (name == "target_link_libraries") {
        mode = "PUBLIC"
        for (k++; k <= n; k++) {
            if (w[k] == "PUBLIC" || w[k] == "PRIVATE" || w[k] == "INTERFACE") { mode = w[k]; continue }
            addLink(t, mode, w[k])
        }
    }
}
# Everything a target sees: its own folder, and each linked target with what that links PUBLIC.
function closePublic(t, into,    n, d, k) {
    if ((t SUBSEP "x") in into) return
    into[t SUBSEP "x"] = 1
    n = split(pub[t], d, " ")
    for (k = 1; k <= n; k++) closePublic(d[k], into)
}
function ownerOf(path,    d) {
    for (d = dirOf(path); d != ""; d = dirOf(d)) if (d in owner) return owner[d]
    return ""
}
FNR == 1 { file = FILENAME }
{
    line = $0; sub(/#.*/, "", line)
    text[file] = text[file] " " line
}
END {
    for (file in text) {
        s = text[file]
        while (match(s, /[A-Za-z_][A-Za-z0-9_]*[ \t]*\(/)) {
            name = substr(s, RSTART, RLENGTH - 1); sub(/[ \t]+$/, "", name)
            s = substr(s, RSTART + RLENGTH); depth = 1
            for (i = 1; i <= length(s) && depth > 0; i++) {
                c = substr(s, i, 1)
                if (c == "(") depth++
                else if (c == ")") depth--
            }
            command(file, name, substr(s, 1, i - 2)); s = substr(s, i)
        }
    }
    # The folders a test builds sources of (EXTRA_SOURCES) are its own too.
    for (t in extra) {
        n = split(extra[t], e, " ")
        for (k = 1; k <= n; k++) {
            split(e[k], pf, "@"); src = pf[1]
            if (src ~ /^\$\{PROJECT_SOURCE_DIR\}\//) { sub(/^\$\{PROJECT_SOURCE_DIR\}\//, "", src); own[t SUBSEP dirOf(src)] = 1 }
            else if (src ~ /^\$\{[A-Za-z0-9_]+\}$/) {
                v = substr(src, 3, length(src) - 3)
                m = split(globs[pf[2] SUBSEP v], g, " ")
                for (j = 1; j <= m; j++) own[t SUBSEP g[j]] = 1
            }
        }
    }
    for (t in folder) {
        split("", seen); closePublic(t, seen)
        n = split(links[t], d, " ")
        for (k = 1; k <= n; k++) closePublic(d[k], seen)
        for (key in seen) { split(key, kk, SUBSEP); visible[t SUBSEP kk[1]] = 1 }
        split("", seenPub); closePublic(t, seenPub)
        for (key in seenPub) { split(key, kk, SUBSEP); visiblePub[t SUBSEP kk[1]] = 1 }
    }
    # Every include of every file that belongs to a target.
    nf = split(sources, files, "\n")
    for (f = 1; f <= nf; f++) {
        path = files[f]; t = ownerOf(path)
        if (t == "" || folder[t] != dirOf(path)) continue
        if (path ~ /^tests\// && path ~ /\.h$/) continue
        ln = 0
        while ((getline l < path) > 0) {
            ln++
            if (l !~ /^[ \t]*#[ \t]*include[ \t]*"/) continue
            inc = l; sub(/^[^"]*"/, "", inc); sub(/".*$/, "", inc)
            if (inc !~ /\//) continue
            split(inc, parts, "/")
            if (!(parts[1] in top)) continue
            nInc++; incFile[nInc] = path; incLine[nInc] = ln; incPath[nInc] = inc; incTarget[nInc] = t
            # A test that builds the folder'"'"'s sources links what they need itself.
            if (dirOf(inc) != dirOf(path) && !((t SUBSEP dirOf(inc)) in own)) includedFromOutside[inc] = 1
        }
        close(path)
    }
    # A header is exposed when another folder includes it, or an exposed header of its folder does.
    do {
        grew = 0
        for (i = 1; i <= nInc; i++)
            if ((incFile[i] in includedFromOutside) && dirOf(incPath[i]) == dirOf(incFile[i]) && !(incPath[i] in includedFromOutside)) {
                includedFromOutside[incPath[i]] = 1; grew = 1
            }
    } while (grew)
    bad = 0
    for (i = 1; i <= nInc; i++) {
        t = incTarget[i]; inc = incPath[i]; u = ownerOf(inc); where = incFile[i] ":" incLine[i] ": "
        if (isTest[t] && inc ~ /^tests\//) continue
        if (u == "") { print where "includes \"" inc "\", which lies in no folder of a target"; bad = 1; continue }
        if (u == t || ((t SUBSEP dirOf(inc)) in own)) continue
        if (!((t SUBSEP u) in visible)) {
            print where "includes \"" inc "\" of " folder[u] "/ (" u "), which " t " does not link"; bad = 1
        } else if ((incFile[i] in includedFromOutside) && incFile[i] ~ /\.h$/ && !isProgram[t] && !((t SUBSEP u) in visiblePub)) {
            print where "\"" inc "\" of " folder[u] "/ (" u ") is in a header other folders include, but " t " links " u " only privately"; bad = 1
        }
    }
    exit bad
}
' $cmake_files
