// Statement nodes of the INI parser and the table-driven parser that builds
// them from tokens. Each parse owns its nodes; safe to run parses in parallel.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "kez-sdk/internal/ini/lexer.h"

namespace internal::ini {

enum class ASTKind : int {
  None = 0, Start, Expr, Equal, Stmt, Skip, ExprStmt, SectionStmt,
  NestedSectionStmt, CommentKind9, Comment, CompletedStmt
};
const char* ASTKindName(ASTKind k);

struct AST {
  ASTKind Kind = ASTKind::None;
  Token Root;
  bool RootToken = false;
  std::vector<AST> Children;

  void AppendChild(AST child) { Children.push_back(std::move(child)); }
  // The node itself when it has a root token, else its first child.
  const AST& GetRoot() const;
  std::vector<AST> GetChildren() const;
  void SetChildren(std::vector<AST> children);
};

// A readable dump of a node for error messages.
std::string DumpAST(const AST& node);

// The completed statements in the order they were completed. Errors are the
// parser's messages ("invalid state with ...", "expected '['", ...).
std::expected<std::vector<AST>, std::string> ParseTokens(const std::vector<Token>& tokens);

}  // namespace internal::ini
