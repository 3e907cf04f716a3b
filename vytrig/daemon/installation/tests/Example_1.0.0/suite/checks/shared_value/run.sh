#!/bin/sh
# Fails on purpose, to show a failure in the reports.
. ../../lib/vyt.sh
greeting=$(vyt_context_value greeting)
echo "shared_value: hello stored $greeting"
if [ "$greeting" = '"goodbye"' ]; then
  vyt_pass shared_value
else
  vyt_fail shared_value "expected goodbye, hello stored $greeting"
fi
