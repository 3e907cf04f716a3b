#include <fmt/format.h>

#include "kez-sdk/internal/ini/ast.h"
#include "kez-sdk/internal/ini/text.h"

namespace internal::ini {
namespace {

enum class Step { None, StartStatement, AssignKey, ExtendValue, OpenSection, SectionName, CloseSection,
                  BeginSkip, SkipToken, BeginComment, MarkComplete, Finish };

Step Lookup(ASTKind k, TokenType t) {
  using S = Step;
  // Columns: literal, sep, comma, op, ws, newline, comment, none.
  static const S start[] = {S::StartStatement, S::OpenSection, S::None, S::None, S::SkipToken, S::SkipToken, S::BeginComment, S::Finish};
  static const S comment[] = {S::StartStatement, S::OpenSection, S::None, S::None, S::SkipToken, S::SkipToken, S::BeginComment, S::MarkComplete};
  static const S expr[] = {S::ExtendValue, S::OpenSection, S::None, S::AssignKey, S::ExtendValue, S::BeginSkip, S::BeginComment, S::MarkComplete};
  static const S equal[] = {S::ExtendValue, S::ExtendValue, S::None, S::ExtendValue, S::SkipToken, S::BeginSkip, S::None, S::BeginSkip};
  static const S stmt[] = {S::SectionName, S::CloseSection, S::None, S::None, S::SkipToken, S::SkipToken, S::BeginComment, S::MarkComplete};
  static const S exprStmt[] = {S::ExtendValue, S::ExtendValue, S::BeginSkip, S::ExtendValue, S::ExtendValue, S::MarkComplete, S::BeginComment, S::Finish};
  static const S section[] = {S::SectionName, S::CloseSection, S::None, S::SectionName, S::SectionName, S::SkipToken, S::None, S::None};
  static const S completed[] = {S::StartStatement, S::OpenSection, S::None, S::None, S::SkipToken, S::SkipToken, S::BeginComment, S::MarkComplete};
  static const S skip[] = {S::StartStatement, S::OpenSection, S::None, S::None, S::SkipToken, S::SkipToken, S::BeginComment, S::Finish};
  int col = 0;
  switch (t) {
    case TokenType::Literal: col = 0; break;
    case TokenType::Sep: col = 1; break;
    case TokenType::Comma: col = 2; break;
    case TokenType::Op: col = 3; break;
    case TokenType::Ws: col = 4; break;
    case TokenType::Newline: col = 5; break;
    case TokenType::Comment: col = 6; break;
    case TokenType::None: col = 7; break;
  }
  switch (k) {
    case ASTKind::Start: return start[col];
    case ASTKind::Comment: return comment[col];
    case ASTKind::Expr: return expr[col];
    case ASTKind::Equal: return equal[col];
    case ASTKind::Stmt: return stmt[col];
    case ASTKind::ExprStmt: return exprStmt[col];
    case ASTKind::SectionStmt: return section[col];
    case ASTKind::CompletedStmt: return completed[col];
    case ASTKind::Skip: return skip[col];
    default: return S::None;
  }
}

AST Rooted(ASTKind kind, const Token& tok) {
  AST n;
  n.Kind = kind;
  n.Root = tok;
  n.RootToken = true;
  return n;
}

AST Wrapping(ASTKind kind, AST child) {
  AST n;
  n.Kind = kind;
  n.Children.push_back(std::move(child));
  return n;
}

AST StartNode() { return Wrapping(ASTKind::Start, AST{}); }

}  // namespace

const char* ASTKindName(ASTKind k) {
  static const char* names[] = {"none", "start", "expr", "", "stmt", "skip", "expr_stmt", "section_stmt",
                                "nested_section_stmt", "", "comment", "completed_stmt"};
  return names[static_cast<int>(k)];
}

const AST& AST::GetRoot() const {
  static const AST empty;
  if (RootToken) return *this;
  if (!Children.empty()) return Children.front();
  return empty;
}

std::vector<AST> AST::GetChildren() const {
  if (Children.empty()) return {};
  if (RootToken) return Children;
  return std::vector<AST>(Children.begin() + 1, Children.end());
}

void AST::SetChildren(std::vector<AST> children) {
  if (RootToken) {
    Children = std::move(children);
    return;
  }
  Children.resize(std::min<size_t>(Children.size(), 1));
  for (auto& c : children) Children.push_back(std::move(c));
}

std::string DumpAST(const AST& node) {
  std::string out = fmt::format("{{{} {}:{:?}", ASTKindName(node.Kind), TokenTypeName(node.Root.t), EncodeUtf8(node.Root.raw));
  for (const auto& c : node.Children) out += " " + DumpAST(c);
  return out + "}";
}

std::expected<std::vector<AST>, std::string> ParseTokens(const std::vector<Token>& tokens) {
  static const Token endToken;
  std::vector<AST> stack;
  stack.reserve(3);
  stack.push_back(StartNode());
  std::vector<AST> done;
  done.reserve(tokens.size());
  size_t next = 0;
  bool skipping = false;
  TokenType prev = TokenType::None;

  auto complete = [&](AST& k) {
    if (k.Kind != ASTKind::Start) done.push_back(std::move(k));
  };

  while (!stack.empty()) {
    AST k = std::move(stack.back());
    stack.pop_back();
    const Token& tok = next < tokens.size() ? tokens[next] : endToken;
    Step step = Lookup(k.Kind, tok.t);

    // Inside a skipped block every token is dropped until a line starts with
    // something other than white space.
    if (skipping && prev == TokenType::Newline && tok.t != TokenType::Ws) {
      skipping = false;
      prev = TokenType::None;
    } else {
      prev = tok.t;
    }
    if (skipping) {
      if (tok.t == TokenType::None) break;
      step = Step::SkipToken;
    }

    bool stop = false;
    switch (step) {
      case Step::StartStatement:
        complete(k);
        stack.push_back(Rooted(ASTKind::Expr, tok));
        break;
      case Step::AssignKey: {
        k.Root.raw = TrimLineSpace(k.Root.raw);
        AST eq = Rooted(ASTKind::Equal, tok);
        eq.AppendChild(std::move(k));
        stack.push_back(std::move(eq));
        break;
      }
      case Step::ExtendValue:
        if (k.Kind == ASTKind::Equal) {
          k.AppendChild(Rooted(ASTKind::Expr, tok));
          stack.push_back(Wrapping(ASTKind::ExprStmt, std::move(k)));
        } else if (k.Kind == ASTKind::Expr) {
          k.Root.raw += tok.raw;
          stack.push_back(std::move(k));
        } else {
          Token& value = k.Children.front().Children.back().Root;
          if (value.valueType != ValueType::QuotedString) {
            value.valueType = ValueType::String;
            value.raw += tok.raw;
          }
          stack.push_back(std::move(k));
        }
        break;
      case Step::OpenSection:
        if (tok.raw != U"[") return std::unexpected("expected '['");
        complete(k);
        stack.push_back(Wrapping(ASTKind::Stmt, AST{}));
        break;
      case Step::SectionName:
        if (k.Kind == ASTKind::Stmt) {
          stack.push_back(Rooted(ASTKind::SectionStmt, tok));
        } else {
          k.Root.raw += tok.raw;
          stack.push_back(std::move(k));
        }
        break;
      case Step::CloseSection:
        if (tok.raw != U"]") return std::unexpected("expected ']'");
        k.Root.raw = TrimLineSpace(k.Root.raw);
        stack.push_back(Wrapping(ASTKind::CompletedStmt, std::move(k)));
        break;
      case Step::BeginSkip:
        stack.push_back(Wrapping(ASTKind::Skip, std::move(k)));
        skipping = true;
        break;
      case Step::SkipToken:
        stack.push_back(std::move(k));
        break;
      case Step::BeginComment:
        if (k.Kind == ASTKind::Start) stack.push_back(std::move(k));
        else complete(k);
        stack.push_back(Wrapping(ASTKind::Comment, Rooted(ASTKind::Expr, tok)));
        break;
      case Step::MarkComplete:
        complete(k);
        if (stack.empty()) stack.push_back(StartNode());
        break;
      case Step::Finish:
        complete(k);
        stop = true;
        break;
      case Step::None:
        return std::unexpected(fmt::format("invalid state with ASTKind {} and TokenType {}", DumpAST(k),
                                           TokenTypeName(tok.t)));
    }
    if (stop) break;
    if (next < tokens.size()) ++next;
  }
  return done;
}

}  // namespace internal::ini
