#!/usr/bin/env bash
# check-package.sh DEB_BUILD: the Debian package made in DEB_BUILD, checked
# as a user gets it: lintian; unpacked into a fresh root and started
# headless from there (it must find its data files beside itself); and,
# when run as root, installed with apt and removed again.
set -euo pipefail
build=$1
deb=$(ls "$build"/quillwin_*.deb | head -1)
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
step() { printf '== %s\n' "$*"; }

step "lintian $deb"
# Errors fail the check; warnings are shown.
lintian --fail-on error --suppress-tags no-manual-page "$deb"

"$here/check-files.sh" "$here" "$build"

step "unpacked into a fresh root"
dpkg-deb -x "$deb" "$tmp/root"
for f in usr/bin/quillwin usr/share/quillwin/i-8859-2.uni usr/share/quillwin/quill.ti \
         usr/share/terminfo/q/quill usr/share/terminfo/q/quillwin \
         usr/share/applications/quillwin.desktop usr/share/metainfo/org.quillwin.QuillWin.metainfo.xml \
         usr/share/man/man1/quillwin.1.gz usr/share/icons/hicolor/scalable/apps/quillwin.svg \
         usr/share/icons/hicolor/48x48/apps/quillwin.png usr/share/bash-completion/completions/quillwin \
         usr/share/doc/quillwin/copyright usr/share/doc/quillwin/USER-GUIDE.md; do
    [[ -e $tmp/root/$f ]] || { echo "missing in the package: $f"; exit 1; }
done
run_headless() {  # run_headless EXE: a local program's output must reach the screen
    local home=$tmp/home
    mkdir -p "$home"
    (cd "$home" && HOME=$home XDG_CONFIG_HOME=$home/.config \
        timeout 30 "$1" --headless --exit-on='installed-ok' --dump-screen="$home/screen.txt" NEW \
        "LOCAL://printf 'installed-%s\n' ok; sleep 20" >/dev/null)
    grep -q '^installed-ok' "$home/screen.txt" || { echo "no output on the screen of $1"; cat "$home/screen.txt"; exit 1; }
}
"$tmp/root/usr/bin/quillwin" --version
run_headless "$tmp/root/usr/bin/quillwin"

if [[ $(id -u) -eq 0 ]] && ! dpkg -s quillwin >/dev/null 2>&1; then
    step "apt install and remove"
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq "$(realpath "$deb")"
    run_headless /usr/bin/quillwin
    man -w quillwin >/dev/null
    TERMINFO_DIRS=/usr/share/terminfo infocmp quill >/dev/null
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 purge -y -qq quillwin
    left=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' | grep -v '/$' | while read -r f; do
        [[ -e $f ]] && echo "$f"; done || true)
    [[ -z $left ]] || { echo "left after removal:"; echo "$left"; exit 1; }
else
    echo "(apt install and removal skipped: not root, or quillwin is already installed)"
fi
step "package check passed: $deb"
