/*
 * Registers the SQLite collation and scalar functions that let T-SQL expressions run on SQLite:
 * type conversion, LIKE, checked division and integer arithmetic, string functions, NEWID, and the
 * date functions through RegisterDateFunctions. Each function gets the FunctionContext as its user
 * data. It reads the session's date order from there, and Guarded stores any SqlError there as
 * pending_error while the SQLite step fails with its text. Values cross between SQLite's storage
 * classes and engine Values through ValueOf and Result, and tsql_convert also maps between storage
 * form and canonical form. Most functions answer a NULL argument with NULL.
 */
#include "storage/sql_functions.h"

#include <cmath>
#include <random>
#include <string>

#include "storage/storage.h"
#include "values/collation.h"
#include "values/convert.h"
#include "values/sql_types.h"

namespace standin::engine {

namespace {

// Maps a SQLite value to an engine Value by its storage class; NULL becomes monostate.
Value ValueOf(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      return static_cast<std::int64_t>(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
      return sqlite3_value_double(v);
    case SQLITE_TEXT:
      return std::string(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                         sqlite3_value_bytes(v));
    case SQLITE_BLOB: {
      const auto* data = static_cast<const std::uint8_t*>(sqlite3_value_blob(v));
      return Bytes(data, data + sqlite3_value_bytes(v));
    }
    default:
      return std::monostate{};
  }
}

// The inverse of ValueOf. SQLITE_TRANSIENT makes SQLite copy text and blobs, because `v` need not
// outlive the call.
void Result(sqlite3_context* ctx, const Value& v) {
  if (auto* i = std::get_if<std::int64_t>(&v)) {
    sqlite3_result_int64(ctx, *i);
  } else if (auto* d = std::get_if<double>(&v)) {
    sqlite3_result_double(ctx, *d);
  } else if (auto* s = std::get_if<std::string>(&v)) {
    sqlite3_result_text64(ctx, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  } else if (auto* b = std::get_if<Bytes>(&v)) {
    sqlite3_result_blob64(ctx, b->data(), b->size(), SQLITE_TRANSIENT);
  } else {
    sqlite3_result_null(ctx);
  }
}

std::string Text(sqlite3_value* v) {
  const unsigned char* t = sqlite3_value_text(v);
  return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_value_bytes(v)) : std::string();
}

// True when any of the first argc arguments is NULL.
bool AnyNull(int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i)
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
  return false;
}

// Runs `body`, turning a SqlError into a failed step that carries it.
template <typename F>
void Guarded(sqlite3_context* ctx, F&& body) {
  try {
    body();
  } catch (const SqlError& e) {
    auto* context = static_cast<FunctionContext*>(sqlite3_user_data(ctx));
    context->pending_error = e;
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

// Reads id, length, precision and scale from four consecutive arguments starting at argv.
SqlType TypeArgs(sqlite3_value** argv) {
  SqlType t;
  t.id = static_cast<TypeId>(sqlite3_value_int(argv[0]));
  t.length = sqlite3_value_int(argv[1]);
  t.precision = static_cast<std::uint8_t>(sqlite3_value_int(argv[2]));
  t.scale = static_cast<std::uint8_t>(sqlite3_value_int(argv[3]));
  return t;
}

// tsql_convert(value, to id, length, precision, scale, from id, length, precision, scale,
//              assign [, style])
void ConvertFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  Guarded(ctx, [&] {
    auto* context = static_cast<FunctionContext*>(sqlite3_user_data(ctx));
    // Arguments 1 to 4 describe the target type and arguments 5 to 8 the source type.
    SqlType to = TypeArgs(argv + 1);
    SqlType from = TypeArgs(argv + 5);
    ConvertMode mode = sqlite3_value_int(argv[9]) ? ConvertMode::Assign : ConvertMode::Explicit;
    // The style exists only in the eleven-argument form. When it is present and not negative, the
    // styled conversion is used and the assign flag is ignored.
    int style = argc > 10 ? sqlite3_value_int(argv[10]) : -1;
    // The stored value is first turned back into canonical form for the source type, and the
    // converted value is put into the target's storage form.
    Value canonical = FromStorage(ValueOf(argv[0]), from);
    Value converted = style >= 0 ? ConvertStyled(canonical, from, to, style, context->date_order)
                                 : Convert(canonical, from, to, mode, context->date_order);
    Result(ctx, ToStorage(converted, to));
  });
}

void LikeFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  char32_t escape = 0;
  // The escape is the first character of the third argument, decoded from UTF-8; empty escape text
  // means no escape.
  if (argc == 3) {
    std::vector<char32_t> e = DecodeUtf8(Text(argv[2]));
    if (!e.empty()) escape = e[0];
  }
  sqlite3_result_int(ctx, LikeMatch(Text(argv[0]), Text(argv[1]), escape) ? 1 : 0);
}

void DivideFn(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool modulo) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  Guarded(ctx, [&] {
    bool integers = sqlite3_value_numeric_type(argv[0]) == SQLITE_INTEGER &&
                    sqlite3_value_numeric_type(argv[1]) == SQLITE_INTEGER;
    // Text that reads as an integer counts as one here. Integer division truncates toward zero, so
    // -7 / 2 is -3 and -7 % 2 is -1.
    if (integers) {
      std::int64_t a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]);
      if (b == 0) throw DivideByZero();
      // Division by -1 is answered as negation, with remainder 0, without dividing.
      if (b == -1) return sqlite3_result_int64(ctx, modulo ? 0 : -a);
      sqlite3_result_int64(ctx, modulo ? a % b : a / b);
    } else {
      double a = sqlite3_value_double(argv[0]), b = sqlite3_value_double(argv[1]);
      if (b == 0) throw DivideByZero();
      // fmod keeps the sign of the dividend.
      sqlite3_result_double(ctx, modulo ? std::fmod(a, b) : a / b);
    }
  });
}

