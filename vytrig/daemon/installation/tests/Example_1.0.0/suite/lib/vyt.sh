# Shell helpers for the example test cases: each call posts a JSON body to
# the runner's callback API. The body goes through standard input so that
# the secret never shows in the process list.
base="http://127.0.0.1:${VYT_SERVER_PORT}"
auth="\"secret\":\"${VYT_SECRET}\",\"uniqueId\":\"${VYT_UNIQUE_ID}\""

vyt_call() {  # operation json-fields-after-auth
  printf '{%s%s}' "$auth" "$2" |
    curl -s -S -X POST -H 'Content-Type: application/json' --data-binary @- "$base/$1/v1"
}

# The run context's value at a JSON path, as JSON text.
vyt_context_value() {
  vyt_call getContextValue ",\"jsonPath\":\"$1\"" |
    sed -n 's/.*"value":"\([^"]*\)".*/\1/p' | base64 -d
}

vyt_store() {  # key json-value
  vyt_call setContextValue ",\"key\":\"$1\",\"value\":$2" >/dev/null
}

# Runs a command on the runner's host; its output goes to a file in this
# test case's artifacts folder. Prints the exit code.
vyt_host() {  # output-file cmd [args as a JSON list]
  vyt_call executeOnHost ",\"command\":{\"cmd\":\"$2\",\"args\":${3:-[]}},\"stdOutFile\":\"$1\"" |
    sed -n 's/.*"exitCode":\(-\{0,1\}[0-9]*\).*/\1/p'
}

vyt_pass() {
  vyt_call sendResult ",\"testResult\":{\"testCaseName\":\"$1\",\"passed\":true}" >/dev/null
}

vyt_fail() {  # name message
  message=$(printf '%s' "$2" | sed 's/[\\"]/\\&/g')
  vyt_call sendResult ",\"testResult\":{\"testCaseName\":\"$1\",\"failure\":{\"type\":\"check\",\"message\":\"$message\"}}" >/dev/null
}
