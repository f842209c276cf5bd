#!/bin/sh
# Checks the layers of the build: no file of the folders without Qt (core/, assets/, levels/
# but for levels/read/, convert/fast/) includes a Qt header or a header of pictures/ (where
# the Qt faces live), no Qt include directory reaches their compilation, and no source file
# is compiled into two targets.
#   sh tests/convert/layering.sh SOURCE_DIR BUILD_DIR
set -eu
source_dir=$1
build_dir=$2

fail() {
    echo "layering: $*" >&2
    exit 1
}

[ -d "$source_dir/core" ] || fail "no core/ in $source_dir"
# Qt's own headers (<QString>, <QtCore/...>) and every header of pictures/ by name.
faces=$(cd "$source_dir/pictures" && ls -- *.h | sed 's/\./\\./g' | paste -sd '|' -)
found=$(grep -EnH "^[[:space:]]*#[[:space:]]*include[[:space:]]*([<\"]Q[A-Za-z/]*[>\"]|\"($faces)\")" \
    "$source_dir"/core/*.h "$source_dir"/core/*.cpp "$source_dir"/assets/*.h \
    "$source_dir"/assets/*.cpp "$source_dir"/levels/*.h "$source_dir"/levels/*.cpp \
    "$source_dir"/convert/fast/*.h "$source_dir"/convert/fast/*.cpp || true)
[ -z "$found" ] || fail "a folder without Qt includes Qt or its faces:
$found"

commands=$build_dir/compile_commands.json
[ -f "$commands" ] || fail "no $commands (CMAKE_EXPORT_COMPILE_COMMANDS)"
python3 - "$commands" "$source_dir" <<'PY' || exit 1
import json, os, re, sys

entries = json.load(open(sys.argv[1]))
root = os.path.realpath(sys.argv[2])
# Folders whose own files (not those of their subfolders) are compiled without Qt.
without_qt = [os.path.join(root, folder) for folder in ("core", "assets", "levels", "convert/fast")]
# An include directory of Qt 5 or 6 (/usr/include/x86_64-linux-gnu/qt6/QtCore, ...).
QT_INCLUDE = re.compile(r"-(?:I|isystem)\s*\S*/qt[56](?:/|\s|$)", re.IGNORECASE)
objects = {}
problems = []
for entry in entries:
    source = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    command = entry.get("command") or " ".join(entry.get("arguments", []))
    output = entry.get("output") or command.split(" -o ", 1)[1].split()[0]
    objects.setdefault(source, set()).add(output)
    if os.path.dirname(source) in without_qt and QT_INCLUDE.search(command):
        problems.append("Qt's include path reaches " + source)
for source, outputs in sorted(objects.items()):
    if len(outputs) > 1:
        problems.append("compiled into %d targets: %s (%s)"
                        % (len(outputs), source, ", ".join(sorted(outputs))))
if not objects:
    problems.append("no compiled source in " + sys.argv[1])
for problem in problems:
    print("layering: " + problem, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
echo "layering: ok"
