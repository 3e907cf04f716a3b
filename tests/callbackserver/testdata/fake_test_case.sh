#!/bin/sh
# A test-case process in miniature: talks to the runner's callback API the
# way a test suite does and prints one line per answer:
#   <step> <status> <body>
set -u
base="http://127.0.0.1:${VYT_SERVER_PORT}"

call() {  # step operation json-body-without-secret
  step=$1 op=$2 body=$3
  out=$(printf '%s' "$body" | curl -s -S -X POST -H 'Content-Type: application/json' \
        --data-binary @- -w ' %{http_code}' "$base/$op/v1")
  status=${out##* }
  printf '%s %s %s\n' "$step" "$status" "${out% *}"
}

auth="\"secret\":\"${VYT_SECRET}\",\"uniqueId\":\"${VYT_UNIQUE_ID}\""

call get getContextValue "{$auth,\"jsonPath\":\"\$.device.id\"}"
call set setContextValue "{$auth,\"key\":\"ota.bucket\",\"value\":\"b-7\"}"
call get-set getContextValue "{$auth,\"jsonPath\":\"ota.bucket\"}"
call host executeOnHost "{$auth,\"command\":{\"cmd\":\"sh\",\"args\":[\"-c\",\"echo built; echo warn >&2\"]},\"stdOutFile\":\"build/out.log\",\"stdErrFile\":\"build/err.log\"}"
call host-timeout executeOnHost "{$auth,\"command\":{\"cmd\":\"sh\",\"args\":[\"-c\",\"sleep 30 & sleep 30\"],\"timeout\":500000000}}"
call result sendResult "{$auth,\"testResult\":{\"passed\":true,\"duration\":5}}"
call wrong-secret getContextValue "{\"secret\":\"not-it\",\"uniqueId\":\"${VYT_UNIQUE_ID}\",\"jsonPath\":\"device\"}"
call malformed getContextValue "{$auth,"
call unknown-id getContextValue "{\"secret\":\"${VYT_SECRET}\",\"uniqueId\":\"nobody_here\",\"jsonPath\":\"device\"}"
call crash getContextValue "{$auth,\"jsonPath\":\"\$.crash\"}"
call after-crash getContextValue "{$auth,\"jsonPath\":\"\$.device.id\"}"

# Poll for cancellation every 100 ms, as test suites do, until it comes.
i=0
while [ $i -lt 100 ]; do
  out=$(printf '%s' "{$auth}" | curl -s -S -X POST --data-binary @- "$base/pollForNotifications/v1")
  case $out in
    *'"cancellationRequested":true'*) echo "poll-cancelled 200 $out"; exit 0 ;;
  esac
  [ $i -eq 0 ] && echo "poll 200 $out"
  i=$((i + 1))
  sleep 0.1
done
echo "poll-never-cancelled"
exit 1
