#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the tree: programs, converter off PATH,
# desktop entry, icons, file type and manual pages; then runs both programs from there.
# Usage: install_tree_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
for f in bin/nimbra-decoder bin/nimbra-cli bin/nimbra-server lib/nimbra/nconvert; do
  [[ -x $prefix/$f ]] || fail "$f is not installed"
done
for f in share/applications/nimbra-decoder.desktop \
         share/icons/hicolor/scalable/apps/nimbra-decoder.svg \
         share/icons/hicolor/16x16/apps/nimbra-decoder.png \
         share/icons/hicolor/48x48/apps/nimbra-decoder.png \
         share/icons/hicolor/256x256/apps/nimbra-decoder.png \
         share/mime/packages/nimbra-decoder.xml \
         share/man/man1/nimbra-decoder.1.gz share/man/man1/nimbra-cli.1.gz \
         share/nimbra/web/index.html share/nimbra/web/app.js lib/systemd/system/nimbra-server.service; do
  [[ -s $prefix/$f ]] || fail "$f is not installed"
done
[[ -e $prefix/bin/nconvert ]] && fail "nconvert is on PATH"

desktop=$prefix/share/applications/nimbra-decoder.desktop
grep -qx 'Categories=HamRadio;Science;' "$desktop" || fail "desktop entry categories"
grep -qx 'Exec=nimbra-decoder %F' "$desktop" || fail "desktop entry Exec"
# Only the program's own capture type: no offer for every text or CSV file.
grep -qx 'MimeType=application/x-kiss-capture;' "$desktop" || fail "desktop entry MIME types"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" | { grep -v ': hint: ' || true; } | grep . && fail "desktop entry"
fi
if command -v update-mime-database >/dev/null; then
  update-mime-database "$prefix/share/mime" || fail "MIME type"
  grep -q 'application/x-kiss-capture:\*\.kss' "$prefix/share/mime/globs" || fail "*.kss glob"
fi
# The command line's page is its help; the window's page knows the later additions.
cli_page=$(gzip -dc "$prefix/share/man/man1/nimbra-cli.1.gz")
for option in live record duration archive from info limits pictures explain json quiet version; do
  grep -qF -- "\\-\\-$option" <<<"$cli_page" || fail "nimbra-cli.1 lacks --$option"
done
window_page=$(gzip -dc "$prefix/share/man/man1/nimbra-decoder.1.gz")
for text in F7 F8 'Connect to KISS Server' limits.csv archive.sqlite nimbra-decoder.conf; do
  grep -qF "$text" <<<"$window_page" || fail "nimbra-decoder.1 lacks $text"
done
if command -v man >/dev/null; then
  for page in nimbra-decoder nimbra-cli; do
    MANWIDTH=80 man -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null | grep . && fail "$page.1"
  done
fi
[[ $(file -b --mime-type "$prefix/share/icons/hicolor/48x48/apps/nimbra-decoder.png") == image/png ]] ||
  fail "icon is no PNG"

# Both programs from their installed paths, in a folder of their own.
work=$prefix/work
mkdir -p "$work"
cp "$source/examples/pass_kiss.kss" "$work/"
(cd "$work" && "$prefix/bin/nimbra-cli" --csv pass_kiss.kss >/dev/null) || fail "nimbra-cli"
[[ -s $work/pass_kiss_beacon.csv ]] || fail "nimbra-cli wrote no CSV"
QT_QPA_PLATFORM=offscreen "$prefix/bin/nimbra-decoder" --version | grep -q '^nimbra-decoder ' ||
  fail "nimbra-decoder --version"
# The server from its installed path: it finds its page beside itself and stops on SIGTERM.
"$prefix/bin/nimbra-server" --archive "$work/archive.sqlite" --listen 127.0.0.1:0 2>"$work/server.log" &
server=$!
for _ in $(seq 50); do grep -q 'serving' "$work/server.log" && break; sleep 0.1; done
port=$(sed -n 's|.*http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/server.log")
[[ -n $port ]] || { kill "$server"; fail "nimbra-server did not start"; }
exec 3<>"/dev/tcp/127.0.0.1/$port"
printf 'GET / HTTP/1.0\r\n\r\n' >&3
grep -q 'NIMBRA mission' <&3 || { kill "$server"; fail "nimbra-server serves no page"; }
exec 3<&-
kill -TERM "$server"
wait "$server" || fail "nimbra-server did not stop cleanly"
grep -q 'stopped' "$work/server.log" || fail "nimbra-server did not log its stop"
echo "install tree OK"
