// Decoding throughput of the generic engines against the raw parsers they
// sit on, on the same bytes in the same run: a 5 MB XML object listing read
// into generated records beside an expat pass (same namespace processing,
// handlers that only count elements), and a 5 MB JSON listing beside
// nlohmann's event parser with handlers that do nothing and beside a full
// nlohmann parse. Compare the bytes_per_second columns; JSONRatios times the
// three JSON passes alternately and reports records against each limit
// (throughput ratios, goal: vs_sax at least 0.5).
#include <benchmark/benchmark.h>
#include <expat.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "kez-sdk/private/protocol/json/jsonutil/jsonutil.h"
#include "kez-sdk/private/protocol/xml/xmlutil/xmlutil.h"
#include "kez-sdk/service/testsvc/testsvc.h"
#include "kez-sdk/service/testxml/testxml.h"

namespace {

constexpr size_t kTarget = 5 * 1024 * 1024;

const std::string& XMLListing() {
  static const std::string doc = [] {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ListBucketResult xmlns=\"http://bynk.example/doc/2006-03-01/\">"
        "<Name>bench-bucket</Name><Prefix>logs/</Prefix><Marker></Marker><MaxKeys>100000</MaxKeys>"
        "<IsTruncated>false</IsTruncated>";
    for (int i = 0; s.size() < kTarget; ++i) {
      s += "<Contents><Key>logs/2024/01/02/host-" + std::to_string(i % 97) + "/part-" + std::to_string(i) +
           ".json.gz</Key><LastModified>2024-01-02T03:04:" + std::to_string(10 + i % 50) +
           ".000Z</LastModified><ETag>&quot;9b2cf535f27731c974343645a3985328&quot;</ETag><Size>" +
           std::to_string(1000 + i) +
           "</Size><Owner><ID>75aa57f09aa0c8caeab4f8c24e99d10f8e7faeebf76c078efc7c6caea54ba06a</ID>"
           "<DisplayName>owner</DisplayName></Owner><StorageClass>STANDARD</StorageClass></Contents>\n";
    }
    return s + "</ListBucketResult>";
  }();
  return doc;
}

const std::string& JSONListing() {
  static const std::string doc = [] {
    std::string s = R"({"nextToken":"token-0","things":[)";
    for (int i = 0; s.size() < kTarget; ++i) {
      if (i) s += ',';
      s += R"({"Id":)" + std::to_string(i) + R"(,"Name":"thing-)" + std::to_string(i) +
           R"(-sensor-gateway","Tags":["room-)" + std::to_string(i % 40) + R"(","floor-2","building-west"]})";
    }
    return s + "]}";
  }();
  return doc;
}

void XMLIntoRecords(benchmark::State& state) {
  const std::string& doc = XMLListing();
  size_t items = 0;
  for (auto _ : state) {
    testxml::ListObjectsOutput out;
    auto st = kez::protocol::xmlutil::UnmarshalXML(out, doc, "");
    if (!st) state.SkipWithError(st.error().What().c_str());
    items = out.Contents.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
  state.counters["records"] = static_cast<double>(items);
}
BENCHMARK(XMLIntoRecords)->Unit(benchmark::kMillisecond);

void XMLRawExpat(benchmark::State& state) {
  const std::string& doc = XMLListing();
  for (auto _ : state) {
    XML_Parser p = XML_ParserCreateNS(nullptr, '\x01');
    XML_SetReturnNSTriplet(p, XML_TRUE);
    size_t elements = 0;
    XML_SetUserData(p, &elements);
    XML_SetElementHandler(
        p, [](void* n, const XML_Char*, const XML_Char**) { ++*static_cast<size_t*>(n); },
        [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(p, [](void*, const XML_Char*, int) {});
    if (XML_Parse(p, doc.data(), static_cast<int>(doc.size()), XML_TRUE) != XML_STATUS_OK) {
      state.SkipWithError("expat failed");
    }
    XML_ParserFree(p);
    benchmark::DoNotOptimize(elements);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(XMLRawExpat)->Unit(benchmark::kMillisecond);

void JSONIntoRecords(benchmark::State& state) {
  const std::string& doc = JSONListing();
  size_t items = 0;
  for (auto _ : state) {
    testsvc::ListThingsOutput out;
    auto st = kez::protocol::jsonutil::UnmarshalJSON(out, doc);
    if (!st) state.SkipWithError(st.error().What().c_str());
    items = out.Things.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
  state.counters["records"] = static_cast<double>(items);
}
BENCHMARK(JSONIntoRecords)->Unit(benchmark::kMillisecond);

void JSONRawNlohmann(benchmark::State& state) {
  const std::string& doc = JSONListing();
  for (auto _ : state) {
    auto j = nlohmann::json::parse(doc);
    benchmark::DoNotOptimize(j);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(JSONRawNlohmann)->Unit(benchmark::kMillisecond);

// Handlers that accept every event and keep nothing: the parser's own cost.
struct NoOpSAX {
  using json = nlohmann::json;
  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(json::number_integer_t) { return true; }
  bool number_unsigned(json::number_unsigned_t) { return true; }
  bool number_float(json::number_float_t, const json::string_t&) { return true; }
  bool string(json::string_t&) { return true; }
  bool binary(json::binary_t&) { return true; }
  bool start_object(std::size_t) { return true; }
  bool key(json::string_t&) { return true; }
  bool end_object() { return true; }
  bool start_array(std::size_t) { return true; }
  bool end_array() { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
};

bool SAXPass(const std::string& doc) {
  NoOpSAX sax;
  return nlohmann::json::sax_parse(doc.data(), doc.data() + doc.size(), &sax, nlohmann::json::input_format_t::json,
                                   false);
}

void JSONRawSAX(benchmark::State& state) {
  const std::string& doc = JSONListing();
  for (auto _ : state) {
    if (!SAXPass(doc)) state.SkipWithError("SAX parse failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(JSONRawSAX)->Unit(benchmark::kMillisecond);

// The three JSON passes in turn on the same bytes, so that load on the
// machine falls on all of them alike.
void JSONRatios(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const std::string& doc = JSONListing();
  Clock::duration records{}, sax{}, parse{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    {
      testsvc::ListThingsOutput out;
      if (!kez::protocol::jsonutil::UnmarshalJSON(out, doc)) state.SkipWithError("decoding failed");
      benchmark::DoNotOptimize(out);
    }
    auto t1 = Clock::now();
    if (!SAXPass(doc)) state.SkipWithError("SAX parse failed");
    auto t2 = Clock::now();
    {
      auto j = nlohmann::json::parse(doc);
      benchmark::DoNotOptimize(j);
    }
    auto t3 = Clock::now();
    records += t1 - t0;
    sax += t2 - t1;
    parse += t3 - t2;
  }
  auto secs = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  // Throughput of records over that of the limit: time of the limit over ours.
  state.counters["vs_sax"] = secs(sax) / secs(records);
  state.counters["vs_sax_goal"] = 0.5;
  state.counters["vs_full_parse"] = secs(parse) / secs(records);
}
BENCHMARK(JSONRatios)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
