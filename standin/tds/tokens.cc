/*
 * Writes the server's TDS tokens into a ByteWriter. Tokens with a two-byte length prefix
 * (ENVCHANGE, ERROR, INFO, LOGINACK, SSPI) are written with a zero placeholder that EndSized
 * patches once the body is known. COLMETADATA, ROW, NBCROW, RETURNSTATUS, RETURNVALUE and DONE
 * carry no such prefix. Field widths follow the client's version: HasAllHeaders selects 8-byte
 * DONE counts, 4-byte user types and 4-byte line numbers, and HasDateTypes allows NBCROW. Column
 * types and values are encoded by WriteTypeInfo and WriteValue.
 */
#include "tokens.h"

#include <stdexcept>

#include "column_encoding.h"
#include "wire_type.h"

namespace standin::tds {
namespace {

enum Token : std::uint8_t {
  kReturnStatus = 0x79,
  kColMetadata = 0x81,
  kError = 0xAA,
  kInfo = 0xAB,
  kReturnValue = 0xAC,
  kLoginAck = 0xAD,
  kRow = 0xD1,
  kNbcRow = 0xD2,
  kEnvChange = 0xE3,
  kSspi = 0xED,
};

constexpr std::uint16_t kFlagNullable = 0x0001;
// Updatability "unknown", as SQL Server marks the columns of a plain query.
constexpr std::uint16_t kFlagUpdateableUnknown = 0x0008;
constexpr std::uint8_t kStatusOutput = 0x01;

// Starts a token with a two-byte length; returns where that length goes.
std::size_t BeginSized(ByteWriter& out, std::uint8_t token) {
  out.U8(token);
  std::size_t at = out.Size();
  out.U16(0);
  return at;
}

void EndSized(ByteWriter& out, std::size_t at) {
  // The length counts only the body: at 11 and a size of 20 give 20 - 11 - 2 = 7. On the throw,
  // the bytes already appended stay in `out`.
  std::size_t length = out.Size() - at - 2;
  if (length > 0xFFFF) throw std::length_error("token longer than 65535 bytes");
  out.PatchU16(at, static_cast<std::uint16_t>(length));
}

// The user type is always 0; only its width depends on the version.
void WriteUserType(ByteWriter& out, TdsVersion version) {
  if (HasAllHeaders(version)) {
    out.U32(0);
  } else {
    out.U16(0);
  }
}

}  // namespace

void WriteDone(ByteWriter& out, DoneKind kind, std::uint16_t status, std::uint16_t command,
               std::uint64_t count, TdsVersion version) {
  out.U8(static_cast<std::uint8_t>(kind));
  out.U16(status);
  out.U16(command);
  if (HasAllHeaders(version)) {
    out.U64(count);
  } else {
    // Older clients get only the low 32 bits of the count.
    out.U32(static_cast<std::uint32_t>(count));
  }
}

void WriteEnvChange(ByteWriter& out, EnvChange type, const std::string& new_value,
                    const std::string& old_value) {
  std::size_t at = BeginSized(out, kEnvChange);
  out.U8(static_cast<std::uint8_t>(type));
  out.BVarChar(new_value);
  out.BVarChar(old_value);
  EndSized(out, at);
}

// A begin puts the 8-byte descriptor as the new value and an empty old value after it; a commit or
// rollback puts an empty new value first and the descriptor as the old value.
void WriteTransactionChange(ByteWriter& out, EnvChange type, std::uint64_t descriptor) {
  std::size_t at = BeginSized(out, kEnvChange);
  out.U8(static_cast<std::uint8_t>(type));
  if (type != EnvChange::kBeginTransaction) out.U8(0);
  out.U8(sizeof descriptor);
  out.U64(descriptor);
  if (type == EnvChange::kBeginTransaction) out.U8(0);
  EndSized(out, at);
}

// The collation goes out as the new value, followed by an empty old value.
void WriteCollationChange(ByteWriter& out) {
  std::size_t at = BeginSized(out, kEnvChange);
  out.U8(static_cast<std::uint8_t>(EnvChange::kCollation));
  out.U8(sizeof kCollation);
  out.Append(kCollation);
  out.U8(0);
  EndSized(out, at);
}

void WriteMessage(ByteWriter& out, const ServerMessage& message, const std::string& server_name,
                  TdsVersion version) {
  // Message numbers and line numbers are written as unsigned of the version's width.
  std::size_t at = BeginSized(out, message.IsError() ? kError : kInfo);
  out.U32(static_cast<std::uint32_t>(message.number));
  out.U8(message.state);
  out.U8(message.severity);
  out.UsVarChar(message.text);
  out.BVarChar(server_name);
  out.BVarChar(message.procedure);
  if (HasAllHeaders(version)) {
    out.U32(static_cast<std::uint32_t>(message.line));
  } else {
    out.U16(static_cast<std::uint16_t>(message.line));
  }
  EndSized(out, at);
}

void WriteLoginAck(ByteWriter& out, TdsVersion version) {
  constexpr std::uint8_t kInterfaceSql = 1;
  std::size_t at = BeginSized(out, kLoginAck);
  out.U8(kInterfaceSql);
  // The version goes out byte by byte, highest byte first; the build number follows as its high
  // byte, then its low byte.
  auto v = static_cast<std::uint32_t>(version);
  out.U8(static_cast<std::uint8_t>(v >> 24));
  out.U8(static_cast<std::uint8_t>(v >> 16));
  out.U8(static_cast<std::uint8_t>(v >> 8));
  out.U8(static_cast<std::uint8_t>(v));
  out.BVarChar("Microsoft SQL Server");
  out.U8(kServerVersionMajor);
  out.U8(kServerVersionMinor);
  out.U8(static_cast<std::uint8_t>(kServerBuild >> 8));
  out.U8(static_cast<std::uint8_t>(kServerBuild & 0xFF));
  EndSized(out, at);
}

void WriteSspi(ByteWriter& out, std::span<const std::uint8_t> token) {
  std::size_t at = BeginSized(out, kSspi);
  out.Append(token);
  EndSized(out, at);
}

void WriteColumnMetadata(ByteWriter& out, const std::vector<Column>& columns, TdsVersion version) {
  out.U8(kColMetadata);
  // COLMETADATA has no length prefix; the column count is 16 bits wide.
  out.U16(static_cast<std::uint16_t>(columns.size()));
  for (const Column& column : columns) {
    WriteUserType(out, version);
    // Example: a nullable column gets flags 0x0001 | 0x0008 = 0x0009.
    out.U16((column.type.nullable ? kFlagNullable : 0) | kFlagUpdateableUnknown);
    WriteTypeInfo(out, column.type, version);
    if (HasTableName(column.type, version)) {
      // The stand-in does not track which table a column came from: no name parts.
      if (HasAllHeaders(version)) {
        out.U8(0);
      } else {
        out.U16(0);
      }
    }
    out.BVarChar(column.name);
  }
}

void WriteRow(ByteWriter& out, const std::vector<Column>& columns, const std::vector<Value>& values,
              TdsVersion version) {
  // The width check comes before anything is written, so a mismatched row appends nothing.
  if (values.size() != columns.size())
    throw std::invalid_argument("row width differs from its columns");
  bool any_null = false;
  for (const Value& v : values) any_null = any_null || IsNull(v);
  if (any_null && HasDateTypes(version)) {
    out.U8(kNbcRow);
    // One bit per column, bit i % 8 of byte i / 8. Example: 10 columns with 0 and 9 NULL give the
    // bytes 0x01, 0x02. NULL columns then write no value at all.
    std::vector<std::uint8_t> bitmap((values.size() + 7) / 8);
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (IsNull(values[i])) bitmap[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
    }
    out.Append(bitmap);
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (!IsNull(values[i])) WriteValue(out, columns[i].type, values[i], version);
    }
    return;
  }
  // Without NULLs, or for clients without NBCROW, every value is written, NULL ones included, as
  // WriteValue encodes them.
  out.U8(kRow);
  for (std::size_t i = 0; i < values.size(); ++i)
    WriteValue(out, columns[i].type, values[i], version);
}

void WriteReturnStatus(ByteWriter& out, std::int32_t status) {
  out.U8(kReturnStatus);
  out.U32(static_cast<std::uint32_t>(status));
}

void WriteReturnValue(ByteWriter& out, std::uint16_t ordinal, const Param& param,
                      TdsVersion version) {
  out.U8(kReturnValue);
  out.U16(ordinal);
  out.BVarChar(param.name);
  // The parameter is always marked as an output value and as nullable, whatever its declared type.
  out.U8(kStatusOutput);
  WriteUserType(out, version);
  out.U16(kFlagNullable);
  WriteTypeInfo(out, param.type, version);
  WriteValue(out, param.type, param.value, version);
}

}  // namespace standin::tds
