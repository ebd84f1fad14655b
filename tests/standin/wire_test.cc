// What neither ODBC nor tsql shows: how the stand-in lays out its answer in
// messages. A bare socket speaks just enough TDS 7.4 (LOGIN7, SQL batch,
// transaction manager requests, ATTENTION) to look at the packets.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include "standin_server.h"

namespace standin_test {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kSqlBatch = 0x01, kRpc = 0x03, kAttention = 0x06, kBulkLoad = 0x07,
                       kTransactionManager = 0x0E, kLogin7 = 0x10;
constexpr std::uint8_t kEndOfMessage = 0x01, kIgnoreMessage = 0x02;

void PutU16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutU32(Bytes& out, std::uint32_t v) {
  PutU16(out, static_cast<std::uint16_t>(v));
  PutU16(out, static_cast<std::uint16_t>(v >> 16));
}
void PutUcs2(Bytes& out, std::string_view ascii) {
  for (char c : ascii) PutU16(out, static_cast<std::uint8_t>(c));
}

// A DONE token as TDS 7.4 lays it out.
Bytes Done(std::uint16_t status, std::uint16_t command, std::uint64_t count) {
  Bytes b = {0xFD};
  PutU16(b, status);
  PutU16(b, command);
  PutU32(b, static_cast<std::uint32_t>(count));
  PutU32(b, static_cast<std::uint32_t>(count >> 32));
  return b;
}

// The last token of a message, taken to be a DONE.
Bytes LastDone(const Bytes& message) {
  if (message.size() < 13) return message;
  return Bytes(message.end() - 13, message.end());
}

// An ENVCHANGE token's type and values, as raw bytes.
struct EnvChange {
  std::uint8_t type;
  Bytes new_value;
  Bytes old_value;
};

// What a response without result sets says: its ENVCHANGEs, error numbers and
// the row count of its last counted DONE. Throws on a token it cannot step over.
struct Tokens {
  std::vector<EnvChange> env_changes;
  std::vector<std::uint32_t> errors;
  std::optional<std::uint64_t> last_count;
};

std::uint16_t U16At(const Bytes& b, std::size_t at) {
  if (at + 2 > b.size()) throw std::runtime_error("token cut short");
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

Tokens ReadTokens(const Bytes& message) {
  constexpr std::uint8_t kEnvChange = 0xE3, kError = 0xAA, kInfo = 0xAB;
  Tokens tokens;
  std::size_t at = 0;
  while (at < message.size()) {
    const std::uint8_t token = message[at++];
    if (token == 0xFD || token == 0xFE || token == 0xFF) {
      if (at + 12 > message.size()) throw std::runtime_error("DONE cut short");
      if (U16At(message, at) & 0x10) {
        std::uint64_t count = 0;
        for (int i = 7; i >= 0; --i) count = (count << 8) | message[at + 4 + i];
        tokens.last_count = count;
      }
      at += 12;
      continue;
    }
    if (token != kEnvChange && token != kError && token != kInfo)
      throw std::runtime_error("unexpected token " + std::to_string(token));
    const std::size_t length = U16At(message, at);
    at += 2;
    if (at + length > message.size()) throw std::runtime_error("token cut short");
    const Bytes body(message.begin() + static_cast<std::ptrdiff_t>(at),
                     message.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
    if (token == kError) {
      tokens.errors.push_back(static_cast<std::uint32_t>(U16At(body, 0) | (U16At(body, 2) << 16)));
    } else if (token == kEnvChange && !body.empty()) {
      EnvChange change{body[0], {}, {}};
      std::size_t value_at = 1;
      for (Bytes* value : {&change.new_value, &change.old_value}) {
        if (value_at >= body.size()) throw std::runtime_error("ENVCHANGE cut short");
        // Transaction descriptors and collations are counted in bytes, names in characters.
        const bool binary = change.type == 7 || (change.type >= 8 && change.type <= 10);
        const std::size_t size = body[value_at] * (binary ? 1 : 2);
        if (value_at + 1 + size > body.size())
          throw std::runtime_error("ENVCHANGE value cut short");
        value->assign(body.begin() + static_cast<std::ptrdiff_t>(value_at + 1),
                      body.begin() + static_cast<std::ptrdiff_t>(value_at + 1 + size));
        value_at += 1 + size;
      }
      tokens.env_changes.push_back(std::move(change));
    }
  }
  return tokens;
}

class WireClient {
 public:
  explicit WireClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    if (fd_ < 0) throw std::runtime_error("socket failed");
    timeval wait{10, 0};  // a missing answer fails the test instead of hanging it
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd_);
      throw std::runtime_error("connect failed");
    }
  }
  ~WireClient() { ::close(fd_); }
  WireClient(const WireClient&) = delete;
  WireClient& operator=(const WireClient&) = delete;

