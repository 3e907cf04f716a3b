#include "karrowind-gui/config/internal/handler/handlers.h"

#include "base/strings/strings.h"
#include "karrowind-gui/backend/envelope.h"
#include "karrowind-gui/config/file/internal/codec.h"

namespace karrowind::config::handler {

namespace {

using backend::MethodInvalid;
using backend::RespondWithError;

std::string PercentDecode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && base::strings::HexDigitValue(s[i + 1]) >= 0 &&
               base::strings::HexDigitValue(s[i + 2]) >= 0) {
      out += static_cast<char>(base::strings::HexDigitValue(s[i + 1]) * 16 + base::strings::HexDigitValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The block named by the request's "namespace" and "blockId", with its
// form decoded from the request's "block"; or the answer that refuses it.
struct Decoded {
  std::unique_ptr<block::Block> Block;
  std::optional<Response> Refusal;
};

Decoded DecodeBlockRequest(const block::Provider& provider, const Request& r) {
  auto doc = file::internal::Parse(r.body);
  if (!doc) return {nullptr, RespondWithError(doc.error().What(), 400)};
  if (!doc->is_object()) {
    return {nullptr, RespondWithError("the request body must be a JSON object, not " +
                                          base::jsonio::TypeWord(*doc), 400)};
  }
  std::string ns, id;
  base::jsonio::Reader reader;
  reader.Text(*doc, "namespace", ns);
  reader.Text(*doc, "blockId", id);
  if (!reader.Ok()) return {nullptr, RespondWithError(reader.Err()->What(), 400)};
  auto b = provider.FromId(ns, id);
  if (!b) return {nullptr, RespondWithError(b.error().What(), 400)};
  const auto* form = base::jsonio::FindMember(*doc, "block");
  if (form && !form->is_null()) {
    if (auto s = (*b)->DecodeData(*form); !s) return {nullptr, RespondWithError(s.error().What(), 400)};
  }
  return {std::move(*b), std::nullopt};
}

}  // namespace

std::string QueryValue(const Request& r, const std::string& name) {
  std::string_view t = r.target;
  auto q = t.find('?');
  if (q == std::string_view::npos) return "";
  std::string_view query = t.substr(q + 1);
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    auto eq = pair.find('=');
    if (PercentDecode(pair.substr(0, eq)) == name) {
      return eq == std::string_view::npos ? "" : PercentDecode(pair.substr(eq + 1));
    }
    if (amp == std::string_view::npos) break;
    query = query.substr(amp + 1);
  }
  return "";
}

Response Config::operator()(const Request& r) const {
  if (auto refused = MethodInvalid(r, {"GET", "POST"})) return *refused;
  if (r.method == "GET") {
    auto b = BlockProvider->FromId(QueryValue(r, "namespace"), QueryValue(r, "blockId"));
    if (!b) return RespondWithError(b.error().What(), 400);
    auto files = FileCreator->CreateFiles((*b)->Files());
    if (auto s = file::Set(files).Read(); !s) return RespondWithError(s.error().What(), 500);
    (*b)->FromFiles(files);
    nlohmann::ordered_json data;
    data["block"] = (*b)->EncodeData();
    return backend::SuccessWithResponse(data);
  }
  auto d = DecodeBlockRequest(*BlockProvider, r);
  if (d.Refusal) return *d.Refusal;
  auto files = FileCreator->CreateFiles(d.Block->Files());
  if (auto s = file::Set(files).ReadWrite([&] { d.Block->ToFiles(files); }); !s) {
    return RespondWithError(s.error().What(), 500);
  }
  return backend::Success();
}

Response Validate::operator()(const Request& r) const {
  if (auto refused = MethodInvalid(r, {"POST"})) return *refused;
  auto d = DecodeBlockRequest(*BlockProvider, r);
  if (d.Refusal) return *d.Refusal;
  auto v = d.Block->Validate();
  nlohmann::ordered_json data;
  data["hasErrors"] = !v.Valid;
  data["errors"] = std::move(v.Errors);
  return backend::SuccessWithResponse(data);
}

Response Clear::operator()(const Request& r) const {
  if (auto refused = MethodInvalid(r, {"POST"})) return *refused;
  auto files = FileCreator->CreateFiles(file::AllTypes);
  if (auto s = file::Set(files).Remove(); !s) return RespondWithError(s.error().What(), 500);
  return backend::Success();
}

Response SuiteInfo::operator()(const Request& r) const {
  if (auto refused = MethodInvalid(r, {"GET"})) return *refused;
  auto names = DirectoryReader->DirectoryNames();
  if (!names) return RespondWithError(names.error().What(), 500);
  auto info = utils::GetSuiteInfo(*names);
  if (!info) return RespondWithError(info.error().What(), 500);
  nlohmann::ordered_json data;
  data["suiteId"] = info->SuiteId;
  return backend::SuccessWithResponse(data);
}

}  // namespace karrowind::config::handler
