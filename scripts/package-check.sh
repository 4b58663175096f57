#!/usr/bin/env bash
# CI: builds the Debian package, checks its contents and control data, installs it with dpkg,
# runs both programs from their installed paths, and removes it again. Needs root.
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(scripts/package.sh | tail -n 1)
echo "== $deb"
fail() { echo "FAIL: $*" >&2; exit 1; }

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/nimbra-decoder ./usr/bin/nimbra-cli ./usr/bin/nimbra-server \
         ./usr/lib/nimbra/nconvert ./usr/lib/systemd/system/nimbra-server.service \
         ./usr/share/nimbra/web/index.html ./usr/share/nimbra/web/app.js \
         ./usr/share/applications/nimbra-decoder.desktop \
         ./usr/share/icons/hicolor/scalable/apps/nimbra-decoder.svg \
         ./usr/share/icons/hicolor/48x48/apps/nimbra-decoder.png \
         ./usr/share/mime/packages/nimbra-decoder.xml \
         ./usr/share/man/man1/nimbra-decoder.1.gz ./usr/share/man/man1/nimbra-cli.1.gz; do
  grep -qx -- "$f" <<<"$contents" || fail "$f missing from the package"
done
grep -q '^\./usr/bin/nconvert$' <<<"$contents" && fail "nconvert is on PATH"

control=$(dpkg-deb -I "$deb")
depends=$(sed -n 's/^ Depends: //p' <<<"$control")
echo "Depends: $depends"
for p in libqt6widgets6 libqt6gui6 libqt6core6 libqt6svg6 libqcustomplot2.1-qt6 libstdc++6 libc6 \
         fonts-dejavu-core; do
  grep -q "\b$p\b" <<<"$depends" || fail "Depends lacks $p"
done
grep -q '^ Package: nimbra$' <<<"$control" || fail "package name"
grep -q '^ Section: hamradio$' <<<"$control" || fail "section"

dpkg -i "$deb" >/dev/null
trap 'dpkg -r nimbra >/dev/null' EXIT
work=$(mktemp -d)
cp examples/pass_kiss.kss "$work/"
(cd "$work" && /usr/bin/nimbra-cli --csv pass_kiss.kss)
[[ -s $work/pass_kiss_beacon.csv ]] || fail "nimbra-cli wrote no CSV"
rm -rf "$work"
QT_QPA_PLATFORM=offscreen /usr/bin/nimbra-decoder --version
[[ -x /usr/lib/nimbra/nconvert ]] || fail "converter not installed"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate /usr/share/applications/nimbra-decoder.desktop
fi
grep -q '^ExecStart=/usr/bin/nimbra-server ' /usr/lib/systemd/system/nimbra-server.service ||
  fail "the unit does not start /usr/bin/nimbra-server"
if command -v systemctl >/dev/null && [[ -d /run/systemd/system ]]; then
  [[ $(systemctl is-enabled nimbra-server 2>/dev/null || true) != enabled ]] || fail "unit enabled"
fi
work=$(mktemp -d)
/usr/bin/nimbra-server --archive "$work/archive.sqlite" --listen 127.0.0.1:0 2>"$work/log" &
server=$!
for _ in $(seq 50); do grep -q 'serving' "$work/log" && break; sleep 0.1; done
kill -TERM "$server"
wait "$server" || fail "nimbra-server did not stop cleanly"
grep -q 'serving' "$work/log" || fail "nimbra-server did not start"
rm -rf "$work"
echo "package OK"
