#!/bin/sh
# Stands in for systemctl in the tests. Every call appends its arguments, as one line, to the
# file named by ZUL_FAKE_SYSTEMCTL_CALLS. "is-active" prints ZUL_FAKE_SYSTEMCTL_STATE
# ("inactive" when unset) and, as systemctl does, succeeds only for "active". A command named in
# the blank-separated list ZUL_FAKE_SYSTEMCTL_FAIL exits with status 1.
# A packaged unit (one in ZUL_SYSTEMD_PACKAGED_DIR) is enabled as systemctl does it, by a link
# in ZUL_SYSTEMD_DIR's multi-user.target.wants; "is-enabled" reports that link.
if [ -n "$ZUL_FAKE_SYSTEMCTL_CALLS" ]; then
  printf '%s\n' "$*" >> "$ZUL_FAKE_SYSTEMCTL_CALLS"
fi
for failing in $ZUL_FAKE_SYSTEMCTL_FAIL; do
  [ "$1" = "$failing" ] && exit 1
done
wants="$ZUL_SYSTEMD_DIR/multi-user.target.wants"
case "$1" in
  is-active)
    state=${ZUL_FAKE_SYSTEMCTL_STATE-inactive}
    printf '%s\n' "$state"
    [ "$state" = active ] || exit 3
    ;;
  is-enabled)
    if [ -L "$wants/$2" ]; then echo enabled; else echo disabled; exit 1; fi
    ;;
  enable)
    if [ -n "$ZUL_SYSTEMD_PACKAGED_DIR" ] && [ -f "$ZUL_SYSTEMD_PACKAGED_DIR/$2" ]; then
      mkdir -p "$wants" && ln -sf "$ZUL_SYSTEMD_PACKAGED_DIR/$2" "$wants/$2"
    fi
    ;;
  disable)
    rm -f "$wants/$2"
    ;;
esac
exit 0
