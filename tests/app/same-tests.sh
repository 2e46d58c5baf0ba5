#!/bin/bash
# Fails when the test binary ($1) holds enabled tests other than the names given after it.
bin="$1"
shift
listed=$("$bin" --gtest_list_tests | awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }' | grep -v '\.DISABLED_' | sort)
given=$(printf '%s\n' "$@" | sort)
if [ "$listed" != "$given" ]; then
  echo "the ctest entries and the binary's tests differ:"
  diff <(echo "$given") <(echo "$listed")
  exit 1
fi
echo "$# tests, each its own entry"
