#!/bin/sh
# Installs Halvane from this archive for the current user, or removes it again:
#
#   ./install.sh               LV2 into ~/.lv2, VST3 into ~/.vst3, the application, halvane-render,
#                              their manual pages, the desktop entry, the icon and the documentation
#                              into ~/.local (bin, share)
#   ./install.sh --uninstall   removes exactly what an earlier install put there
#
# Nothing outside those folders is touched and no root rights are needed. The list of installed
# files is kept in ~/.local/share/halvane/installed-files, which --uninstall reads. Installing over
# an earlier install replaces it. (Shipped in the archive as install.sh; scripts/archive-install.sh
# in the source.)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
bin_home=$HOME/.local/bin
record=$data_home/halvane/installed-files

usage() { sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; }

uninstall() {
    if [ ! -f "$record" ]; then
        echo "install.sh: Halvane is not installed for $(id -un) (no $record)" >&2
        return 1
    fi
    # The record lists the files, then (as "dir PATH") the folders the install created; those are
    # removed deepest first when nothing else is left in them. The record itself is one of them.
    listed=$(mktemp)
    mv "$record" "$listed"
    grep -v '^dir ' "$listed" | while IFS= read -r path; do
        rm -f "$path"
    done
    grep '^dir ' "$listed" | sed 's/^dir //' | sort -r | while IFS= read -r dir; do
        rmdir "$dir" 2>/dev/null || true
    done
    rm -f "$listed"
    echo "Halvane removed."
}

# make_dir DIR: creates DIR and the folders above it that are missing, each recorded.
make_dir() {
    [ -d "$1" ] && return 0
    make_dir "$(dirname "$1")"
    mkdir "$1"
    echo "dir $1" >> "$new_record"
}

# copy SOURCE_DIR DEST_DIR: every file below SOURCE_DIR to the same place below DEST_DIR, each
# recorded.
copy() {
    [ -d "$1" ] || return 0
    (cd "$1" && find . -type f) | while IFS= read -r file; do
        target=$2/${file#./}
        make_dir "$(dirname "$target")"
        cp "$1/$file" "$target"
        if [ -x "$1/$file" ]; then chmod 755 "$target"; else chmod 644 "$target"; fi
        echo "$target" >> "$new_record"
    done
}

install_all() {
    if [ -f "$record" ]; then
        uninstall > /dev/null
    fi
    new_record=$(mktemp)
    make_dir "$(dirname "$record")"
    copy "$here/lib/lv2" "$HOME/.lv2"
    copy "$here/lib/vst3" "$HOME/.vst3"
    copy "$here/bin" "$bin_home"
    copy "$here/share" "$data_home"
    mv "$new_record" "$record"
    chmod 644 "$record"
    # The desktop entry names the program by name, as the Debian package installs it in /usr/bin;
    # ~/.local/bin need not be on the desktop session's PATH, so here it gets the full path.
    sed -i "s|^Exec=halvane\$|Exec=$bin_home/halvane|" "$data_home/applications/halvane.desktop"

    echo "Halvane installed:"
    echo "  LV2         $HOME/.lv2/Halvane.lv2"
    echo "  VST3        $HOME/.vst3/Halvane.vst3"
    echo "  programs    $bin_home/halvane, $bin_home/halvane-render"
    echo "  manual      $data_home/doc/halvane/manual.md"
    case ":$PATH:" in
        *":$bin_home:"*) ;;
        *) echo "Note: $bin_home is not on your PATH; add it to run halvane-render by name." ;;
    esac
    echo "To remove it: $0 --uninstall"
}

case "${1:-}" in
    "") install_all ;;
    --uninstall) uninstall ;;
    -h|--help) usage ;;
    *) echo "install.sh: unknown option '$1' (see --help)" >&2; exit 2 ;;
esac
