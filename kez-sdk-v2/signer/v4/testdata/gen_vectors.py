#!/usr/bin/env python3
"""Independent reference for the second-generation (metrics) request signature.

Written from the signing algorithm with the Python standard library only
(hashlib, hmac); it shares no code with the C++ signer. It prints the vector
file that signer_vectors_test.cpp reads; the test also re-runs this script and
compares its output with the checked-in file.

    python3 gen_vectors.py > vectors.json
"""
import datetime
import hashlib
import hmac
import json
import sys

UNRESERVED = set(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.~")


def form_escape(text):
    out = []
    for b in text.encode("utf-8"):
        if b in UNRESERVED:
            out.append(chr(b))
        elif b == 0x20:
            out.append("+")
        else:
            out.append("%%%02X" % b)
    return "".join(out)


def escape_path(path):
    return "".join(chr(b) if (b in UNRESERVED or b == ord("/")) else "%%%02X" % b for b in path.encode("utf-8"))


def form_decode(s):
    raw, data, i = bytearray(), s.encode("utf-8"), 0
    while i < len(data):
        c = data[i]
        if c == ord("+"):
            raw.append(0x20)
        elif c == ord("%"):
            raw.append(int(data[i + 1:i + 3].decode(), 16))
            i += 2
        else:
            raw.append(c)
        i += 1
    return raw.decode("utf-8")


def strip_excess_spaces(s):
    s = s.strip(" ")
    while "  " in s:
        s = s.replace("  ", " ")
    return s


def port_only(hp):
    if ":" not in hp:
        return ""
    if "]:" in hp:
        return hp.split("]:", 1)[1]
    if "]" not in hp:
        return hp.split(":", 1)[1]
    return ""


def strip_port(hp):
    if ":" not in hp:
        return hp
    if "]" not in hp:
        return hp.split(":", 1)[0]
    if hp.startswith("["):
        return hp[1:].split("]", 1)[0]
    return hp.split("]", 1)[0]


def uri_path(case):
    opaque = case.get("opaque", "")
    if opaque:
        op = opaque.split("?", 1)[0]
        if op.startswith("//"):
            op = op[2:]
        i = op.find("/")
        return "/" if i < 0 else op[i:]
    return case["path"] or "/"


def sign(case):
    headers = {n: list(v) for n, v in case.get("headers", [])}
    host_override = case.get("host_override", "")
    when = datetime.datetime.fromtimestamp(case["time"], datetime.timezone.utc)
    long_time, short_date = when.strftime("%Y%m%dT%H%M%SZ"), when.strftime("%Y%m%d")
    token = case.get("token", "")

    query = {}
    for pair in case.get("raw_query", "").split("&"):
        if pair:
            k, _, v = pair.partition("=")
            query.setdefault(form_decode(k), []).append(form_decode(v))

    headers["X-Vup-Date"] = [long_time]
    if token:
        headers["X-Vup-Security-Token"] = [token]
    for k in query:
        query[k].sort(key=lambda s: s.encode())

    host = host_override or case["host"]
    port = port_only(host)
    if port and ((case["scheme"].lower() == "http" and port == "80") or
                 (case["scheme"].lower() == "https" and port == "443")):
        host_override = strip_port(host)
    host = host_override or case["host"]

    scope = "/".join([short_date, case["region"], case["service"], "kez4_request"])
    credential = case["access_key_id"] + "/" + scope

    names = ["host"]
    values = {"host": [host]}
    if case.get("content_length", 0) > 0:
        names.append("content-length")
        values["content-length"] = [str(case["content_length"])]
    for name in sorted(headers, key=lambda s: s.encode()):
        if name in ("Authorization", "User-Agent", "X-Vupn-Trace-Id"):
            continue
        lower = name.lower()
        if lower == "content-length":
            continue
        if lower not in values:
            names.append(lower)
            values[lower] = []
        values[lower] += headers[name]
    names.sort(key=lambda s: s.encode())
    signed_headers = ";".join(names)
    canonical_headers = ""
    for n in names:
        if n == "host":
            canonical_headers += "host:" + strip_excess_spaces(host) + "\n"
        else:
            canonical_headers += n + ":" + ",".join(
                strip_excess_spaces(v).strip(" \t\n\v\f\r") for v in values[n]) + "\n"

    parts = []
    for k in sorted(query, key=lambda s: s.encode()):
        for v in query[k]:
            parts.append(form_escape(k) + "=" + form_escape(v))
    canonical_query = "&".join(parts).replace("+", "%20")

    path = escape_path(uri_path(case))
    payload_hash = hashlib.sha256(case.get("body", "").encode("utf-8")).hexdigest()
    canonical = "\n".join([case["method"], path, canonical_query, canonical_headers, signed_headers, payload_hash])
    string_to_sign = "\n".join(["KEZ4-HMAC-SHA256", long_time, scope,
                                hashlib.sha256(canonical.encode()).hexdigest()])

    def mac(key, msg):
        return hmac.new(key, msg.encode(), hashlib.sha256).digest()
    key = mac(mac(mac(mac(("KEZ4" + case["secret"]).encode(), short_date), case["region"]), case["service"]),
              "kez4_request")
    signature = hmac.new(key, string_to_sign.encode(), hashlib.sha256).hexdigest()
    headers["Authorization"] = ["KEZ4-HMAC-SHA256 Credential=" + credential + ", SignedHeaders=" + signed_headers +
                                ", Signature=" + signature]
    return {
        "canonical_request": canonical, "string_to_sign": string_to_sign, "signature": signature,
        "signed_headers": signed_headers, "raw_query": canonical_query, "host_override": host_override,
        "headers": [[n, headers[n]] for n in sorted(headers, key=lambda s: s.encode())],
    }


BASE = {
    "method": "POST", "scheme": "https", "host": "metrics.vyt.example", "path": "/prod/metrics",
    "service": "execute-api", "region": "us-west-2", "time": 1706745599,
    "access_key_id": "AKIDEXAMPLE", "secret": "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY",
}
UPLOAD = '{"header":{"dimensions":{"host_os":"linux"}},"payload":[{"name":"vyt_start","value":1}]}'


def case(name, **kw):
    c = dict(BASE)
    c.update(name=name, **kw)
    return c


CASES = [
    case("metrics upload", body=UPLOAD, content_length=len(UPLOAD),
         headers=[["Content-Type", ["application/json"]], ["User-Agent", ["Go-http-client/1.1"]]]),
    case("metrics upload with session token", body=UPLOAD, content_length=len(UPLOAD), token="SESSION/TOKEN+=",
         headers=[["Content-Type", ["application/json"]]]),
    case("reachability probe without body", method="GET"),
    case("default https port dropped", host="metrics.vyt.example:443", method="GET"),
    case("other port kept", host="metrics.vyt.example:8443", method="GET"),
    case("default http port dropped from override", scheme="http", host="127.0.0.1:9000",
         host_override="metrics.local:80", method="GET"),
    case("header blanks and case-differing names",
         headers=[["X-Extra", ["  a   b  "]], ["x-extra", ["c"]], ["Authorization", ["old"]],
                  ["X-Vupn-Trace-Id", ["Root=1"]]]),
    case("content-length header ignored without length", headers=[["Content-Length", ["99"]]]),
    case("sorted query and blank value", method="GET", raw_query="b=2&a=3&a=1&s=x y&p=%2B"),
    case("path escaped twice", method="GET", path="/prod/a%20b/c%25d"),
    case("opaque path", method="GET", opaque="//metrics.vyt.example/prod/x y?ignored"),
]


def main():
    out = [{"input": c, "expect": sign(c)} for c in CASES]
    json.dump(out, sys.stdout, indent=1, sort_keys=True, ensure_ascii=True)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
