#!/bin/sh
# Runs a Windows program under wine with wine's own diagnostics silenced, so
# that what reaches standard error is the program's alone.
export WINEDEBUG=-all
# One prefix per user, made once and shared by every clone and build: a prefix
# is some 700 MB and takes a while to make.
export WINEPREFIX="${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/single_linked_list/wine-prefix}"

# Wine reports on standard error while it makes a new prefix, so the prefix is
# made first, apart from the program, with that report discarded. The lock
# keeps two test runs from making it at once.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            wineboot --init </dev/null >/dev/null 2>&1
            wineserver --wait
        fi
    ) 9>"$WINEPREFIX.lock"
fi

# Wine's server and background services outlive a program that starts them,
# holding its output open until they stop. Start them apart from the program
# (a no-op when they run already) and keep them for a minute after use.
wineserver --persistent=60 </dev/null >/dev/null 2>&1
wine wineboot </dev/null >/dev/null 2>&1

exec wine "$@"
