#!/usr/bin/env bash
# Makes the Debian package from the release build and checks it as a user
# would meet it: its dependencies resolve on this system, and once unpacked
# (into a scratch root, so this machine stays as it is) kelvrane-cli runs from
# PATH, and the menu entry, the AppStream file, the manual pages and the
# copyright file pass desktop-file-validate, appstreamcli and lintian.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/release
scratch=$(mktemp -d)
trap 'rm -rf "${scratch}"' EXIT
fail() { echo "test-package: $*" >&2; exit 1; }

cmake --build --preset release
(cd "${build}" && cpack -G DEB -B "${scratch}/out" >/dev/null)
debs=("${scratch}"/out/kelvrane_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one kelvrane_*.deb, got: ${debs[*]}"
deb=${debs[0]}
echo "test-package: ${deb##*/}"

depends=$(dpkg-deb -f "${deb}" Depends)
for needed in libqt6widgets6 fonts-ipafont-gothic fonts-liberation; do
  [[ ${depends} == *"${needed}"* ]] || fail "Depends lacks ${needed}: ${depends}"
done
# What apt would do with it: fails when a dependency cannot be had.
apt-get install --simulate -qq "${deb}" >/dev/null 2>"${scratch}/apt.err" ||
  { cat "${scratch}/apt.err" >&2; fail "apt cannot install the package"; }

root=${scratch}/root
dpkg-deb -x "${deb}" "${root}"
app_id=org.example.Kelvrane
for file in usr/bin/kelvrane usr/bin/kelvrane-cli \
    "usr/share/applications/${app_id}.desktop" "usr/share/metainfo/${app_id}.metainfo.xml" \
    usr/share/icons/hicolor/16x16/apps/kelvrane.png usr/share/icons/hicolor/32x32/apps/kelvrane.png \
    usr/share/icons/hicolor/128x128/apps/kelvrane.png \
    usr/share/man/man1/kelvrane.1.gz usr/share/man/man1/kelvrane-cli.1.gz \
    usr/share/doc/kelvrane/copyright usr/share/doc/kelvrane/changelog.gz; do
  [ -e "${root}/${file}" ] || fail "the package lacks /${file}"
done

# From PATH, as after apt install. --version where the program has it, else
# at least --help must answer.
export PATH="${root}/usr/bin:${PATH}"
[ "$(command -v kelvrane-cli)" = "${root}/usr/bin/kelvrane-cli" ] || fail "kelvrane-cli is not the unpacked one"
if ! kelvrane-cli --version; then
  kelvrane-cli --help >/dev/null || fail "kelvrane-cli answers neither --version nor --help"
fi

desktop-file-validate "${root}/usr/share/applications/${app_id}.desktop"
appstreamcli validate --no-net "${root}/usr/share/metainfo/${app_id}.metainfo.xml"
# Lintian checks the whole package; its errors, and its findings on the manual
# pages and on the copyright file (made from LICENSE), are ours to fix here.
lintian --no-tag-display-limit "${deb}" >"${scratch}/lintian.txt" 2>&1 || true
if grep -E '^E: ' "${scratch}/lintian.txt"; then
  fail "lintian reports errors on the package"
fi
if grep -E 'manpage|manual-page|groff' "${scratch}/lintian.txt"; then
  fail "lintian finds fault with the manual pages"
fi
if grep -E 'copyright|dep5' "${scratch}/lintian.txt"; then
  fail "lintian finds fault with the copyright file"
fi
echo "test-package: OK"
