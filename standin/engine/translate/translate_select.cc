// Translation of SELECT statements: FROM sources, select lists, grouping,
// ordering, TOP and UNION.
#include <algorithm>
#include <cctype>

#include "errors.h"
#include "storage/sqlite_db.h"
#include "translate/translator.h"
#include "values/collation.h"
#include "values/sql_types.h"

namespace standin::engine {

namespace {

// A plain digit literal in ORDER BY is a select-list position, as in ORDER BY 2.
bool IsOrdinal(const Expr& e) {
  return e.kind == ExprKind::Literal && e.token.kind == TokenKind::Number &&
         e.token.text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

// Character values get the TSQLCI collation wherever they are compared, grouped or ordered.
bool UsesCollation(const SqlType& type) {
  return IsCharacter(type.id);
}

// Placeholders are numbered from 1 in the order values are bound, so the first call returns "?1"
// for binds_[0].
std::string Translator::Bind(const Value& storage_value) {
  binds_.push_back(storage_value);
  return "?" + std::to_string(binds_.size());
}

Source Translator::TableSource(const TableInfo& table, const std::string& alias,
                               const std::string& sql_alias) {
  Source s;
  s.sql_alias = sql_alias;
  s.table = table.SqliteName();
  // The exposed name is what qualifiers match against: the alias if one was written, else the
  // table name. The generated SQL uses sql_alias instead.
  s.exposed = alias.empty() ? table.name : alias;
  s.columns = table.columns;
  return s;
}

// Each source gets a fresh alias from NextAlias.
std::string Translator::SourceFor(const TableRef& ref, Scope& scope) {
  std::string alias = NextAlias();
  if (ref.derived) {
    std::string sql;
    Scope empty;
    // A derived table is translated against the outer scope. So it cannot see the other sources of
    // the same FROM.
    std::vector<Column> cols = Query(*ref.derived, scope.outer, sql);
    Source s;
    s.sql_alias = alias;
    s.exposed = ref.alias;
    for (const Column& c : cols) {
      // Every column of a derived table needs a name. An unnamed one raises 8155, numbered from 1
      // by its position.
      if (c.name.empty())
        throw BatchAbort(Msg(8155, 16, 2,
                             "No column name was specified for column " +
                                 std::to_string(s.columns.size() + 1) + " of '" + ref.alias +
                                 "'."));
      ColumnInfo info;
      info.name = c.name;
      info.type = c.type;
      s.columns.push_back(info);
    }
    scope.sources.push_back(std::move(s));
    return "(" + sql + ") AS " + alias;
  }
  TableInfo table = resolver_.Table(ref.name);
  // The table is reported as read, with its hints, before it is added to the scope.
  resolver_.WillRead(table, ref.hints);
  scope.sources.push_back(TableSource(table, ref.alias, alias));
  return table.SqliteName() + " AS " + alias;
}

// Items joined by commas are listed one after another. Within an item, LEFT, RIGHT and FULL become
// OUTER JOINs and INNER becomes a bare JOIN. Each ON is translated after its source has been
// added, so it can see every source added so far.
std::string Translator::FromClause(const std::vector<FromItem>& from, Scope& scope) {
  std::string sql;
  for (const FromItem& item : from) {
    if (!sql.empty()) sql += ", ";
    sql += SourceFor(item.first, scope);
    for (const Join& j : item.joins) {
      std::string kind = j.kind == "INNER" ? " JOIN " : " " + j.kind + " JOIN ";
      if (j.kind == "LEFT" || j.kind == "RIGHT" || j.kind == "FULL")
        kind = " " + j.kind + " OUTER JOIN ";
      sql += kind + SourceFor(j.table, scope);
      if (j.on) sql += " ON " + Condition(*j.on, scope);
    }
  }
  return sql;
}

// Builds one SELECT of a UNION chain. item_sql, columns and untyped grow in step, one entry per
// output column.
std::vector<Column> Translator::Core(const Select& s, const Scope* outer, std::string& sql,
                                     std::vector<std::string>& item_sql, Scope& scope,
                                     std::vector<bool>& untyped) {
  scope.outer = outer;
  std::string from = s.from.empty() ? "" : FromClause(s.from, scope);
  std::vector<Column> columns;
  for (const SelectItem& item : s.items) {
    if (item.star) {
      bool any = false;
      for (const Source& src : scope.sources) {
        // A qualified star matches only on the last part of its qualifier.
        if (!item.star_qualifier.empty() && CompareCi(src.exposed, item.star_qualifier.back()) != 0)
          continue;
        any = true;
        for (const ColumnInfo& c : src.columns) {
          item_sql.push_back(src.sql_alias + "." + QuoteName(c.name));
          columns.push_back(Column{c.name, c.type});
          untyped.push_back(false);
        }
      }
      // No source matched: 263 for a bare star with no FROM, 4104 for a qualifier that names
      // nothing.
      if (!any) {
        if (item.star_qualifier.empty())
          throw BatchAbort(Msg(263, 16, 1, "Must specify table to select from."));
        std::string written;
        for (const std::string& q : item.star_qualifier)
          written += (written.empty() ? "" : ".") + q;
        throw BatchAbort(
            Msg(4104, 16, 1, "The multi-part identifier \"" + written + "\" could not be bound."));
      }
      continue;
    }
    Typed t = Expression(*item.expr, scope);
    std::string name = item.alias;
    // An output column is named by its alias, else by the column it references. Other expressions
    // stay unnamed.
    if (name.empty() && item.expr->kind == ExprKind::Column) name = item.expr->names.back();
    item_sql.push_back(t.sql + (name.empty() ? "" : " AS " + QuoteName(name)));
    if (t.null_literal) t.type.nullable = true;
    columns.push_back(Column{name, t.type});
    // NULL-literal columns are marked untyped so that UNION merging can take the type from another
    // branch.
    untyped.push_back(t.null_literal);
  }
  sql = "SELECT ";
  if (s.distinct) sql += "DISTINCT ";
  for (std::size_t i = 0; i < item_sql.size(); ++i) sql += (i ? ", " : "") + item_sql[i];
  if (!from.empty()) sql += " FROM " + from;
  if (s.where) sql += " WHERE " + Condition(*s.where, scope);
  if (!s.group_by.empty()) {
    sql += " GROUP BY ";
    for (std::size_t i = 0; i < s.group_by.size(); ++i) {
      Typed g = Expression(*s.group_by[i], scope);
      sql += (i ? ", " : "") + g.sql + (UsesCollation(g.type) ? " COLLATE TSQLCI" : "");
    }
  }
  if (s.having) sql += " HAVING " + Condition(*s.having, scope);
  return columns;
}

// A term is an ordinal, a select-list name or an expression. A null scope means a UNION, where
// only the first two are allowed.
std::string Translator::OrderBy(const Select& s, const std::vector<Column>& columns,
                                const Scope* scope) {
  std::string sql;
  for (const OrderItem& o : s.order_by) {
    std::string term;
    if (IsOrdinal(*o.expr)) {
      int n = std::stoi(o.expr->token.text);
      // With two output columns, ORDER BY 3 raises 108.
      if (n < 1 || n > static_cast<int>(columns.size()))
        throw BatchAbort(Msg(108, 15, 1,
                             "The ORDER BY position number " + o.expr->token.text +
                                 " is out of range of the number of items in the select list."));
      term = std::to_string(n) + (UsesCollation(columns[n - 1].type) ? " COLLATE TSQLCI" : "");
    } else {
      int match = -1;
      if (o.expr->kind == ExprKind::Column && o.expr->names.size() == 1) {
        // The first output column with a matching name wins.
        for (std::size_t i = 0; i < columns.size(); ++i)
          if (CompareCi(columns[i].name, o.expr->names[0]) == 0 && match < 0)
            match = static_cast<int>(i);
      }
      if (match >= 0 && (scope == nullptr || s.union_next)) {
        term = std::to_string(match + 1) +
               (UsesCollation(columns[match].type) ? " COLLATE TSQLCI" : "");
      } else if (scope == nullptr) {
        throw BatchAbort(Msg(104, 16, 1,
                             "ORDER BY items must appear in the select list if the statement "
                             "contains a UNION, INTERSECT or EXCEPT operator."));
      } else if (match >= 0 && o.expr->kind == ExprKind::Column) {
        // A select-list alias wins over a column of the same name.
        term = std::to_string(match + 1) +
               (UsesCollation(columns[match].type) ? " COLLATE TSQLCI" : "");
      } else {
        Typed t = Expression(*o.expr, *scope);
        term = t.sql + (UsesCollation(t.type) ? " COLLATE TSQLCI" : "");
      }
    }
    sql += (sql.empty() ? " ORDER BY " : ", ") + term + (o.descending ? " DESC" : "");
  }
  return sql;
}

// Orders by each source's clustered key columns, in key order, walking the sources in FROM order.
// With t1 keyed (a, b) and t2 keyed (c), the result is ORDER BY t1.a, t1.b, t2.c, each with its
// own alias.
std::string Translator::ClusteredOrder(const Scope& scope) {
  std::string sql;
  for (const Source& src : scope.sources) {
    std::vector<const ColumnInfo*> key;
    for (const ColumnInfo& c : src.columns)
      if (c.key_ordinal > 0) key.push_back(&c);
    // Past a heap the rows come in no particular order, so later keys say nothing.
    if (src.table.empty() || key.empty()) break;
    std::sort(key.begin(), key.end(), [](const ColumnInfo* a, const ColumnInfo* b) {
      return a->key_ordinal < b->key_ordinal;
    });
    for (const ColumnInfo* c : key)
      sql += (sql.empty() ? " ORDER BY " : ", ") + src.sql_alias + "." + QuoteName(c->name) +
             (UsesCollation(c->type) ? " COLLATE TSQLCI" : "");
  }
  return sql;
}

// Translates the first SELECT, then each UNION member, merging column types member by member.
// ORDER BY and TOP come from the first SELECT and apply to the whole result.
std::vector<Column> Translator::Query(const Select& select, const Scope* outer, std::string& sql,
                                      bool as_set) {
  Scope scope;
  std::vector<std::string> items;
  std::vector<bool> untyped;
  std::vector<Column> columns = Core(select, outer, sql, items, scope, untyped);
  const Scope* order_scope = &scope;
  for (const Select *next = select.union_next.get(), *prev = &select; next;
       prev = next, next = next->union_next.get()) {
    Scope next_scope;
    std::vector<std::string> next_items;
    std::vector<bool> next_untyped;
    std::string next_sql;
    std::vector<Column> next_cols =
        Core(*next, outer, next_sql, next_items, next_scope, next_untyped);
    // Every member must have as many columns as the first, or 205 is raised.
    if (next_cols.size() != columns.size())
      throw BatchAbort(Msg(205, 16, 1,
                           "All queries combined using a UNION, INTERSECT or EXCEPT operator must "
                           "have an equal number of expressions in their target lists."));
    for (std::size_t i = 0; i < columns.size(); ++i) {
      SqlType& mine = columns[i].type;
      const SqlType& theirs = next_cols[i].type;
      bool nullable = mine.nullable || theirs.nullable;
      // A NULL-literal column in the later member leaves the type unchanged. An untyped column so
      // far takes the later member's type. Otherwise Dominant merges them, with character lengths
      // widened to the larger or to max.
      if (next_untyped[i]) {
      } else if (untyped[i]) {
        mine = theirs;
        untyped[i] = false;
      } else {
        SqlType merged = Dominant(mine, theirs);
        if (IsCharacter(mine.id) && IsCharacter(theirs.id))
          merged.length =
              (mine.length == SqlType::kMaxLength || theirs.length == SqlType::kMaxLength)
                  ? SqlType::kMaxLength
                  : std::max(mine.length, theirs.length);
        mine = merged;
      }
      mine.nullable = nullable;
    }
    // The operator between two members comes from the earlier one's union_all flag.
    sql += prev->union_all ? " UNION ALL " : " UNION ";
    sql += next_sql;
    // Once a UNION is involved, ORDER BY may only use output columns, and no clustered order is
    // added.
    order_scope = nullptr;
  }
  sql += OrderBy(select, columns, order_scope);
  // A set's order would only keep SQLite walking an index where reading the
  // table is cheaper; unless TOP picks rows along it.
  if (select.order_by.empty() && order_scope && select.group_by.empty() && !select.distinct &&
      !(as_set && !select.top))
    sql += ClusteredOrder(scope);
  if (select.top) {
    if (select.top_percent) throw NotSupported("TOP PERCENT");
    // TOP is translated in the first SELECT's scope and becomes SQLite's LIMIT.
    Typed n = Expression(*select.top, scope);
    sql += " LIMIT " + n.sql;
  }
  return columns;
}

}  // namespace standin::engine
