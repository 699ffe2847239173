#!/usr/bin/env bash
# Builds the Debian package from this build folder, checks it as Debian would (lintian) and
# unpacks it into a scratch root to use it there as an installed program: the packaged
# quorvane-cli runs as an unprivileged user with an empty home folder and keeps its options
# under that home; the metadata passes the desktop's validators; a .SAV file is ours by name.
# Usage: PackageTest.sh BUILD-FOLDER VERSION DEBIAN-VERSION README
set -u
BUILD="$1"
VERSION="$2"
DEBIAN_VERSION="$3"
README="$4"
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
DEB="$WORK/dist/quorvane_${DEBIAN_VERSION}_$(dpkg --print-architecture).deb"
[ -f "$DEB" ] || { ls "$WORK/dist"; echo "no $DEB"; exit 1; }

check "package name and version" bash -c "[ \"\$(dpkg-deb -f '$DEB' Package Version | tr '\n' ' ')\" = 'Package: quorvane Version: $DEBIAN_VERSION ' ]"
check "dependencies read from the libraries" bash -c "dpkg-deb -f '$DEB' Depends | grep -q 'libc6' && dpkg-deb -f '$DEB' Depends | grep -q 'libqt6widgets6'"
check "xdg-utils recommended" bash -c "[ \"\$(dpkg-deb -f '$DEB' Recommends)\" = xdg-utils ]"
check "every part is packaged" bash -c "dpkg-deb -c '$DEB' >'$WORK/contents' && for f in \
    ./usr/bin/quorvane ./usr/bin/quorvane-cli ./usr/lib/quorvane/quorvane ./usr/lib/quorvane/quorvane-cli \
    ./usr/share/doc/quorvane/QuorvaneInstructions.pdf ./usr/share/doc/quorvane/copyright \
    ./usr/share/doc/quorvane/changelog.Debian.gz ./usr/share/doc-base/quorvane \
    ./usr/share/quorvane/examples/EURUSD-M15.csv ./usr/share/applications/quorvane.desktop \
    ./usr/share/icons/hicolor/scalable/apps/quorvane.svg ./usr/share/metainfo/example.quorvane.Quorvane.metainfo.xml \
    ./usr/share/mime/packages/quorvane.xml ./usr/share/man/man1/quorvane.1.gz ./usr/share/man/man1/quorvane-cli.1.gz \
    ./usr/share/bash-completion/completions/quorvane-cli; do grep -q \" \$f\\( \\|\$\\)\" '$WORK/contents' || { echo missing \$f; exit 1; }; done"

# lintian: no error and no warning; each informational tag it still gives is explained in the
# README (a package made from a build without dpkg-buildflags lacks the hardening flags).
lintian --fail-on error,warning --display-info "$DEB" >"$WORK/lintian" 2>&1
status=$?
check "lintian finds no error and no warning" bash -c "[ $status -eq 0 ] || cat '$WORK/lintian'"
check "every informational tag is explained in the README" bash -c "cat '$WORK/lintian'; \
  for tag in \$(sed -n 's/^I: quorvane: \\([a-z0-9-]*\\).*/\\1/p' '$WORK/lintian' | sort -u); do \
    grep -qF -- \"\$tag\" '$README' || { echo \"not in the README: \$tag\"; exit 1; }; done"

ROOT="$WORK/root"
dpkg-deb -x "$DEB" "$ROOT" || { echo "dpkg-deb -x failed"; exit 1; }
SHARE="$ROOT/usr/share"
check "desktop entry" desktop-file-validate "$SHARE/applications/quorvane.desktop"
check "desktop entry opens signal data files" grep -qx 'MimeType=application/x-quorvane-signals;' "$SHARE/applications/quorvane.desktop"
check "AppStream metainfo" appstreamcli validate --no-net "$SHARE/metainfo/example.quorvane.Quorvane.metainfo.xml"
check "AppStream release is this version" grep -q "<release version=\"$VERSION\"" "$SHARE/metainfo/example.quorvane.Quorvane.metainfo.xml"
check "changelog of this version" bash -c "[ \"\$(zcat '$SHARE/doc/quorvane/changelog.Debian.gz' | dpkg-parsechangelog -l - -S Version)\" = '$DEBIAN_VERSION' ]"

