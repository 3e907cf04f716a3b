// The browser application's files, compiled into the program from the
// front-end build ("vyt-gui": index.html, main.css, main.js). Immutable.
#pragma once

#include <string_view>
#include <vector>

namespace karrowind::frontend {

struct EmbeddedFile {
  std::string_view Name;
  std::string_view Content;
};

const std::vector<EmbeddedFile>& EmbeddedFiles();

}  // namespace karrowind::frontend
