/*
 * Turns each ResultSink callback into one line of text appended to a single string stream. Each
 * kind of line starts with its own leading word: "columns:", "row:", "done", "msg", "database:",
 * "transaction", "status" or "output". A whole response can then be read back with Text() and
 * compared as one string, and Clear empties the stream between responses. The two Describe
 * overloads render the types and values inside those lines.
 */
#include "recording_sink.h"

#include <cstdio>

#include "values/sql_types.h"

namespace standin::test {

std::string Describe(const SqlType& type) {
  // The declaration text comes from engine::TypeDeclaration, and nullable types gain a trailing "
  // null".
  return engine::TypeDeclaration(type) + (type.nullable ? " null" : "");
}

std::string Describe(const Value& value) {
  if (IsNull(value)) return "NULL";
  if (auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
  if (auto* d = std::get_if<double>(&value)) {
    char buf[64];
    // %g keeps up to six significant digits, so 2.5 prints as "2.5" and 1234567.0 as
    // "1.23457e+06".
    std::snprintf(buf, sizeof buf, "%g", *d);
    return buf;
  }
  // Text is wrapped in single quotes exactly as it stands.
  if (auto* s = std::get_if<std::string>(&value)) return "'" + *s + "'";
  // A value that is not null, an integer, a double or a string is taken to be Bytes, and std::get
  // throws otherwise. Each byte becomes two upper-case hex digits, so {0x0A, 0xFF} gives "0x0AFF"
  // and empty bytes give "0x".
  std::string hex = "0x";
  char buf[3];
  for (std::uint8_t b : std::get<Bytes>(value)) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    hex += buf;
  }
  return hex;
}

void RecordingSink::Columns(const std::vector<Column>& columns) {
  out_ << "columns:";
  for (const Column& c : columns) out_ << " [" << c.name << " " << Describe(c.type) << "]";
  out_ << "\n";
}

void RecordingSink::Row(const std::vector<Value>& values) {
  out_ << "row:";
  for (const Value& v : values) out_ << " " << Describe(v);
  out_ << "\n";
}

void RecordingSink::Done(const StatementDone& done) {
  out_ << "done";
  // The count is written only when the statement reports one, so a bare "done" is distinct from
  // "done 0".
  if (done.has_count) out_ << " " << done.count;
  if (done.error) out_ << " error";
  if (done.cancelled) out_ << " cancelled";
  out_ << "\n";
}

void RecordingSink::Message(const ServerMessage& m) {
  // severity and state are cast to int so they print as numbers even if they are character-sized
  // types.
  out_ << "msg " << m.number << "," << int(m.severity) << "," << int(m.state) << ",line " << m.line
       << ": " << m.text << "\n";
}

void RecordingSink::DatabaseChanged(const std::string& old_name, const std::string& new_name) {
  out_ << "database: " << old_name << " -> " << new_name << "\n";
}

// The descriptor is left out of the line; only the kind of change is written.
void RecordingSink::TransactionChanged(TransactionChange change, std::uint64_t /*descriptor*/) {
  // Any value other than kBegan or kCommitted is written as "rolled back".
  out_ << "transaction "
       << (change == TransactionChange::kBegan       ? "began"
           : change == TransactionChange::kCommitted ? "committed"
                                                     : "rolled back")
       << "\n";
}

void RecordingSink::ReturnStatus(std::int32_t status) {
  out_ << "status " << status << "\n";
}

void RecordingSink::ReturnValue(const Param& param) {
  out_ << "output " << param.name << " = " << Describe(param.value) << "\n";
}

}  // namespace standin::test
