#include "kez-sdk/internal/ini/ini.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "base/result/sys_error.h"
#include "kez-sdk/internal/ini/ast.h"
#include "kez-sdk/internal/ini/text.h"

namespace internal::ini {
namespace {

Error ParseError(std::string msg) { return kez::kezerr::New(kErrCodeParse, std::move(msg), nullptr); }

// Folds the completed statements into sections: a header opens (and
// replaces) a section, a key/value statement sets one entry of it.
std::expected<Sections, Error> Walk(const std::vector<AST>& nodes) {
  Sections out;
  std::string scope;
  for (const AST& node : nodes) {
    switch (node.Kind) {
      case ASTKind::Expr:
      case ASTKind::ExprStmt: {
        const AST& root = node.GetRoot();
        if (node.Kind != ASTKind::ExprStmt || root.Kind != ASTKind::Equal || root.Children.size() < 2)
          return std::unexpected(ParseError("unsupported expression " + DumpAST(node)));
        const AST& key = root.Children[0];
        const AST& value = root.Children[1];
        auto& section = out.Container()[scope];
        section.Set(EncodeUtf8(key.Root.raw), Value::New(value.Root.valueType, value.Root.base, value.Root.raw));
        break;
      }
      case ASTKind::Stmt:
      case ASTKind::NestedSectionStmt:
      case ASTKind::CommentKind9:
      case ASTKind::CompletedStmt: {
        if (node.Kind != ASTKind::CompletedStmt)
          return std::unexpected(ParseError(std::string("unsupported statement: ") + ASTKindName(node.Kind)));
        const AST& child = node.Children.front();
        if (child.Kind != ASTKind::SectionStmt)
          return std::unexpected(ParseError("unsupported child statement: ini.AST"));
        scope = EncodeUtf8(child.Root.raw);
        out.Container()[scope] = Section{};
        break;
      }
      default:
        break;  // skipped statements and comments
    }
  }
  return out;
}

}  // namespace

std::expected<Sections, Error> Parse(std::string_view bytes, const std::string& source) {
  auto tokens = Tokenize(DecodeUtf8(bytes));
  if (!tokens) {
    // A value that cannot be read fails the file with its position, so that
    // a typo never makes every profile of the file vanish unnoticed.
    const LexError& e = tokens.error();
    std::string where = source.empty() ? fmt::format("line {}", e.line) : fmt::format("{}, line {}", source, e.line);
    return std::unexpected(ParseError(fmt::format("malformed value at {}: {}", where, e.reason)));
  }
  auto nodes = ParseTokens(*tokens);
  if (!nodes) return std::unexpected(ParseError(nodes.error()));
  return Walk(*nodes);
}

std::expected<Sections, Error> OpenFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(kez::kezerr::New(kErrCodeFailedRead, "unable to open file", kez::kezerr::Plain(base::ErrnoText(errno))));
  std::string bytes;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return std::unexpected(kez::kezerr::New(kErrCodeFailedRead, "unable to read file", kez::kezerr::Plain(base::ErrnoText(err))));
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return Parse(bytes, path);
}

}  // namespace internal::ini
