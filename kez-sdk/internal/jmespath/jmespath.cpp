#include "kez-sdk/internal/jmespath/jmespath.h"

#include <fmt/format.h>

#include <cctype>
#include <nlohmann/json.hpp>

namespace kez::internal::jmespath {

enum class Tok {
  Eof, Ident, Quoted, Number, Literal, Dot, Star, LBracket, RBracket, Flatten, Filter, Comma, Colon, LParen,
  RParen, LBrace, RBrace, Or, Pipe, And, Not, Eq, Ne, Lt, Le, Gt, Ge, Current
};

struct Token {
  Tok type;
  std::string text;
  Value literal;
  int64_t number = 0;
  size_t pos = 0;
};

enum class NodeType { Field, Current, Literal, Sub, Index, Projection, ValueProjection, Flatten, Filter, Or, And, Not, Cmp, Pipe, Func };

struct Node {
  NodeType type;
  std::string name;  // field, function, comparator
  Value literal;
  int64_t index = 0;
  std::vector<std::shared_ptr<const Node>> kids;
};
using NodeP = std::shared_ptr<const Node>;

namespace {

NodeP Make(NodeType t, std::vector<NodeP> kids = {}, std::string name = "") {
  auto n = std::make_shared<Node>();
  n->type = t;
  n->kids = std::move(kids);
  n->name = std::move(name);
  return n;
}

base::Result<std::vector<Token>> Lex(std::string_view s) {
  std::vector<Token> out;
  size_t i = 0;
  auto err = [&](const std::string& why) { return base::Fail(fmt::format("syntax error at {}: {}", i, why)); };
  while (i < s.size()) {
    char c = s[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    Token t;
    t.pos = i;
    auto two = [&](char n) { return i + 1 < s.size() && s[i + 1] == n; };
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t j = i;
      while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_')) ++j;
      t.type = Tok::Ident;
      t.text = std::string(s.substr(i, j - i));
      i = j;
    } else if (std::isdigit(static_cast<unsigned char>(c)) || (c == '-' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      size_t j = i + 1;
      while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
      t.type = Tok::Number;
      try {
        t.number = std::stoll(std::string(s.substr(i, j - i)));
      } catch (...) {
        return err("number out of range");
      }
      i = j;
    } else if (c == '"' || c == '`' || c == '\'') {
      size_t j = i + 1;
      std::string body;
      while (j < s.size() && s[j] != c) {
        if (s[j] == '\\' && j + 1 < s.size()) {
          if (c != '"' && s[j + 1] == c) {
            body += c;
            j += 2;
            continue;
          }
          body += s[j];
          body += s[j + 1];
          j += 2;
          continue;
        }
        body += s[j++];
      }
      if (j >= s.size()) return err("unterminated quote");
      i = j + 1;
      if (c == '\'') {
        t.type = Tok::Literal;
        t.literal = Value(body);
      } else if (c == '"') {
        auto j2 = nlohmann::json::parse("\"" + body + "\"", nullptr, false);
        if (j2.is_discarded()) return err("bad quoted identifier");
        t.type = Tok::Quoted;
        t.text = j2.get<std::string>();
      } else {
        auto j2 = nlohmann::json::parse(body, nullptr, false);
        t.type = Tok::Literal;
        // An unparsable literal is taken as text, as older expressions wrote them.
        t.literal = j2.is_discarded() ? Value(body) : FromJSON(j2);
      }
    } else {
      switch (c) {
        case '.': t.type = Tok::Dot; ++i; break;
        case '*': t.type = Tok::Star; ++i; break;
        case ',': t.type = Tok::Comma; ++i; break;
        case ':': t.type = Tok::Colon; ++i; break;
        case '(': t.type = Tok::LParen; ++i; break;
        case ')': t.type = Tok::RParen; ++i; break;
        case '{': t.type = Tok::LBrace; ++i; break;
        case '}': t.type = Tok::RBrace; ++i; break;
        case ']': t.type = Tok::RBracket; ++i; break;
        case '@': t.type = Tok::Current; ++i; break;
        case '[':
          if (two(']')) {
            t.type = Tok::Flatten;
            i += 2;
          } else if (two('?')) {
            t.type = Tok::Filter;
            i += 2;
          } else {
            t.type = Tok::LBracket;
            ++i;
          }
          break;
        case '|':
          if (two('|')) {
            t.type = Tok::Or;
            i += 2;
          } else {
            t.type = Tok::Pipe;
            ++i;
          }
          break;
        case '&':
          if (!two('&')) return err("expected &&");
          t.type = Tok::And;
          i += 2;
          break;
        case '!':
          if (two('=')) {
            t.type = Tok::Ne;
            i += 2;
          } else {
            t.type = Tok::Not;
            ++i;
          }
          break;
        case '=':
          if (!two('=')) return err("expected ==");
          t.type = Tok::Eq;
          i += 2;
          break;
        case '<':
          t.type = two('=') ? Tok::Le : Tok::Lt;
          i += two('=') ? 2 : 1;
          break;
        case '>':
          t.type = two('=') ? Tok::Ge : Tok::Gt;
          i += two('=') ? 2 : 1;
          break;
        default: return err(fmt::format("unexpected character '{}'", c));
      }
    }
    out.push_back(std::move(t));
  }
  Token eof;
  eof.type = Tok::Eof;
  eof.pos = s.size();
  out.push_back(eof);
  return out;
}

int BindingPower(Tok t) {
  switch (t) {
    case Tok::Pipe: return 1;
    case Tok::Or: return 2;
    case Tok::And: return 3;
    case Tok::Eq: case Tok::Ne: case Tok::Lt: case Tok::Le: case Tok::Gt: case Tok::Ge: return 5;
    case Tok::Flatten: return 9;
    case Tok::Star: return 20;
    case Tok::Filter: return 21;
    case Tok::Dot: return 40;
    case Tok::Not: return 45;
    case Tok::LBrace: return 50;
    case Tok::LBracket: return 55;
    case Tok::LParen: return 60;
    default: return 0;
  }
}

class Parser {
 public:
  explicit Parser(std::vector<Token> toks) : t_(std::move(toks)) {}

  base::Result<NodeP> Parse() {
    auto n = Expr(0);
    if (!n) return n;
    if (Peek() != Tok::Eof) return Err("unexpected token after expression");
    return n;
  }

 private:
  Tok Peek(size_t k = 0) const { return t_[std::min(p_ + k, t_.size() - 1)].type; }
  const Token& Cur() const { return t_[p_]; }
  void Advance() {
    if (p_ + 1 < t_.size()) ++p_;
  }
  std::unexpected<base::Error> Err(const std::string& why) const {
    return base::Fail(fmt::format("syntax error at {}: {}", Cur().pos, why));
  }
  base::Status Expect(Tok t, const char* what) {
    if (Peek() != t) return Err(std::string("expected ") + what);
    Advance();
    return {};
  }

  base::Result<NodeP> Expr(int rbp) {
    if (++depth_ > 256) return Err("expression nested too deeply");
    auto left = Nud();
    while (left && rbp < BindingPower(Peek())) left = Led(*left);
    --depth_;
    return left;
  }

  base::Result<NodeP> Nud() {
    // Advance stays on the last token, so the error position is restored
    // from here rather than by stepping back.
    const size_t start = p_;
    Token tok = Cur();
    Advance();
    switch (tok.type) {
      case Tok::Ident:
      case Tok::Quoted: return Make(NodeType::Field, {}, tok.text);
      case Tok::Literal: {
        auto n = std::make_shared<Node>();
        n->type = NodeType::Literal;
        n->literal = tok.literal;
        return NodeP(n);
      }
      case Tok::Current: return Make(NodeType::Current);
      case Tok::Star: {
        auto rhs = ProjectionRHS(BindingPower(Tok::Star));
        if (!rhs) return rhs;
        return Make(NodeType::ValueProjection, {Make(NodeType::Current), *rhs});
      }
      case Tok::Flatten: {
        auto rhs = ProjectionRHS(BindingPower(Tok::Flatten));
        if (!rhs) return rhs;
        return Make(NodeType::Projection, {Make(NodeType::Flatten, {Make(NodeType::Current)}), *rhs});
      }
      case Tok::Filter: return FilterFrom(Make(NodeType::Current));
      case Tok::LBracket: return Bracket(Make(NodeType::Current));
      case Tok::Not: {
        auto e = Expr(BindingPower(Tok::Not));
        if (!e) return e;
        return Make(NodeType::Not, {*e});
      }
      case Tok::LParen: {
        auto e = Expr(0);
        if (!e) return e;
        if (auto s = Expect(Tok::RParen, "')'"); !s) return std::unexpected(s.error());
        return e;
      }
      default: p_ = start; return Err("unexpected token");
    }
  }

  // After '[' with the left side given: an index or a [*] projection.
  base::Result<NodeP> Bracket(NodeP left) {
    if (Peek() == Tok::Number) {
      auto n = std::make_shared<Node>();
      n->type = NodeType::Index;
      n->index = Cur().number;
      Advance();
      if (auto s = Expect(Tok::RBracket, "']'"); !s) return std::unexpected(s.error());
      return Make(NodeType::Sub, {std::move(left), NodeP(n)});
    }
    if (Peek() == Tok::Star && Peek(1) == Tok::RBracket) {
      Advance();
      Advance();
      auto rhs = ProjectionRHS(BindingPower(Tok::Star));
      if (!rhs) return rhs;
      return Make(NodeType::Projection, {std::move(left), *rhs});
    }
    return Err("unsupported bracket expression");
  }

  base::Result<NodeP> FilterFrom(NodeP left) {
    auto cond = Expr(0);
    if (!cond) return cond;
    if (auto s = Expect(Tok::RBracket, "']'"); !s) return std::unexpected(s.error());
    auto rhs = ProjectionRHS(BindingPower(Tok::Filter));
    if (!rhs) return rhs;
    return Make(NodeType::Filter, {std::move(left), *cond, *rhs});
  }

  base::Result<NodeP> ProjectionRHS(int rbp) {
    if (BindingPower(Peek()) < 10) return Make(NodeType::Current);
    if (Peek() == Tok::LBracket || Peek() == Tok::Filter || Peek() == Tok::Flatten) return Expr(rbp);
    if (Peek() == Tok::Dot) {
      Advance();
      return DotRHS(rbp);
    }
    return Err("syntax error after projection");
  }

  base::Result<NodeP> DotRHS(int rbp) {
    if (Peek() == Tok::Ident || Peek() == Tok::Quoted || Peek() == Tok::Star) return Expr(rbp);
    return Err("expected identifier after '.'");
  }

  base::Result<NodeP> Led(NodeP left) {
    const size_t start = p_;
    Token tok = Cur();
    Advance();
    switch (tok.type) {
      case Tok::Dot: {
        if (Peek() == Tok::Star) {
          Advance();
          auto rhs = ProjectionRHS(BindingPower(Tok::Star));
          if (!rhs) return rhs;
          return Make(NodeType::ValueProjection, {std::move(left), *rhs});
        }
        auto rhs = DotRHS(BindingPower(Tok::Dot));
        if (!rhs) return rhs;
        return Make(NodeType::Sub, {std::move(left), *rhs});
      }
      case Tok::LBracket: return Bracket(std::move(left));
      case Tok::Flatten: {
        auto rhs = ProjectionRHS(BindingPower(Tok::Flatten));
        if (!rhs) return rhs;
        return Make(NodeType::Projection, {Make(NodeType::Flatten, {std::move(left)}), *rhs});
      }
      case Tok::Filter: return FilterFrom(std::move(left));
      case Tok::Or:
      case Tok::And:
      case Tok::Pipe: {
        auto rhs = Expr(BindingPower(tok.type));
        if (!rhs) return rhs;
        NodeType nt = tok.type == Tok::Or ? NodeType::Or : tok.type == Tok::And ? NodeType::And : NodeType::Pipe;
        return Make(nt, {std::move(left), *rhs});
      }
      case Tok::Eq: case Tok::Ne: case Tok::Lt: case Tok::Le: case Tok::Gt: case Tok::Ge: {
        auto rhs = Expr(BindingPower(tok.type));
        if (!rhs) return rhs;
        static const char* names[] = {"==", "!=", "<", "<=", ">", ">="};
        int k = static_cast<int>(tok.type) - static_cast<int>(Tok::Eq);
        return Make(NodeType::Cmp, {std::move(left), *rhs}, names[k]);
      }
      case Tok::LParen: {
        if (left->type != NodeType::Field) return Err("function name expected before '('");
        std::vector<NodeP> args;
        while (Peek() != Tok::RParen) {
          auto a = Expr(0);
          if (!a) return a;
          args.push_back(*a);
          if (Peek() == Tok::Comma) {
            Advance();
          } else if (Peek() != Tok::RParen) {
            return Err("expected ',' or ')'");
          }
        }
        Advance();
        return Make(NodeType::Func, std::move(args), left->name);
      }
      default: p_ = start; return Err("unexpected token");
    }
  }

  std::vector<Token> t_;
  size_t p_ = 0;
  int depth_ = 0;
};

size_t CodePoints(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

base::Result<Value> Eval(const Node& n, const Value& v);

base::Result<Value> CallFunc(const Node& n, const Value& v) {
  std::vector<Value> args;
  for (auto& k : n.kids) {
    auto a = Eval(*k, v);
    if (!a) return a;
    args.push_back(*a);
  }
  auto arity = [&](size_t want) -> base::Status {
    if (args.size() != want) return base::Fail(fmt::format("invalid arity for {}(): {} arguments", n.name, args.size()));
    return {};
  };
  auto bad = [&](const Value& a) { return base::Fail(fmt::format("invalid type for {}(): {}", n.name, a.TypeName())); };
  if (n.name == "length") {
    if (auto s = arity(1); !s) return std::unexpected(s.error());
    auto& a = args[0];
    if (a.IsString()) return Value(static_cast<int64_t>(CodePoints(a.AsString())));
    if (a.IsList()) return Value(static_cast<int64_t>(a.AsList().size()));
    if (a.IsObject()) return Value(static_cast<int64_t>(a.AsObject().Keys().size()));
    return bad(a);
  }
  if (n.name == "contains") {
    if (auto s = arity(2); !s) return std::unexpected(s.error());
    if (args[0].IsString()) {
      if (!args[1].IsString()) return Value(false);
      return Value(args[0].AsString().find(args[1].AsString()) != std::string::npos);
    }
    if (args[0].IsList()) {
      for (auto& e : args[0].AsList()) {
        if (Equal(e, args[1], true)) return Value(true);
      }
      return Value(false);
    }
    return bad(args[0]);
  }
  if (n.name == "type") {
    if (auto s = arity(1); !s) return std::unexpected(s.error());
    return Value(args[0].TypeName());
  }
  if (n.name == "keys" || n.name == "values") {
    if (auto s = arity(1); !s) return std::unexpected(s.error());
    if (!args[0].IsObject()) return bad(args[0]);
    Value::List out;
    if (n.name == "keys") {
      for (auto& k : args[0].AsObject().Keys()) out.push_back(Value(k));
    } else {
      out = args[0].AsObject().Values();
    }
    return Value(std::move(out));
  }
  if (n.name == "not_null") {
    for (auto& a : args) {
      if (!a.IsNull()) return a;
    }
    return Value();
  }
  if (n.name == "to_string") {
    if (auto s = arity(1); !s) return std::unexpected(s.error());
    if (args[0].IsString()) return args[0];
    return Value(args[0].Debug());
  }
  if (n.name == "to_number") {
    if (auto s = arity(1); !s) return std::unexpected(s.error());
    if (args[0].IsNumber()) return args[0];
    if (args[0].IsString()) {
      auto j = nlohmann::json::parse(args[0].AsString(), nullptr, false);
      if (j.is_number()) return FromJSON(j);
    }
    return Value();
  }
  return base::Fail(fmt::format("unknown function: {}()", n.name));
}

base::Result<Value> Eval(const Node& n, const Value& v) {
  switch (n.type) {
    case NodeType::Field: {
      if (!v.IsObject()) return Value();
      auto r = v.AsObject().Get(n.name);
      return r ? *r : Value();
    }
    case NodeType::Current: return v;
    case NodeType::Literal: return n.literal;
    case NodeType::Sub: {
      auto l = Eval(*n.kids[0], v);
      if (!l || l->IsNull()) return l;
      return Eval(*n.kids[1], *l);
    }
    case NodeType::Index: {
      if (!v.IsList()) return Value();
      auto& l = v.AsList();
      int64_t i = n.index < 0 ? n.index + static_cast<int64_t>(l.size()) : n.index;
      if (i < 0 || i >= static_cast<int64_t>(l.size())) return Value();
      return l[static_cast<size_t>(i)];
    }
    case NodeType::Projection:
    case NodeType::ValueProjection: {
      auto base = Eval(*n.kids[0], v);
      if (!base) return base;
      std::vector<Value> items;
      if (n.type == NodeType::Projection) {
        if (!base->IsList()) return Value();
        items = base->AsList();
      } else {
        if (!base->IsObject()) return Value();
        items = base->AsObject().Values();
      }
      Value::List out;
      for (auto& e : items) {
        auto r = Eval(*n.kids[1], e);
        if (!r) return r;
        if (!r->IsNull()) out.push_back(std::move(*r));
      }
      return Value(std::move(out));
    }
    case NodeType::Flatten: {
      auto base = Eval(*n.kids[0], v);
      if (!base || !base->IsList()) return base ? Value() : base;
      Value::List out;
      for (auto& e : base->AsList()) {
        if (e.IsList()) {
          for (auto& x : e.AsList()) out.push_back(x);
        } else {
          out.push_back(e);
        }
      }
      return Value(std::move(out));
    }
    case NodeType::Filter: {
      auto base = Eval(*n.kids[0], v);
      if (!base) return base;
      if (!base->IsList()) return Value();
      Value::List out;
      for (auto& e : base->AsList()) {
        auto c = Eval(*n.kids[1], e);
        if (!c) return c;
        if (!c->Truthy()) continue;
        auto r = Eval(*n.kids[2], e);
        if (!r) return r;
        if (!r->IsNull()) out.push_back(std::move(*r));
      }
      return Value(std::move(out));
    }
    case NodeType::Or: {
      auto l = Eval(*n.kids[0], v);
      if (!l || l->Truthy()) return l;
      return Eval(*n.kids[1], v);
    }
    case NodeType::And: {
      auto l = Eval(*n.kids[0], v);
      if (!l || !l->Truthy()) return l;
      return Eval(*n.kids[1], v);
    }
    case NodeType::Not: {
      auto l = Eval(*n.kids[0], v);
      if (!l) return l;
      return Value(!l->Truthy());
    }
    case NodeType::Pipe: {
      auto l = Eval(*n.kids[0], v);
      if (!l) return l;
      return Eval(*n.kids[1], *l);
    }
    case NodeType::Cmp: {
      auto l = Eval(*n.kids[0], v);
      if (!l) return l;
      auto r = Eval(*n.kids[1], v);
      if (!r) return r;
      if (n.name == "==") return Value(Equal(*l, *r, true));
      if (n.name == "!=") return Value(!Equal(*l, *r, true));
      if (!l->IsNumber() || !r->IsNumber()) return Value();
      double a = l->AsNumber(), b = r->AsNumber();
      if (n.name == "<") return Value(a < b);
      if (n.name == "<=") return Value(a <= b);
      if (n.name == ">") return Value(a > b);
      return Value(a >= b);
    }
    case NodeType::Func: return CallFunc(n, v);
  }
  return Value();
}

}  // namespace

base::Result<Expression> Expression::Compile(std::string_view text) {
  auto toks = Lex(text);
  if (!toks) return std::unexpected(toks.error());
  Parser p(std::move(*toks));
  auto root = p.Parse();
  if (!root) return std::unexpected(root.error());
  Expression e;
  e.root_ = *root;
  return e;
}

base::Result<Value> Expression::Search(const Value& data) const { return Eval(*root_, data); }

base::Result<Value> Search(std::string_view expression, const Value& data) {
  auto e = Expression::Compile(expression);
  if (!e) return std::unexpected(e.error());
  return e->Search(data);
}

}  // namespace kez::internal::jmespath
