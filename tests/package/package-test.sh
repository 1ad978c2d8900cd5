#!/usr/bin/env bash
# The Debian package and the archive as a user gets them, from the build tree's install rules.
#
#   package-test.sh build BUILD_DIR WORK_DIR CPACK
#       runs CPack on the built tree (nothing is compiled) into WORK_DIR/package, unpacks the .deb
#       into WORK_DIR/root (dpkg -x: the files as dpkg would install them, under a scratch root)
#   package-test.sh check SOURCE_DIR WORK_DIR
#       the package's file list against tests/package/expected-files.txt (HALVANE_REGENERATE=1
#       rewrites it), its computed dependencies, lintian without errors; from the scratch root:
#       lv2info finds the plug-in and lv2apply runs it on a file (both lilv), halvane-render renders a
#       folder of files and lists its programs,
#       both manual pages read with man -l, the desktop entry names the installed program and icon;
#       the archive's install.sh installs into a scratch home (lv2info finds it there) and
#       --uninstall leaves that home as it was
set -euo pipefail

mode=$1
work=$(realpath -m "$3")
uri=https://halvane.audio/plugins/halvane

fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "$mode" = build ]; then
    build=$2
    rm -rf "$work"
    mkdir -p "$work"
    (cd "$build" && "$4" -B "$work/package" > "$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
    dpkg -x "$work"/package/halvane_*.deb "$work/root"
    echo "built and unpacked $(basename "$work"/package/halvane_*.deb)"
    exit 0
fi

source_dir=$2
deb=$(ls "$work"/package/halvane_*.deb)
archive=$(ls "$work"/package/halvane-*.tar.gz)
root=$work/root
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# --- The file list: every file and link the package installs.
expected=$source_dir/tests/package/expected-files.txt
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./|/|' | sort > "$scratch/files.txt"
if [ "${HALVANE_REGENERATE:-0}" = 1 ]; then
    cp "$scratch/files.txt" "$expected"
    echo "rewrote $expected"
fi
diff -u "$expected" "$scratch/files.txt" || fail "the package's files differ from $expected"

# --- Dependencies found by dpkg-shlibdeps in the binaries (versioned), besides the named ones.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libc6 libstdc++6 libfreetype6 libasound2 libflac12 libpng16-16 zlib1g; do
    case ", $depends" in
        *", $library (>= "*) ;;
        *) fail "Depends lacks a computed '$library (>= ...)'" ;;
    esac
done
# ... and the X libraries the framework opens at run time and the font it draws with, computed or
# named, each once.
for library in libx11-6 libxext6 libxrandr2 libxinerama1 libxcursor1 libxrender1 fonts-dejavu-core; do
    [ "$(tr ',' '\n' <<< "$depends" | sed 's/^ *//; s/ .*//' | grep -cx "$library")" = 1 ] \
        || fail "Depends should name '$library' once"
done

# --- lintian: errors fail; everything it says is shown.
lintian --fail-on error "$deb" > "$scratch/lintian.txt" 2>&1 || { cat "$scratch/lintian.txt"; fail "lintian reports errors"; }
echo "lintian (errors and warnings; nothing below means none):"
{ grep -v 'running with root privileges' "$scratch/lintian.txt" || true; } | sed 's/^/  /'

# --- The LV2 bundle in the scratch root, through lilv.
LV2_PATH=$root/usr/lib/lv2 lv2info "$uri" > "$scratch/lv2info.txt" 2>&1 || { cat "$scratch/lv2info.txt"; fail "lv2info"; }
grep -q "Bundle:.*$root/usr/lib/lv2/Halvane.lv2/" "$scratch/lv2info.txt" || fail "lv2info did not find the bundle in $root"
grep -q "Binary:.*$root/usr/lib/lv2/Halvane.lv2/Halvane.so" "$scratch/lv2info.txt" || fail "lv2info shows no binary"
[ "$(grep -c '^[[:space:]]*Port [0-9]*:' "$scratch/lv2info.txt")" -gt 50 ] || fail "lv2info lists too few ports"

# --- lilv loads and runs the installed plug-in on a file (the renderer's inputs below too).
mkdir -p "$scratch/in"
python3 - "$scratch/in" <<'EOF'
import math, struct, sys, wave
for name, freq in (("one.wav", 220.0), ("two.wav", 330.0)):
    with wave.open(sys.argv[1] + "/" + name, "wb") as w:
        w.setnchannels(2); w.setsampwidth(2); w.setframerate(48000)
        w.writeframes(b"".join(struct.pack("<hh", int(8000 * math.sin(2 * math.pi * freq * n / 48000)),
                                             int(8000 * math.sin(2 * math.pi * freq * n / 48000))) for n in range(48000)))
