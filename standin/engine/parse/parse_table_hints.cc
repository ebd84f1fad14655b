// Table hints: SQL Server checks their names at compile time and refuses the
// ones that would read uncommitted rows on a table being changed. The hints
// that change how a read locks (NOLOCK, HOLDLOCK, UPDLOCK, ...) travel with
// the table to the session; the others have no effect here.
#include <algorithm>
#include <array>

#include "parse/parser_impl.h"
#include "values/collation.h"

namespace standin::engine::parsing {
namespace {

bool IsTableHint(const std::string& upper) {
  static constexpr std::array<std::string_view, 25> kHints = {"FORCESCAN",
                                                              "FORCESEEK",
                                                              "HOLDLOCK",
                                                              "IGNORE_CONSTRAINTS",
                                                              "IGNORE_TRIGGERS",
                                                              "INDEX",
                                                              "KEEPDEFAULTS",
                                                              "KEEPIDENTITY",
                                                              "NOEXPAND",
                                                              "NOLOCK",
                                                              "NOWAIT",
                                                              "PAGLOCK",
                                                              "READCOMMITTED",
                                                              "READCOMMITTEDLOCK",
                                                              "READPAST",
                                                              "READUNCOMMITTED",
                                                              "REPEATABLEREAD",
                                                              "ROWLOCK",
                                                              "SERIALIZABLE",
                                                              "SNAPSHOT",
                                                              "SPATIAL_WINDOW_MAX_CELLS",
                                                              "TABLOCK",
                                                              "TABLOCKX",
                                                              "UPDLOCK",
                                                              "XLOCK"};
  return std::find(kHints.begin(), kHints.end(), upper) != kHints.end();
}

}  // namespace

std::vector<std::string> Parser::TableHints() {
  // WITH is consumed only when a parenthesis follows it. A WITH followed by anything else falls
  // into the next branch and returns no hints, so the word is left unread for whatever comes next.
  if (Peek().Is("WITH") && Peek(1).IsSymbol("(")) {
    Take();
  } else if (!Peek().IsSymbol("(")) {
    return {};
  }
  // Both paths reach this point with "(" as the next token, so this only consumes it.
  ExpectSymbol("(");
  std::vector<std::string> hints;
  do {
    // A hint name may be a bare or a quoted word. Anything else, including the ")" of an empty
    // list "()", raises a syntax error naming that token.
    if (Peek().kind != TokenKind::Word && Peek().kind != TokenKind::QuotedName) Fail();
    const Token& name = Take();
    // Upper-casing makes the check ignore case: "nolock" becomes "NOLOCK" and matches.
    std::string hint = UpperCase(name.text);
    // The error carries the name as written, not the upper-cased form.
    if (!IsTableHint(hint)) throw UnknownTableHint(name.text);
    // INDEX(ix), FORCESEEK(ix(col)), INDEX = ix, SPATIAL_WINDOW_MAX_CELLS = 512
    if (Peek().IsSymbol("(")) {
      // The arguments are skipped, not kept, so "INDEX(ix1)" adds only "INDEX" to the result.
      SkipParens();
    } else if (AcceptSymbol("=")) {
      if (Peek().IsSymbol("(")) {
        SkipParens();
      } else {
        // Exactly one token is taken after "=", such as the 512 of "SPATIAL_WINDOW_MAX_CELLS =
        // 512".
        Take();
      }
    }
    // Duplicates are kept, in the order written.
    hints.push_back(std::move(hint));
    AcceptSymbol(",");  // the list's commas are optional
  } while (!AcceptSymbol(")"));
  return hints;
}

// Parses the same list as TableHints and discards it, keeping only the refusal. The names are
// already upper-cased, so "nolock" is refused as well.
void Parser::TargetTableHints() {
  for (const std::string& hint : TableHints())
    if (hint == "NOLOCK" || hint == "READUNCOMMITTED") throw ReadUncommittedTarget();
}

}  // namespace standin::engine::parsing
