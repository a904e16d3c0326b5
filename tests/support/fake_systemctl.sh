#!/bin/sh
# Stands in for systemctl in the tests. Every call appends its arguments, as one line, to the
# file named by ZUL_FAKE_SYSTEMCTL_CALLS. "is-active" prints ZUL_FAKE_SYSTEMCTL_STATE
# ("inactive" when unset) and, as systemctl does, succeeds only for "active". A command named in
# the blank-separated list ZUL_FAKE_SYSTEMCTL_FAIL exits with status 1.
if [ -n "$ZUL_FAKE_SYSTEMCTL_CALLS" ]; then
  printf '%s\n' "$*" >> "$ZUL_FAKE_SYSTEMCTL_CALLS"
fi
for failing in $ZUL_FAKE_SYSTEMCTL_FAIL; do
  [ "$1" = "$failing" ] && exit 1
done
if [ "$1" = is-active ]; then
  state=${ZUL_FAKE_SYSTEMCTL_STATE-inactive}
  printf '%s\n' "$state"
  [ "$state" = active ] || exit 3
fi
exit 0