  // LOGIN7 as "sa" without a password; returns the login response.
  Bytes Login() {
    constexpr std::uint16_t kFixedPart = 94;
    Bytes login;
    PutU32(login, kFixedPart + 4);
    PutU32(login, 0x74000004);  // TDS 7.4
    PutU32(login, 4096);        // packet size
    login.resize(36);           // program version, process, connection, flags, time zone, LCID
    const std::uint16_t fields[][2] = {{kFixedPart, 0},     {kFixedPart, 2},      // host, user
                                       {kFixedPart + 4, 0}, {kFixedPart + 4, 0},  // password, app
                                       {kFixedPart + 4, 0}, {kFixedPart + 4, 0},  // server, ext.
                                       {kFixedPart + 4, 0}, {kFixedPart + 4, 0},  // library, lang.
                                       {kFixedPart + 4, 0}};                      // database
    for (const auto& f : fields) {
      PutU16(login, f[0]);
      PutU16(login, f[1]);
    }
    login.resize(kFixedPart);  // client id, SSPI, attached file, new password
    PutUcs2(login, "sa");
    Send(kLogin7, login);
    return ReadMessage();
  }

  // A SQL batch, with the ALL_HEADERS block TDS 7.2 and later require.
  void Batch(std::string_view sql) {
    Bytes payload = AllHeaders();
    PutUcs2(payload, sql);
    Send(kSqlBatch, payload);
  }

  // A transaction manager request: `request` (5 begin, 7 commit, 8 rollback,
  // 9 save) and its body as the protocol lays it out after the request type.
  void TransactionRequest(std::uint16_t request, const Bytes& body) {
    Bytes payload = AllHeaders();
    PutU16(payload, request);
    payload.insert(payload.end(), body.begin(), body.end());
    Send(kTransactionManager, payload);
  }

  // A batch whose packets stop short: the last one sent is flagged "ignore
  // this message", as a client that cancels while still sending marks it.
  void AbandonedBatch(std::string_view sql) {
    Bytes payload = AllHeaders();
    PutUcs2(payload, sql);
    const Bytes half(payload.begin(),
                     payload.begin() + static_cast<std::ptrdiff_t>(payload.size() / 2));
    Send(kSqlBatch, half, 0);
    Send(kSqlBatch, {0x41}, kEndOfMessage | kIgnoreMessage);
  }

  void Attention() { Send(kAttention, {}); }

  // A call of `procedure` with one parameter, @p, whose type and value are
  // `typed` as the protocol lays them out after the parameter's status.
  void Rpc(std::string_view procedure, const Bytes& typed) {
    Bytes payload = AllHeaders();
    PutU16(payload, static_cast<std::uint16_t>(procedure.size()));
    PutUcs2(payload, procedure);
    PutU16(payload, 0);  // options
    payload.push_back(2);
    PutUcs2(payload, "@p");
    payload.push_back(0);  // status: an input
    payload.insert(payload.end(), typed.begin(), typed.end());
    Send(kRpc, payload);
  }

  // Rows of a bulk load, whatever they hold.
  void BulkLoad(const Bytes& rows) { Send(kBulkLoad, rows); }

  // The tokens of one server message: its packets up to end-of-message.
  Bytes ReadMessage() {
    Bytes tokens;
    while (true) {
      std::uint8_t header[8];
      ReadExact(header, sizeof header);
      std::size_t length = (header[2] << 8) | header[3];
      if (length < 8) throw std::runtime_error("bad packet length");
      std::size_t at = tokens.size();
      tokens.resize(at + length - 8);
      ReadExact(tokens.data() + at, length - 8);
      if (header[1] & kEndOfMessage) return tokens;
    }
  }

 private:
  static Bytes AllHeaders() {
    Bytes payload;
    PutU32(payload, 22);  // all headers
    PutU32(payload, 18);  // this header
    PutU16(payload, 2);   // transaction descriptor: none, one request outstanding
    PutU32(payload, 0);
    PutU32(payload, 0);
    PutU32(payload, 1);
    return payload;
  }

