#!/usr/bin/env python3
"""Generates the C++ records and client of one service from its JSON model.

Usage: sdkgen.py MODEL.json OUTDIR [--chunk N]

Writes into OUTDIR: <ns>.h (includes the rest), <ns>_fwd.h (record
declarations), <ns>_records_<i>.h and records_<i>.cpp (CHUNK records each),
<ns>_client.h and client_<k>.cpp (CHUNK/2 operations each), <ns>_types.h
(internal descriptor declarations) and, when the model names an interface,
<ns>iface/<ns>iface.h (the abstract interface the client implements). Only descriptor and operation tables,
setters and thin typed shells are generated; the marshalling, validation and
printing engines of the SDK walk the tables.
Files are rewritten only when their text changes so builds stay incremental.
"""
import json
import os
import re
import sys

SCALARS = {
    "string": ("std::optional<std::string>", "std::string", "kString"),
    "integer": ("std::optional<int64_t>", "int64_t", "kInteger"),
    "long": ("std::optional<int64_t>", "int64_t", "kInteger"),
    "double": ("std::optional<double>", "double", "kDouble"),
    "float": ("std::optional<double>", "double", "kFloat"),
    "boolean": ("std::optional<bool>", "bool", "kBoolean"),
    "blob": ("std::shared_ptr<std::string>", None, "kBlob"),
    "timestamp": ("std::optional<::kez::protocol::shape::TimePoint>", "::kez::protocol::shape::TimePoint", "kTimestamp"),
    "jsonvalue": ("std::shared_ptr<::kez::protocol::shape::JSONValue>", None, "kJSONValue"),
    "stream": ("std::shared_ptr<::kez::platform::Reader>", None, "kStream"),
}
KINDS = {"string": "String", "integer": "Integer", "long": "Integer", "double": "Double", "float": "Double",
         "boolean": "Boolean", "blob": "Blob", "timestamp": "Timestamp", "jsonvalue": "JSONValue", "stream": "Stream"}
LOCATIONS = {None: "Body", "": "Body", "body": "Body", "uri": "URI", "querystring": "QueryString",
             "header": "Header", "headers": "Headers", "statusCode": "StatusCode"}
FLAG_KEYS = [("required", "kRequired"), ("sensitive", "kSensitive"), ("idempotencyToken", "kIdempotencyToken"),
             ("flattened", "kFlattened"), ("xmlAttribute", "kXMLAttribute"), ("streaming", "kStreaming"),
             ("hostLabel", "kHostLabel"), ("ignore", "kIgnore"), ("deprecated", "kDeprecated"),
             ("suppressedJSONValue", "kSuppressedJSONValue"), ("marshalAsBlob", "kMarshalAsBlob")]
PROTOCOLS = {"json": "JSONRPC", "rest-json": "RESTJSON", "query": "Query", "kuvo-query": "KuvoQuery",
             "rest-xml": "RESTXML"}
STATES = {"success": 0, "failure": 1, "retry": 2}
MATCHERS = {"pathAll": 0, "path": 1, "pathAny": 2, "pathList": 3, "status": 4, "error": 5}
IDENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
SH = "::kez::protocol::shape::"


class ModelError(Exception):
    pass


def parse_type(text):
    text = text.strip()
    m = re.match(r"^(list|map)<(.*)>$", text)
    if m:
        return (m.group(1), parse_type(m.group(2)))
    return text


def cstr(s):
    if s is None:
        return "nullptr"
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def designated(pairs):
    """A designated initializer of the members whose value is not the default
    (None, or an empty text from an empty model value), so that a member added
    to a descriptor never shifts the others."""
    return "{" + ", ".join(".%s = %s" % (k, v) for k, v in pairs if v) + "}"


def xml_namespace(v, where):
    """The (uri, prefix) of an xmlNamespace value: a URI text or {"uri", "prefix"}."""
    if v is None:
        return None, None
    if isinstance(v, str):
        return v, None
    if isinstance(v, dict) and set(v) <= {"uri", "prefix"}:
        return v.get("uri"), v.get("prefix")
    raise ModelError("%s: bad xmlNamespace %r" % (where, v))


