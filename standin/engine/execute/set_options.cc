// SET: the options that change how the session runs, those taken because the
// stand-in already behaves as they ask, and those refused because it cannot.
#include <algorithm>
#include <string>
#include <utility>

#include "execute/session_impl.h"
#include "values/collation.h"
#include "values/datetime.h"

namespace standin {

using namespace engine;

namespace {

// Options the stand-in takes without acting on them: its behaviour is already
// what they ask for, or they change nothing a client sees from it.
bool IsAcceptedOption(const std::string& option) {
  // Several of these names are also in kRefused. Set checks refusals first, so only the accepted
  // setting gets this far: SET ANSI_NULLS ON is taken here, while SET ANSI_NULLS OFF has already
  // been refused.
  static constexpr const char* kOptions[] = {"ANSI_NULLS",
                                             "ANSI_WARNINGS",
                                             "ANSI_PADDING",
                                             "ANSI_NULL_DFLT_ON",
                                             "ANSI_NULL_DFLT_OFF",
                                             "CONCAT_NULL_YIELDS_NULL",
                                             "ARITHABORT",
                                             "ARITHIGNORE",
                                             "NUMERIC_ROUNDABORT",
                                             "CURSOR_CLOSE_ON_COMMIT",
                                             "NO_BROWSETABLE",
                                             "STATISTICS",
                                             "SHOWPLAN_TEXT",
                                             "SHOWPLAN_ALL",
                                             "SHOWPLAN_XML",
                                             "QUERY_GOVERNOR_COST_LIMIT",
                                             "REMOTE_PROC_TRANSACTIONS",
                                             "FORCEPLAN",
                                             "NOEXEC",
                                             "PARSEONLY",
                                             "OFFSETS",
                                             "CONTEXT_INFO"};
  // This is an exact, case-sensitive match. Set passes the option words the parser upper-cased.
  for (const char* o : kOptions)
    if (option == o) return true;
  return false;
}

// Settings that would change answers in ways the stand-in does not follow:
// refused rather than taken and ignored.
bool IsRefusedSetting(const std::string& option, const std::string& value) {
  // ANSI_DEFAULTS is listed here but not in kOptions because Set handles it itself. Only its OFF
  // form is refused, so ANSI_DEFAULTS ON reaches that branch.
  static constexpr std::pair<const char*, const char*> kRefused[] = {
      {"ANSI_NULLS", "OFF"},
      {"CONCAT_NULL_YIELDS_NULL", "OFF"},
      {"ANSI_WARNINGS", "OFF"},
      {"ANSI_PADDING", "OFF"},
      {"ANSI_NULL_DFLT_ON", "OFF"},
      {"ANSI_NULL_DFLT_OFF", "ON"},
      {"NUMERIC_ROUNDABORT", "ON"},
      {"ANSI_DEFAULTS", "OFF"},
      {"NOEXEC", "ON"},
      {"PARSEONLY", "ON"},
      {"SHOWPLAN_TEXT", "ON"},
      {"SHOWPLAN_ALL", "ON"},
      {"SHOWPLAN_XML", "ON"}};
  // The parser appends the following words to the value. SET STATISTICS IO ON therefore arrives as
  // option STATISTICS with value "IO ON", which ends in " ON" and is refused. "IO OFF" falls
  // through to kOptions and is taken.
  for (const auto& [o, v] : kRefused)
    if (option == o && value == v) return true;
  // SET STATISTICS IO|TIME|XML|PROFILE ON: extra messages and result sets.
  return option == "STATISTICS" && value.size() > 3 && value.substr(value.size() - 3) == " ON";
}

// The @@OPTIONS bit of each option it reports.
int OptionBit(const std::string& option) {
  // Each value is a single power of two, so Set's OR and AND-NOT change only that option's bit. An
  // option not listed here gets 0, and @@OPTIONS is left alone.
  static constexpr std::pair<const char*, int> kBits[] = {{"IMPLICIT_TRANSACTIONS", 2},
                                                          {"CURSOR_CLOSE_ON_COMMIT", 4},
                                                          {"ANSI_WARNINGS", 8},
                                                          {"ANSI_PADDING", 16},
                                                          {"ANSI_NULLS", 32},
                                                          {"ARITHABORT", 64},
                                                          {"ARITHIGNORE", 128},
                                                          {"QUOTED_IDENTIFIER", 256},
                                                          {"NOCOUNT", 512},
                                                          {"ANSI_NULL_DFLT_ON", 1024},
                                                          {"ANSI_NULL_DFLT_OFF", 2048},
                                                          {"CONCAT_NULL_YIELDS_NULL", 4096},
                                                          {"NUMERIC_ROUNDABORT", 8192},
                                                          {"XACT_ABORT", 16384}};
  for (const auto& [o, bit] : kBits)
    if (option == o) return bit;
  return 0;
}

}  // namespace

// Each option named in one SET is handled in turn with the same value. A refusal or error partway
// through leaves the earlier options applied. The statement is reported done only after every
// option is handled.
void SessionImpl::Set(const SetStmt& s, ResultSink& sink) {
  // The upper-cased copy is used for comparisons only. DATEFORMAT, LANGUAGE and the messages use
  // s.value as written.
  std::string value = UpperCase(s.value);
  bool on = value == "ON";
  // The number a SET takes, written or in a variable.
  auto number = [&]() -> std::int64_t {
    // A value taken from a variable must hold an integer. Anything else, NULL included, is a
    // syntax error naming the variable.
    if (s.expr) {
      Param p = Variable(s.expr->text);
      if (!std::holds_alternative<std::int64_t>(p.value)) throw SyntaxError(s.expr->text);
      return std::get<std::int64_t>(p.value);
    }
    // s.value may already carry a leading minus joined on by the parser, for example "-1". Text
    // std::stoll cannot read, or a number outside int64, becomes a syntax error.
    try {
      return std::stoll(s.value);
    } catch (const std::exception&) {
      throw SyntaxError(s.value);
    }
  };
  for (const std::string& option : s.options) {
    // The refusal is tested before any branch runs, so for example SET NOEXEC ON changes nothing
    // for that option.
    if (IsRefusedSetting(option, value)) throw NotSupported("SET " + option + " " + value);
    if (option == "LOCK_TIMEOUT") {
      // A NULL variable counts as -1. The variable is read once here for the NULL test and again
      // inside number() for its value.
      std::int64_t ms = s.expr && IsNull(Variable(s.expr->text).value) ? -1 : number();
      lock_timeout_ms_ = static_cast<int>(ms);
    } else if (option == "QUOTED_IDENTIFIER") {
      quoted_identifier_ = on;
    } else if (option == "IMPLICIT_TRANSACTIONS") {
      implicit_transactions_ = on;
    } else if (option == "NOCOUNT") {
      nocount_ = on;
    } else if (option == "XACT_ABORT") {
      xact_abort_ = on;
    } else if (option == "FMTONLY") {
      fmtonly_ = on;
    } else if (option == "ANSI_DEFAULTS") {
      // Only ANSI_DEFAULTS ON reaches this point, because OFF was refused above.
      // OptionBit("ANSI_DEFAULTS") is 0, so the bit update below does not undo these ORs.
      implicit_transactions_ = true;
      quoted_identifier_ = true;
      options_ |= OptionBit("ANSI_NULLS") | OptionBit("ANSI_NULL_DFLT_ON") |
                  OptionBit("ANSI_PADDING") | OptionBit("ANSI_WARNINGS") |
                  OptionBit("CURSOR_CLOSE_ON_COMMIT");
    } else if (option == "DATEFIRST") {
      // Only 1 through 7 are taken. SET DATEFIRST 0 or 8 ends the statement with the message
      // below, and date_first keeps its old value.
      std::int64_t first = number();
      if (first < 1 || first > 7)
        throw StatementOnly(
            Msg(2742, 16, 1, "SET DATEFIRST " + std::to_string(first) + " is out of range."));
      functions_.date_first = static_cast<int>(first);
    } else if (option == "TEXTSIZE") {
      // For example, 0 gives 4096, -1 gives kNoTextSize, and 100 gives 100.
      std::int64_t size = number();
      // 0 restores the default; -1 (or anything above it) is no limit.
      textsize_ = size == 0 ? 4096 : size < 0 || size > kNoTextSize ? kNoTextSize : size;
    } else if (option == "ROWCOUNT") {
      // A negative count is clamped, so SET ROWCOUNT -3 stores 0.
      rowcount_limit_ = std::max<std::int64_t>(number(), 0);
    } else if (option == "DATEFORMAT") {
      // DateOrderFromName is given the text as written, not the upper-cased copy.
      std::optional<DateOrder> order = DateOrderFromName(s.value);
      if (!order)
        throw StatementOnly(
            Msg(2741, 16, 1, "SET DATEFORMAT date order '" + s.value + "' is invalid."));
      functions_.date_order = *order;
    } else if (option == "IDENTITY_INSERT") {
      SetIdentityInsert(s.table, on);
    } else if (option == "TRANSACTION") {
      // The parser has joined the words, so this receives for example "ISOLATION LEVEL READ
      // COMMITTED". It must match one of SetIsolationLevel's phrases exactly.
      SetIsolationLevel(UpperCase(s.value));
    } else if (option == "DEADLOCK_PRIORITY") {
      SetDeadlockPriority(s);
    } else if (option == "LANGUAGE") {
      // Whatever language is named, the date order goes back to Mdy and the first day to 7.
      language_ = s.value;
      functions_.date_order = DateOrder::Mdy;
      functions_.date_first = 7;
    } else if (!IsAcceptedOption(option)) {
      // An unknown option ends the whole batch. Options listed before it in the same SET stay
      // applied.
      throw BatchAbort(Msg(195, 15, 1, "'" + option + "' is not a recognized SET option."));
    }
    // The bit changes only for a literal ON or OFF. SET XACT_ABORT ON ORs in 16384 and OFF clears
    // it, while SET DATEFIRST 3 leaves options_ as it was.
    if (int bit = OptionBit(option); bit != 0 && (value == "ON" || value == "OFF"))
      options_ = on ? options_ | bit : options_ & ~bit;
  }
  sink.Done(StatementDone{});
}

// A session allows IDENTITY_INSERT on one table at a time. That table is keyed by
// schema.stored_name, and its qualified name is kept for the error message.
void SessionImpl::SetIdentityInsert(const ObjectName& name, bool on) {
  TableInfo table = Table(name);
  bool has_identity = false;
  // The table qualifies if any of its columns is an identity column. A table with none is rejected
  // for both ON and OFF.
  for (const ColumnInfo& c : table.columns) has_identity = has_identity || c.identity;
  if (!has_identity) throw NoIdentityColumn(table.name);
  std::string key = table.schema + "." + table.stored_name;
  if (!on) {
    // OFF for a table other than the current one does nothing.
    if (identity_insert_ == key) identity_insert_.clear();
    return;
  }
  // ON for a second table fails and names the table that already has it. ON again for the same
  // table just stores it again.
  if (!identity_insert_.empty() && identity_insert_ != key)
    throw IdentityInsertElsewhere(identity_insert_name_, table.name);
  identity_insert_ = key;
  identity_insert_name_ = table.QualifiedName();
}

}  // namespace standin
