#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>

#include "base/boolexpr/ast.h"
#include "base/boolexpr/expression.h"

namespace base::boolexpr {
namespace {

using detail::Node;
using detail::Token;
using detail::TokKind;
using NodePtr = std::unique_ptr<Node>;

// Recursive descent, one function per binding level. Both the recursion and
// the height of the tree are bounded, because the evaluator walks the tree
// recursively and expressions may come from outside.
class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : toks_(std::move(tokens)) {}

  Result<NodePtr> ParseAll() {
    auto n = Ternary(0);
    if (!n) return n;
    if (Peek().kind != TokKind::End) return Unexpected();
    return n;
  }

 private:
  const Token& Peek() const { return toks_[pos_]; }
  bool IsOp(std::string_view op) const { return Peek().kind == TokKind::Op && Peek().text == op; }
  bool IsOneOf(std::initializer_list<std::string_view> ops) const {
    for (auto op : ops)
      if (IsOp(op)) return true;
    return false;
  }

  std::unexpected<Error> Unexpected() const {
    const Token& t = Peek();
    if (t.kind == TokKind::End) return Fail(fmt::format("unexpected end of expression at offset {}", t.offset));
    std::string spelled = t.kind == TokKind::Number ? "number" : t.kind == TokKind::Text ? "text" : t.text;
    return Fail(fmt::format("unexpected {} at offset {}", spelled, t.offset));
  }
  std::unexpected<Error> TooDeep() const {
    return Fail(fmt::format("expression is nested deeper than {} levels", Expression::kMaxDepth));
  }
  std::unexpected<Error> TooNested() const {
    return Fail(fmt::format("expression nests parentheses, prefixes or conditionals deeper than {} levels",
                            Expression::kMaxNesting));
  }

  Result<NodePtr> Make(Node::Kind kind, std::string op, std::vector<NodePtr> children) {
    int h = 0;
    for (const auto& c : children) h = std::max(h, heights_.at(c.get()));
    if (h + 1 > Expression::kMaxDepth) return TooDeep();
    auto n = std::make_unique<Node>();
    n->kind = kind;
    n->op = std::move(op);
    n->children = std::move(children);
    heights_[n.get()] = h + 1;
    return n;
  }
  NodePtr Leaf(Node::Kind kind) {
    auto n = std::make_unique<Node>();
    n->kind = kind;
    heights_[n.get()] = 1;
    return n;
  }

  Result<NodePtr> Ternary(int depth) {
    if (depth > Expression::kMaxNesting) return TooNested();
    auto cond = Binary(0, depth);
    if (!cond) return cond;
    if (IsOp("?")) {
      ++pos_;
      auto then = Ternary(depth + 1);
      if (!then) return then;
      std::vector<NodePtr> kids;
      kids.push_back(std::move(*cond));
      kids.push_back(std::move(*then));
      if (IsOp(":")) {
        ++pos_;
        auto other = Ternary(depth + 1);
        if (!other) return other;
        kids.push_back(std::move(*other));
      }
      return Make(Node::Kind::Ternary, "?", std::move(kids));
    }
    if (IsOp("??")) {
      ++pos_;
      auto other = Ternary(depth + 1);
      if (!other) return other;
      std::vector<NodePtr> kids;
      kids.push_back(std::move(*cond));
      kids.push_back(std::move(*other));
      return Make(Node::Kind::Ternary, "??", std::move(kids));
    }
    return cond;
  }

  // Left-associative levels, loosest first; "**" is handled by Power.
  static const std::vector<std::vector<std::string_view>>& Levels() {
    static const std::vector<std::vector<std::string_view>> levels = {
        {"||"},
        {"&&"},
        {"==", "!=", "<", "<=", ">", ">=", "=~", "!~", "in"},
        {"&", "|", "^"},
        {"<<", ">>"},
        {"+", "-"},
        {"*", "/", "%"},
    };
    return levels;
  }

  Result<NodePtr> Binary(size_t level, int depth) {
    if (level == Levels().size()) return Power(depth);
    auto left = Binary(level + 1, depth);
    if (!left) return left;
    while (Peek().kind == TokKind::Op) {
      bool match = false;
      for (auto op : Levels()[level])
        if (Peek().text == op) match = true;
      if (!match) break;
      std::string op = Peek().text;
      ++pos_;
      auto right = Binary(level + 1, depth);
      if (!right) return right;
      std::vector<NodePtr> kids;
      kids.push_back(std::move(*left));
      kids.push_back(std::move(*right));
      left = Make(Node::Kind::Binary, op, std::move(kids));
      if (!left) return left;
    }
    return left;
  }

  Result<NodePtr> Power(int depth) {
    auto base = Prefix(depth);
    if (!base) return base;
    if (!IsOp("**")) return base;
    ++pos_;
    if (depth + 1 > Expression::kMaxNesting) return TooNested();
    auto exp = Power(depth + 1);
    if (!exp) return exp;
    std::vector<NodePtr> kids;
    kids.push_back(std::move(*base));
    kids.push_back(std::move(*exp));
    return Make(Node::Kind::Binary, "**", std::move(kids));
  }

  Result<NodePtr> Prefix(int depth) {
    if (depth > Expression::kMaxNesting) return TooNested();
    if (IsOneOf({"!", "-", "~"})) {
      std::string op = Peek().text;
      ++pos_;
      auto operand = Prefix(depth + 1);
      if (!operand) return operand;
      std::vector<NodePtr> kids;
      kids.push_back(std::move(*operand));
      return Make(Node::Kind::Unary, op, std::move(kids));
    }
    return Primary(depth);
  }

  Result<NodePtr> Primary(int depth) {
    const Token& t = Peek();
    if (t.kind == TokKind::Number || t.kind == TokKind::Text) {
      NodePtr n = Leaf(Node::Kind::Literal);
      if (t.kind == TokKind::Number) n->literal = Value(t.number);
      else n->literal = Value(t.text);
      ++pos_;
      return n;
    }
    if (t.kind == TokKind::Name) {
      NodePtr n = Leaf(Node::Kind::Literal);
      if (t.text == "true") n->literal = Value(true);
      else if (t.text == "false") n->literal = Value(false);
      else {
        n->kind = Node::Kind::Name;
        n->name = t.text;
      }
      ++pos_;
      return n;
    }
    if (IsOp("(")) {
      ++pos_;
      std::vector<NodePtr> items;
      while (true) {
        auto item = Ternary(depth + 1);
        if (!item) return item;
        items.push_back(std::move(*item));
        if (IsOp(",")) {
          ++pos_;
          continue;
        }
        if (IsOp(")")) {
          ++pos_;
          break;
        }
        return Unexpected();
      }
      if (items.size() == 1) return std::move(items.front());
      return Make(Node::Kind::List, "", std::move(items));
    }
    return Unexpected();
  }

  std::vector<Token> toks_;
  size_t pos_ = 0;
  std::unordered_map<const Node*, int> heights_;
};

}  // namespace

Result<Expression> Expression::Parse(std::string_view text) {
  auto toks = detail::Tokenize(text);
  if (!toks) return Fail(toks.error());
  auto root = Parser(std::move(*toks)).ParseAll();
  if (!root) return Fail(root.error());
  Expression e;
  e.root_ = std::shared_ptr<const Node>(std::move(*root));
  return e;
}

}  // namespace base::boolexpr