class Gen:
    def __init__(self, model):
        self.m = model
        svc = model["service"]
        self.svc = svc
        self.ns = svc["namespace"]
        if not IDENT.match(self.ns):
            raise ModelError("bad namespace %r" % self.ns)
        self.cls = svc.get("clientName", "Client")
        self.iface = svc.get("interface")
        self.hook = svc.get("initRequest")
        for key, v in (("clientName", self.cls), ("interface", self.iface), ("initRequest", self.hook)):
            if v is not None and not IDENT.match(v):
                raise ModelError("bad %s %r" % (key, v))
        self.records = model.get("records", [])
        self.byname = {}
        for r in self.records:
            if r["name"] in self.byname:
                raise ModelError("record %s defined twice" % r["name"])
            if not IDENT.match(r["name"]):
                raise ModelError("bad record name %r" % r["name"])
            self.byname[r["name"]] = r
        self.aliases = model.get("aliases", {})
        for alias, target in self.aliases.items():
            if not IDENT.match(alias) or target not in self.byname:
                raise ModelError("alias %r names no record (%r)" % (alias, target))
            if alias in self.byname:
                raise ModelError("alias %r hides a record" % alias)
        self.containers = {}  # mangled name -> parsed type, in first-use order
        for r in self.records:
            seen = set()
            for f in r.get("fields", []):
                if not IDENT.match(f["name"]):
                    raise ModelError("bad field name %s.%s" % (r["name"], f["name"]))
                if f["name"] in seen:
                    raise ModelError("field %s.%s twice" % (r["name"], f["name"]))
                seen.add(f["name"])
                f["_t"] = parse_type(f["type"])
                self.note(f["_t"], r["name"] + "." + f["name"])

    def note(self, t, where):
        if isinstance(t, tuple):
            self.note(t[1], where)
            self.containers.setdefault(self.mangle(t), t)
        elif t not in SCALARS and t not in self.byname:
            raise ModelError("%s: unknown type %r" % (where, t))

    def uses(self, r):
        """The containers a record's fields use, in first-use order, so that
        generated text does not depend on the interpreter's hash seed."""
        out = {}

        def walk(t):
            if isinstance(t, tuple):
                out.setdefault(self.mangle(t))
                walk(t[1])
        for f in r.get("fields", []):
            walk(f["_t"])
        return out

    def q(self, name):
        return "::%s::%s" % (self.ns, name)

    def mangle(self, t):
        if isinstance(t, tuple):
            return "%s_%s" % (t[0], self.mangle(t[1]))
        return t

    def slot(self, t):
        if isinstance(t, tuple):
            return "%s%s<%s>" % (SH, "List" if t[0] == "list" else "Map", self.slot(t[1]))
        if t in SCALARS:
            return SCALARS[t][0]
        return "%sRef<%s>" % (SH, self.q(t))

    def container_ops(self, t):
        """The slot operations of a list or map type: shared unless nested."""
        e = t[1]
        fn = "ListOps" if t[0] == "list" else "MapOps"
        if isinstance(e, tuple):
            return "&%s%s<%s>::ops" % (SH, fn, self.slot(e))
        kind = KINDS.get(e, "Structure")
        return "%s%sOf(%sKind::%s)" % (SH, fn, SH, kind)

    def tdesc(self, t):
        if not isinstance(t, tuple) and t in SCALARS:
            return "&" + SH + SCALARS[t][2]
        return "&::%s::detail::T_%s" % (self.ns, self.mangle(t))

    def setter_param(self, t):
        if not isinstance(t, tuple) and t in SCALARS and SCALARS[t][1]:
            return SCALARS[t][1]
        return self.slot(t)

    def is_exc(self, r):
        return bool(r.get("exception"))

    def fields_of(self, r):
        fs = list(r.get("fields", []))
        if self.is_exc(r):
            fs = [{"name": "RespMetadata", "_meta": True}] + fs
        return fs

    # ---- headers --------------------------------------------------------
    def fwd_header(self):
        o = ["// Generated by tools/sdkgen from the %s service model. Do not edit." % self.ns,
             "// Forward declarations of every record.", "#pragma once\n"]
        for inc in ["<cstdint>", "<map>", "<memory>", "<optional>", "<string>", "<utility>", "<vector>",
                    '"kez-sdk/private/protocol/shape/descriptor.h"', '"kez-sdk/private/protocol/shape/exception.h"',
                    '"kez-sdk/kez/request/validation.h"']:
            o.append("#include %s" % inc)
        o.append("\nnamespace %s {" % self.ns)
        for r in self.records:
            o.append("struct %s;" % r["name"])
        for alias, target in self.aliases.items():
            o.append("// Another name of %s." % target)
            o.append("using %s = %s;" % (alias, self.q(target)))
        o.append("}  // namespace %s" % self.ns)
        return "\n".join(o) + "\n"

    def records_header(self, chunk):
        o = ["// Generated by tools/sdkgen from the %s service model. Do not edit." % self.ns, "#pragma once\n",
             '#include "%s_fwd.h"\n' % self.ns, "namespace %s {\n" % self.ns]
        w = o.append
        for r in chunk:
            name = r["name"]
            if self.is_exc(r):
                bases = SH + "Exception"
            elif r.get("check"):
                bases = SH + "Record, ::kez::request::Validator"
            else:
                bases = SH + "Record"
            if r.get("deprecated"):
                w("// Deprecated by the service; it behaves as any other record.")
            w("struct %s final : %s {" % (name, bases))
            # Creation and destruction are defined once, in the record's source.
            w("  %s();" % name)
            w("  ~%s() override;" % name)
            w("  %s(const %s&) = default;" % (name, name))
            w("  %s(%s&&) = default;" % (name, name))
            w("  %s& operator=(const %s&) = default;" % (name, name))
            w("  %s& operator=(%s&&) = default;" % (name, name))
            for f in self.fields_of(r):
                if f.get("_meta"):
                    w("  %sRef<%sResponseMetadata> RespMetadata;" % (SH, SH))
                else:
                    w("  %s %s;" % (self.slot(f["_t"]), f["name"]))
            if not self.is_exc(r):
                for f in r.get("fields", []):
                    w("  %s& Set%s(%s v) {\n    %s = std::move(v);\n    return *this;\n  }" % (
                        self.q(name), f["name"], self.setter_param(f["_t"]), f["name"]))
            w("  const %sStructDesc& Descriptor() const override;" % SH)
            if r.get("check") and not self.is_exc(r):
                w("  ::kez::kezerr::Err Validate() const override;")
            w("};\n")
        w("}  // namespace %s" % self.ns)
        return "\n".join(o) + "\n"

    def client_header(self):
        o = ["// Generated by tools/sdkgen from the %s service model. Do not edit." % self.ns, "#pragma once\n"]
        incs = ["<functional>", "<memory>", "<utility>", "<vector>", '"%s_fwd.h"' % self.ns,
                '"kez-sdk/kez/paging/waiter_option.h"', '"kez-sdk/private/protocol/svcgen/svcgen.h"']
        if self.iface:
            incs.append('"%siface/%siface.h"' % (self.ns, self.ns))
        for inc in incs:
            o.append("#include %s" % inc)
        o.append("\nnamespace %s {\n" % self.ns)
        self.client_decl(o.append)
        o.append("}  // namespace %s" % self.ns)
        return "\n".join(o) + "\n"

    def header(self, nchunks):
        o = ["// Generated by tools/sdkgen from the %s service model. Do not edit." % self.ns,
             "// The records and the client of the service.", "#pragma once\n", '#include "%s_fwd.h"' % self.ns]
        for k in range(nchunks):
            o.append('#include "%s_records_%d.h"' % (self.ns, k))
        o.append('#include "%s_client.h"' % self.ns)
        return "\n".join(o) + "\n"

    def ops(self):
        return self.m.get("operations", [])

    def io(self, op):
        return self.q(op["input"]), self.q(op["output"])

    def methods(self):
        """(name, declaration without its trailing const) of every operation
        and waiter method, sorted by name as the interface lists them."""
        out = []
        for op in self.ops():
            n = op["name"]
            i, o = self.io(op)
            out.append((n + "Request", "std::pair<std::unique_ptr<::kez::request::Request>, std::shared_ptr<%s>> %sRequest(std::shared_ptr<%s> input)" % (o, n, i)))
            out.append((n, "std::pair<std::shared_ptr<%s>, ::kez::kezerr::Err> %s(std::shared_ptr<%s> input)" % (o, n, i)))
            out.append((n + "WithContext", "std::pair<std::shared_ptr<%s>, ::kez::kezerr::Err> %sWithContext(const ::kez::platform::Context& ctx, std::shared_ptr<%s> input, const std::vector<::kez::request::Option>& opts = {})" % (o, n, i)))
            if op.get("paginator"):
                out.append((n + "Pages", "::kez::kezerr::Err %sPages(std::shared_ptr<%s> input, const std::function<bool(%s&, bool)>& fn)" % (n, i, o)))
                out.append((n + "PagesWithContext", "::kez::kezerr::Err %sPagesWithContext(const ::kez::platform::Context& ctx, std::shared_ptr<%s> input, const std::function<bool(%s&, bool)>& fn, const std::vector<::kez::request::Option>& opts = {})" % (n, i, o)))
        for wt in self.m.get("waiters", []):
            i, _ = self.io(self.opnamed(wt["operation"]))
            n = "WaitUntil" + wt["name"]
            out.append((n, "::kez::kezerr::Err %s(std::shared_ptr<%s> input)" % (n, i)))
            out.append((n + "WithContext", "::kez::kezerr::Err %sWithContext(const ::kez::platform::Context& ctx, std::shared_ptr<%s> input, const std::vector<::kez::paging::WaiterOption>& opts = {})" % (n, i)))
        names = [n for n, _ in out]
        if len(set(names)) != len(names):
            raise ModelError("two methods share a name")
        return sorted(out)

    def iface_header(self):
        o = ["// Generated by tools/sdkgen from the %s service model. Do not edit." % self.ns,
             "// Every operation and waiter method of the %s client, sorted by name, so" % self.cls,
             "// that callers can hold a stand-in. Implementations decide their own thread safety.",
             "#pragma once\n"]
        for inc in ["<functional>", "<memory>", "<utility>", "<vector>", '"kez-sdk/service/%s/%s_fwd.h"' % (self.ns, self.ns),
                    '"kez-sdk/kez/paging/waiter_option.h"', '"kez-sdk/kez/request/request.h"']:
            o.append("#include %s" % inc)
        o.append("\nnamespace %siface {\n" % self.ns)
        o.append("class %s {" % self.iface)
        o.append(" public:")
        ms = self.methods()
        o.append("  // The names of the methods below, in their order.")
        o.append("  static constexpr const char* kMethodNames[] = {%s};" % ", ".join(cstr(n) for n, _ in ms))
        o.append("  virtual ~%s() = default;" % self.iface)
        for _, d in ms:
            o.append("  virtual %s const = 0;" % d)
        o.append("};\n")
        o.append("}  // namespace %siface" % self.ns)
        return "\n".join(o) + "\n"

    def client_decl(self, w):
        s = self.svc
        SV = "::kez::protocol::svcgen::"
        w("// The %s client: one method family per operation over the SDK's" % self.ns)
        w("// request pipeline. Read-only after construction; share it freely.")
        bases = "public %sServiceClient" % SV
        if self.iface:
            bases += ", public ::%siface::%s" % (self.ns, self.iface)
        w("class %s : %s {" % (self.cls, bases))
        w(" public:")
        for key, cname in [("name", "kServiceName"), ("endpointId", "kEndpointsID"), ("serviceId", "kServiceID"),
                           ("signingName", "kSigningName"), ("apiVersion", "kAPIVersion")]:
            w("  static constexpr char %s[] = %s;" % (cname, cstr(s.get(key, ""))))
        w("  explicit %s(const ::kez::client::Config& cfg);" % self.cls)
        w("  // A client over the provider's configuration for this service's endpoint id.")
        w("  static std::shared_ptr<%s> New(::kez::client::ConfigProvider& p, const std::vector<::kez::Config>& cfgs = {});" % self.cls)
        w("  // Error code to error record.")
        w("  static const %sExceptionTable& Exceptions();" % SH)
        deprecated = {op["name"]: op["deprecated"] for op in self.ops() if op.get("deprecated")}
        for n, d in self.methods():
            if n in deprecated:
                w("  // Deprecated: %s" % deprecated[n].replace("\n", " "))
            w("  %s const%s;" % (d, " override" if self.iface else ""))
        w("};\n")
        if self.hook:
            w("// Runs on every new request of the client before the operation's own")
            w("// tweaks; written by hand in the service's package.")
            w("void %s(::kez::request::Request& r);\n" % self.hook)

    def opnamed(self, name):
        for op in self.ops():
            if op["name"] == name:
                return op
        raise ModelError("unknown operation %r" % name)

    # ---- descriptors ----------------------------------------------------
    def types_header(self):
        o = ["// Generated by tools/sdkgen. Internal descriptor declarations.", "#pragma once\n",
             '#include "%s_fwd.h"\n' % self.ns, "namespace %s::detail {\n" % self.ns]
        for r in self.records:
            o.append("extern const %sStructDesc D_%s;" % (SH, r["name"]))
            o.append("extern const %sTypeDesc T_%s;" % (SH, r["name"]))
        for mname in self.containers:
            o.append("extern const %sTypeDesc T_%s;" % (SH, mname))
        o.append("\n}  // namespace %s::detail" % self.ns)
        return "\n".join(o) + "\n"

    def field_init(self, rname, f):
        if f.get("_meta"):
            return designated([("name", '"RespMetadata"'), ("type", "&%skResponseMetadata" % SH),
                               ("offset", "offsetof(%s, RespMetadata)" % self.q(rname)),
                               ("flags", "%skNoJSON | %skNoXML" % (SH, SH))])
        t = f["_t"]
        where = "%s.%s" % (rname, f["name"])
        loc = f.get("location")
        if loc not in LOCATIONS:
            raise ModelError("%s: unknown location %r" % (where, loc))
        flags = [SH + c for k, c in FLAG_KEYS if f.get(k)]
        if f.get("json") is False:
            flags.append(SH + "kNoJSON")
        if f.get("xml") is False:
            flags.append(SH + "kNoXML")
        mn = f.get("min")
        if mn is None and loc == "uri" and t == "string":
            mn = 1
        if mn is not None:
            if t in ("integer", "long", "double", "float"):
                flags.append(SH + "kHasMinValue")
            else:
                flags.append(SH + "kHasMinLen")
        ts = f.get("timestampFormat")
        if ts not in (None, "iso8601", "rfc822", "unixTimestamp"):
            raise ModelError("%s: unknown timestamp format %r" % (where, ts))
        if f.get("xmlAttribute") and (isinstance(t, tuple) or t not in SCALARS or t in ("jsonvalue", "stream")):
            raise ModelError("%s: an XML attribute holds a scalar, not %r" % (where, f["type"]))
        uri, prefix = xml_namespace(f.get("xmlNamespace"), where)
        return designated([
            ("name", cstr(f["name"])), ("type", self.tdesc(t)), ("offset", "offsetof(%s, %s)" % (self.q(rname), f["name"])),
            ("location", None if LOCATIONS[loc] == "Body" else SH + "Location::" + LOCATIONS[loc]),
            ("wire", f.get("wire") and cstr(f["wire"])), ("flags", " | ".join(flags) or None),
            ("min", repr(float(mn)) if mn is not None else None), ("timestamp_format", ts and cstr(ts)),
            ("list_member", f.get("member") and cstr(f["member"])), ("map_key", f.get("mapKey") and cstr(f["mapKey"])),
            ("map_value", f.get("mapValue") and cstr(f["mapValue"])), ("enum_name", f.get("enum") and cstr(f["enum"])),
            ("xml_uri", uri and cstr(uri)), ("xml_prefix", prefix and cstr(prefix)),
            ("query_name", f.get("queryName") and cstr(f["queryName"]))])

    def records_cpp(self, k, chunk, owned_containers):
        o = ["// Generated by tools/sdkgen. Record descriptors, setters and checks.",
             "#include <cstddef>\n", '#include "%s_records_%d.h"' % (self.ns, k), '#include "%s_types.h"' % self.ns,
             '#include "kez-sdk/private/protocol/shape/validate.h"\n',
             '#pragma GCC diagnostic ignored "-Winvalid-offsetof"\n', "namespace %s {" % self.ns]
        for r in chunk:
            name = r["name"]
            fs = self.fields_of(r)
            o.append("namespace detail {")
            if fs:
                o.append("namespace {\nconstinit const %sFieldDesc F_%s[] = {" % (SH, name))
                for f in fs:
                    o.append("    %s," % self.field_init(name, f))
                o.append("};\n}  // namespace")
            payload = r.get("payload")
            if payload and not any(f["name"] == payload for f in r.get("fields", [])):
                raise ModelError("%s: payload member %r missing" % (name, payload))
            uri, prefix = xml_namespace(r.get("xmlNamespace"), name)
            flag = lambda key: "true" if r.get(key) else None
            o.append("constinit const %sStructDesc D_%s%s;" % (SH, name, designated([
                ("name", cstr(name)), ("fields", ("F_" + name) if fs else None), ("count", str(len(fs))),
                ("make", "&%sMakeRecord<%s>" % (SH, self.q(name))), ("payload", payload and cstr(payload)),
                ("nopayload", flag("noPayload")), ("has_check", flag("check")),
                ("exception", "true" if self.is_exc(r) else None), ("long_error", flag("longError")),
                ("xml_name", r.get("xmlName") and cstr(r["xmlName"])), ("xml_uri", uri and cstr(uri)),
                ("xml_prefix", prefix and cstr(prefix))])))
            o.append("constinit const %sTypeDesc T_%s%s;" % (SH, name, designated([
                ("kind", SH + "Kind::Structure"), ("record", "&D_" + name), ("ops", "&%skRecordOps" % SH)])))
            o.append("}  // namespace detail")
            o.append("%s::%s() = default;" % (name, name))
            o.append("%s::~%s() = default;" % (name, name))
            o.append("const %sStructDesc& %s::Descriptor() const { return detail::D_%s; }" % (SH, name, name))
            if r.get("check") and not self.is_exc(r):
                o.append("::kez::kezerr::Err %s::Validate() const { return %sValidate(*this); }" % (name, SH))
        o.append("namespace detail {")
        for mname in owned_containers:
            t = self.containers[mname]
            kind = "List" if t[0] == "list" else "Map"
            o.append("constinit const %sTypeDesc T_%s%s;" % (SH, mname, designated([
                ("kind", SH + "Kind::" + kind), ("elem", self.tdesc(t[1])), ("ops", self.container_ops(t))])))
        o.append("}  // namespace detail")
        o.append("}  // namespace %s" % self.ns)
        return "\n".join(o) + "\n"

    # ---- client ---------------------------------------------------------
    def client_cpp(self, ops, waiters, headers, first):
        s = self.svc
        proto = s.get("protocol")
        if proto not in PROTOCOLS:
            raise ModelError("unsupported protocol %r" % proto)
        SV = "::kez::protocol::svcgen::"
        o = ["// Generated by tools/sdkgen. The service client's operations.",
             '#include "%s_types.h"' % self.ns, '#include "%s_client.h"' % self.ns] + [
                 '#include "%s"' % h for h in headers] + [
             "", "namespace %s {\n" % self.ns, "namespace {\n"]
        w = o.append
        if first:
            w("const %sExceptionTable kExceptions = {" % SH)
            for e in self.m.get("errors", []):
                code, rec = (e, e) if isinstance(e, str) else (e["code"], e["record"])
                if rec not in self.byname or not self.is_exc(self.byname[rec]):
                    raise ModelError("error %r names no exception record" % code)
                w("    {%s, &detail::D_%s}," % (cstr(code), rec))
            w("};\n")
        for op in ops:
            n = op["name"]
            pg = op.get("paginator")
            if pg:
                w("constexpr const char* kIn_%s[] = {%s};" % (n, ", ".join([cstr(x) for x in pg.get("inputTokens", [])] + ["nullptr"])))
                w("constexpr const char* kOut_%s[] = {%s};" % (n, ", ".join([cstr(x) for x in pg.get("outputTokens", [])] + ["nullptr"])))
                w("constinit const %sPagerSpec kPager_%s%s;" % (SV, n, designated([
                    ("InputTokens", "kIn_" + n), ("OutputTokens", "kOut_" + n),
                    ("LimitToken", pg.get("limitToken") and cstr(pg["limitToken"])),
                    ("TruncationToken", pg.get("truncationToken") and cstr(pg["truncationToken"])),
                    ("EndPageOnSameToken", "true" if pg.get("endPageOnSameToken") else None)])))
            flags = []
            if op.get("discardBody"):
                flags.append(SV + "kDiscardBody")
            if op.get("auth") == "none":
                flags.append(SV + "kUnsigned")
            if op.get("deprecated"):
                flags.append(SV + "kDeprecated")
            for key in ("input", "output"):
                if op[key] not in self.byname:
                    raise ModelError("operation %s: unknown %s record %r" % (n, key, op[key]))
            w("constinit const %sOpSpec kOp_%s%s;" % (SV, n, designated([
                ("Name", cstr(n)), ("Method", cstr(op.get("method", "POST"))), ("Path", cstr(op.get("path", "/"))),
                ("Input", "&detail::D_" + op["input"]), ("Output", "&detail::D_" + op["output"]),
                ("Paginator", ("&kPager_" + n) if pg else None), ("Flags", " | ".join(flags) or None),
                ("HostPrefix", op.get("hostPrefix") and cstr(op["hostPrefix"])),
                ("InitRequest", self.hook and ("&" + self.q(self.hook)))])))
        for wt in waiters:
            self.waiter_table(w, wt)
        w("\n}  // namespace\n")
        if first:
            self.client_ctor(w)
        for op in ops:
            self.op_methods(w, op)
        for wt in waiters:
            self.waiter_method(w, wt)
        w("\n}  // namespace %s" % self.ns)
        return "\n".join(o) + "\n"

    def op_methods(self, w, op):
        w = self.naming(w)
        n = op["name"]
        i, o = self.io(op)
        w("std::pair<std::unique_ptr<::kez::request::Request>, std::shared_ptr<%s>> Client::%sRequest(std::shared_ptr<%s> input) const {" % (o, n, i))
        w("  return TypedRequest<%s>(kOp_%s, std::move(input));\n}" % (o, n))
        w("std::pair<std::shared_ptr<%s>, ::kez::kezerr::Err> Client::%s(std::shared_ptr<%s> input) const {" % (o, n, i))
        w("  return TypedCall<%s>(kOp_%s, std::move(input), nullptr, nullptr);\n}" % (o, n))
        w("std::pair<std::shared_ptr<%s>, ::kez::kezerr::Err> Client::%sWithContext(const ::kez::platform::Context& ctx, std::shared_ptr<%s> input, const std::vector<::kez::request::Option>& opts) const {" % (o, n, i))
        w("  return TypedCall<%s>(kOp_%s, std::move(input), &ctx, &opts);\n}" % (o, n))
        if op.get("paginator"):
            w("::kez::kezerr::Err Client::%sPages(std::shared_ptr<%s> input, const std::function<bool(%s&, bool)>& fn) const {" % (n, i, o))
            w("  return TypedPages<%s>(kOp_%s, ::kez::platform::Context::Background(), std::move(input), fn, {});\n}" % (o, n))
            w("::kez::kezerr::Err Client::%sPagesWithContext(const ::kez::platform::Context& ctx, std::shared_ptr<%s> input, const std::function<bool(%s&, bool)>& fn, const std::vector<::kez::request::Option>& opts) const {" % (n, i, o))
            w("  return TypedPages<%s>(kOp_%s, ctx, std::move(input), fn, opts);\n}" % (o, n))

    def naming(self, w):
        """w, with the definitions' "Client::" turned into the client's class."""
        return lambda line: w(line.replace("> Client::", "> %s::" % self.cls).replace("Err Client::", "Err %s::" % self.cls))

    def client_ctor(self, w):
        s = self.svc
        proto = s.get("protocol")
        w("%s::%s(const ::kez::client::Config& cfg) {" % (self.cls, self.cls))
        w("  const ::kez::protocol::svcgen::ServiceSpec spec%s;" % designated([
            ("ServiceName", "kServiceName"), ("ServiceID", "kServiceID"), ("APIVersion", "kAPIVersion"),
            ("SigningName", "kSigningName"), ("JSONVersion", cstr(s.get("jsonVersion", ""))),
            ("TargetPrefix", cstr(s.get("targetPrefix", ""))),
            ("Proto", "::kez::protocol::svcgen::Protocol::" + PROTOCOLS[proto])]))
        w("  client_ = ::kez::protocol::svcgen::NewClient(cfg, spec, kExceptions);")
        w("}\n")
        w("const %sExceptionTable& %s::Exceptions() { return kExceptions; }\n" % (SH, self.cls))
        w("std::shared_ptr<%s> %s::New(::kez::client::ConfigProvider& p, const std::vector<::kez::Config>& cfgs) {" % (self.cls, self.cls))
        w("  return std::make_shared<%s>(p.ClientConfig(kEndpointsID, cfgs));\n}\n" % self.cls)

    def waiter_table(self, w, wt):
        SV = "::kez::protocol::svcgen::"
        n = wt["name"]
        op = self.opnamed(wt["operation"])
        w("constinit const %sAcceptorSpec kAcc_%s[] = {" % (SV, n))
        for a in wt["acceptors"]:
            if a["state"] not in STATES or a["matcher"] not in MATCHERS:
                raise ModelError("waiter %s: bad acceptor %r" % (n, a))
            w("    %s," % designated([("State", str(STATES[a["state"]])), ("Matcher", str(MATCHERS[a["matcher"]])),
                                      ("Argument", a.get("argument") and cstr(a["argument"]))] +
                                     self.expected(a["expected"])))
        w("};")
        w("constinit const %sWaiterSpec kWaiter_%s%s;" % (SV, n, designated([
            ("Name", cstr("WaitUntil" + n)), ("Operation", "&kOp_" + op["name"]),
            ("MaxAttempts", str(int(wt["maxAttempts"]))),
            ("DelayMillis", str(int(round(float(wt["delay"]) * 1000)))),
            ("Acceptors", "kAcc_" + n), ("AcceptorCount", str(len(wt["acceptors"])))])))

    def waiter_method(self, w, wt):
        w = self.naming(w)
        op = self.opnamed(wt["operation"])
        i, _ = self.io(op)
        n = wt["name"]
        w("::kez::kezerr::Err Client::WaitUntil%s(std::shared_ptr<%s> input) const {" % (n, i))
        w("  return WaitUntil%sWithContext(::kez::platform::Context::Background(), std::move(input));\n}" % n)
        w("::kez::kezerr::Err Client::WaitUntil%sWithContext(const ::kez::platform::Context& ctx, std::shared_ptr<%s> input, const std::vector<::kez::paging::WaiterOption>& opts) const {" % (n, i))
        w("  return ::kez::protocol::svcgen::Wait(Base(), kWaiter_%s, ctx, input, opts);\n}" % n)

    def expected(self, v):
        """The designated members of an acceptor's expected value."""
        K = "::kez::protocol::svcgen::Expect::"
        if isinstance(v, bool):
            return [("Kind", K + "Boolean"), ("Boolean", "true" if v else None)]
        if isinstance(v, int):
            return [("Kind", K + "Integer"), ("Integer", "int64_t{%d}" % v)]
        if isinstance(v, float):
            return [("Kind", K + "Number"), ("Number", repr(v))]
        if isinstance(v, str):
            return [("Text", cstr(v))]
        raise ModelError("unsupported expected value %r" % (v,))


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    chunk = 200
    if len(argv) >= 5 and argv[3] == "--chunk":
        chunk = max(1, int(argv[4]))
    with open(argv[1], encoding="utf-8") as f:
        model = json.load(f)
    try:
        g = Gen(model)
        out = argv[2]
        os.makedirs(out, exist_ok=True)
        recs = g.records
        nchunks = max(1, (len(recs) + chunk - 1) // chunk)
        chunks = [recs[k * chunk:(k + 1) * chunk] for k in range(nchunks)]
        owner = {}
        for k, ch in enumerate(chunks):
            for r in ch:
                owner[r["name"]] = k
        owned = [[] for _ in range(nchunks)]
        placed = set()
        for k, ch in enumerate(chunks):
            for r in ch:
                for mname in g.uses(r):
                    if mname not in placed:
                        placed.add(mname)
                        owned[k].append(mname)
        files = {g.ns + ".h": g.header(nchunks), g.ns + "_fwd.h": g.fwd_header(), g.ns + "_types.h": g.types_header(),
                 g.ns + "_client.h": g.client_header()}
        if g.iface:
            os.makedirs(os.path.join(out, g.ns + "iface"), exist_ok=True)
            files[os.path.join(g.ns + "iface", g.ns + "iface.h")] = g.iface_header()
        for k, ch in enumerate(chunks):
            files["%s_records_%d.h" % (g.ns, k)] = g.records_header(ch)
            files["records_%d.cpp" % k] = g.records_cpp(k, ch, owned[k])
        ops = g.ops()
        opchunk = max(1, chunk // 2)
        nop = max(1, (len(ops) + opchunk - 1) // opchunk)
        for k in range(nop):
            part = ops[k * opchunk:(k + 1) * opchunk]
            # A waiter goes with its operation, whose table entry it uses.
            names = {op["name"] for op in part}
            waiters = [wt for wt in model.get("waiters", []) if g.opnamed(wt["operation"])["name"] in names]
            need = set()
            for op in part:
                need.add(owner[op["input"]])
                need.add(owner[op["output"]])
            headers = ["%s_records_%d.h" % (g.ns, c) for c in sorted(need)]
            files["client_%d.cpp" % k] = g.client_cpp(part, waiters, headers, k == 0)
    except (ModelError, KeyError) as e:
        sys.stderr.write("sdkgen: %s: %s\n" % (argv[1], e))
        return 1
    for name, text in files.items():
        write_if_changed(os.path.join(out, name), text)
    # Leftover chunks of an earlier, larger model would otherwise be compiled.
    for name in os.listdir(out):
        if re.match(r"^(records_\d+\.cpp|client_\d+\.cpp|.*_records_\d+\.h|types\.cpp|client\.cpp)$", name) and name not in files:
            os.remove(os.path.join(out, name))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
