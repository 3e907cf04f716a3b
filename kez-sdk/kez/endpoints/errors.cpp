#include "kez-sdk/kez/endpoints/errors.h"

#include <fmt/format.h>

#include "base/quoting/quote.h"

namespace kez::endpoints {

using base::quoting::Quote;

std::string SprintError(std::string_view code, std::string_view message, std::string_view extra,
                        const base::Error* cause) {
  std::string s;
  s.append(code).append(": ").append(message);
  if (!extra.empty()) s.append("\n\t").append(extra);
  if (cause != nullptr) s.append("\ncaused by: ").append(cause->What());
  return s;
}

std::string FormatList(const std::vector<std::string>& list) {
  std::string s = "[";
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) s += ' ';
    s += list[i];
  }
  s += ']';
  return s;
}

std::string UnknownServiceError::Error() const {
  std::string extra = "partition: " + Quote(Partition) + ", service: " + Quote(Service);
  if (!Known.empty()) extra += ", known: " + FormatList(Known);
  return SprintError(Code(), Message(), extra, OrigErr());
}

std::string UnknownEndpointError::Error() const {
  std::string extra =
      "partition: " + Quote(Partition) + ", service: " + Quote(Service) + ", region: " + Quote(Region);
  if (!Known.empty()) extra += ", known: " + FormatList(Known);
  return SprintError(Code(), Message(), extra, OrigErr());
}

std::string ResolveError::Error() const {
  return std::visit(
      [](const auto& e) -> std::string {
        if constexpr (std::is_same_v<std::decay_t<decltype(e)>, base::Error>) {
          return e.What();
        } else {
          return e.Error();
        }
      },
      e_);
}

std::string ResolveError::Code() const {
  if (auto* s = AsUnknownService()) return s->Code();
  if (auto* e = AsUnknownEndpoint()) return e->Code();
  return "";
}

std::string ResolveError::Message() const {
  if (auto* s = AsUnknownService()) return s->Message();
  if (auto* e = AsUnknownEndpoint()) return e->Message();
  return AsPlain()->What();
}

}  // namespace kez::endpoints
