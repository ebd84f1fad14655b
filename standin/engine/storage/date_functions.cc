// DATEADD, DATEDIFF and DATEPART on canonical date/time values.
#include <cctype>
#include <cmath>
#include <string>

#include "storage/sql_functions.h"
#include "values/datetime.h"
#include "values/sql_types.h"

namespace standin::engine {

namespace {

// The date parts the three functions accept. DATEDIFF rejects Weekday, and DATEADD moves Day,
// DayOfYear and Weekday in whole days.
enum class Part {
  Year,
  Quarter,
  Month,
  DayOfYear,
  Day,
  Week,
  Weekday,
  Hour,
  Minute,
  Second,
  Millisecond
};

// Lowercases the name and looks it up among the full names and abbreviations, so "YYYY" gives Year
// while "y" gives DayOfYear and "w" gives Weekday. An unknown name gives nullopt, which callers
// turn into error 155.
std::optional<Part> PartFromName(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const std::pair<const char*, Part> kParts[] = {
      {"year", Part::Year},       {"yy", Part::Year},
      {"yyyy", Part::Year},       {"quarter", Part::Quarter},
      {"qq", Part::Quarter},      {"q", Part::Quarter},
      {"month", Part::Month},     {"mm", Part::Month},
      {"m", Part::Month},         {"dayofyear", Part::DayOfYear},
      {"dy", Part::DayOfYear},    {"y", Part::DayOfYear},
      {"day", Part::Day},         {"dd", Part::Day},
      {"d", Part::Day},           {"week", Part::Week},
      {"wk", Part::Week},         {"ww", Part::Week},
      {"weekday", Part::Weekday}, {"dw", Part::Weekday},
      {"w", Part::Weekday},       {"hour", Part::Hour},
      {"hh", Part::Hour},         {"minute", Part::Minute},
      {"mi", Part::Minute},       {"n", Part::Minute},
      {"second", Part::Second},   {"ss", Part::Second},
      {"s", Part::Second},        {"millisecond", Part::Millisecond},
      {"ms", Part::Millisecond}};
  for (const auto& [n, p] : kParts)
    if (name == n) return p;
  return std::nullopt;
}

// A NULL text value reads as an empty string; using the byte count keeps the whole value even past
// an embedded zero byte.
std::string Text(sqlite3_value* v) {
  const unsigned char* t = sqlite3_value_text(v);
  return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_value_bytes(v)) : std::string();
}

// Milliseconds since 1900-01-01.
std::int64_t TotalMs(const DateTimeParts& p) {
  // Counts whole milliseconds and drops anything below one: 1900-01-02 00:00:01.5 gives (86400 +
  // 1) * 1000 + 500 = 86401500.
  return (DaysSince1900(p.year, p.month, p.day) * 86400 + p.hour * 3600 + p.minute * 60 +
          p.second) *
             1000 +
         p.nanos / 1000000;
}

DateTimeParts FromMs(std::int64_t ms) {
  DateTimeParts p;
  // Days are floored, not truncated, so the time of day is never negative: -1 ms gives day -1 with
  // rest 86399999, which is 23:59:59.999 on the day before 1900-01-01.
  std::int64_t days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
  std::int64_t rest = ms - days * 86400000;
  DateFromDays1900(days, p.year, p.month, p.day);
  p.hour = static_cast<int>(rest / 3600000);
  p.minute = static_cast<int>(rest / 60000 % 60);
  p.second = static_cast<int>(rest / 1000 % 60);
  p.nanos = rest % 1000 * 1000000;
  return p;
}

std::int64_t Days(const DateTimeParts& p) {
  return DaysSince1900(p.year, p.month, p.day);
}

// Error 155, severity 15, which aborts the batch; `function` names the calling function in the
// message.
[[noreturn]] void BadPart(const std::string& name, const char* function) {
  throw BatchAbort(Msg(155, 15, 1, "'" + name + "' is not a recognized " + function + " option."));
}

// tsql_dateadd(part, number, canonical datetime, type id, scale)
void DateAddFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // A NULL number or date gives NULL; the part name is checked only after that.
  if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL)
    return sqlite3_result_null(ctx);
  try {
    std::string name = Text(argv[0]);
    std::optional<Part> part = PartFromName(name);
    if (!part) BadPart(name, "dateadd");
    double amount = sqlite3_value_double(argv[1]);
    // Every unit except a day uses the amount truncated toward zero, so 2.9 hours adds two hours.
    std::int64_t n = static_cast<std::int64_t>(std::trunc(amount));
    DateTimeParts p = ParseCanonical(Text(argv[2]));
    // The fourth and fifth arguments give the result's type id and scale, which are used only to
    // format the result.
    SqlType type = MakeType(static_cast<TypeId>(sqlite3_value_int(argv[3])), 0, 0,
                            static_cast<std::uint8_t>(sqlite3_value_int(argv[4])));
    if (*part == Part::Year || *part == Part::Quarter || *part == Part::Month) {
      // Months are counted from year 0, so a carry into the year comes out of the division. For
      // 2024-01-31 plus one month the index is 2024*12 + 1, which is February 2024, and the day is
      // then clamped to 29 because 2024 is a leap year.
      std::int64_t months = p.year * 12 + (p.month - 1) +
                            n * (*part == Part::Year      ? 12
                                 : *part == Part::Quarter ? 3
                                                          : 1);
      p.year = static_cast<int>(months / 12);
      p.month = static_cast<int>(months % 12) + 1;
      static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
      bool leap = (p.year % 4 == 0 && p.year % 100 != 0) || p.year % 400 == 0;
      int last = p.month == 2 && leap ? 29 : kDays[p.month - 1];
      if (p.day > last) p.day = last;
    } else {
      // Day, DayOfYear and Weekday fall through to the one-day unit.
      std::int64_t unit = *part == Part::Week          ? 604800000
                          : *part == Part::Hour        ? 3600000
                          : *part == Part::Minute      ? 60000
                          : *part == Part::Second      ? 1000
                          : *part == Part::Millisecond ? 1
                                                       : 86400000;
      // A datetime plus a fraction of a day keeps the fraction.
      std::int64_t delta =
          unit == 86400000 ? static_cast<std::int64_t>(std::llround(amount * unit)) : n * unit;
      // TotalMs and FromMs work in whole milliseconds, so the sub-millisecond nanoseconds are set
      // aside and added back: 123456789 ns leaves 456789 here and ends as 123456789 again.
      std::int64_t nanos = p.nanos % 1000000;
      p = FromMs(TotalMs(p) + delta);
      p.nanos += nanos;
    }
    std::optional<std::string> out = FormatCanonical(p, type);
    // FormatCanonical gives nothing when the result does not fit the type, and that becomes the
    // terminating error 517.
    if (!out)
      throw Terminating(
          Msg(517, 16, 1,
              "Adding a value to a '" + TypeName(type.id) + "' column caused an overflow."));
    sqlite3_result_text64(ctx, out->data(), out->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  } catch (const SqlError& e) {
    // The error is stored on the shared FunctionContext as well as failing the SQLite step, so the
    // typed SqlError stays readable after the step fails.
    static_cast<FunctionContext*>(sqlite3_user_data(ctx))->pending_error = e;
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

// tsql_datediff(part, start, end): the part boundaries crossed from start to end.
void DateDiffFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL)
    return sqlite3_result_null(ctx);
  try {
    std::string name = Text(argv[0]);
    std::optional<Part> part = PartFromName(name);
    // DATEDIFF rejects weekday, like any unknown name, with error 155.
    if (!part || *part == Part::Weekday) BadPart(name, "datediff");
    DateTimeParts a = ParseCanonical(Text(argv[1]));
    DateTimeParts b = ParseCanonical(Text(argv[2]));
    std::int64_t diff;
    switch (*part) {
      case Part::Year:
        // Only boundaries count: 2023-12-31 to 2024-01-01 is one year, while 2023-01-01 to
        // 2023-12-31 is none.
        diff = b.year - a.year;
        break;
      case Part::Quarter:
        // Quarter numbers run on across years: 2023-12-31 to 2024-01-01 gives (2024*4 + 0) -
        // (2023*4 + 3) = 1.
        diff = (b.year * 4 + (b.month - 1) / 3) - (a.year * 4 + (a.month - 1) / 3);
        break;
      case Part::Month:
        diff = (b.year * 12 + b.month) - (a.year * 12 + a.month);
        break;
      case Part::Week: {
        // Weeks start on Sunday; 1900-01-01 was a Monday.
        auto week = [](std::int64_t days) {
          // Adding one puts every Sunday on a multiple of seven. So 1900-01-01 (day 0) falls in
          // week 0, and Sunday 1900-01-07 (day 6) starts week 1. Negative values are floored the
          // same way.
          std::int64_t shifted = days + 1;
          return shifted >= 0 ? shifted / 7 : -((-shifted + 6) / 7);
        };
        diff = week(Days(b)) - week(Days(a));
        break;
      }
      case Part::Hour:
        // Minutes are ignored, so 10:59 to 11:00 is one hour.
        diff = (Days(b) * 24 + b.hour) - (Days(a) * 24 + a.hour);
        break;
      case Part::Minute:
        diff =
            (Days(b) * 1440 + b.hour * 60 + b.minute) - (Days(a) * 1440 + a.hour * 60 + a.minute);
        break;
      case Part::Second:
        // Compares the whole seconds of each side, so 00:00:00.999 to 00:00:01.000 is one second.
        diff = TotalMs(b) / 1000 - TotalMs(a) / 1000;
        break;
      case Part::Millisecond:
        diff = TotalMs(b) - TotalMs(a);
        break;
      default:
        // Day and DayOfYear count the midnights crossed.
        diff = Days(b) - Days(a);
        break;
    }
    // A result outside the int range fails with the terminating error 535.
    if (diff > 2147483647 || diff < -2147483648LL)
      throw Terminating(
          Msg(535, 16, 0,
              "The datediff function resulted in an overflow. The number of dateparts "
              "separating two date/time instances is too large. Try to use datediff "
              "with a less precise datepart."));
    sqlite3_result_int64(ctx, diff);
  } catch (const SqlError& e) {
    static_cast<FunctionContext*>(sqlite3_user_data(ctx))->pending_error = e;
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

// How many days `days` (since 1900-01-01, a Monday) lies after the start of
// its week, when weeks start on `date_first` (1 Monday .. 7 Sunday).
std::int64_t DaysIntoWeek(std::int64_t days, int date_first) {
  // Day 6 (a Sunday) with date_first 7 gives (6 + 1 - 7) mod 7 = 0, the first day of the week;
  // with date_first 1 it gives 6.
  std::int64_t monday_based = ((days % 7) + 7) % 7;  // 0 = Monday
  return ((monday_based + 1 - date_first) % 7 + 7) % 7;
}

// tsql_datepart(part, value)
void DatePartFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // Only a NULL value gives NULL; the part name is checked afterwards.
  if (sqlite3_value_type(argv[1]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  try {
    std::string name = Text(argv[0]);
    std::optional<Part> part = PartFromName(name);
    if (!part) BadPart(name, "datepart");
    // The first day of the week comes from the FunctionContext given at registration, not from the
    // arguments.
    int date_first = static_cast<FunctionContext*>(sqlite3_user_data(ctx))->date_first;
    DateTimeParts p = ParseCanonical(Text(argv[1]));
    std::int64_t days = Days(p);
    std::int64_t v = 0;
    switch (*part) {
      case Part::Year:
        v = p.year;
        break;
      case Part::Quarter:
        v = (p.month - 1) / 3 + 1;
        break;
      case Part::Month:
        v = p.month;
        break;
      case Part::DayOfYear:
        v = days - DaysSince1900(p.year, 1, 1) + 1;
        break;
      case Part::Day:
        v = p.day;
        break;
      case Part::Week: {
        std::int64_t jan1 = DaysSince1900(p.year, 1, 1);
        // Week 1 is the partial week that holds January 1. Adding how far January 1 lies into its
        // week shifts the boundaries. With January 1 a Saturday and date_first 7, January 2 gives
        // (1 + 6) / 7 + 1 = 2.
        v = (days - jan1 + DaysIntoWeek(jan1, date_first)) / 7 + 1;
        break;
      }
      case Part::Weekday:
        // Weekday is 1 on the first day of the week set by date_first.
        v = DaysIntoWeek(days, date_first) + 1;
        break;
      case Part::Hour:
        v = p.hour;
        break;
      case Part::Minute:
        v = p.minute;
        break;
      case Part::Second:
        v = p.second;
        break;
      case Part::Millisecond:
        v = p.nanos / 1000000;
        break;
    }
    sqlite3_result_int64(ctx, v);
  } catch (const SqlError& e) {
    static_cast<FunctionContext*>(sqlite3_user_data(ctx))->pending_error = e;
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

}  // namespace

// Registers the three functions with fixed argument counts and the context as their user data;
// none is flagged deterministic.
void RegisterDateFunctions(sqlite3* db, FunctionContext* context) {
  sqlite3_create_function_v2(db, "tsql_dateadd", 5, SQLITE_UTF8, context, DateAddFn, nullptr,
                             nullptr, nullptr);
  sqlite3_create_function_v2(db, "tsql_datediff", 3, SQLITE_UTF8, context, DateDiffFn, nullptr,
                             nullptr, nullptr);
  sqlite3_create_function_v2(db, "tsql_datepart", 2, SQLITE_UTF8, context, DatePartFn, nullptr,
                             nullptr, nullptr);
}

}  // namespace standin::engine
