// The procedures an ODBC driver calls over RPC: sp_executesql and the
// sp_prepare family.
#include <algorithm>
#include <cstddef>

#include "execute/session_impl.h"
#include "parse/parser.h"
#include "procedures/procedure_args.h"
#include "values/collation.h"
#include "values/convert.h"
#include "values/sql_types.h"

namespace standin {

using namespace engine;

namespace {

// The arguments from `first` on: the values for a statement's parameters.
std::vector<Param> Rest(std::vector<Param> params, std::size_t first,
                        std::initializer_list<const char*> named) {
  // Keeps each argument that names none of `named` and is either named or at position `first` or
  // later. An unnamed argument before `first` fills one of the procedure's own slots and is
  // dropped. For sp_execute with (5, 7, @x=1) and first 1, the handle 5 is dropped and 7 and @x=1
  // are kept, in their order.
  std::vector<Param> out;
  for (std::size_t i = 0; i < params.size(); ++i) {
    bool fixed = false;
    for (const char* n : named)
      if (!params[i].name.empty() && CompareCi(params[i].name, n) == 0) fixed = true;
    if (fixed || (i < first && params[i].name.empty())) continue;
    out.push_back(std::move(params[i]));
  }
  return out;
}

// One entry of a parameter declaration such as "@a int, @b decimal(10,2) OUTPUT": the variable's
// name as written and its parsed type.
struct Declared {
  std::string name;
  SqlType type;
};

// Splits declaration text into its entries, in order, and throws SyntaxError when an entry does
// not start with a variable. It indexes tokens without a bounds check, so it relies on Lex ending
// the list with an End token.
std::vector<Declared> ParseDeclaration(const std::string& text) {
  std::vector<Declared> out;
  std::vector<Token> tokens = Lex(text, true);
  std::size_t i = 0;
  while (tokens[i].kind != TokenKind::End) {
    if (tokens[i].kind != TokenKind::Variable) throw SyntaxError(tokens[i].text);
    Declared d;
    d.name = tokens[i++].text;
    if (tokens[i].Is("AS")) ++i;
    std::size_t start = tokens[i].offset;
    int depth = 0;
    // The type text runs to the first top-level comma, OUTPUT/OUT, READONLY or '=' default; depth
    // keeps the comma inside decimal(10,2) from ending it.
    while (
        tokens[i].kind != TokenKind::End &&
        !(depth == 0 && (tokens[i].IsSymbol(",") || tokens[i].Is("OUTPUT") || tokens[i].Is("OUT") ||
                         tokens[i].Is("READONLY") || tokens[i].IsSymbol("=")))) {
      if (tokens[i].IsSymbol("(")) ++depth;
      if (tokens[i].IsSymbol(")")) --depth;
      ++i;
    }
    // The type is the source text from the type's first token to the stopping token. The second
    // argument is the parameter's 1-based position, so in "@a int, @b decimal(10,2) OUTPUT" @b is
    // parsed from "decimal(10,2) " as parameter 2.
    d.type = ParseTypeText(text.substr(start, tokens[i].offset - start),
                           static_cast<int>(out.size()) + 1);
    while (tokens[i].kind != TokenKind::End && !tokens[i].IsSymbol(",")) ++i;
    if (tokens[i].IsSymbol(",")) ++i;
    out.push_back(d);
  }
  return out;
}

}  // namespace

// Pairs each declared parameter, in declaration order, with a value that has the same name
// case-insensitively (the last one if repeated), or else with the next unused unnamed value. With
// "@a int, @b int" and values (1, @a=2), @a takes 2 and @b takes 1. Each value is converted
// explicitly to the declared type under the session's date order, its type is made nullable, and
// the caller's output flag is kept.
std::vector<Param> SessionImpl::BindDeclared(const std::string& declaration,
                                             std::vector<Param> values) {
  std::vector<Declared> declared = ParseDeclaration(declaration);
  std::vector<Param> out;
  std::size_t positional = 0;
  std::vector<const Param*> unnamed;
  for (const Param& v : values)
    if (v.name.empty()) unnamed.push_back(&v);
  // The count covers named and unnamed values alike and is checked before any matching.
  if (values.size() > declared.size()) throw TooManyArguments("sp_executesql");
  for (const Declared& d : declared) {
    const Param* v = nullptr;
    for (const Param& p : values)
      if (!p.name.empty() && CompareCi(p.name, d.name) == 0) v = &p;
    if (!v && positional < unnamed.size()) v = unnamed[positional++];
    // A declared parameter with neither a matching name nor an unused unnamed value fails the
    // call.
    if (!v) throw MissingPreparedParameter(declaration, d.name);
    Value converted =
        Convert(v->value, v->type, d.type, ConvertMode::Explicit, functions_.date_order);
    SqlType type = d.type;
    type.nullable = true;
    out.push_back(Param{d.name, type, std::move(converted), v->output});
  }
  return out;
}

// Gives each declared parameter as a NULL of its declared type made nullable, not marked output,
// so a statement can be described without values.
std::vector<Param> SessionImpl::DeclaredNulls(const std::string& declaration) {
  std::vector<Param> out;
  for (const Declared& d : ParseDeclaration(declaration)) {
    SqlType type = d.type;
    type.nullable = true;
    out.push_back(Param{d.name, type, Value{}, false});
  }
  return out;
}

void SessionImpl::CallProcedure(const std::string& name, std::vector<Param> params,
                                ResultSink& sink) {
  // Raises procedure_depth_ for the length of the call and lowers it again on return or exception.
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  } depth(procedure_depth_);
  // Matches on the part after the last dot, lowercased, so "sys.sp_executesql" and "SP_EXECUTESQL"
  // reach the same handler.
  std::string n = LowerCase(
      name.substr(name.find_last_of('.') == std::string::npos ? 0 : name.find_last_of('.') + 1));
  if (n == "sp_executesql") return ExecuteSql(std::move(params), sink);
  if (n == "sp_prepare") return Prepare(std::move(params), sink, false);
  if (n == "sp_prepexec") return Prepare(std::move(params), sink, true);
  if (n == "sp_execute") return Execute(std::move(params), sink);
  if (n == "sp_unprepare") return Unprepare(std::move(params), sink);
  if (n == "sp_describe_first_result_set") return DescribeFirstResultSet(std::move(params), sink);
  if (n == "sp_getapplock") return GetAppLock(std::move(params), sink);
  if (n == "sp_releaseapplock") return ReleaseAppLock(std::move(params), sink);
  if (n == "sp_pkeys") return PrimaryKeys(std::move(params), sink);
  if (n == "sp_columns") return Columns(std::move(params), sink);
  if (n == "sp_tables") return Tables(std::move(params), sink);
  if (n == "sp_statistics") return Statistics(std::move(params), sink);
  if (n == "sp_special_columns") return SpecialColumns(std::move(params), sink);
  if (n == "sp_datatype_info" || n == "sp_datatype_info_90" || n == "sp_datatype_info_100")
    return TypeInfo(std::move(params), sink);
  // A name starting with sp_cursor is reported as unsupported rather than unknown; other names
  // fail with the name as given.
  if (n.rfind("sp_cursor", 0) == 0) throw NotSupported("server cursors (" + n + ")");
  throw UnknownProcedure(name);
}