  void Send(std::uint8_t type, const Bytes& payload, std::uint8_t status = kEndOfMessage) {
    const auto length = static_cast<std::uint16_t>(payload.size() + 8);
    Bytes packet(length);
    packet[0] = type;
    packet[1] = status;
    packet[2] = static_cast<std::uint8_t>(length >> 8);
    packet[3] = static_cast<std::uint8_t>(length);
    packet[6] = 1;  // packet id; spid and window stay 0
    std::copy(payload.begin(), payload.end(), packet.begin() + 8);
    if (::send(fd_, packet.data(), packet.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(packet.size()))
      throw std::runtime_error("send failed");
  }

  void ReadExact(std::uint8_t* into, std::size_t size) {
    while (size > 0) {
      ssize_t got = ::recv(fd_, into, size, 0);
      if (got <= 0) throw std::runtime_error("no answer from the server");
      into += got;
      size -= static_cast<std::size_t>(got);
    }
  }

  int fd_;
};

constexpr std::uint16_t kDoneMore = 0x01, kDoneCount = 0x10, kDoneAttention = 0x20;
constexpr std::uint16_t kSelect = 0xC1;

class WireTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = std::make_unique<StandinServer>(); }
  static void TearDownTestSuite() { server_.reset(); }
  static int port() { return server_->port(); }

  // The session still answers: "SELECT 3" returns its one row.
  static void ExpectSessionAnswers(WireClient& client) {
    client.Batch("SELECT 3");
    EXPECT_EQ(LastDone(client.ReadMessage()), Done(kDoneCount, kSelect, 1));
  }

 private:
  static inline std::unique_ptr<StandinServer> server_;
};

// The cut-short response ends in a DONE of its own; the acknowledgement (a
// lone DONE with the attention bit) follows as a message of its own.
TEST_F(WireTest, CancelledRequestEndsBeforeTheAcknowledgement) {
  WireClient client(port());
  ASSERT_EQ(LastDone(client.Login()), Done(0, 0, 0));
  client.Batch("SELECT 1\nWAITFOR DELAY '00:00:30'\nSELECT 2");
  std::this_thread::sleep_for(300ms);  // into the WAITFOR
  client.Attention();

  const Bytes response = client.ReadMessage();
  ASSERT_GE(response.size(), 13u);
  EXPECT_EQ(response.front(), 0x81) << "the first SELECT's columns, sent before the cancel";
  const Bytes last = LastDone(response);
  EXPECT_EQ(last[0], 0xFD);
  EXPECT_EQ(last[1] & (kDoneMore | kDoneAttention), 0) << "the response ends, unacknowledged";

  EXPECT_EQ(client.ReadMessage(), Done(kDoneAttention, 0, 0));
  ExpectSessionAnswers(client);
}

TEST_F(WireTest, AttentionAfterTheResponseIsAcknowledgedAlone) {
  WireClient client(port());
  ASSERT_EQ(LastDone(client.Login()), Done(0, 0, 0));
  client.Batch("SELECT 1");
  EXPECT_EQ(LastDone(client.ReadMessage()), Done(kDoneCount, kSelect, 1));
  client.Attention();
  EXPECT_EQ(client.ReadMessage(), Done(kDoneAttention, 0, 0));
  ExpectSessionAnswers(client);
}

// A client cancelling while it still sends marks its last packet "ignore";
// the server drops the message and acknowledges only the ATTENTION.
TEST_F(WireTest, IgnoredMessageIsDroppedAndTheAttentionAcknowledged) {
  WireClient client(port());
  ASSERT_EQ(LastDone(client.Login()), Done(0, 0, 0));
  client.AbandonedBatch("SELECT 1 FROM no_such_table WHERE 1 = 0");
  client.Attention();
  EXPECT_EQ(client.ReadMessage(), Done(kDoneAttention, 0, 0));
  ExpectSessionAnswers(client);
}

// What the stand-in lacks is refused in words, and the session goes on.
TEST_F(WireTest, BulkLoadIsRefusedAndTheSessionGoesOn) {
  WireClient client(port());
  ASSERT_EQ(LastDone(client.Login()), Done(0, 0, 0));
  client.BulkLoad({0x81, 0x01, 0x00, 0xFD});
  EXPECT_EQ(ReadTokens(client.ReadMessage()).errors, std::vector<std::uint32_t>{40000});
  ExpectSessionAnswers(client);
}