# The MIME type as a desktop without its own tools finds it: xdg-mime on the shared database
# of this machine with the package's type added. A .SAV file is ours by its name alone, also
# where SPSS data files claim *.sav; an SPSS file is still SPSS's.
MIME_HOME="$WORK/mime-data"
mkdir -p "$MIME_HOME/mime/packages" "$WORK/mime-user"
cp /usr/share/mime/packages/*.xml "$MIME_HOME/mime/packages/"
cp "$SHARE/mime/packages/quorvane.xml" "$MIME_HOME/mime/packages/"
update-mime-database "$MIME_HOME/mime" >/dev/null 2>&1
mkdir -p "$WORK/files"
printf '[Main]\r\nVal_1_01=1.0842\r\n' >"$WORK/files/EURUSD.SAV"
printf 'plain text\n' >"$WORK/files/renamed.SAV"
printf '$FL2@(#) SPSS DATA FILE\n' >"$WORK/files/survey.sav"
filetype() {
  env -i PATH=/usr/bin:/bin HOME="$WORK" XDG_DATA_HOME="$WORK/mime-user" XDG_DATA_DIRS="$MIME_HOME" \
    xdg-mime query filetype "$1"
}
check "xdg-mime: a .SAV file is Quorvane's" bash -c "$(declare -f filetype); WORK='$WORK'; MIME_HOME='$MIME_HOME'; \
  [ \"\$(filetype '$WORK/files/EURUSD.SAV')\" = application/x-quorvane-signals ] && \
  [ \"\$(filetype '$WORK/files/renamed.SAV')\" = application/x-quorvane-signals ]"
check "xdg-mime: an SPSS .sav file stays SPSS's" bash -c "$(declare -f filetype); WORK='$WORK'; MIME_HOME='$MIME_HOME'; \
  [ \"\$(filetype '$WORK/files/survey.sav')\" = application/x-spss-sav ]"

# Manual pages: this version, the sections a manual page has, every option of every command.
man_text() { zcat "$SHARE/man/man1/$1.1.gz"; }
check "manual pages name this version" bash -c "$(declare -f man_text); SHARE='$SHARE'; \
  man_text quorvane-cli | grep -q '^\\.TH QUORVANE-CLI 1 .*\"Quorvane $VERSION\"' && \
  man_text quorvane | grep -q '^\\.TH QUORVANE 1 .*\"Quorvane $VERSION\"'"
check "manual pages have their sections" bash -c "$(declare -f man_text); SHARE='$SHARE'; for page in quorvane quorvane-cli; do \
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS '\"EXIT STATUS\"' ENVIRONMENT FILES EXAMPLES '\"SEE ALSO\"'; do \
    man_text \$page | grep -qx \".SH \$section\" || { echo \"\$page: no \$section\"; exit 1; }; done; done"
check "the manual describes every option of every command" bash -c "$(declare -f man_text); SHARE='$SHARE'; \
  for command in signals import backtest scan watch; do \
    for option in \$('$ROOT/usr/bin/quorvane-cli' help \$command | grep -o '^  --[a-z-]*' | sort -u); do \
      man_text quorvane-cli | sed 's/\\\\-/-/g' | grep -qF -- \"\$option\" || { echo \"\$command \$option\"; exit 1; }; done; done"
check "manual pages format without warnings" bash -c "for page in quorvane quorvane-cli; do \
  ! LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z '$SHARE/man/man1/'\$page.1.gz 2>&1 >/dev/null | grep .; done"
check "versions" bash -c "[ \"\$('$ROOT/usr/bin/quorvane-cli' --version)\" = 'quorvane-cli $VERSION' ] && [ \"\$('$ROOT/usr/bin/quorvane' --version)\" = 'quorvane $VERSION' ]"

# The desktop program without a desktop: its help with Qt's options, and one line that says why
# it cannot start.
check "quorvane --help-all answers without opening a window" bash -c "env -i PATH=/usr/bin:/bin HOME='$WORK' \
  '$ROOT/usr/bin/quorvane' --help-all | grep -q -- '--platform'"
check "quorvane --help fits 80 columns" bash -c "env -i PATH=/usr/bin:/bin HOME='$WORK' \
  '$ROOT/usr/bin/quorvane' --help >'$WORK/help' && ! awk 'length > 80' '$WORK/help' | grep ."
check "quorvane without a display says so in one line" bash -c "out=\$(env -i PATH=/usr/bin:/bin HOME='$WORK' \
  '$ROOT/usr/bin/quorvane' 2>&1); status=\$?; [ \$status -eq 1 ] && [ \"\$(echo \"\$out\" | wc -l)\" -eq 1 ] && \
  echo \"\$out\" | grep -q '^quorvane: needs a desktop.*quorvane-cli' || { echo \"status \$status: \$out\"; exit 1; }"

# Bash completion: the packaged script offers options, time frame names and commands.
complete_words() {  # complete_words WORD...: the candidates for the last word
  bash -c 'source "$0"; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _quorvane_cli; printf "%s\n" "${COMPREPLY[@]}"' \
    "$SHARE/bash-completion/completions/quorvane-cli" "$@"
}
check "completion of commands" bash -c "[ \"\$($(declare -f complete_words); SHARE='$SHARE'; complete_words quorvane-cli i)\" = import ]"
check "completion of options" bash -c "$(declare -f complete_words); SHARE='$SHARE'; complete_words quorvane-cli signals --ti | grep -qx -- --timeframe"
check "completion of the output options" bash -c "$(declare -f complete_words); SHARE='$SHARE'; \
  complete_words quorvane-cli backtest x.csv --o | grep -qx -- --output && complete_words quorvane-cli import x.csv --csv- | grep -qx -- --csv-file"
check "completion of the watch command's options" bash -c "$(declare -f complete_words); SHARE='$SHARE'; complete_words quorvane-cli watch --r | grep -qx -- --runs"
check "completion of the help command" bash -c "$(declare -f complete_words); SHARE='$SHARE'; complete_words quorvane-cli help b | grep -qx backtest"
check "completion of time frames" bash -c "$(declare -f complete_words); SHARE='$SHARE'; complete_words quorvane-cli signals --timeframe '4' | grep -qx '4\\\\ Hours'"

# The installed quorvane-cli as an unprivileged user with an empty home folder, reading the
# packaged examples.
HOME_DIR="$WORK/home"
mkdir -p "$HOME_DIR"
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
check "signals of a packaged example as a user" bash -c "$(declare -f installed); RUN_AS=(${RUN_AS[*]}); ROOT='$ROOT'; HOME_DIR='$HOME_DIR'; \
  installed signals --file '$SHARE/quorvane/examples/EURUSD-M15.csv' --seed 1 --json | grep -q '^{\"short\":{\"signal\":\"'"
check "options stored under the user's home" bash -c "grep -q '^StopLoss[0-6]=' '$HOME_DIR/.config/quorvane/SYS' && \
  [ \"\$(stat -c %U '$HOME_DIR/.config/quorvane/SYS')\" = \"\$(stat -c %U '$HOME_DIR')\" ] && \
  [ \"\$(stat -c %a '$HOME_DIR/.config')\" = 700 ]"
check "nothing written into the installation" bash -c "[ -z \"\$(find '$ROOT' -newer '$DEB' -type f)\" ]"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