void SessionImpl::ExecuteSql(std::vector<Param> params, ResultSink& sink) {
  // SQL Server takes the statement and its declaration by position whatever
  // names a client gives them (@stmt, @statement, @params, none): only the
  // statement's own parameters are matched by name.
  if (params.empty()) throw MissingParameter("sp_executesql", "@statement");
  std::string sql = ArgText(&params[0]);
  // A missing declaration becomes empty text, and the remaining values are bound against it.
  std::string declaration = params.size() > 1 ? ArgText(&params[1]) : std::string();
  // Removes the statement and declaration slots (one slot if only the statement was given), so
  // only the statement's own values reach BindDeclared.
  params.erase(params.begin(), params.begin() + std::min<std::ptrdiff_t>(2, params.size()));
  std::vector<Param> variables = BindDeclared(declaration, std::move(params));
  std::vector<Param> after = RunBatch(sql, std::move(variables), sink);
  // The return status goes out before the output parameters, whose values are the variables as the
  // batch left them.
  sink.ReturnStatus(0);
  for (const Param& p : after)
    if (p.output) sink.ReturnValue(p);
}

void SessionImpl::Prepare(std::vector<Param> params, ResultSink& sink, bool execute) {
  // The handle's output value is sent under the name the client used for it, or "@handle" when no
  // such argument was found.
  const Param* handle_param = Arg(params, 0, "@handle");
  std::string handle_name = handle_param ? handle_param->name : "@handle";
  std::string declaration = ArgText(Arg(params, 1, "@params"));
  const Param* stmt = Arg(params, 2, "@stmt");
  if (!stmt) throw MissingParameter(execute ? "sp_prepexec" : "sp_prepare", "@stmt");
  std::string sql = ArgText(stmt);
  // A statement or declaration that does not parse fails before a handle is given.
  ParseBatch(sql, quoted_identifier_);
  ParseDeclaration(declaration);
  // Handles come from the session's counter and are recorded before the statement is run or
  // described.
  std::int32_t handle = next_handle_++;
  prepared_[handle] = Prepared{declaration, sql};
  if (execute) {
    // sp_prepexec binds the values after its three own slots; arguments named @handle, @params or
    // @stmt never count as statement values.
    std::vector<Param> values =
        BindDeclared(declaration, Rest(std::move(params), 3, {"@handle", "@params", "@stmt"}));
    RunBatch(sql, std::move(values), sink);
  } else {
    // Describe the result sets, as SQL Server does for a prepared statement.
    DescribeBatch(sql, DeclaredNulls(declaration), sink);
  }
  // Status 0 goes out before the handle, which is sent as an output int.
  sink.ReturnStatus(0);
  SqlType int_type = MakeType(TypeId::Int);
  sink.ReturnValue(Param{handle_name, int_type, std::int64_t{handle}, true});
}

void SessionImpl::Execute(std::vector<Param> params, ResultSink& sink) {
  std::int32_t handle = ArgInt(Arg(params, 0, "@handle"));
  auto it = prepared_.find(handle);
  if (it == prepared_.end()) throw UnknownHandle(handle);
  // A copy, so the declaration and text stay valid even if the batch changes prepared_.
  Prepared prepared = it->second;
  std::vector<Param> values =
      BindDeclared(prepared.declaration, Rest(std::move(params), 1, {"@handle"}));
  RunBatch(prepared.sql, std::move(values), sink);
  sink.ReturnStatus(0);
}

void SessionImpl::Unprepare(std::vector<Param> params, ResultSink& sink) {
  // Erasing a handle that is not prepared does nothing, so this still returns status 0.
  prepared_.erase(ArgInt(Arg(params, 0, "@handle")));
  sink.ReturnStatus(0);
}

}  // namespace standin
