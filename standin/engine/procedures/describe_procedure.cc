// sp_describe_first_result_set: the columns of a batch's first result set,
// found as SET FMTONLY ON finds them, without running the batch.
#include <optional>

#include "execute/session_impl.h"
#include "procedures/procedure_args.h"
#include "values/sql_types.h"

namespace standin {

using namespace engine;

namespace {

// Keeps the first result set's columns and the errors of a described batch;
// everything else it says is dropped.
class FirstColumns : public ResultSink {
 public:
  // Empty when the batch produced no result set, which sets it apart from a result set with zero
  // columns.
  const std::optional<std::vector<Column>>& columns() const { return columns_; }
  const std::vector<ServerMessage>& errors() const { return errors_; }

  void Columns(const std::vector<Column>& columns) override {
    // Only the first result set's columns are kept; later ones are ignored.
    if (!columns_) columns_ = columns;
  }
  void Row(const std::vector<Value>&) override {}
  void Done(const StatementDone&) override {}
  void Message(const ServerMessage& message) override {
    // Errors are collected so the caller can raise them all at once. Informational messages are
    // dropped.
    if (message.IsError()) errors_.push_back(message);
  }
  void DatabaseChanged(const std::string&, const std::string&) override {}
  void TransactionChanged(TransactionChange, std::uint64_t) override {}
  void ReturnStatus(std::int32_t) override {}
  void ReturnValue(const Param&) override {}

