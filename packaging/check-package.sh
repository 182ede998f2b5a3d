#!/usr/bin/env bash
# check-package.sh DEB_BUILD: the Debian package made in DEB_BUILD, checked
# as a user gets it: lintian; unpacked into a fresh root and started
# headless from there (it must find its data files beside itself); the
# build installed under another prefix and started from there; and, when
# run as root, installed with apt, started, and removed again.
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
# run_headless EXE: started without a window, the program shows what a local
# program prints, and decodes ISO 8859-2 from its translation file (the
# byte A1 is U+0104 there, U+00A1 without the file).
run_headless() {
    local home=$tmp/home
    rm -rf "$home" && mkdir -p "$home"
    (cd "$home" && HOME=$home XDG_CONFIG_HOME=$home/.config \
        timeout 30 "$1" --headless --exit-on='installed-ok' --dump-screen="$home/screen.txt" NEW \
        '(CHARSET=ISO-8859-2)' "LOCAL://printf 'installed-%s \\241\\n' ok; sleep 20" >/dev/null)
    grep -qx 'installed-ok Ą' "$home/screen.txt" ||
        { echo "$1 did not show the local program's output through its translation file:"; cat "$home/screen.txt"; return 1; }
}
"$tmp/root/usr/bin/quillwin" --version
run_headless "$tmp/root/usr/bin/quillwin"
# The data it found is its own, beside it: without it the byte is Latin-1.
mv "$tmp/root/usr/share/quillwin" "$tmp/root/usr/share/quillwin.away"
if run_headless "$tmp/root/usr/bin/quillwin" >/dev/null; then
    echo "the unpacked program decoded ISO 8859-2 without its translation files"; exit 1
fi
mv "$tmp/root/usr/share/quillwin.away" "$tmp/root/usr/share/quillwin"

step "make install into DESTDIR under a second prefix"
DESTDIR=$tmp/stage cmake --install "$build" --prefix /opt/quillwin >/dev/null
run_headless "$tmp/stage/opt/quillwin/bin/quillwin"
[[ -f $tmp/stage/opt/quillwin/share/terminfo/q/quill ]]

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
