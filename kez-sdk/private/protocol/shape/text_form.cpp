#include "kez-sdk/private/protocol/shape/text_form.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <ctime>
#include <nlohmann/json.hpp>

#include "base/quoting/quote.h"

namespace kez::protocol::shape {
namespace {

void Pad(std::string& out, int n) { out.append(static_cast<size_t>(n), ' '); }

void PrettifyRecord(const Record& r, int indent, std::string& out) {
  const StructDesc& d = r.Descriptor();
  out += "{\n";
  bool first = true;
  for (size_t i = 0; i < d.count; ++i) {
    const FieldDesc& f = d.fields[i];
    if (f.Has(kPrivate)) continue;
    const void* slot = SlotOf(r, f);
    bool present = Present(*f.type, slot);
    if (!present && f.type->kind != Kind::Stream) continue;
    if (!first) out += ",\n";
    first = false;
    Pad(out, indent + 2);
    out += f.name;
    out += ": ";
    if (!present) {
      out += "<nil>";
    } else if (f.Has(kSensitive)) {
      out += "<sensitive>";
    } else {
      PrettifySlot(*f.type, slot, indent + 2, out);
    }
  }
  out += "\n";
  Pad(out, indent);
  out += "}";
}

void PrettifyJSON(const JSONValue& j, int indent, std::string& out) {
  switch (j.type()) {
    case nlohmann::json::value_t::object: {
      out += "{\n";
      bool first = true;
      for (auto it = j.begin(); it != j.end(); ++it) {
        if (!first) out += ",\n";
        first = false;
        Pad(out, indent + 2);
        out += it.key();
        out += ": ";
        PrettifyJSON(it.value(), indent + 2, out);
      }
      out += "\n";
      Pad(out, indent);
      out += "}";
      return;
    }
    case nlohmann::json::value_t::array: {
      bool lines = j.size() > 3;
      out += lines ? "[\n" : "[";
      for (size_t i = 0; i < j.size(); ++i) {
        if (i) out += lines ? ",\n" : ",";
        if (lines) Pad(out, indent + 2);
        PrettifyJSON(j[i], indent + 2, out);
      }
      if (lines) {
        out += "\n";
        Pad(out, indent);
      }
      out += "]";
      return;
    }
    case nlohmann::json::value_t::string: out += base::quoting::Quote(j.get_ref<const std::string&>()); return;
    case nlohmann::json::value_t::boolean: out += j.get<bool>() ? "true" : "false"; return;
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: out += FormatFloatShort(j.get<double>()); return;
    default: out += "<invalid value>"; return;
  }
}

}  // namespace


std::string FormatFloatShort(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  auto epos = sci.find('e');
  int exp = std::stoi(sci.substr(epos + 1));
  if (exp < -4 || exp >= 6) {
    std::string mant = sci.substr(0, epos);
    std::string e = std::to_string(exp < 0 ? -exp : exp);
    if (e.size() < 2) e = "0" + e;
    return mant + "e" + (exp < 0 ? "-" : "+") + e;
  }
  res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}

std::string FormatTimeText(TimePoint t) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  int64_t secs = ns / 1000000000;
  int64_t frac = ns % 1000000000;
  if (frac < 0) {
    frac += 1000000000;
    secs -= 1;
  }
  std::time_t tt = static_cast<std::time_t>(secs);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  std::string out = fmt::format("{:04d}-{:02d}-{:02d} {:02d}:{:02d}:{:02d}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                                tm.tm_hour, tm.tm_min, tm.tm_sec);
  if (frac) {
    std::string f = fmt::format("{:09d}", frac);
    while (!f.empty() && f.back() == '0') f.pop_back();
    out += "." + f;
  }
  return out + " +0000 UTC";
}

void PrettifySlot(const TypeDesc& t, const void* slot, int indent, std::string& out) {
  if (!Present(t, slot)) {
    out += "<invalid value>";
    return;
  }
  switch (t.kind) {
    case Kind::Structure: PrettifyRecord(*t.ops->record(slot), indent, out); return;
    case Kind::List: {
      size_t n = t.ops->size(slot);
      bool lines = n > 3;
      out += lines ? "[\n" : "[";
      for (size_t i = 0; i < n; ++i) {
        if (i) out += lines ? ",\n" : ",";
        if (lines) Pad(out, indent + 2);
        PrettifySlot(*t.elem, t.ops->at(slot, i), indent + 2, out);
      }
      if (lines) {
        out += "\n";
        Pad(out, indent);
      }
      out += "]";
      return;
    }
    case Kind::Map: {
      std::vector<std::string> keys;
      t.ops->keys(slot, keys);
      out += "{\n";
      for (size_t i = 0; i < keys.size(); ++i) {
        if (i) out += ",\n";
        Pad(out, indent + 2);
        out += keys[i];
        out += ": ";
        PrettifySlot(*t.elem, t.ops->find(slot, keys[i]), indent + 2, out);
      }
      out += "\n";
      Pad(out, indent);
      out += "}";
      return;
    }
    case Kind::String: out += base::quoting::Quote(**static_cast<const StringSlot*>(slot)); return;
    case Kind::Integer: out += std::to_string(**static_cast<const IntegerSlot*>(slot)); return;
    case Kind::Double: out += FormatFloatShort(**static_cast<const DoubleSlot*>(slot)); return;
    case Kind::Boolean: out += **static_cast<const BooleanSlot*>(slot) ? "true" : "false"; return;
    case Kind::Blob: out += fmt::format("<binary> len {}", (*static_cast<const BlobSlot*>(slot))->size()); return;
    case Kind::Timestamp: out += FormatTimeText(**static_cast<const TimestampSlot*>(slot)); return;
    case Kind::JSONValue: PrettifyJSON(**static_cast<const JSONValueSlot*>(slot), indent, out); return;
    case Kind::Stream:
      out += fmt::format("buffer({})", static_cast<const void*>(static_cast<const StreamSlot*>(slot)->get()));
      return;
  }
}

std::string Prettify(const Record& r) {
  std::string out;
  PrettifyRecord(r, 0, out);
  return out;
}

}  // namespace kez::protocol::shape
