#!/bin/sh
# Prints its arguments and passes.
echo "echo test case: $*"
exit 0