EOF
LV2_PATH=$root/usr/lib/lv2 lv2apply -i "$scratch/in/one.wav" -o "$scratch/lv2apply.wav" -c outputTrim -6 "$uri" \
    || fail "lv2apply could not run the installed plug-in"
python3 - "$scratch/in/one.wav" "$scratch/lv2apply.wav" <<'EOF' || fail "lv2apply's output"
import sys, wave
def frames(path):
    with wave.open(path, "rb") as w:
        return w.getnframes(), w.readframes(w.getnframes())
n_in, data_in = frames(sys.argv[1])
n_out, data_out = frames(sys.argv[2])
assert n_out == n_in, (n_in, n_out)
assert data_out != data_in and any(data_out), "the plug-in did not process the audio"
EOF

# --- The renderer from the scratch root: no part of the build tree on its search path.
render=$root/usr/bin/halvane-render
readelf -d "$render" > "$scratch/dynamic.txt"
if grep -q 'R\(UN\)\?PATH' "$scratch/dynamic.txt"; then fail "halvane-render has an RPATH"; fi
[ "$("$render" --list-programs | wc -l)" = 40 ] || fail "--list-programs"
"$render" "$scratch"/in/*.wav -o "$scratch/out" -j 2 --program "Vocal Clean" --bits 24 > "$scratch/render.txt" \
    || { cat "$scratch/render.txt"; fail "halvane-render"; }
cat "$scratch/render.txt"
for name in one.wav two.wav; do
    [ "$(stat -c %s "$scratch/out/$name")" -gt 280000 ] || fail "no rendered $name"   # 1 s, 24-bit stereo
done

# --- The manual pages read, without a warning from the formatter.
for page in halvane-render halvane; do
    file=$root/usr/share/man/man1/$page.1.gz
    text=$(LC_ALL=C MANWIDTH=80 man --warnings -l "$file" 2> "$scratch/man-warnings.txt")
    [ ! -s "$scratch/man-warnings.txt" ] || { cat "$scratch/man-warnings.txt"; fail "man warns about $page.1"; }
    grep -q "^NAME" <<< "$text" || fail "man -l $page.1 shows no NAME section"
done
LC_ALL=C MANWIDTH=80 man -l "$root/usr/share/man/man1/halvane-render.1.gz" > "$scratch/man.txt"
grep -q -- "--match" "$scratch/man.txt" || fail "halvane-render.1 lacks --match"

# --- The desktop entry starts the installed program and shows the installed icon.
desktop=$root/usr/share/applications/halvane.desktop
exec_name=$(sed -n 's/^Exec=//p' "$desktop")
icon_name=$(sed -n 's/^Icon=//p' "$desktop")
[ -x "$root/usr/bin/$exec_name" ] || fail "Exec=$exec_name is not an installed program"
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon_name.svg" ] || fail "Icon=$icon_name is not installed"

# --- The archive: install.sh into a scratch home, found there, removed without a trace.
home=$scratch/home
mkdir -p "$home" "$scratch/archive"
tar -xzf "$archive" -C "$scratch/archive"
installer=$(ls "$scratch"/archive/*/install.sh)
env -u XDG_DATA_HOME HOME="$home" "$installer" > "$scratch/install.txt" || { cat "$scratch/install.txt"; fail "install.sh"; }
for file in .lv2/Halvane.lv2/Halvane.so .lv2/Halvane.lv2/manifest.ttl .local/bin/halvane .local/bin/halvane-render \
            .local/share/man/man1/halvane-render.1.gz .local/share/applications/halvane.desktop \
            .local/share/doc/halvane/copyright .local/share/doc/halvane/LICENSE; do
    [ -f "$home/$file" ] || fail "install.sh did not install ~/$file"
done
ls "$home"/.vst3/Halvane.vst3/Contents/*/Halvane.so > /dev/null || fail "install.sh did not install the VST3"
grep -q "^Exec=$home/.local/bin/halvane$" "$home/.local/share/applications/halvane.desktop" || fail "desktop entry's Exec"
LV2_PATH=$home/.lv2 lv2info "$uri" > "$scratch/lv2info-home.txt" || fail "lv2info in the scratch home"
grep -q "Bundle:.*$home/.lv2/Halvane.lv2/" "$scratch/lv2info-home.txt" || fail "lv2info does not find ~/.lv2/Halvane.lv2"
"$home/.local/bin/halvane-render" --list-parameters > "$scratch/parameters.txt" || fail "the installed renderer"
grep -q '^compThreshold ' "$scratch/parameters.txt" || fail "the installed renderer's --list-parameters"
env -u XDG_DATA_HOME HOME="$home" "$installer" --uninstall > /dev/null || fail "install.sh --uninstall"
[ -z "$(ls -A "$home")" ] || { find "$home"; fail "--uninstall left files or folders behind"; }
echo "package test passed"
