#include "kez-sdk/kez/csm/metric.h"

#include "base/jsonio/json_writer.h"

namespace kez::csm {
namespace {

// Replaces every byte that does not belong to a valid UTF-8 sequence with
// U+FFFD, so the datagram is always valid JSON text.
std::string ValidUtf8(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
    bool ok = len > 0 && i + len <= s.size();
    uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; ok && k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      ok = (cc & 0xC0) == 0x80;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (ok && len > 1) {
      static const uint32_t min[] = {0, 0, 0x80, 0x800, 0x10000};
      ok = cp >= min[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    }
    if (!ok) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    out.append(s, i, len);
    i += len;
  }
  return out;
}

void Cut(std::optional<std::string>& field, size_t limit) {
  if (field && field->size() > limit) field->resize(limit);
}

class ObjectWriter {
 public:
  void Add(const char* key, const std::optional<std::string>& v) {
    if (v) Key(key) += base::jsonio::Quote(ValidUtf8(*v));
  }
  void Add(const char* key, const std::optional<int64_t>& v) {
    if (v) Key(key) += std::to_string(*v);
  }
  std::string Done() { return out_ + "}"; }

 private:
  std::string& Key(const char* key) {
    out_ += out_.size() == 1 ? "" : ",";
    out_ += base::jsonio::Quote(key) + ":";
    return out_;
  }
  std::string out_ = "{";
};

}  // namespace

MetricException GetMetricException(const std::string& code, const std::string& fullText) {
  bool sdk = code == "RequestError" || code == "SerializationError" || code == "RequestCanceled";
  return {sdk ? MetricException::Kind::SDK : MetricException::Kind::Kez, code, fullText};
}

void Metric::SetException(const MetricException& e) {
  if (e.kind == MetricException::Kind::Kez) {
    KezException = e.Exception;
    KezExceptionMessage = e.Message;
  } else {
    SDKException = e.Exception;
    SDKExceptionMessage = e.Message;
  }
}

void Metric::SetFinalException(const MetricException& e) {
  if (e.kind == MetricException::Kind::Kez) {
    FinalKezException = e.Exception;
    FinalKezExceptionMessage = e.Message;
  } else {
    FinalSDKException = e.Exception;
    FinalSDKExceptionMessage = e.Message;
  }
}

void Metric::TruncateFields() {
  Cut(ClientID, 255);
  Cut(UserAgent, 256);
  Cut(KezException, 128);
  Cut(KezExceptionMessage, 512);
  Cut(SDKException, 128);
  Cut(SDKExceptionMessage, 512);
  Cut(FinalKezException, 128);
  Cut(FinalKezExceptionMessage, 512);
  Cut(FinalSDKException, 128);
  Cut(FinalSDKExceptionMessage, 512);
}

std::string Metric::ToJSON() const {
  ObjectWriter w;
  w.Add("ClientId", ClientID);
  w.Add("Api", API);
  w.Add("Service", Service);
  w.Add("Timestamp", Timestamp);
  w.Add("Type", Type);
  w.Add("Version", Version);
  w.Add("AttemptCount", AttemptCount);
  w.Add("Latency", Latency);
  w.Add("Fqdn", Fqdn);
  w.Add("UserAgent", UserAgent);
  w.Add("AttemptLatency", AttemptLatency);
  w.Add("SessionToken", SessionToken);
  w.Add("Region", Region);
  w.Add("AccessKey", AccessKey);
  w.Add("HttpStatusCode", HTTPStatusCode);
  w.Add("XVupId2", XVupID2);
  w.Add("XVupnRequestId", XVupRequestID);
  w.Add("KezException", KezException);
  w.Add("KezExceptionMessage", KezExceptionMessage);
  w.Add("SdkException", SDKException);
  w.Add("SdkExceptionMessage", SDKExceptionMessage);
  w.Add("FinalHttpStatusCode", FinalHTTPStatusCode);
  w.Add("FinalKezException", FinalKezException);
  w.Add("FinalKezExceptionMessage", FinalKezExceptionMessage);
  w.Add("FinalSdkException", FinalSDKException);
  w.Add("FinalSdkExceptionMessage", FinalSDKExceptionMessage);
  w.Add("DestinationIp", DestinationIP);
  w.Add("ConnectionReused", ConnectionReused);
  w.Add("AcquireConnectionLatency", AcquireConnectionLatency);
  w.Add("ConnectLatency", ConnectLatency);
  w.Add("RequestLatency", RequestLatency);
  w.Add("DnsLatency", DNSLatency);
  w.Add("TcpLatency", TCPLatency);
  w.Add("SslLatency", SSLLatency);
  w.Add("MaxRetriesExceeded", MaxRetriesExceeded);
  return w.Done();
}

}  // namespace kez::csm
