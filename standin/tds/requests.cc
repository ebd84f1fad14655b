/*
 * Turns request payloads into forms the server can act on. Each parser first skips ALL_HEADERS on
 * TDS 7.2 and later. A SQL batch is the remaining UTF-16 text. An RPC payload is one or more
 * calls, each made of a procedure, its options and its parameters, separated by flag bytes. A
 * transaction manager request is rewritten as the equivalent T-SQL statement.
 */
#include "requests.h"

#include <array>

#include "byte_reader.h"
#include "param_decoding.h"
#include "protocol_error.h"

namespace standin::tds {
namespace {

// Names of the procedures a client may call by number instead of by name.
constexpr std::array<const char*, 16> kProcedureById = {"",
                                                        "sp_cursor",
                                                        "sp_cursoropen",
                                                        "sp_cursorprepare",
                                                        "sp_cursorexecute",
                                                        "sp_cursorprepexec",
                                                        "sp_cursorunprepare",
                                                        "sp_cursorfetch",
                                                        "sp_cursoroption",
                                                        "sp_cursorclose",
                                                        "sp_executesql",
                                                        "sp_prepare",
                                                        "sp_execute",
                                                        "sp_prepexec",
                                                        "sp_prepexecrpc",
                                                        "sp_unprepare"};

// A name length of 0xFFFF means a 2-byte procedure number follows instead of a name.
constexpr std::uint16_t kProcedureIdFollows = 0xFFFF;
// What separates batched calls: 0x80 below TDS 7.2, 0xFF (or 0xFE, "do not execute") later.
constexpr std::uint8_t kBatchFlag71 = 0x80;
constexpr std::uint8_t kBatchFlag = 0xFF;
constexpr std::uint8_t kNoExecFlag = 0xFE;

// Skips the ALL_HEADERS block that TDS 7.2 and later put before a request.
void SkipAllHeaders(ByteReader& in, TdsVersion version) {
  // The total length counts its own 4 bytes: a total of 22 skips 18 more.
  if (!HasAllHeaders(version)) return;
  std::uint32_t total = in.U32();
  if (total < 4) throw ProtocolError("ALL_HEADERS length too small");
  in.Skip(total - 4);
}

bool IsBatchSeparator(std::uint8_t b, TdsVersion version) {
  // Which separator byte applies depends on the version, so 0xFF is ordinary data below 7.2.
  if (!HasAllHeaders(version)) return b == kBatchFlag71;
  return b == kBatchFlag || b == kNoExecFlag;
}

// The name is read as name_length UTF-16 characters. Parameters are read until the payload ends or
// a separator byte appears.
RpcCall ReadCall(ByteReader& in, TdsVersion version) {
  RpcCall call;
  std::uint16_t name_length = in.U16();
  if (name_length == kProcedureIdFollows) {
    std::uint16_t id = in.U16();
    // Id 0 has no name in the table, so it is rejected together with ids past its end.
    if (id == 0 || id >= kProcedureById.size()) {
      throw ProtocolError("unknown procedure id " + std::to_string(id));
    }
    call.procedure = kProcedureById[id];
  } else {
    call.procedure = in.Ucs2(name_length);
  }
  call.options = in.U16();
  while (!in.AtEnd()) {
    // Peek: a separator byte ends this call's parameters.
    ByteReader peek = in;
    if (IsBatchSeparator(peek.U8(), version)) break;
    call.params.push_back(ReadParam(in));
  }
  return call;
}

// A transaction's name in a transaction manager request: its length in bytes,
// then UTF-16; as T-SQL, " [name]", or nothing when it is empty.
std::string NameSuffix(ByteReader& in) {
  std::uint8_t bytes = in.U8();
  // The length is in bytes, so it must be even to hold whole UTF-16 units.
  if (bytes % 2 != 0) throw ProtocolError("transaction name of odd length");
  std::string name = in.Ucs2(bytes / 2);
  if (name.empty()) return "";
  std::string quoted = " [";
  // A closing bracket is doubled so the name stays inside the brackets: a]b becomes " [a]]b]".
  for (char c : name) quoted += c == ']' ? std::string("]]") : std::string(1, c);
  return quoted + "]";
}

// A begin request's isolation level (0: unchanged) and name, as T-SQL. A
// commit or rollback that begins again may leave both out.
std::string BeginTransaction(ByteReader& in) {
  // Indexed by isolation level. Level 0 adds no SET statement.
  static constexpr std::array<const char*, 6> kLevels = {
      "", "READ UNCOMMITTED", "READ COMMITTED", "REPEATABLE READ", "SERIALIZABLE", "SNAPSHOT"};
  // An empty remainder, as left by a commit or rollback that begins again, gives a plain BEGIN.
  if (in.AtEnd()) return "BEGIN TRANSACTION";
  std::uint8_t level = in.U8();
  if (level >= kLevels.size())
    throw ProtocolError("unknown isolation level " + std::to_string(level));
  std::string sql =
      level == 0 ? "" : std::string("SET TRANSACTION ISOLATION LEVEL ") + kLevels[level] + "; ";
  return sql + "BEGIN TRANSACTION" + (in.AtEnd() ? "" : NameSuffix(in));
}

}  // namespace

// The text must be a whole number of UTF-16 units.
std::string ParseSqlBatch(std::span<const std::uint8_t> payload, TdsVersion version) {
  ByteReader in(payload);
  SkipAllHeaders(in, version);
  if (in.Remaining() % 2 != 0) throw ProtocolError("SQL batch text of odd length");
  return in.Ucs2(in.Remaining() / 2);
}

std::vector<RpcCall> ParseRpc(std::span<const std::uint8_t> payload, TdsVersion version) {
  ByteReader in(payload);
  SkipAllHeaders(in, version);
  std::vector<RpcCall> calls;
  // The first call is read unconditionally. Later ones follow a separator.
  calls.push_back(ReadCall(in, version));
  while (!in.AtEnd()) {
    // This consumes the separator ReadCall stopped at. A trailing separator with nothing after it
    // ends the list.
    in.U8();  // separator
    if (in.AtEnd()) break;
    calls.push_back(ReadCall(in, version));
  }
  return calls;
}

std::string ParseTransactionRequest(std::span<const std::uint8_t> payload, TdsVersion version) {
  enum : std::uint16_t { kBegin = 5, kCommit = 7, kRollback = 8, kSave = 9 };
  constexpr std::uint8_t kBeginAgain = 0x01;
  ByteReader in(payload);
  SkipAllHeaders(in, version);
  std::uint16_t request = in.U16();
  switch (request) {
    case kBegin:
      return BeginTransaction(in);
    case kCommit:
    case kRollback: {
      std::string sql = request == kCommit ? "COMMIT TRANSACTION" : "ROLLBACK TRANSACTION";
      sql += NameSuffix(in);
      // After the name, an optional flags byte may follow. Bit 0 starts a new transaction from the
      // remaining bytes. Example: commit of "t" with flag 1 and level 2 gives "COMMIT TRANSACTION
      // [t]; SET TRANSACTION ISOLATION LEVEL READ COMMITTED; BEGIN TRANSACTION".
      bool begin_again = !in.AtEnd() && (in.U8() & kBeginAgain) != 0;
      return begin_again ? sql + "; " + BeginTransaction(in) : sql;
    }
    case kSave: {
      std::string name = NameSuffix(in);
      // NameSuffix supplies the leading space and brackets, giving "SAVE TRANSACTION [name]".
      if (name.empty()) throw ProtocolError("savepoint request without a name");
      return "SAVE TRANSACTION" + name;
    }
    default:
      throw ProtocolError("unsupported transaction manager request " + std::to_string(request));
  }
}

}  // namespace standin::tds
