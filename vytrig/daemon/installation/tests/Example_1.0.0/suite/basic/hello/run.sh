#!/bin/sh
# Passes when the runner answers with the device it was started for and a
# host command runs.
. ../../lib/vyt.sh
device=$(vyt_context_value '$.device.id')
echo "hello: device $device (argument $1)"
code=$(vyt_host host.txt uname '["-s"]')
echo "hello: host command exited with $code"
vyt_store greeting '"hello from the example suite"'
if [ "$device" = "\"$1\"" ] && [ "$code" = 0 ]; then
  vyt_pass hello
else
  vyt_fail hello "device $device, host command exit code $code"
fi
