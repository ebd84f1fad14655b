// SELECT: select lists, FROM sources and joins, UNION, ORDER BY.
#include "parse/parser_impl.h"

namespace standin::engine::parsing {

// A leading "(" starts a nested chain. Each UNION member is linked through union_next on the
// previous Select, which also carries that link's ALL flag.
std::shared_ptr<Select> Parser::SelectChain() {
  DepthGuard guard(depth_);
  std::shared_ptr<Select> first;
  if (AcceptSymbol("(")) {
    first = SelectChain();
    ExpectSymbol(")");
  } else {
    first = SelectCore();
  }
  Select* last = first.get();
  while (Accept("UNION")) {
    // ALL belongs to the link being made, so it is stored on the member before it.
    last->union_all = Accept("ALL");
    if (AcceptSymbol("(")) {
      last->union_next = SelectChain();
      ExpectSymbol(")");
    } else {
      last->union_next = SelectCore();
    }
    last = last->union_next.get();
  }
  if (Accept("ORDER")) {
    Expect("BY");
    do {
      OrderItem o;
      o.expr = Expression();
      if (Accept("DESC"))
        o.descending = true;
      else
        Accept("ASC");
      // ORDER BY is stored on the first Select, even when it follows the last member of a UNION.
      first->order_by.push_back(std::move(o));
    } while (AcceptSymbol(","));
  }
  return first;
}

// The clauses are read in this fixed order. ORDER BY and UNION are left for SelectChain.
std::shared_ptr<Select> Parser::SelectCore() {
  Expect("SELECT");
  auto s = std::make_shared<Select>();
  if (Accept("DISTINCT"))
    s->distinct = true;
  else
    Accept("ALL");
  if (Accept("TOP")) {
    s->top = TopValue();
    if (Accept("PERCENT")) s->top_percent = true;
  }
  do s->items.push_back(Item());
  while (AcceptSymbol(","));
  // INTO is read before FROM, as in SELECT a INTO T FROM S.
  if (Accept("INTO")) s->into = Object();
  if (Accept("FROM")) s->from = FromList();
  if (Accept("WHERE")) s->where = Condition();
  if (Accept("GROUP")) {
    Expect("BY");
    do s->group_by.push_back(Expression());
    while (AcceptSymbol(","));
  }
  if (Accept("HAVING")) s->having = Condition();
  return s;
}

SelectItem Parser::Item() {
  SelectItem item;
  if (AcceptSymbol("*")) {
    item.star = true;
    return item;
  }
  // T.* and db.schema.T.*
  std::size_t k = 0;
  while (IsName(Peek(k)) && Peek(k + 1).IsSymbol(".")) k += 2;
  // k advances two tokens per qualifier. For dbo.T.*, Peek(4) is "*" with k = 4, giving the
  // qualifier [dbo, T] and moving past five tokens.
  if (k > 0 && Peek(k).IsSymbol("*")) {
    for (std::size_t j = 0; j < k; j += 2) item.star_qualifier.push_back(Peek(j).text);
    i_ += k + 1;
    item.star = true;
    return item;
  }
  // alias = expression
  if ((IsName(Peek()) || Peek().kind == TokenKind::String) && Peek(1).IsSymbol("=") &&
      !IsClauseWord(Peek())) {
    // The name is taken, then "=" is skipped. IsClauseWord keeps a clause keyword from being read
    // as an alias.
    item.alias = Take().text;
    Take();
    item.expr = Expression();
    return item;
  }
  item.expr = Expression();
  if (Accept("AS")) {
    const Token& t = Take();
    // After AS, only a name or a string can be the alias.
    if (!IsName(t) && t.kind != TokenKind::String) throw SyntaxError(t.text);
    item.alias = t.text;
  } else if ((Peek().kind == TokenKind::Word && !IsClauseWord(Peek())) ||
             Peek().kind == TokenKind::QuotedName || Peek().kind == TokenKind::String) {
    item.alias = Take().text;
  }
  // The limit counts characters as CharCount measures them.
  if (CharCount(item.alias) > 128) throw IdentifierTooLong(item.alias);
  return item;
}

std::vector<FromItem> Parser::FromList() {
  std::vector<FromItem> out;
  do {
    FromItem f;
    f.first = Table();
    for (;;) {
      Join j;
      if (Accept("CROSS")) {
        Expect("JOIN");
        j.kind = "CROSS";
      } else if (Accept("INNER")) {
        Expect("JOIN");
        j.kind = "INNER";
      } else if (Accept("JOIN")) {
        j.kind = "INNER";
      } else if (Peek().Is("LEFT") || Peek().Is("RIGHT") || Peek().Is("FULL")) {
        // The kind is stored upper-cased, with optional OUTER before JOIN.
        j.kind = Upper(Take().text);
        Accept("OUTER");
        Expect("JOIN");
      } else {
        break;
      }
      j.table = Table();
      // Every join except CROSS must have an ON condition.
      if (j.kind != "CROSS") {
        Expect("ON");
        j.on = Condition();
      }
      f.joins.push_back(std::move(j));
    }
    out.push_back(std::move(f));
  } while (AcceptSymbol(","));
  return out;
}

TableRef Parser::Table() {
  TableRef t;
  if (AcceptSymbol("(")) {
    t.derived = SelectChain();
    ExpectSymbol(")");
  } else {
    t.name = Object();
    t.hints = TableHints();
  }
  if (Accept("AS")) {
    t.alias = Name();
  } else if ((Peek().kind == TokenKind::Word && !IsClauseWord(Peek())) ||
             Peek().kind == TokenKind::QuotedName) {
    t.alias = Name();
  }
  // Hints may come both before and after the alias. Both sets are collected into t.hints.
  if (!t.derived)
    for (std::string& hint : TableHints()) t.hints.push_back(std::move(hint));
  if (t.derived && t.alias.empty()) Fail();
  return t;
}

}  // namespace standin::engine::parsing