TEST_F(WireTest, TableValuedParameterIsRefusedAndTheSessionGoesOn) {
  WireClient client(port());
  ASSERT_EQ(LastDone(client.Login()), Done(0, 0, 0));
  // A table type's three names (empty), then what would describe its columns.
  client.Rpc("sp_executesql", {0xF3, 0, 0, 0, 0xFF, 0xFF});
  EXPECT_EQ(ReadTokens(client.ReadMessage()).errors, std::vector<std::uint32_t>{40000});
  ExpectSessionAnswers(client);
}

constexpr std::uint8_t kBeganTransaction = 8, kCommittedTransaction = 9,
                       kRolledBackTransaction = 10;
constexpr std::uint16_t kTmBegin = 5, kTmCommit = 7, kTmRollback = 8, kTmSave = 9;

// A transaction's name as the requests carry it: a byte count, then UTF-16LE.
Bytes TransactionName(std::string_view ascii) {
  Bytes b = {static_cast<std::uint8_t>(ascii.size() * 2)};
  PutUcs2(b, ascii);
  return b;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The one ENVCHANGE of `type` in a response, which must carry an 8-byte
// descriptor on the side the protocol puts it; returns that descriptor.
Bytes TransactionDescriptor(const Bytes& response, std::uint8_t type) {
  const Tokens tokens = ReadTokens(response);
  EXPECT_TRUE(tokens.errors.empty()) << "error " << tokens.errors.front();
  std::vector<EnvChange> found;
  for (const EnvChange& c : tokens.env_changes)
    if (c.type == type) found.push_back(c);
  if (found.size() != 1) {
    ADD_FAILURE() << found.size() << " ENVCHANGEs of type " << int{type};
    return {};
  }
  const bool began = type == kBeganTransaction;
  EXPECT_EQ((began ? found[0].old_value : found[0].new_value).size(), 0u);
  const Bytes& descriptor = began ? found[0].new_value : found[0].old_value;
  EXPECT_EQ(descriptor.size(), 8u);
  return descriptor;
}

// As TransactionDescriptor, in a response that may also carry errors.
Bytes TransactionDescriptorOf(const Bytes& response, std::uint8_t type) {
  for (const EnvChange& c : ReadTokens(response).env_changes)
    if (c.type == type) return type == kBeganTransaction ? c.new_value : c.old_value;
  ADD_FAILURE() << "no ENVCHANGE of type " << int{type};
  return {};
}

std::size_t TransactionChanges(const Bytes& response) {
  std::size_t n = 0;
  for (const EnvChange& c : ReadTokens(response).env_changes)
    n += c.type >= kBeganTransaction && c.type <= kRolledBackTransaction;
  return n;
}

// A driver that tracks its transaction from the ENVCHANGEs (as Microsoft's
// do) must see each outermost begin and end, with one descriptor per transaction.
TEST_F(WireTest, BatchTransactionsAreAnnouncedWithTheirDescriptor) {
  WireClient client(port());
  ASSERT_EQ(LastDone(client.Login()), Done(0, 0, 0));
  client.Batch("BEGIN TRANSACTION");
  const Bytes first = TransactionDescriptor(client.ReadMessage(), kBeganTransaction);
  client.Batch("BEGIN TRAN; COMMIT TRAN");  // nested: no change to announce
  EXPECT_EQ(TransactionChanges(client.ReadMessage()), 0u);
  client.Batch("COMMIT TRANSACTION");
  EXPECT_EQ(TransactionDescriptor(client.ReadMessage(), kCommittedTransaction), first);

  client.Batch("BEGIN TRAN; BEGIN TRAN; ROLLBACK");
  const Bytes both = client.ReadMessage();
  const Bytes second = TransactionDescriptor(both, kBeganTransaction);
  EXPECT_NE(second, first);
  EXPECT_EQ(TransactionDescriptor(both, kRolledBackTransaction), second);
  ExpectSessionAnswers(client);
}

// Transactions the server opens or ends on its own are announced too.
TEST_F(WireTest, ImplicitAndAbortedTransactionsAreAnnounced) {
  WireClient client(port());
  ASSERT_EQ(LastDone(client.Login()), Done(0, 0, 0));
  client.Batch("SET XACT_ABORT ON\nBEGIN TRAN\nDECLARE @x int\nSET @x = 1 / 0");
  const Bytes aborted = client.ReadMessage();
  EXPECT_EQ(ReadTokens(aborted).errors, std::vector<std::uint32_t>{8134});
  const Bytes begun = TransactionDescriptorOf(aborted, kBeganTransaction);
  EXPECT_EQ(TransactionDescriptorOf(aborted, kRolledBackTransaction), begun);

  client.Batch(
      "SET XACT_ABORT OFF\nSET IMPLICIT_TRANSACTIONS ON\nCREATE TABLE wire_implicit (a int)");
  const Bytes implicit = TransactionDescriptor(client.ReadMessage(), kBeganTransaction);
  client.Batch("COMMIT");
  EXPECT_EQ(TransactionDescriptor(client.ReadMessage(), kCommittedTransaction), implicit);
  ExpectSessionAnswers(client);
}

TEST_F(WireTest, TransactionManagerRequestsBeginCommitAndRollBack) {
  WireClient client(port());
  ASSERT_EQ(LastDone(client.Login()), Done(0, 0, 0));
  client.Batch("CREATE TABLE tm_plain (a int)");
  client.ReadMessage();

  client.TransactionRequest(kTmBegin, Concat({0x02}, TransactionName("")));
  const Bytes descriptor = TransactionDescriptor(client.ReadMessage(), kBeganTransaction);
  client.Batch("INSERT INTO tm_plain VALUES (1)");
  client.ReadMessage();
  // A named commit: the name's length counts bytes.
  client.TransactionRequest(kTmCommit, Concat(TransactionName("tx_one"), {0x00}));
  EXPECT_EQ(TransactionDescriptor(client.ReadMessage(), kCommittedTransaction), descriptor);

  client.TransactionRequest(kTmBegin, Concat({0x00}, TransactionName("outer_tx")));
  const Bytes second = TransactionDescriptor(client.ReadMessage(), kBeganTransaction);
  client.Batch("INSERT INTO tm_plain VALUES (2)");
  client.ReadMessage();
  client.TransactionRequest(kTmRollback, Concat(TransactionName("outer_tx"), {0x00}));
  EXPECT_EQ(TransactionDescriptor(client.ReadMessage(), kRolledBackTransaction), second);

  client.Batch("UPDATE tm_plain SET a = a");
  EXPECT_EQ(ReadTokens(client.ReadMessage()).last_count, 1u) << "the commit kept one row";
  ExpectSessionAnswers(client);
}

// A savepoint request, and a rollback to it that keeps the transaction open.
TEST_F(WireTest, TransactionManagerSavepointRollsBackPartOfTheTransaction) {
  WireClient client(port());
  ASSERT_EQ(LastDone(client.Login()), Done(0, 0, 0));
  client.Batch("CREATE TABLE tm_save (a int)");
  client.ReadMessage();
  client.TransactionRequest(kTmBegin, Concat({0x00}, TransactionName("")));
  const Bytes descriptor = TransactionDescriptor(client.ReadMessage(), kBeganTransaction);
  client.Batch("INSERT INTO tm_save VALUES (1)");
  client.ReadMessage();
  client.TransactionRequest(kTmSave, TransactionName("before_two"));
  const Tokens saved = ReadTokens(client.ReadMessage());
  EXPECT_TRUE(saved.errors.empty());
  EXPECT_TRUE(saved.env_changes.empty());
  client.Batch("INSERT INTO tm_save VALUES (2), (3)");
  client.ReadMessage();
  client.TransactionRequest(kTmRollback, Concat(TransactionName("before_two"), {0x00}));
  const Tokens rolled_back = ReadTokens(client.ReadMessage());
  EXPECT_TRUE(rolled_back.errors.empty());
  EXPECT_TRUE(rolled_back.env_changes.empty()) << "the transaction goes on";
  client.Batch("UPDATE tm_save SET a = a");
  EXPECT_EQ(ReadTokens(client.ReadMessage()).last_count, 1u);
  // Commit and begin again in one request.
  client.TransactionRequest(kTmCommit, Concat(TransactionName(""), {0x01, 0x00, 0x00}));
  const Bytes both = client.ReadMessage();
  EXPECT_EQ(TransactionDescriptor(both, kCommittedTransaction), descriptor);
  EXPECT_NE(TransactionDescriptor(both, kBeganTransaction), descriptor);
  client.TransactionRequest(kTmRollback, Concat(TransactionName("no_such_savepoint"), {0x00}));
  EXPECT_EQ(ReadTokens(client.ReadMessage()).errors, std::vector<std::uint32_t>{6401});
  ExpectSessionAnswers(client);
}

}  // namespace
}  // namespace standin_test
