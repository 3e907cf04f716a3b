#!/usr/bin/env python3
"""Compile-time measurement of a synthetic service model.

Writes a model of RECORDS records with FIELDS fields each (default 4,000 and
6: 24,000 fields, with operations, paginators and a waiter), generates its
client with sdkgen.py, and compiles every generated source with the flags
the build uses for the test models (taken from compile_commands.json),
JOBS at a time. Prints the generation and compile CPU and wall times.

Usage: synthetic_bench.py BUILD_DIR [--jobs N] [--records N] [--chunk N] [--no-pch] [--keep DIR]
"""
import argparse
import json
import os
import resource
import shlex
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))


def make_model(records, fields):
    recs, ops = [], []
    kinds = ["string", "long", "double", "boolean", "timestamp", "list<string>", "map<string>", "blob"]
    n_ops = records // 4
    for i in range(n_ops):
        # Per operation: input, output, and two nested records.
        a, b = "Item%dA" % i, "Item%dB" % i
        nested_b = {"name": b, "check": True, "fields": []}
        nested_a = {"name": a, "check": True, "fields": []}
        for k in range(fields):
            nested_b["fields"].append({"name": "Field%d" % k, "type": kinds[k % len(kinds)], "wire": "field%d" % k,
                                       "required": k == 0, "min": 1 if k == 0 else None})
        for k in range(fields - 2):
            nested_a["fields"].append({"name": "Value%d" % k, "type": kinds[(k + 1) % len(kinds)], "wire": "value%d" % k})
        nested_a["fields"].append({"name": "Child", "type": b})
        nested_a["fields"].append({"name": "Children", "type": "list<%s>" % b})
        inp = {"name": "Op%dInput" % i, "check": True, "fields": [
            {"name": "Id", "type": "string", "location": "uri", "wire": "id", "required": True},
            {"name": "NextToken", "type": "string", "location": "querystring", "wire": "nextToken"},
            {"name": "Token", "type": "string", "idempotencyToken": True},
            {"name": "Item", "type": a},
            {"name": "Items", "type": "list<%s>" % a},
            {"name": "Secret", "type": "string", "sensitive": True}]}
        out = {"name": "Op%dOutput" % i, "fields": [
            {"name": "NextToken", "type": "string"},
            {"name": "Items", "type": "list<%s>" % a},
            {"name": "Status", "type": "long", "location": "statusCode"},
            {"name": "ETag", "type": "string", "location": "header", "wire": "ETag"},
            {"name": "State", "type": "string"},
            {"name": "Index", "type": "map<%s>" % b}]}
        for r in (nested_b, nested_a, inp, out):
            for f in r["fields"]:
                if f.get("min") is None:
                    f.pop("min", None)
        recs += [nested_b, nested_a, inp, out]
        op = {"name": "Op%d" % i, "method": "POST", "path": "/op%d/{id}" % i, "input": inp["name"], "output": out["name"]}
        if i % 3 == 0:
            op["paginator"] = {"inputTokens": ["NextToken"], "outputTokens": ["NextToken"]}
        ops.append(op)
    return {"service": {"name": "synth", "namespace": "synth", "protocol": "rest-json", "apiVersion": "2024-01-01",
                        "serviceId": "Synth", "signingName": "synth", "endpointId": "synth"},
            "records": recs, "operations": ops,
            "waiters": [{"name": "Op0Ready", "operation": "Op0", "delay": 5, "maxAttempts": 40, "acceptors": [
                {"state": "success", "matcher": "path", "argument": "State", "expected": "ready"}]}],
            "errors": []}


def children_cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build_dir")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    ap.add_argument("--records", type=int, default=4000)
    ap.add_argument("--fields", type=int, default=6)
    ap.add_argument("--chunk", type=int, default=200, help="records per generated source")
    ap.add_argument("--no-pch", action="store_true", help="compile without the precompiled SDK headers")
    ap.add_argument("--keep")
    a = ap.parse_args()

    with open(os.path.join(a.build_dir, "compile_commands.json")) as f:
        cmds = json.load(f)
    ref = next(c for c in cmds if "/generated/kez-sdk/service/testsvc/records_0.cpp" in c["file"])
    argv = shlex.split(ref["command"]) if "command" in ref else ref["arguments"]

    work = a.keep or tempfile.mkdtemp(prefix="sdkgen-synth-")
    os.makedirs(work, exist_ok=True)
    model = make_model(a.records, a.fields)
    nrec = len(model["records"])
    nfield = sum(len(r["fields"]) for r in model["records"])
    mpath = os.path.join(work, "synth.json")
    with open(mpath, "w") as f:
        json.dump(model, f)
    gen_dir = os.path.join(work, "generated", "kez-sdk", "service", "synth")

    c0, w0 = children_cpu(), time.monotonic()
    subprocess.run([sys.executable, os.path.join(HERE, "sdkgen.py"), mpath, gen_dir, "--chunk", str(a.chunk)],
                   check=True)
    gen_wall, gen_cpu = time.monotonic() - w0, children_cpu() - c0

    srcs = sorted(os.path.join(gen_dir, n) for n in os.listdir(gen_dir) if n.endswith(".cpp"))

    def compile_one(src):
        args = []
        skip = False
        for x in argv:
            if skip:
                skip = False
                continue
            if x in ("-o", "-MF", "-MT", "-MQ") or (a.no_pch and x == "-include"):
                skip = True
                continue
            if x in ("-MD", "-MMD", "-Winvalid-pch") or x == ref["file"] or x.endswith("records_0.cpp"):
                continue
            if x == "ccache" or x.endswith("/ccache"):
                continue
            args.append(x)
        args += ["-I" + os.path.join(work, "generated"), "-c", src, "-o", src + ".o"]
        return subprocess.run(args, cwd=ref["directory"], capture_output=True, text=True)

    c0, w0 = children_cpu(), time.monotonic()
    with ThreadPoolExecutor(a.jobs) as pool:
        results = list(pool.map(compile_one, srcs))
    cc_wall, cc_cpu = time.monotonic() - w0, children_cpu() - c0
    failed = [r for r in results if r.returncode != 0]
    warned = [r for r in results if "warning" in r.stderr]
    print("synthetic model: %d records, %d fields, %d operations" % (nrec, nfield, len(model["operations"])))
    print("generation: %.2f s wall, %.2f s CPU" % (gen_wall, gen_cpu))
    print("compile of %d sources with %d jobs: %.2f s wall, %.2f s CPU" % (len(srcs), a.jobs, cc_wall, cc_cpu))
    print("total: %.2f s wall" % (gen_wall + cc_wall))
    for r in failed + warned:
        sys.stderr.write(r.stderr[:4000])
    if not a.keep:
        subprocess.run(["rm", "-rf", work])
    return 1 if failed or warned else 0


if __name__ == "__main__":
    sys.exit(main())
