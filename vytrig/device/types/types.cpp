#include "vytrig/device/types/types.h"

#include "base/jsonio/json_reader.h"

namespace vytrig::device::types {
namespace {

using nlohmann::json;

void PutText(Json& j, const char* key, const std::string& v) {
  if (!v.empty()) j[key] = v;
}

Json CredentialsJson(const Credentials& c) {
  Json j = Json::object();
  PutText(j, "user", c.User);
  PutText(j, "password", c.Password);
  PutText(j, "privKeyPath", c.PrivKeyPath);
  return j;
}

void ReadConnectivity(base::jsonio::Reader& r, const json& j, Connectivity& c) {
  r.Text(j, "protocol", c.Protocol);
  r.Text(j, "ip", c.Ip);
  r.Int(j, "port", c.Port);
  r.Text(j, "containerId", c.ContainerId);
  r.Text(j, "containerUser", c.ContainerUser);
  r.Object(j, "auth", [&](const json& a) {
    Auth auth;
    r.Text(a, "method", auth.Method);
    r.Object(a, "credentials", [&](const json& cr) {
      r.Text(cr, "user", auth.Creds.User);
      r.Text(cr, "password", auth.Creds.Password);
      r.Text(cr, "privKeyPath", auth.Creds.PrivKeyPath);
    });
    c.AuthInfo = auth;
  });
  r.Text(j, "serialPort", c.SerialPort);
  r.Text(j, "ethernetInterface", c.EthernetInterface);
  r.Uint(j, "baudRate", c.BaudRate);
  r.Uint(j, "stopBits", c.StopBits);
  r.Uint(j, "DataBitsSize", c.DataBitsSize);
  uint64_t parity = 0;
  r.Uint(j, "parity", parity);
  if (parity > 255) r.Fail("parity", j.at("parity"), "uint8");
  c.Parity = static_cast<uint8_t>(parity);
  r.Text(j, "publicKeyPath", c.PublicKeyPath);
  r.Array(j, "proxyChain", [&](const json& hop) {
    Connectivity h;
    ReadConnectivity(r, hop, h);
    c.ProxyChain.push_back(std::move(h));
  });
}

void ReadDevice(base::jsonio::Reader& r, const json& j, Device& d) {
  r.Text(j, "id", d.Id);
  r.Text(j, "name", d.Name);
  r.Text(j, "pairedResource", d.PairedResource);
  r.Object(j, "connectivity", [&](const json& c) { ReadConnectivity(r, c, d.Conn); });
  r.Array(j, "identifiers", [&](const json& i) {
    Identifier id;
    r.Text(i, "name", id.Name);
    r.Text(i, "value", id.Value);
    d.Identifiers.push_back(id);
  });
  r.Object(j, "secureElementConfig", [&](const json& s) {
    auto& se = d.SecureElement;
    r.Text(s, "publicKeyAsciiHexFilePath", se.PublicKeyAsciiHexFilePath);
    r.Text(s, "publicDeviceCertificateFilePath", se.PublicDeviceCertificateFilePath);
    r.Text(s, "publicDeviceCertificateTrinq", se.PublicDeviceCertificateTrinq);
    r.Text(s, "secureElementSerialNumber", se.SecureElementSerialNumber);
    r.Text(s, "preProvisioned", se.PreProvisionedConfigFlag);
    r.Text(s, "pkcs11JITPCodeVerifyRootCertSupport", se.JITPCodeVerifyRootCertSupport);
  });
  r.Text(j, "operatingSystem", d.OperatingSystem);
}

void ReadFeature(base::jsonio::Reader& r, const json& j, GlobalResourceFeature& f) {
  r.Text(j, "name", f.Name);
  r.Text(j, "version", f.Version);
  int64_t slots = 0;
  r.Int(j, "jobSlots", slots);
  f.JobSlots = slots;
}

}  // namespace

Json ToJson(const Connectivity& c) {
  Json j = Json::object();
  PutText(j, "protocol", c.Protocol);
  j["ip"] = c.Ip;
  j["port"] = c.Port;
  j["containerId"] = c.ContainerId;
  j["containerUser"] = c.ContainerUser;
  if (c.AuthInfo) {
    Json a = Json::object();
    PutText(a, "method", c.AuthInfo->Method);
    a["credentials"] = CredentialsJson(c.AuthInfo->Creds);
    j["auth"] = a;
  }
  PutText(j, "serialPort", c.SerialPort);
  PutText(j, "ethernetInterface", c.EthernetInterface);
  if (c.BaudRate) j["baudRate"] = c.BaudRate;
  if (c.StopBits) j["stopBits"] = c.StopBits;
  if (c.DataBitsSize) j["DataBitsSize"] = c.DataBitsSize;
  if (c.Parity) j["parity"] = c.Parity;
  PutText(j, "publicKeyPath", c.PublicKeyPath);
  if (!c.ProxyChain.empty()) {
    Json chain = Json::array();
    for (const auto& h : c.ProxyChain) chain.push_back(ToJson(h));
    j["proxyChain"] = chain;
  }
  return j;
}

Json ToJson(const SecureElementConfig& s) {
  Json j = Json::object();
  PutText(j, "publicKeyAsciiHexFilePath", s.PublicKeyAsciiHexFilePath);
  PutText(j, "publicDeviceCertificateFilePath", s.PublicDeviceCertificateFilePath);
  PutText(j, "publicDeviceCertificateTrinq", s.PublicDeviceCertificateTrinq);
  PutText(j, "secureElementSerialNumber", s.SecureElementSerialNumber);
  PutText(j, "preProvisioned", s.PreProvisionedConfigFlag);
  PutText(j, "pkcs11JITPCodeVerifyRootCertSupport", s.JITPCodeVerifyRootCertSupport);
  return j;
}

Json ToJson(const Device& d) {
  Json j = Json::object();
  PutText(j, "id", d.Id);
  PutText(j, "name", d.Name);
  PutText(j, "pairedResource", d.PairedResource);
  j["connectivity"] = ToJson(d.Conn);
  if (!d.Identifiers.empty()) {
    Json ids = Json::array();
    for (const auto& i : d.Identifiers) {
      Json o = Json::object();
      PutText(o, "name", i.Name);
      PutText(o, "value", i.Value);
      ids.push_back(o);
    }
    j["identifiers"] = ids;
  }
  j["secureElementConfig"] = ToJson(d.SecureElement);
  PutText(j, "operatingSystem", d.OperatingSystem);
  return j;
}

Json ToJson(const HSM& h, bool withPin) {
  Json j = Json::object();
  PutText(j, "p11Provider", h.P11Provider);
  PutText(j, "slotLabel", h.SlotLabel);
  if (withPin) PutText(j, "slotUserPin", h.SlotUserPin);
  PutText(j, "privateKeyLabel", h.PrivateKeyLabel);
  PutText(j, "openSSLEngine", h.OpenSSLEngine);
  return j;
}

Json ToJson(const MachineLearning& m) {
  Json j = Json::object();
  j["dlrModelPath"] = m.DlrModelPath;
  if (m.EnvironmentVariables && !m.EnvironmentVariables->empty()) {
    Json list = Json::array();
    for (const auto& e : *m.EnvironmentVariables) list.push_back(Json{{"key", e.Key}, {"value", e.Value}});
    j["environmentVariables"] = list;
  }
  if (m.DeviceResources && !m.DeviceResources->empty()) {
    Json list = Json::array();
    for (const auto& r : *m.DeviceResources) list.push_back(Json{{"name", r.Name}, {"path", r.Path}, {"type", r.Type}});
    j["deviceResources"] = list;
  }
  return j;
}

Json ToJson(const DevicePool& p) {
  Json j = Json::object();
  PutText(j, "id", p.Id);
  PutText(j, "sku", p.Sku);
  PutText(j, "kernelConfigLocation", p.KernelConfigLocation);
  PutText(j, "thornmossLocation", p.ThornmossLocation);
  j["connectivityProtocol"] = p.ConnectivityProtocol;
  j["hsm"] = ToJson(p.Hsm);
  j["machineLearning"] = ToJson(p.ML);
  if (!p.Devices.empty()) {
    Json list = Json::array();
    for (const auto& d : p.Devices) list.push_back(ToJson(d));
    j["devices"] = list;
  }
  if (!p.Features.empty()) {
    Json list = Json::array();
    for (const auto& f : p.Features) {
      Json o = Json::object();
      PutText(o, "name", f.Name);
      PutText(o, "value", f.Value);
      PutText(o, "version", f.Version);
      PutText(o, "firmwareversion", f.FirmwareVersion);
      if (!f.Configs.empty()) {
        Json cs = Json::array();
        for (const auto& c : f.Configs) {
          Json co = Json::object();
          PutText(co, "name", c.Name);
          PutText(co, "value", c.Value);
          cs.push_back(co);
        }
        o["configs"] = cs;
      }
      list.push_back(o);
    }
    j["features"] = list;
  }
  return j;
}

Json ToJson(const GlobalResourceFeature& f) {
  Json j = Json::object();
  PutText(j, "name", f.Name);
  PutText(j, "version", f.Version);
  if (int64_t slots = f.JobSlots.load(); slots != 0) j["jobSlots"] = slots;
  return j;
}

Json ToJson(const GlobalResourceDevice& d) {
  Json j = Json::object();
  PutText(j, "id", d.Id);
  PutText(j, "name", d.Name);
  j["connectivity"] = ToJson(d.Conn);
  return j;
}

Json ToJson(const MatchedGlobalResourceDevices& m) {
  Json j = Json::object();
  if (!m.Devices.empty()) {
    Json list = Json::array();
    for (const auto& d : m.Devices) list.push_back(ToJson(d));
    j["devices"] = list;
  }
  return j;
}

base::Result<Connectivity> ParseConnectivity(const json& doc) {
  base::jsonio::Reader r;
  Connectivity c;
  ReadConnectivity(r, doc, c);
  if (auto st = r.Done(); !st) return base::Fail(st.error());
  return c;
}

namespace {

// A JSON list of objects, each read into a new T by `fill`; reading stops at
// the first error the reader records.
template <typename T, typename Fill>
base::Result<std::vector<T>> ParseObjectList(const json& doc, const char* listWhat, const char* itemWhat, Fill fill) {
  if (!doc.is_array()) {
    return base::Fail("json: cannot unmarshal " + base::jsonio::TypeWord(doc) + " into a list of " + listWhat);
  }
  base::jsonio::Reader r;
  std::vector<T> items;
  for (const auto& pj : doc) {
    if (!pj.is_object()) return base::Fail("json: cannot unmarshal " + base::jsonio::TypeWord(pj) + " into a " + itemWhat);
    T p;
    fill(r, pj, p);
    if (!r.Ok()) break;
    items.push_back(std::move(p));
  }
  if (auto st = r.Done(); !st) return base::Fail(st.error());
  return items;
}

}  // namespace

base::Result<std::vector<DevicePool>> ParseDevicePools(const json& doc) {
  auto fill = [](base::jsonio::Reader& r, const json& pj, DevicePool& p) {
    r.Text(pj, "id", p.Id);
    r.Text(pj, "sku", p.Sku);
    r.Text(pj, "kernelConfigLocation", p.KernelConfigLocation);
    r.Text(pj, "thornmossLocation", p.ThornmossLocation);
    r.Text(pj, "connectivityProtocol", p.ConnectivityProtocol);
    r.Object(pj, "hsm", [&](const json& h) {
      r.Text(h, "p11Provider", p.Hsm.P11Provider);
      r.Text(h, "slotLabel", p.Hsm.SlotLabel);
      r.Text(h, "slotUserPin", p.Hsm.SlotUserPin);
      r.Text(h, "privateKeyLabel", p.Hsm.PrivateKeyLabel);
      r.Text(h, "openSSLEngine", p.Hsm.OpenSSLEngine);
    });
    r.Object(pj, "machineLearning", [&](const json& m) {
      // The device file's schema names the model path "quvarModelPath"; the
      // record's own key, read last, wins where both are written.
      r.Text(m, "quvarModelPath", p.ML.DlrModelPath);
      r.Text(m, "dlrModelPath", p.ML.DlrModelPath);
      std::vector<EnvironmentVariable> env;
      if (r.Array(m, "environmentVariables", [&](const json& e) {
            EnvironmentVariable v;
            r.Text(e, "key", v.Key);
            r.Text(e, "value", v.Value);
            env.push_back(v);
          })) {
        p.ML.EnvironmentVariables = env;
      }
      std::vector<DeviceResource> res;
      if (r.Array(m, "deviceResources", [&](const json& e) {
            DeviceResource v;
            r.Text(e, "name", v.Name);
            r.Text(e, "path", v.Path);
            r.Text(e, "type", v.Type);
            res.push_back(v);
          })) {
        p.ML.DeviceResources = res;
      }
    });
    r.Array(pj, "devices", [&](const json& dj) {
      Device d;
      ReadDevice(r, dj, d);
      p.Devices.push_back(std::move(d));
    });
    r.Array(pj, "features", [&](const json& fj) {
      DevicePoolFeature f;
      r.Text(fj, "name", f.Name);
      r.Text(fj, "value", f.Value);
      r.Text(fj, "version", f.Version);
      r.Text(fj, "firmwareversion", f.FirmwareVersion);
      r.Array(fj, "configs", [&](const json& cj) {
        DevicePoolFeatureConfig c;
        r.Text(cj, "name", c.Name);
        r.Text(cj, "value", c.Value);
        f.Configs.push_back(c);
      });
      p.Features.push_back(std::move(f));
    });
  };
  return ParseObjectList<DevicePool>(doc, "device pools", "device pool", fill);
}

base::Result<std::vector<GlobalResourcePool>> ParseGlobalResourcePools(const json& doc) {
  auto fill = [](base::jsonio::Reader& r, const json& pj, GlobalResourcePool& p) {
    r.Text(pj, "id", p.Id);
    r.Array(pj, "devices", [&](const json& dj) {
      GlobalResourceDevice d;
      r.Text(dj, "id", d.Id);
      r.Text(dj, "name", d.Name);
      r.Object(dj, "connectivity", [&](const json& c) { ReadConnectivity(r, c, d.Conn); });
      p.Devices.push_back(std::move(d));
    });
    r.Array(pj, "features", [&](const json& fj) {
      auto f = std::make_shared<GlobalResourceFeature>();
      ReadFeature(r, fj, *f);
      p.Features.push_back(f);
    });
  };
  return ParseObjectList<GlobalResourcePool>(doc, "resource pools", "resource pool", fill);
}

}  // namespace vytrig::device::types
