#!/usr/bin/env python3
"""Independent reference for the version-4 request signature.

Written straight from the signing algorithm with the Python standard library
only (hashlib, hmac), sharing no code with the C++ signer. It prints the
vector file that signer_vectors_test.cpp reads; the test also re-runs this
script and compares its output with the checked-in file.

    python3 gen_vectors.py > vectors.json
"""
import datetime
import hashlib
import hmac
import json
import sys

ALGORITHM = "KEZ4-HMAC-SHA256"
EMPTY_SHA = hashlib.sha256(b"").hexdigest()
UNSIGNED = "UNSIGNED-PAYLOAD"

REQUIRED_SIGNED = {
    "Cache-Control", "Content-Disposition", "Content-Encoding", "Content-Language", "Content-Md5",
    "Content-Type", "Expires", "If-Match", "If-Modified-Since", "If-None-Match", "If-Unmodified-Since",
    "Range", "X-Vup-Acl", "X-Vup-Copy-Source", "X-Vup-Copy-Source-If-Match",
    "X-Vup-Copy-Source-If-Modified-Since", "X-Vup-Copy-Source-If-None-Match",
    "X-Vup-Copy-Source-If-Unmodified-Since", "X-Vup-Copy-Source-Range",
    "X-Vup-Copy-Source-Server-Side-Encryption-Customer-Algorithm",
    "X-Vup-Copy-Source-Server-Side-Encryption-Customer-Key",
    "X-Vup-Copy-Source-Server-Side-Encryption-Customer-Key-Md5", "X-Vup-Grant-Full-control",
    "X-Vup-Grant-Read", "X-Vup-Grant-Read-Acp", "X-Vup-Grant-Write", "X-Vup-Grant-Write-Acp",
    "X-Vup-Metadata-Directive", "X-Vup-Mfa", "X-Vup-Request-Payer", "X-Vup-Server-Side-Encryption",
    "X-Vup-Server-Side-Encryption-Kez-Tolm-Key-Id", "X-Vup-Server-Side-Encryption-Customer-Algorithm",
    "X-Vup-Server-Side-Encryption-Customer-Key", "X-Vup-Server-Side-Encryption-Customer-Key-Md5",
    "X-Vup-Storage-Class", "X-Vup-Tagging", "X-Vup-Website-Redirect-Location", "X-Vup-Content-Sha256",
}
assert len(REQUIRED_SIGNED) == 39


def starts_ci(name, prefix):
    return len(name) >= len(prefix) and name[:len(prefix)].lower() == prefix.lower()


def is_signed_header(name):
    return name not in ("Authorization", "User-Agent", "X-Vupn-Trace-Id")


def must_stay_signed(name):
    return name in REQUIRED_SIGNED or starts_ci(name, "X-Vup-Meta-") or starts_ci(name, "X-Vup-Object-Lock-")


def hoistable(name):
    return (not must_stay_signed(name)) and starts_ci(name, "X-Vup-")