 private:
  std::optional<std::vector<Column>> columns_;
  std::vector<ServerMessage> errors_;
};

// Any TypeId not listed here yields 0.
std::int64_t SystemTypeId(TypeId id) {
  switch (id) {
    case TypeId::Int:
      return 56;
    case TypeId::BigInt:
      return 127;
    case TypeId::SmallInt:
      return 52;
    case TypeId::TinyInt:
      return 48;
    case TypeId::Bit:
      return 104;
    case TypeId::Char:
      return 175;
    case TypeId::VarChar:
      return 167;
    case TypeId::NChar:
      return 239;
    case TypeId::NVarChar:
      return 231;
    case TypeId::Text:
      return 35;
    case TypeId::NText:
      return 99;
    case TypeId::DateTime:
      return 61;
    case TypeId::DateTime2:
      return 42;
    case TypeId::SmallDateTime:
      return 58;
    case TypeId::Date:
      return 40;
    case TypeId::Time:
      return 41;
    case TypeId::Money:
      return 60;
    case TypeId::SmallMoney:
      return 122;
    case TypeId::Decimal:
      return 106;
    case TypeId::Float:
      return 62;
    case TypeId::Real:
      return 59;
    case TypeId::UniqueIdentifier:
      return 36;
    case TypeId::Binary:
      return 173;
    case TypeId::VarBinary:
      return 165;
    case TypeId::Image:
      return 34;
  }
  return 0;
}

// sys.columns' max_length: bytes, -1 for (max), 16 for the old text types' pointers.
std::int64_t MaxLength(const SqlType& t) {
  switch (t.id) {
    case TypeId::Int:
      return 4;
    case TypeId::BigInt:
      return 8;
    case TypeId::SmallInt:
      return 2;
    case TypeId::TinyInt:
    case TypeId::Bit:
      return 1;
    case TypeId::Text:
    case TypeId::NText:
    case TypeId::Image:
    case TypeId::UniqueIdentifier:
      return 16;
    case TypeId::DateTime:
    case TypeId::Money:
    case TypeId::Float:
      return 8;
    case TypeId::SmallDateTime:
    case TypeId::SmallMoney:
    case TypeId::Real:
      return 4;
    case TypeId::Date:
      return 3;
    case TypeId::Time:
      // Bytes grow with fractional-second scale: time(2) gives 3 bytes, time(7) gives 5.
      return t.scale <= 2 ? 3 : t.scale <= 4 ? 4 : 5;
    case TypeId::DateTime2:
      return t.scale <= 2 ? 6 : t.scale <= 4 ? 7 : 8;
    case TypeId::Decimal:
      // Storage steps by precision: decimal(18,2) gives 9 bytes, decimal(38,0) gives 17.
      return t.precision <= 9 ? 5 : t.precision <= 19 ? 9 : t.precision <= 28 ? 13 : 17;
    case TypeId::NChar:
    case TypeId::NVarChar:
      // The length counts characters, at two bytes each: nvarchar(50) gives 100, nvarchar(max)
      // gives -1.
      return t.length == SqlType::kMaxLength ? -1 : 2 * std::int64_t{t.length};
    default:
      // Covers char, varchar, binary and varbinary, whose length already counts bytes.
      return t.length == SqlType::kMaxLength ? -1 : std::int64_t{t.length};
  }
}

// Precision and scale as sys.columns gives them: the type's own for numbers
// and times, 0 for the rest.
std::pair<std::int64_t, std::int64_t> PrecisionScale(const SqlType& t) {
  switch (t.id) {
    case TypeId::Int:
      return {10, 0};
    case TypeId::BigInt:
      return {19, 0};
    case TypeId::SmallInt:
      return {5, 0};
    case TypeId::TinyInt:
      return {3, 0};
    case TypeId::Bit:
      return {1, 0};
    case TypeId::Money:
      return {19, 4};
    case TypeId::SmallMoney:
      return {10, 4};
    case TypeId::Float:
      return {53, 0};
    case TypeId::Real:
      return {24, 0};
    case TypeId::DateTime:
      return {23, 3};
    case TypeId::SmallDateTime:
      return {16, 0};
    case TypeId::Date:
      return {10, 0};
    case TypeId::Time:
      // Fractional digits add one for the point plus the scale: time(7) gives {16, 7}, time(0)
      // gives {8, 0}.
      return {t.scale == 0 ? 8 : 9 + t.scale, t.scale};
    case TypeId::DateTime2:
      // datetime2(7) gives {27, 7}; datetime2(0) gives {19, 0}.
      return {t.scale == 0 ? 19 : 20 + t.scale, t.scale};
    case TypeId::Decimal:
      return {t.precision, t.scale};
    default:
      return {0, 0};
  }
}

}  // namespace

// @tsql is required and @params is optional. The batch is described into a FirstColumns sink, so
// nothing the batch says reaches the caller's sink directly.
void SessionImpl::DescribeFirstResultSet(std::vector<Param> params, ResultSink& sink) {
  const Param* tsql = Arg(params, 0, "@tsql");
  if (!tsql) throw MissingParameter("sp_describe_first_result_set", "@tsql");
  FirstColumns found;
  DescribeBatch(ArgText(tsql), DeclaredNulls(ArgText(Arg(params, 1, "@params"))), found);
  // All collected errors are raised together before any column header is sent, so the caller sees
  // no partial result.
  if (!found.errors().empty()) throw SqlError(found.errors(), false);

  SqlType bit = MakeType(TypeId::Bit), integer = MakeType(TypeId::Int),
          small = MakeType(TypeId::SmallInt), tiny = MakeType(TypeId::TinyInt),
          sysname = MakeType(TypeId::NVarChar, 128), type_name = MakeType(TypeId::NVarChar, 256),
          long_name = MakeType(TypeId::NVarChar, 4000);
  // Only these four shared types become NOT NULL. The types made inline in the list keep the
  // nullability MakeType gives them.
  for (SqlType* t : {&bit, &integer, &small, &tiny}) t->nullable = false;
  // There are 39 columns, and rows fill them by position (0 is_hidden through 38
  // tds_collation_sort_id), so reordering this list requires changing every row index below.
  std::vector<Column> columns = {{"is_hidden", bit},
                                 {"column_ordinal", integer},
                                 {"name", sysname},
                                 {"is_nullable", bit},
                                 {"system_type_id", integer},
                                 {"system_type_name", type_name},
                                 {"max_length", small},
                                 {"precision", tiny},
                                 {"scale", tiny},
                                 {"collation_name", sysname},
                                 {"user_type_id", MakeType(TypeId::Int)},
                                 {"user_type_database", sysname},
                                 {"user_type_schema", sysname},
                                 {"user_type_name", sysname},
                                 {"assembly_qualified_type_name", long_name},
                                 {"xml_collection_id", MakeType(TypeId::Int)},
                                 {"xml_collection_database", sysname},
                                 {"xml_collection_schema", sysname},
                                 {"xml_collection_name", sysname},
                                 {"is_xml_document", bit},
                                 {"is_case_sensitive", bit},
                                 {"is_fixed_length_clr_type", bit},
                                 {"source_server", sysname},
                                 {"source_database", sysname},
                                 {"source_schema", sysname},
                                 {"source_table", sysname},
                                 {"source_column", sysname},
                                 {"is_identity_column", MakeType(TypeId::Bit)},
                                 {"is_part_of_unique_key", MakeType(TypeId::Bit)},
                                 {"is_updateable", MakeType(TypeId::Bit)},
                                 {"is_computed_column", MakeType(TypeId::Bit)},
                                 {"is_sparse_column_set", MakeType(TypeId::Bit)},
                                 {"ordinal_in_order_by_list", MakeType(TypeId::SmallInt)},
                                 {"order_by_is_descending", MakeType(TypeId::SmallInt)},
                                 {"order_by_list_length", MakeType(TypeId::SmallInt)},
                                 {"tds_type_id", integer},
                                 {"tds_length", integer},
                                 {"tds_collation_id", MakeType(TypeId::Int)},
                                 {"tds_collation_sort_id", MakeType(TypeId::TinyInt)}};
  sink.Columns(columns);
  std::int64_t ordinal = 0;
  // A batch with no result set still sends the header, followed by zero rows.
  for (const Column& c : found.columns().value_or(std::vector<Column>{})) {
    const SqlType& t = c.type;
    auto [precision, scale] = PrecisionScale(t);
    bool character = IsCharacter(t.id);
    // Entries not set below keep a default Value, the same Value{} given to an unnamed column.
    std::vector<Value> row(columns.size());
    row[0] = std::int64_t{0};
    // Ordinals start at 1. After the loop, ordinal also holds the row count reported in Done.
    row[1] = ++ordinal;
    row[2] = c.name.empty() ? Value{} : Value{c.name};
    // The bool becomes 1 for nullable and 0 otherwise.
    row[3] = std::int64_t{t.nullable};
    row[4] = SystemTypeId(t.id);
    row[5] = TypeDeclaration(t);
    row[6] = MaxLength(t);
    row[7] = precision;
    row[8] = scale;
    // Only character types get a collation, and always this fixed name, whatever the column's own.
    if (character) row[9] = std::string("SQL_Latin1_General_CP1_CI_AS");
    // user_type_id repeats the system type id.
    row[10] = SystemTypeId(t.id);
    // is_xml_document, is_case_sensitive and is_fixed_length_clr_type are all reported as 0.
    row[19] = std::int64_t{0};
    row[20] = std::int64_t{0};
    row[21] = std::int64_t{0};
    // The wire's own type codes belong to the protocol layer, which the engine does not see.
    row[35] = std::int64_t{0};
    row[36] = std::int64_t{0};
    sink.Row(row);
  }
  // The row count equals the number of described columns. Whether it is shown follows the
  // session's NOCOUNT setting.
  sink.Done(StatementDone{!nocount_, ordinal, false, false});
  sink.ReturnStatus(0);
}

}  // namespace standin
