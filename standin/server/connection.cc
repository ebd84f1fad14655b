/*
 * Serves one client socket over TDS: Run performs the Handshake and, if a session opens, Serve
 * answers its requests until the client leaves. Handshake takes an optional PRELOGIN, which agrees
 * encryption and may run TLS inside PRELOGIN packets. It then reads LOGIN7, optionally completes
 * an SSPI integrated login, opens an engine session and sends the login reply. During Serve, a
 * reader thread in ReadMessages pushes requests and attentions into a bounded queue guarded by
 * mutex_ and ready_, while the calling thread pops them and executes each one through a
 * ResponseWriter. closed_ and the session's Interrupt let either thread stop the other, and every
 * reply first waits in AwaitLink.
 */
#include "connection.h"

#include <algorithm>
#include <iostream>
#include <thread>

#include "login7.h"
#include "prelogin.h"
#include "protocol_error.h"
#include "requests.h"
#include "response_writer.h"
#include "security_context.h"
#include "tls_channel.h"
#include "tokens.h"
#include "unsupported_request.h"

namespace standin::server {
namespace {

using tds::PacketType;

// Caps queued requests; a further request makes Push throw ProtocolError, which ends the reader;
// attention and close items are not counted against the cap.
constexpr std::size_t kMaxQueuedMessages = 16;

// Severity 0 marks informational messages, which are used in the login reply.
ServerMessage LoginInfo(std::int32_t number, std::uint8_t state, std::string text) {
  ServerMessage m;
  m.number = number;
  m.state = state;
  m.severity = 0;
  m.text = std::move(text);
  return m;
}

// Severity 14 marks login failures, which are sent by RefuseLogin.
ServerMessage LoginError(std::int32_t number, std::uint8_t state, std::string text) {
  ServerMessage m;
  m.number = number;
  m.state = state;
  m.severity = 14;
  m.text = std::move(text);
  return m;
}

// What SQL Server answers a client whose integrated login it cannot verify.
ServerMessage UntrustedLogin() {
  return LoginError(18452, 1,
                    "Login failed. The login is from an untrusted domain and cannot be used with "
                    "Integrated authentication.");
}

// A requested size of 0 takes the default; any other value is clamped into the allowed range.
std::uint32_t NegotiatePacketSize(std::uint32_t requested) {
  if (requested == 0) return tds::kDefaultPacketSize;
  return std::clamp(requested, tds::kMinPacketSize, tds::kMaxPacketSize);
}

}  // namespace

Connection::Connection(int fd, Engine& engine, Trace& trace, FaultControl& faults, TlsOffer tls,
                       std::chrono::milliseconds reply_delay, tds::TdsVersion highest_version,
                       const IntegratedLogins& integrated)
    : socket_(fd),
      engine_(engine),
      trace_(trace),
      faults_(faults),
      tls_(tls),
      reply_delay_(reply_delay),
      highest_version_(highest_version),
      integrated_(integrated) {}

Connection::~Connection() = default;

// ConnectionLost ends the session silently; protocol and other errors are logged. In every case
// the session is dropped and the socket shut.
void Connection::Run() {
  try {
    if (Handshake()) Serve();
  } catch (const tds::ProtocolError& e) {
    std::cerr << "session ended: protocol error: " << e.what() << std::endl;
  } catch (const tds::ConnectionLost&) {
    // The client went away; nothing to tell anyone.
  } catch (const std::exception& e) {
    std::cerr << "session ended: " << e.what() << std::endl;
  }
  // Ending the session now drops its global temporary tables while other clients watch.
  session_.reset();
  socket_.Shutdown();
}

// Returns false when the client leaves before logging in, or after a refusal has already been
// sent; it throws when the message order is wrong.
bool Connection::Handshake() {
  auto message = tds::ReadMessage(socket_);
  if (!message) return false;
  if (message->type == PacketType::kPrelogin) {
    if (!NegotiateEncryption(*message)) return false;
    // After a TLS handshake, LOGIN7 arrives through the TLS channel the socket now holds.
    message = tds::ReadMessage(socket_);
    if (!message) return false;
  } else if (tls_.forced) {
    throw tds::ProtocolError("a client without PRELOGIN cannot encrypt, and encryption is forced");
  }
  if (message->type != PacketType::kLogin7) throw tds::ProtocolError("expected LOGIN7");
  // The rest of a login-only encrypted session is clear, the answer included.
  if (encryption_ == tds::SessionEncryption::kLoginOnly) socket_.StopTls();
  tds::Login7 login = tds::ParseLogin7(message->payload);
  // The session speaks the lower of the client's negotiated version and the configured highest
  // one.
  version_ = std::min(tds::NegotiateVersion(login.tds_version), highest_version_);

  LoginRequest request;
  request.user = login.user_name;
  request.password = login.password;
  request.database = login.database;
  request.app_name = login.app_name;
  request.host_name = login.host_name;
  request.language = login.language;
  // The final SSPI token, if any, travels inside the login reply instead of in a message of its
  // own.
  std::vector<std::uint8_t> last_token;
  if (login.integrated) {
    std::optional<std::string> name = AcceptIntegratedLogin(std::move(login.sspi), last_token);
    if (!name) return false;
    request.user = *name;
    // An integrated login uses the name derived from the client principal and never carries a
    // password.
    request.password.clear();
    request.integrated = true;
  }
  AwaitLink();
  try {
    // A ServerError from Open becomes a refused login carrying its messages.
    session_ = engine_.Open(request);
  } catch (const ServerError& e) {
    RefuseLogin(e.messages());
    return false;
  }
  if (request.integrated) trace_.IntegratedLogin(session_->Spid(), request.user);
  // The reply still uses the old packet_size_; the negotiated size applies only from the next
  // message on.
  SendLoginResponse(NegotiatePacketSize(login.packet_size), last_token);
  // A KILL shuts the socket, so the reader's ReadMessage ends and it queues kClosed, which stops
  // Serve.
  session_->SetKillHandler([this] { socket_.Shutdown(); });
  return true;
}

// The PRELOGIN reply always goes out in the clear with spid 0; false means the session was refused
// after that reply.
bool Connection::NegotiateEncryption(const tds::Message& prelogin) {
  tds::PreloginRequest request = tds::ParsePrelogin(prelogin.payload);
  tds::EncryptionAgreement agreement = tds::AgreeEncryption(request.encryption, tls_.Encryption());
  AwaitLink();
  tds::SendReply(socket_, tds::PreloginReply(agreement.answer), packet_size_, 0);
  encryption_ = agreement.session;
  switch (encryption_) {
    case tds::SessionEncryption::kRefused:
      // The answer tells the client why; don't wait for it to give up.
      std::cerr << "session refused: "
                << (tls_.context == nullptr
                        ? "the client requires encryption and the server has no certificate"
                        : "encryption is forced and the client cannot encrypt")
                << std::endl;
      return false;
    case tds::SessionEncryption::kClear:
      return true;
    case tds::SessionEncryption::kLoginOnly:
    case tds::SessionEncryption::kFull:
      RunTlsHandshake();
      return true;
  }
  // Reached only for an encryption value outside the cases above.
  return false;
}

// TLS records travel inside PRELOGIN packets until the channel is established; a reply is sent
// only when the channel produced bytes, and only then is the socket switched to TLS.
void Connection::RunTlsHandshake() {
  auto channel = std::make_unique<tds::TlsChannel>(*tls_.context);
  while (!channel->Established()) {
    auto message = tds::ReadMessage(socket_);
    if (!message) throw tds::ConnectionLost("client left during the TLS handshake");
    if (message->type != PacketType::kPrelogin) {
      throw tds::TlsError("expected the TLS handshake inside PRELOGIN packets");
    }
    std::vector<std::uint8_t> reply = channel->Handshake(message->payload);
    if (!reply.empty()) {
      AwaitLink();
      tds::SendReply(socket_, reply, packet_size_, 0, PacketType::kPrelogin);
    }
  }
  socket_.StartTls(std::move(channel));
}

// Each round passes the client token to the security context; intermediate replies go out wrapped
// as SSPI, and the client must answer with SSPI packets. The final token is kept for the login
// reply. Security failures and unknown principals send a refusal and return nullopt, while
// protocol errors and a lost connection propagate.
std::optional<std::string> Connection::AcceptIntegratedLogin(
    std::vector<std::uint8_t> token, std::vector<std::uint8_t>& last_token) {
  if (!integrated_.has_keytab) {
    std::cerr << "integrated login refused: the stand-in has no keytab (--keytab)" << std::endl;
    AwaitLink();
    RefuseLogin({UntrustedLogin()});
    return std::nullopt;
  }
  tds::SecurityContext context;
  try {
    while (true) {
      std::vector<std::uint8_t> reply = context.Accept(token);
      if (context.Established()) {
        last_token = std::move(reply);
        break;
      }
      tds::ByteWriter out;
      tds::WriteSspi(out, reply);
      AwaitLink();
      tds::SendReply(socket_, out.Bytes(), packet_size_, 0);
      auto message = tds::ReadMessage(socket_);
      if (!message) throw tds::ConnectionLost("client left during an integrated login");
      if (message->type != PacketType::kSspi) {
        throw tds::ProtocolError("expected an SSPI message during an integrated login");
      }
      token = std::move(message->payload);
    }
  } catch (const tds::SecurityError& e) {
    std::cerr << "integrated login refused: " << e.what() << std::endl;
    AwaitLink();
    RefuseLogin({UntrustedLogin()});
    return std::nullopt;
  }
  std::string name = tds::LoginNameOf(context.ClientPrincipal());
  // Only principals admitted by the configured logins may log in.
  if (!integrated_.Admits(name)) {
    std::cerr << "integrated login refused: " << name << " is not a login (--login-principal)"
              << std::endl;
    AwaitLink();
    RefuseLogin({LoginError(18456, 5, "Login failed for user '" + name + "'.")});
    return std::nullopt;
  }
  return name;
}

// Sends the messages followed by a DONE flagged as an error, with spid 0 because no session
// exists.
void Connection::RefuseLogin(const std::vector<ServerMessage>& messages) {
  tds::ByteWriter out;
  for (const ServerMessage& m : messages) tds::WriteMessage(out, m, engine_.ServerName(), version_);
  tds::WriteDone(out, tds::DoneKind::kDone, tds::kDoneError, tds::kCommandNone, 0, version_);
  tds::SendReply(socket_, out.Bytes(), packet_size_, 0);
}

// Sends the SSPI token, then the database and language changes with their messages, then the login
// acknowledgement, the packet size and a final DONE, all in one reply.
void Connection::SendLoginResponse(std::uint32_t packet_size,
                                   const std::vector<std::uint8_t>& last_token) {
  const std::string& server = engine_.ServerName();
  std::string database = session_->Database();
  std::string language = session_->Language();
  tds::ByteWriter out;
  if (!last_token.empty()) tds::WriteSspi(out, last_token);
  tds::WriteEnvChange(out, tds::EnvChange::kDatabase, database, "master");
  tds::WriteMessage(out, LoginInfo(5701, 2, "Changed database context to '" + database + "'."),
                    server, version_);
  tds::WriteCollationChange(out);
  tds::WriteEnvChange(out, tds::EnvChange::kLanguage, language, "");
  tds::WriteMessage(out, LoginInfo(5703, 1, "Changed language setting to " + language + "."),
                    server, version_);
  tds::WriteLoginAck(out, version_);
  std::string size = std::to_string(packet_size);
  tds::WriteEnvChange(out, tds::EnvChange::kPacketSize, size, size);
  tds::WriteDone(out, tds::DoneKind::kDone, tds::kDoneFinal, tds::kCommandNone, 0, version_);
  tds::SendReply(socket_, out.Bytes(), packet_size_, static_cast<std::uint16_t>(session_->Spid()));
  packet_size_ = packet_size;
}

// The reader thread is always joined: on an exception the socket is shut first so that ReadMessage
// returns and the join cannot block.
void Connection::Serve() {
  std::thread reader([this] { ReadMessages(); });
  tds::PacketStream stream(socket_, packet_size_, static_cast<std::uint16_t>(session_->Spid()));
  try {
    while (true) {
      Incoming item = Pop();
      // closed_ is also checked so that requests still queued when the reader stopped are not
      // executed.
      if (item.kind == Incoming::kClosed || closed_) break;
      if (item.kind == Incoming::kAttention) {
        // Queued behind the request it cancels, so the acknowledgement follows
        // that request's whole response, as a message of its own.
        AwaitLink();
        SendAttentionAcknowledgement(stream);
        continue;
      }
      // Unanswered, as a KILL drops an idle session: the socket is shut as
      // the kill handler shuts it, and the session ends below as a killed
      // one does.
      if (faults_.EndsSession()) break;
      AwaitLink();
      Execute(item.message, stream);
    }
  } catch (...) {
    socket_.Shutdown();
    reader.join();
    throw;
  }
  socket_.Shutdown();
  reader.join();
}

// Runs on the reader thread. An attention interrupts the session at once, so a running request
// stops, and is then queued so its acknowledgement follows that request's response. Whenever
// reading ends, the session is interrupted and kClosed is queued to wake Pop.
void Connection::ReadMessages() {
  try {
    while (auto message = tds::ReadMessage(socket_)) {
      if (message->type == PacketType::kAttention) {
        session_->Interrupt();
        Push({Incoming::kAttention, {}});
      } else {
        Push({Incoming::kRequest, std::move(*message)});
      }
    }
  } catch (const tds::ProtocolError& e) {
    std::cerr << "session " << session_->Spid() << " ended: protocol error: " << e.what()
              << std::endl;
    // A ProtocolError thrown by Push when the queue is full also lands here.
    socket_.Shutdown();  // drop the client now, even while its last request still runs
  } catch (const std::exception&) {
    // The connection failed or was shut down: the session ends either way.
  }
  closed_ = true;
  session_->Interrupt();
  Push({Incoming::kClosed, {}});
}

void Connection::Push(Incoming item) {
  {
    std::lock_guard lock(mutex_);
    // A client waits for each answer before its next request; one that floods
    // the server with requests would only make it hoard memory.
    if (item.kind == Incoming::kRequest && queue_.size() >= kMaxQueuedMessages) {
      throw tds::ProtocolError("too many requests sent without waiting for answers");
    }
    queue_.push_back(std::move(item));
  }
  ready_.notify_one();
}

Connection::Incoming Connection::Pop() {
  std::unique_lock lock(mutex_);
  // Blocks until the reader queues something; kClosed guarantees that a final item always arrives.
  ready_.wait(lock, [this] { return !queue_.empty(); });
  Incoming item = std::move(queue_.front());
  queue_.pop_front();
  return item;
}

// Any exception except ProtocolError becomes error messages in the response and a failed DONE; a
// ProtocolError propagates and ends the session.
void Connection::Execute(const tds::Message& message, tds::PacketStream& stream) {
  tds::ResponseWriter writer(stream, version_, engine_.ServerName());
  std::int32_t spid = session_->Spid();
  bool failed = false;
  // ServerError messages are sent as they are; any other exception becomes message 50000 with
  // severity 16 and the exception text.
  auto report = [&](const std::exception& e) {
    if (auto* error = dynamic_cast<const ServerError*>(&e)) {
      for (const ServerMessage& m : error->messages()) writer.Message(m);
    } else {
      ServerMessage m;
      m.number = 50000;
      m.severity = 16;
      m.text = std::string("The stand-in failed: ") + e.what();
      writer.Message(m);
    }
  };
  try {
    switch (message.type) {
      case PacketType::kSqlBatch: {
        std::string sql = tds::ParseSqlBatch(message.payload, version_);
        trace_.Batch(spid, sql);
        session_->Batch(sql, writer);
        break;
      }
      case PacketType::kRpc:
        // Each call in an RPC batch is answered on its own, so a failing call is reported and the
        // calls after it still run.
        for (tds::RpcCall& call : tds::ParseRpc(message.payload, version_)) {
          trace_.Rpc(spid, call.procedure, call.params);
          std::vector<std::string> names;
          for (const Param& p : call.params) names.push_back(p.name);
          writer.BeginCall(std::move(names));
          bool call_failed = false;
          try {
            session_->Rpc(call.procedure, std::move(call.params), writer);
          } catch (const tds::ProtocolError&) {
            throw;
          } catch (const std::exception& e) {
            report(e);
            call_failed = true;
          }
          writer.EndCall(call_failed);
        }
        break;
      case PacketType::kBulkLoad:
        throw tds::UnsupportedRequest("bulk load");
      case PacketType::kTransactionManager: {
        std::string sql = tds::ParseTransactionRequest(message.payload, version_);
        trace_.TransactionRequest(spid, sql);
        session_->Batch(sql, writer);
        break;
      }
      default:
        throw tds::ProtocolError("unexpected message type " +
                                 std::to_string(static_cast<int>(message.type)));
    }
  } catch (const tds::ProtocolError&) {
    throw;
  } catch (const std::exception& e) {
    report(e);
    failed = true;
  }
  writer.Finish(failed);
  // The writer records a failed send; the ConnectionLost raised here is swallowed by Run.
  if (writer.ClientGone()) throw tds::ConnectionLost("client gone while answering");
}

// The DONE carries the attention flag and is finished as a message of its own.
void Connection::SendAttentionAcknowledgement(tds::PacketStream& stream) {
  tds::ByteWriter out;
  tds::WriteDone(out, tds::DoneKind::kDone, tds::kDoneAttention, tds::kCommandNone, 0, version_);
  stream.Append(out.Bytes());
  stream.Finish();
}

// Sleeps for reply_delay_ before a reply when the delay is positive, and otherwise returns at
// once.
void Connection::AwaitLink() const {
  if (reply_delay_.count() > 0) std::this_thread::sleep_for(reply_delay_);
}

}  // namespace standin::server