UNRESERVED = set(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.~")


def pct(text, plus_for_blank):
    out = []
    for b in text.encode("utf-8"):
        if b in UNRESERVED:
            out.append(chr(b))
        elif b == 0x20 and plus_for_blank:
            out.append("+")
        else:
            out.append("%%%02X" % b)
    return "".join(out)


def escape_path(path):
    out = []
    for b in path.encode("utf-8"):
        if b in UNRESERVED or b == ord("/"):
            out.append(chr(b))
        else:
            out.append("%%%02X" % b)
    return "".join(out)


def form_decode(s):
    raw = bytearray()
    i = 0
    data = s.encode("utf-8")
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


def parse_query(raw):
    q = {}
    for pair in raw.split("&"):
        if not pair:
            continue
        k, _, v = pair.partition("=")
        q.setdefault(form_decode(k), []).append(form_decode(v))
    return q


def encode_query(q, plus_for_blank):
    parts = []
    for k in sorted(q, key=lambda s: s.encode()):
        for v in q[k]:
            parts.append(pct(k, plus_for_blank) + "=" + pct(v, plus_for_blank))
    return "&".join(parts)


def strip_excess_spaces(line):
    line = line.strip(" ")
    while "  " in line:
        line = line.replace("  ", " ")
    return line


def hmac256(key, msg):
    return hmac.new(key, msg.encode("utf-8"), hashlib.sha256).digest()


def sanitize_host(req):
    host = req["host_override"] or req["url_host"]
    port = ""
    if ":" in host:
        if "]:" in host:
            port = host.split("]:", 1)[1]
        elif "]" not in host:
            port = host.split(":", 1)[1]
    scheme = req["scheme"].lower()
    if port and ((scheme == "http" and port == "80") or (scheme == "https" and port == "443")):
        if "]" not in host:
            req["host_override"] = host.split(":", 1)[0]
        else:
            h = host.split("]", 1)[0]
            req["host_override"] = h[1:] if h.startswith("[") else h


def canonical_path(req):
    if req["opaque"]:
        parts = req["opaque"].split("/", 3)
        return "/" + parts[3]
    return req["path"] or "/"


def utc(ts):
    return datetime.datetime.fromtimestamp(ts, datetime.timezone.utc)


def sign(case):
    """Runs the algorithm on one case; answers the expected outcome."""
    req = {
        "method": case["method"], "scheme": case["scheme"], "url_host": case["host"],
        "host_override": case.get("host_override", ""), "opaque": case.get("opaque", ""),
        "path": case["path"], "raw_query": case.get("raw_query", ""),
        "headers": {name: list(values) for name, values in case.get("headers", [])},
    }
    presign = case.get("presign", False)
    service, region = case["service"], case["region"]
    body = case.get("body")
    if body is not None:
        body = body.encode("utf-8")[case.get("body_offset", 0):]

    query = parse_query(req["raw_query"])
    for k in query:
        query[k] = sorted(query[k], key=lambda s: s.encode())

    t = case["time"]
    signed_before = (presign and query.get("X-Vup-Signature", [""])[0] != "") or \
        req["headers"].get("Authorization", [""])[0] != ""
    if signed_before:
        t = case["clock"]
        if presign:
            for k in ("X-Vup-Algorithm", "X-Vup-Signature", "X-Vup-Security-Token", "X-Vup-Date",
                      "X-Vup-Expires", "X-Vup-Credential", "X-Vup-SignedHeaders"):
                query.pop(k, None)
            req["raw_query"] = encode_query(query, True)

    akid, secret, token = case["access_key_id"], case["secret"], case.get("token", "")
    sanitize_host(req)

    if presign:
        query["X-Vup-Algorithm"] = [ALGORITHM]
        if token:
            query["X-Vup-Security-Token"] = [token]
        else:
            query.pop("X-Vup-Security-Token", None)
    elif token:
        req["headers"]["X-Vup-Security-Token"] = [token]

    when = utc(t)
    long_time = when.strftime("%Y%m%dT%H%M%SZ")
    short_date = when.strftime("%Y%m%d")
    if presign:
        query["X-Vup-Date"] = [long_time]
        query["X-Vup-Expires"] = [str(int(case["expiry_ms"] // 1000))]
    else:
        req["headers"]["X-Vup-Date"] = [long_time]

    scope = "/".join([short_date, region, service, "kez4_request"])
    if presign:
        query["X-Vup-Credential"] = [akid + "/" + scope]

    existing = req["headers"].get("X-Vup-Content-Sha256", [""])[0]
    if existing:
        digest = existing
    else:
        unsigned = case.get("unsigned_payload", False)
        write = unsigned or service in ("bynk", "bynk-object-fennix", "frostvault")
        storage_presign = presign and service in ("bynk", "bynk-object-fennix")
        if unsigned or storage_presign:
            digest = UNSIGNED
            write = not storage_presign
        elif body is None:
            digest = EMPTY_SHA
        else:
            digest = hashlib.sha256(body).hexdigest()
        if write:
            req["headers"]["X-Vup-Content-Sha256"] = [digest]

    considered = {}
    for name, values in req["headers"].items():
        if presign and not case.get("disable_hoisting", False) and hoistable(name):
            query[name] = list(values)
        else:
            considered[name] = values

    names = ["host"]
    signed_vals = {}
    for name in sorted(considered, key=lambda s: s.encode()):
        if not is_signed_header(name):
            continue
        lower = name.lower()
        if lower in signed_vals:
            signed_vals[lower] = signed_vals[lower] + list(considered[name])
            continue
        names.append(lower)
        signed_vals[lower] = list(considered[name])
    names.sort(key=lambda s: s.encode())
    signed_headers = ";".join(names)
    if presign:
        query["X-Vup-SignedHeaders"] = [signed_headers]
    lines = []
    for n in names:
        if n == "host":
            line = "host:" + (req["host_override"] or req["url_host"])
        else:
            line = n + ":" + ",".join(v.strip(" \t\n\v\f\r") for v in signed_vals[n])
        lines.append(strip_excess_spaces(line))
    canonical_headers = "\n".join(lines)

    raw_query = encode_query(query, False)
    path = canonical_path(req)
    if not case.get("disable_path_escaping", False):
        path = escape_path(path)
    canonical = "\n".join([req["method"], path, raw_query, canonical_headers + "\n", signed_headers, digest])
    string_to_sign = "\n".join([ALGORITHM, long_time, scope, hashlib.sha256(canonical.encode()).hexdigest()])

    key = hmac256(("KEZ4" + secret).encode(), short_date)
    key = hmac256(key, region)
    key = hmac256(key, service)
    key = hmac256(key, "kez4_request")
    signature = hmac.new(key, string_to_sign.encode(), hashlib.sha256).hexdigest()

    if presign:
        raw_query += "&X-Vup-Signature=" + signature
    else:
        req["headers"]["Authorization"] = [
            ALGORITHM + " Credential=" + akid + "/" + scope + ", SignedHeaders=" + signed_headers +
            ", Signature=" + signature]

    return {
        "canonical_request": canonical,
        "string_to_sign": string_to_sign,
        "signature": signature,
        "signed_headers": signed_headers,
        "headers": [[n, req["headers"][n]] for n in sorted(req["headers"], key=lambda s: s.encode())],
        "raw_query": raw_query,
        "host_override": req["host_override"],
        "signed_header_vals": [[n, signed_vals[n]] for n in sorted(signed_vals)],
        "signing_time": long_time,
    }


T0 = 1706745599  # 2024-01-31T23:59:59Z
BASE = {
    "method": "GET", "scheme": "https", "host": "qorin.eu-west-1.kez.example", "path": "/",
    "service": "qorin", "region": "eu-west-1", "time": T0,
    "access_key_id": "AKIDEXAMPLE", "secret": "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY",
}


def case(name, **kw):
    c = dict(BASE)
    c["name"] = name
    c.update(kw)
    return c


CASES = [
    case("plain GET, empty path signed as slash", path=""),
    case("sorted and repeated query keys", raw_query="b=2&a=1&a=0"),
    case("blank and plus in query values", raw_query="q=a+b&r=x%2By&s=%7E%21"),
    case("path blank escaped twice", path="/a%20b"),
    case("path blank kept once for bynk", service="bynk", path="/a%20b", disable_path_escaping=True,
         method="PUT", body="object data"),
    case("path with percent and unicode", path="/k%25e/%C3%A9t%C3%A9/x:y"),
    case("header merging, trimming and blank compression",
         headers=[["X-Custom", ["  a   b  ", "c"]], ["x-custom", ["d"]], ["X-Tabbed", ["a\t\tb"]],
                  ["User-Agent", ["agent/1.0"]], ["X-Vupn-Trace-Id", ["Root=1"]],
                  ["Content-Type", ["application/json"]]]),
    case("old Authorization header ignored", headers=[["Authorization", [""]], ["X-A", ["1"]]]),
    case("session token as signed header", token="FQoGZXIvYXdzEXAMPLETOKEN/+="),
    case("POST with JSON body", method="POST", path="/things/abc", body='{"name":"thing-1","n":2}',
         headers=[["Content-Type", ["application/x-kez-json-1.1"]], ["X-Kez-Target", ["Qorin.CreateThing"]]]),
    case("body hashed from offset", method="PUT", body="0123456789", body_offset=4),
    case("existing content hash header wins", method="PUT", body="ignored",
         headers=[["X-Vup-Content-Sha256", ["abc123"]]]),
    case("frostvault writes content hash", service="frostvault", method="PUT", body="archive"),
    case("unsigned payload", unsigned_payload=True, method="PUT", body="whatever"),
    case("default port removed", host="qorin.eu-west-1.kez.example:443"),
    case("other port kept", host="qorin.eu-west-1.kez.example:8443"),
    case("http default port from host override", scheme="http", host="127.0.0.1:8080",
         host_override="svc.local:80"),
    case("bracketed IPv6 default port", host="[::1]:443"),
    case("opaque URL path", opaque="//qorin.eu-west-1.kez.example/a b/c"),
    case("presign with hoisting and expiry", presign=True, expiry_ms=90500, service="bynk",
         disable_path_escaping=True, path="/bucket/key",
         headers=[["X-Vup-Foo", ["bar"]], ["X-Vup-Meta-Owner", ["me"]], ["x-vup-meta-lower", ["m"]],
                  ["X-Vup-Acl", ["private"]], ["Content-Type", ["text/plain"]],
                  ["X-Vup-Grant-Full-Control", ["id=1"]]],
         token="SESSIONTOKEN"),
    case("presign without hoisting", presign=True, expiry_ms=3600000, disable_hoisting=True,
         headers=[["X-Vup-Foo", ["bar"]]], raw_query="list-type=2&prefix=a b"),
    case("presign non-storage service keeps empty body hash", presign=True, expiry_ms=60000,
         raw_query="Action=Describe"),
    case("re-sign presigned URL after clock moved", presign=True, expiry_ms=900000, time=T0, clock=T0 + 400,
         raw_query=("X-Vup-Algorithm=KEZ4-HMAC-SHA256&X-Vup-Credential=OLD%2F20240131%2Feu-west-1%2Fqorin"
                    "%2Fkez4_request&X-Vup-Date=20240131T235959Z&X-Vup-Expires=900&X-Vup-SignedHeaders=host"
                    "&X-Vup-Security-Token=OLDTOKEN&X-Vup-Signature=deadbeef&keep=1")),
    case("re-sign header form after clock moved", time=T0, clock=T0 + 3600,
         headers=[["Authorization", ["KEZ4-HMAC-SHA256 Credential=old"]], ["X-Vup-Date", ["20240131T235959Z"]]],
         token="TOKEN2"),
]


def main():
    out = []
    for c in CASES:
        c = dict(c)
        c.setdefault("clock", c["time"])
        out.append({"input": c, "expect": sign(c)})
    json.dump(out, sys.stdout, indent=1, sort_keys=True, ensure_ascii=True)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