// The range of each small integer type; tinyint is unsigned, and any other type is bounded only by
// the 64-bit overflow check.
bool FitsInteger(TypeId type, std::int64_t v) {
  switch (type) {
    case TypeId::TinyInt:
      return v >= 0 && v <= 255;
    case TypeId::SmallInt:
      return v >= -32768 && v <= 32767;
    case TypeId::Int:
      return v >= -2147483648LL && v <= 2147483647LL;
    default:
      return true;
  }
}

// tsql_add/subtract/multiply(a, b, result type id): integer arithmetic whose
// result must fit its type, as SQL Server checks it (8115).
void IntegerArithmeticFn(sqlite3_context* ctx, sqlite3_value** argv, char op) {
  if (AnyNull(2, argv)) return sqlite3_result_null(ctx);
  Guarded(ctx, [&] {
    auto type = static_cast<TypeId>(sqlite3_value_int(argv[2]));
    // When either operand is not an integer, the result is computed as a double with no range
    // check.
    if (sqlite3_value_numeric_type(argv[0]) != SQLITE_INTEGER ||
        sqlite3_value_numeric_type(argv[1]) != SQLITE_INTEGER) {
      double a = sqlite3_value_double(argv[0]), b = sqlite3_value_double(argv[1]);
      return sqlite3_result_double(ctx, op == '+' ? a + b : op == '-' ? a - b : a * b);
    }
    std::int64_t a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]), r;
    bool overflow = op == '+'   ? __builtin_add_overflow(a, b, &r)
                    : op == '-' ? __builtin_sub_overflow(a, b, &r)
                                : __builtin_mul_overflow(a, b, &r);
    // Both 64-bit overflow and the result type's range raise ArithmeticOverflow: with tinyint, 200
    // + 100 = 300 fails.
    if (overflow || !FitsInteger(type, r)) throw ArithmeticOverflow(TypeName(type));
    sqlite3_result_int64(ctx, r);
  });
}

void UpperFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  Result(ctx, UpperCase(Text(argv[0])));
}

void LowerFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  Result(ctx, LowerCase(Text(argv[0])));
}

// LEN: characters without the trailing blanks.
void LenFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  // Only space characters are trimmed, and the count is in characters, not bytes, so "ab  " gives
  // 2.
  std::string t = Text(argv[0]);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  sqlite3_result_int64(ctx, static_cast<std::int64_t>(CharCount(t)));
}

void CharIndexFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  // Both sides are uppercased before comparing, which makes the search case-insensitive, and
  // positions are counted in decoded characters.
  std::vector<char32_t> needle = DecodeUtf8(UpperCase(Text(argv[0])));
  std::vector<char32_t> hay = DecodeUtf8(UpperCase(Text(argv[1])));
  // A start below 1 is treated as 1. An empty needle, or a start past the end, gives 0.
  std::int64_t start = argc == 3 ? std::max<std::int64_t>(1, sqlite3_value_int64(argv[2])) : 1;
  if (needle.empty()) return sqlite3_result_int64(ctx, 0);
  // Example: searching 'abcb' for 'b' from position 3 starts at index 2, misses 'c', matches at
  // index 3 and returns 4.
  for (std::size_t i = static_cast<std::size_t>(start - 1); i + needle.size() <= hay.size(); ++i)
    if (std::equal(needle.begin(), needle.end(), hay.begin() + static_cast<std::ptrdiff_t>(i)))
      return sqlite3_result_int64(ctx, static_cast<std::int64_t>(i + 1));
  sqlite3_result_int64(ctx, 0);
}

void NewIdFn(sqlite3_context* ctx, int, sqlite3_value**) {
  // One generator per thread, seeded once from random_device.
  thread_local std::mt19937_64 random{std::random_device{}()};
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s;
  for (int i = 0; i < 32; ++i) {
    // Dashes before digits 8, 12, 16 and 20 give the 8-4-4-4-12 layout. Digit 12 is fixed at 4 and
    // digit 16 takes 8 to B, the version 4 and variant bits of a random UUID.
    if (i == 8 || i == 12 || i == 16 || i == 20) s += '-';
    int nibble = static_cast<int>(random() & 15);
    if (i == 12) nibble = 4;
    if (i == 16) nibble = 8 | (nibble & 3);
    s += kHex[nibble];
  }
  Result(ctx, s);
}

// Compares the two byte spans case-insensitively; registered as the collation TSQLCI.
int CollateCi(void*, int na, const void* a, int nb, const void* b) {
  return CompareCi(std::string_view(static_cast<const char*>(a), na),
                   std::string_view(static_cast<const char*>(b), nb));
}

void Register(sqlite3* db, const char* name, int args, FunctionContext* context,
              void (*fn)(sqlite3_context*, int, sqlite3_value**), bool deterministic = true) {
  // Functions marked deterministic get SQLITE_DETERMINISTIC, which lets SQLite reuse a result for
  // the same arguments; callers pass false for the rest.
  int flags = SQLITE_UTF8 | (deterministic ? SQLITE_DETERMINISTIC : 0);
  sqlite3_create_function_v2(db, name, args, flags, context, fn, nullptr, nullptr, nullptr);
}

}  // namespace

// A function with an optional argument is registered once for each argument count. Both forms
// reach the same C function, which tells them apart by argc.
void RegisterFunctions(sqlite3* db, FunctionContext* context) {
  sqlite3_create_collation_v2(db, "TSQLCI", SQLITE_UTF8, nullptr, CollateCi, nullptr);
  Register(db, "tsql_convert", 10, context, ConvertFn, false);
  Register(db, "tsql_convert", 11, context, ConvertFn, false);
  Register(db, "tsql_like", 2, context, LikeFn);
  Register(db, "tsql_like", 3, context, LikeFn);
  Register(
      db, "tsql_div", 2, context,
      [](sqlite3_context* c, int n, sqlite3_value** v) { DivideFn(c, n, v, false); }, false);
  Register(
      db, "tsql_mod", 2, context,
      [](sqlite3_context* c, int n, sqlite3_value** v) { DivideFn(c, n, v, true); }, false);
  Register(
      db, "tsql_add", 3, context,
      [](sqlite3_context* c, int, sqlite3_value** v) { IntegerArithmeticFn(c, v, '+'); }, false);
  Register(
      db, "tsql_subtract", 3, context,
      [](sqlite3_context* c, int, sqlite3_value** v) { IntegerArithmeticFn(c, v, '-'); }, false);
  Register(
      db, "tsql_multiply", 3, context,
      [](sqlite3_context* c, int, sqlite3_value** v) { IntegerArithmeticFn(c, v, '*'); }, false);
  Register(db, "tsql_upper", 1, context, UpperFn);
  Register(db, "tsql_lower", 1, context, LowerFn);
  Register(db, "tsql_len", 1, context, LenFn);
  Register(db, "tsql_charindex", 2, context, CharIndexFn);
  Register(db, "tsql_charindex", 3, context, CharIndexFn);
  Register(db, "tsql_newid", 0, context, NewIdFn, false);
  RegisterDateFunctions(db, context);
}

}  // namespace standin::engine
