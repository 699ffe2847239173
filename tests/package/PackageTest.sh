#!/usr/bin/env bash
# Builds the Debian package from this build folder, unpacks it into a scratch root and uses it
# there as an installed program: the packaged quorvane-cli runs as an unprivileged user with an
# empty home folder and keeps its options under that home; the metadata passes the desktop's
# validators. Usage: PackageTest.sh BUILD-FOLDER EXAMPLES-FOLDER VERSION
set -u
BUILD="$1"
EXAMPLES="$2"
VERSION="$3"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
chmod 755 "$WORK"  # the unprivileged user walks through it
passes=0
failures=0
check() {  # check NAME command...: passes when the command succeeds
  local name="$1"; shift
  local out
  if out="$("$@" 2>&1)"; then
    echo "ok: $name"; passes=$((passes + 1))
  else
    echo "FAIL: $name"; echo "$out" | tail -n 20; failures=$((failures + 1))
  fi
}

(cd "$BUILD" && cpack -G DEB -B "$WORK/dist" >"$WORK/cpack.log" 2>&1) || { tail -n 30 "$WORK/cpack.log"; echo "cpack failed"; exit 1; }
DEB="$WORK/dist/quorvane_${VERSION}_$(dpkg --print-architecture).deb"
[ -f "$DEB" ] || { ls "$WORK/dist"; echo "no $DEB"; exit 1; }

check "package name and version" bash -c "[ \"\$(dpkg-deb -f '$DEB' Package Version | tr '\n' ' ')\" = 'Package: quorvane Version: $VERSION ' ]"
check "dependencies read from the libraries" bash -c "dpkg-deb -f '$DEB' Depends | grep -q 'libc6' && dpkg-deb -f '$DEB' Depends | grep -q 'libqt6widgets6'"
check "every part is packaged" bash -c "dpkg-deb -c '$DEB' >'$WORK/contents' && for f in \
    ./usr/bin/quorvane ./usr/bin/quorvane-cli ./usr/lib/quorvane/quorvane ./usr/lib/quorvane/quorvane-cli \
    ./usr/lib/quorvane/QuorvaneInstructions.pdf ./usr/share/applications/quorvane.desktop \
    ./usr/share/icons/hicolor/scalable/apps/quorvane.svg ./usr/share/metainfo/example.quorvane.Quorvane.metainfo.xml \
    ./usr/share/mime/packages/quorvane.xml ./usr/share/man/man1/quorvane.1 ./usr/share/man/man1/quorvane-cli.1 \
    ./usr/share/bash-completion/completions/quorvane-cli; do grep -q \" \$f\\( \\|\$\\)\" '$WORK/contents' || { echo missing \$f; exit 1; }; done"

ROOT="$WORK/root"
dpkg-deb -x "$DEB" "$ROOT" || { echo "dpkg-deb -x failed"; exit 1; }
SHARE="$ROOT/usr/share"
check "desktop entry" desktop-file-validate "$SHARE/applications/quorvane.desktop"
check "desktop entry opens signal data files" grep -qx 'MimeType=application/x-quorvane-signals;' "$SHARE/applications/quorvane.desktop"
check "AppStream metainfo" appstreamcli validate --no-net "$SHARE/metainfo/example.quorvane.Quorvane.metainfo.xml"
check "AppStream release is this version" grep -q "<release version=\"$VERSION\"" "$SHARE/metainfo/example.quorvane.Quorvane.metainfo.xml"
check "MIME type" bash -c "cp -r '$SHARE/mime' '$WORK/mime' && update-mime-database '$WORK/mime' && grep -q 'application/x-quorvane-signals' '$WORK/mime/globs2'"
check "manual pages" bash -c "grep -q '^\\.TH QUORVANE-CLI \"1\"' '$SHARE/man/man1/quorvane-cli.1' && grep -q 'signals' '$SHARE/man/man1/quorvane-cli.1' && grep -q '^\\.TH QUORVANE \"1\"' '$SHARE/man/man1/quorvane.1'"
check "versions" bash -c "[ \"\$('$ROOT/usr/bin/quorvane-cli' --version)\" = 'quorvane-cli $VERSION' ] && [ \"\$('$ROOT/usr/bin/quorvane' --version)\" = 'quorvane $VERSION' ]"

# Bash completion: the packaged script offers options, time frame names and commands.
complete_words() {  # complete_words WORD...: the candidates for the last word
  bash -c 'source "$0"; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _quorvane_cli; printf "%s\n" "${COMPREPLY[@]}"' \
    "$SHARE/bash-completion/completions/quorvane-cli" "$@"
}
check "completion of commands" bash -c "[ \"\$($(declare -f complete_words); SHARE='$SHARE'; complete_words quorvane-cli i)\" = import ]"
check "completion of options" bash -c "$(declare -f complete_words); SHARE='$SHARE'; complete_words quorvane-cli signals --ti | grep -qx -- --timeframe"
check "completion of the watch command's options" bash -c "$(declare -f complete_words); SHARE='$SHARE'; complete_words quorvane-cli watch --r | grep -qx -- --runs"
check "completion of time frames" bash -c "$(declare -f complete_words); SHARE='$SHARE'; complete_words quorvane-cli signals --timeframe '4' | grep -qx '4\\\\ Hours'"

# The installed quorvane-cli as an unprivileged user with an empty home folder.
HOME_DIR="$WORK/home"
mkdir -p "$HOME_DIR"
cp "$EXAMPLES/EURUSD-M15.csv" "$HOME_DIR/"
RUN_AS=()
if [ "$(id -u)" -ne 0 ]; then
  echo "running as $(id -un), who is no administrator"
elif id nobody >/dev/null 2>&1 && command -v setpriv >/dev/null; then
  chown -R nobody "$HOME_DIR"
  RUN_AS=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
elif id nobody >/dev/null 2>&1 && command -v runuser >/dev/null; then
  chown -R nobody "$HOME_DIR"
  RUN_AS=(runuser -u nobody --)
else
  echo "SKIP: running as root and no unprivileged user to switch to (no 'nobody', setpriv or runuser)"
  echo "$passes passed, $failures failed, 1 skipped"
  exit 77
fi
installed() {
  "${RUN_AS[@]}" env -i HOME="$HOME_DIR" PATH=/usr/bin:/bin LANG=C.UTF-8 "$ROOT/usr/bin/quorvane-cli" "$@"
}
check "signals of an example as a user" bash -c "$(declare -f installed); RUN_AS=(${RUN_AS[*]}); ROOT='$ROOT'; HOME_DIR='$HOME_DIR'; \
  installed signals --file '$HOME_DIR/EURUSD-M15.csv' --seed 1 --json | grep -q '^{\"short\":{\"signal\":\"'"
check "options stored under the user's home" bash -c "grep -q '^StopLoss[0-6]=' '$HOME_DIR/.config/quorvane/SYS' && \
  [ \"\$(stat -c %U '$HOME_DIR/.config/quorvane/SYS')\" = \"\$(stat -c %U '$HOME_DIR')\" ] && \
  [ \"\$(stat -c %a '$HOME_DIR/.config')\" = 700 ]"
check "nothing written into the installation" bash -c "[ -z \"\$(find '$ROOT' -newer '$DEB' -type f)\" ]"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
