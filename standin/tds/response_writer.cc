/*
 * Turns the engine's results for one request into TDS tokens and holds back each statement's DONE
 * until the next token shows whether it was the last. Tokens from Columns, Row, Message and the
 * other sink calls go through Emit, which builds the token first, then releases any held DONE with
 * DONE_MORE, then sends both. Done and EndCall only park a DONE with Hold. Finish must come once,
 * after the engine is through: it writes the last DONE without DONE_MORE and ends the stream
 * message. Two flags stop output: cut_short_ after a cancelled statement, and lost_ after the
 * stream throws ConnectionLost.
 */
#include "response_writer.h"

#include <algorithm>
#include <functional>

namespace standin::tds {
namespace {

constexpr std::int32_t kChangedDatabase = 5701;

}  // namespace

ResponseWriter::ResponseWriter(PacketStream& stream, TdsVersion version, std::string server_name)
    : stream_(stream), version_(version), server_name_(std::move(server_name)) {}

// Empties scratch_ on every path; once the client is gone the bytes are dropped, so no caller has
// to check lost_ before writing.
void ResponseWriter::Send() {
  if (lost_) {
    scratch_.Release();
    return;
  }
  try {
    stream_.Append(scratch_.Bytes());
  } catch (const tds::ConnectionLost&) {
    // The session's reader sees the same failure and ends the session; the engine
    // just runs its request out with nowhere to write.
    lost_ = true;
  }
  scratch_.Release();
}

// Status gains DONE_MORE because a token is about to follow: a held status of kDoneCount (0x10)
// goes out as 0x11.
void ResponseWriter::ReleaseHeld() {
  if (!held_) return;
  WriteDone(scratch_, held_->kind, held_->status | kDoneMore, held_->command, held_->count,
            version_);
  held_.reset();
}

// The token is built in its own writer before the held DONE is released, so a throw from `write`
// leaves both the held DONE and scratch_ as they were.
void ResponseWriter::Emit(const std::function<void(ByteWriter&)>& write) {
  ByteWriter token;
  write(token);  // may throw on a value that does not fit its column; nothing is half-sent then
  ReleaseHeld();
  scratch_.Append(token.Bytes());
  Send();
}

// A DONE already held goes out with DONE_MORE and the new one takes its place; Send flushes that
// earlier DONE.
void ResponseWriter::Hold(const HeldDone& done) {
  ReleaseHeld();
  held_ = done;
  Send();
}

void ResponseWriter::BeginCall(std::vector<std::string> param_names) {
  in_call_ = true;
  param_names_ = std::move(param_names);
}

// in_call_ is cleared even when output is closed, so statements after the call end in plain DONE
// again.
void ResponseWriter::EndCall(bool failed) {
  in_call_ = false;
  if (!Open()) return;
  Hold({DoneKind::kDoneProc, static_cast<std::uint16_t>(failed ? kDoneError : kDoneFinal),
        kCommandExecute, 0});
}

// With a cut-short request, any held DONE goes out with DONE_MORE and a plain final DONE follows.
// With none held, one is made. With a failure the held DONE does not flag, that DONE is released
// and an error DONE follows. Otherwise the held DONE itself is final.
void ResponseWriter::Finish(bool failed) {
  if (cut_short_) {
    // Whatever statement ran when the ATTENTION came has no DONE of its own.
    ReleaseHeld();
    held_ = HeldDone{DoneKind::kDone, kDoneFinal, kCommandNone, 0};
  } else if (!held_) {
    held_ = HeldDone{DoneKind::kDone, static_cast<std::uint16_t>(failed ? kDoneError : kDoneFinal),
                     kCommandNone, 0};
  } else if (failed && !(held_->status & kDoneError)) {
    ReleaseHeld();
    held_ = HeldDone{DoneKind::kDone, kDoneError, kCommandNone, 0};
  }
  WriteDone(scratch_, held_->kind, held_->status, held_->command, held_->count, version_);
  held_.reset();
  Send();
  if (lost_) return;
  try {
    stream_.Finish();
  } catch (const tds::ConnectionLost&) {
    lost_ = true;
  }
}

// columns_ is only replaced after the metadata was written, so a throw leaves Row encoding against
// the previous result set.
void ResponseWriter::Columns(const std::vector<Column>& columns) {
  if (!Open()) return;
  Emit([&](ByteWriter& out) { WriteColumnMetadata(out, columns, version_); });
  columns_ = columns;
  result_set_open_ = true;
}

void ResponseWriter::Row(const std::vector<Value>& values) {
  if (!Open()) return;
  Emit([&](ByteWriter& out) { WriteRow(out, columns_, values, version_); });
}

void ResponseWriter::Done(const StatementDone& done) {
  if (!Open()) return;
  // A cancelled statement closes Open() for every later call; Finish then writes the request's own
  // DONE.
  if (done.cancelled) {
    cut_short_ = true;
    return;
  }
  // Example: has_count and error give 0x10 | 0x02 = 0x12; a negative count is sent as 0.
  std::uint16_t status = (done.has_count ? kDoneCount : 0) | (done.error ? kDoneError : 0);
  std::uint16_t command = result_set_open_ ? kCommandSelect : kCommandNone;
  result_set_open_ = false;
  Hold({in_call_ ? DoneKind::kDoneInProc : DoneKind::kDone, status, command,
        static_cast<std::uint64_t>(std::max<std::int64_t>(done.count, 0))});
}

void ResponseWriter::Message(const ServerMessage& message) {
  if (!Open()) return;
  Emit([&](ByteWriter& out) { WriteMessage(out, message, server_name_, version_); });
}

void ResponseWriter::DatabaseChanged(const std::string& old_name, const std::string& new_name) {
  if (!Open()) return;
  ServerMessage info;
  info.number = kChangedDatabase;
  info.state = 1;
  info.severity = 0;
  info.text = "Changed database context to '" + new_name + "'.";
  // The ENVCHANGE and its INFO message share one Emit, so no held DONE can land between them.
  Emit([&](ByteWriter& out) {
    WriteEnvChange(out, EnvChange::kDatabase, new_name, old_name);
    WriteMessage(out, info, server_name_, version_);
  });
}

void ResponseWriter::TransactionChanged(TransactionChange change, std::uint64_t descriptor) {
  // Clients before TDS 7.2 neither know these ENVCHANGEs nor send descriptors.
  if (!Open() || !HasAllHeaders(version_)) return;
  // Any change other than began or committed is reported as a rollback.
  EnvChange type = change == TransactionChange::kBegan       ? EnvChange::kBeginTransaction
                   : change == TransactionChange::kCommitted ? EnvChange::kCommitTransaction
                                                             : EnvChange::kRollbackTransaction;
  Emit([&](ByteWriter& out) { WriteTransactionChange(out, type, descriptor); });
}

void ResponseWriter::ReturnStatus(std::int32_t status) {
  if (!Open()) return;
  Emit([&](ByteWriter& out) { WriteReturnStatus(out, status); });
}

void ResponseWriter::ReturnValue(const Param& param) {
  if (!Open()) return;
  // The ordinal is the parameter's position in the names given to BeginCall; a name not found
  // there gets 0.
  auto it = std::find(param_names_.begin(), param_names_.end(), param.name);
  auto ordinal =
      static_cast<std::uint16_t>(it == param_names_.end() ? 0 : it - param_names_.begin());
  Emit([&](ByteWriter& out) { WriteReturnValue(out, ordinal, param, version_); });
}

}  // namespace standin::tds
