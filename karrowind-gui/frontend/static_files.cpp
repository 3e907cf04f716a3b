#include "karrowind-gui/frontend/static_files.h"

#include "karrowind-gui/frontend/embedded.h"

namespace karrowind::frontend {

namespace {

const char* ContentType(std::string_view name) {
  if (name.ends_with(".html")) return "text/html; charset=utf-8";
  if (name.ends_with(".css")) return "text/css; charset=utf-8";
  if (name.ends_with(".js")) return "text/javascript; charset=utf-8";
  return "application/octet-stream";
}

}  // namespace

base::httpserver::Response ServeStatic(const base::httpserver::Request& r) {
  base::httpserver::Response res;
  std::string_view path = r.Path();
  if (r.method != "GET" && r.method != "HEAD") {
    res.status = 405;
    res.headers.emplace_back("Allow", "GET, HEAD");
    return res;
  }
  std::string_view name = path == "/" ? "index.html" : path.substr(1);
  for (const auto& f : EmbeddedFiles()) {
    if (path != "/" && name == "index.html") break;  // only "/" names the page
    if (f.Name == name) {
      res.headers.emplace_back("Content-Type", ContentType(name));
      res.headers.emplace_back("Cache-Control", "no-cache");
      if (r.method == "GET") res.body = std::string(f.Content);
      return res;
    }
  }
  res.status = 404;
  res.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
  res.body = "404 page not found\n";
  return res;
}

void RegisterHandlers(utils::Router& router) { router.HandleRest(ServeStatic); }

}  // namespace karrowind::frontend
