// Integrated logins as FreeTDS's ODBC driver makes them, with a Kerberos
// ticket from a realm of the test's own: the session is the principal's, and
// a server without keys, without the key the ticket is for, or told to admit
// others refuses it as SQL Server does.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gssapi/gssapi.h>
#include <gssapi/gssapi_krb5.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kerberos_realm.h"
#include "odbc_error.h"
#include "odbc_test_connection.h"
#include "standin_server.h"
#include "temp_dir.h"
#include "unique_fd.h"
#include "wire_forms.h"

namespace standin_test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

constexpr char kUser[] = "jailsync";
constexpr char kLoginName[] = "STANDIN.TEST\\jailsync";
const Login kIntegrated{.integrated = true};

// The service principal FreeTDS asks a ticket for: the host as the client
// names it and the server's port.
std::string ServicePrincipal(int port) {
  return "MSSQLSvc/127.0.0.1:" + std::to_string(port);
}

// Which keys a stand-in is given.
enum class Keys {
  kNone,         // no --keytab
  kHostOnly,     // a keytab with its host's service principal only
  kHostAndPort,  // and its port's, the one FreeTDS asks a ticket for
};

class IntegratedLoginTest : public ::testing::Test {
 protected:
  // The ODBC driver runs in this process: it finds the realm and the ticket
  // through this process's environment.
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    KerberosRealm& realm = KerberosRealm::shared();
    realm.addPrincipal(kUser, UserKeytab());
    realm.getTicket(kUser, UserKeytab(), dir_->path() / "ccache");
    for (const std::string& entry : realm.environment(dir_->path() / "ccache")) {
      const std::size_t eq = entry.find('=');
      setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
  }
  static void TearDownTestSuite() { dir_.reset(); }

  static std::filesystem::path UserKeytab() { return dir_->path() / "user.keytab"; }

  // A stand-in whose port's service principal the realm knows, so that a
  // client gets a ticket for it, with the keys `keys` says.
  static std::unique_ptr<StandinServer> KerberizedServer(StandinOptions options,
                                                         Keys keys = Keys::kHostAndPort) {
    KerberosRealm& realm = KerberosRealm::shared();
    const std::filesystem::path keytab =
        dir_->path() / ("service-" + std::to_string(++servers_) + ".keytab");
    options.environment = realm.environment();
    options.trace = true;
    if (keys != Keys::kNone) {
      options.keytab = keytab;
      realm.addPrincipal("MSSQLSvc/127.0.0.1", keytab);
    }
    auto server = std::make_unique<StandinServer>(options);
    realm.addPrincipal(ServicePrincipal(server->port()),
                       keys == Keys::kHostAndPort ? keytab : dir_->path() / "elsewhere.keytab");
    return server;
  }

 private:
  static inline std::unique_ptr<TempDir> dir_;
  static inline int servers_ = 0;
};

TEST_F(IntegratedLoginTest, SessionIsTheTicketsPrincipalAndTheTraceSaysSo) {
  auto server = KerberizedServer({});
  OdbcTestConnection connection(server->port(), kIntegrated);
  EXPECT_EQ(connection.Scalar("SELECT SUSER_SNAME()"), kLoginName);
  const int spid = connection.Spid();
  EXPECT_THAT(server->traceLines(),
              Contains("spid=" + std::to_string(spid) + " integrated login: " + kLoginName));
}

TEST_F(IntegratedLoginTest, AdmittedLoginNamesIgnoreCase) {
  auto server = KerberizedServer({.login_principals = {"standin.test\\JAILSYNC"}});
  OdbcTestConnection connection(server->port(), kIntegrated);
  EXPECT_EQ(connection.Scalar("SELECT SUSER_SNAME()"), kLoginName);
}

TEST_F(IntegratedLoginTest, SqlLoginsStillNeedTheirPasswords) {
  auto server = KerberizedServer({.logins = {"clerk:Pr0perty!"}});
  OdbcTestConnection clerk(server->port(), Login{.user = "clerk", .password = "Pr0perty!"});
  EXPECT_EQ(clerk.Scalar("SELECT SUSER_SNAME()"), "clerk");
  try {
    OdbcTestConnection wrong(server->port(), Login{.user = "clerk", .password = "guess"});
    FAIL() << "a wrong password was accepted";
  } catch (const OdbcError& e) {
    EXPECT_EQ(e.native(), 18456);
  }
}

struct RefusedCase {
  const char* name;
  Keys keys;
  std::vector<std::string> admitted;
  int native;
  const char* message;
  const char* server_says;  // on its error output
};

// Names the case in failure messages instead of dumping its fields.
void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusedIntegratedLoginTest : public IntegratedLoginTest,
                                   public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedIntegratedLoginTest, FailsWithSqlServersError) {
  const RefusedCase& c = GetParam();
  StandinOptions options{.login_principals = c.admitted};
  std::unique_ptr<StandinServer> server = KerberizedServer(options, c.keys);
  try {
    OdbcTestConnection connection(server->port(), kIntegrated);
    FAIL() << "the integrated login was accepted";
  } catch (const OdbcError& e) {
    EXPECT_EQ(e.native(), c.native) << e.what();
    EXPECT_THAT(e.message(), HasSubstr(c.message));
  }
  EXPECT_THAT(server->errorOutput(), HasSubstr(c.server_says));
  EXPECT_THAT(server->traceLines(), ::testing::IsEmpty());
}

constexpr char kUntrusted[] =
    "Login failed. The login is from an untrusted domain and cannot be used with Integrated "
    "authentication.";

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedIntegratedLoginTest,
    ::testing::Values(
        RefusedCase{"NoKeytab", Keys::kNone, {}, 18452, kUntrusted, "has no keytab (--keytab)"},
        RefusedCase{"NoKeyForTheTicketsServicePrincipal",
                    Keys::kHostOnly,
                    {},
                    18452,
                    kUntrusted,
                    "not found in keytab"},
        RefusedCase{"PrincipalNotAdmitted",
                    Keys::kHostAndPort,
                    {"STANDIN.TEST\\clerk"},
                    18456,
                    "Login failed for user 'STANDIN.TEST\\jailsync'.",
                    "STANDIN.TEST\\jailsync is not a login"}),
    [](const auto& info) { return std::string(info.param.name); });

// SPNEGO, as Windows' own clients wrap Kerberos: a client of the test's own
// speaks just enough TDS to log in with it, answering the server's SSPI
// tokens until the context is established on both sides.
using Bytes = std::vector<std::uint8_t>;

void PutU16(Bytes& out, std::size_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A LOGIN7 with the integrated-security option, no text but the database's
// absence, and `token` as its security token.
Bytes IntegratedLogin7(const Bytes& token) {
  constexpr std::size_t kFixedPart = 94;
  Bytes login(8, 0);  // length and TDS version, set below
  login[4] = 0x04, login[7] = 0x74;
  PutU16(login, 4096), PutU16(login, 0);                // packet size
  login.resize(24);                                     // program version, process, connection
  login.insert(login.end(), {0xE0, 0x83, 0x00, 0x00});  // OptionFlags2: fIntSecurity
  login.resize(36);                                     // time zone, LCID
  for (int i = 0; i < 9; ++i) PutU16(login, kFixedPart), PutU16(login, 0);  // empty texts
  login.resize(78);                                                         // client id
  PutU16(login, kFixedPart), PutU16(login, token.size());
  for (int i = 0; i < 2; ++i) PutU16(login, kFixedPart + token.size()), PutU16(login, 0);
  login.resize(kFixedPart);  // the long SSPI length: unused
  login.insert(login.end(), token.begin(), token.end());
  for (int i = 0; i < 4; ++i) login[i] = static_cast<std::uint8_t>(login.size() >> (8 * i));
  return login;
}

class WireClient {
 public:
  explicit WireClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    timeval wait{10, 0};  // a missing answer fails the test instead of hanging it
    ::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("connect failed");
  }

  void Send(std::uint8_t type, const Bytes& payload) {
    Bytes packet = {type,
                    0x01,
                    static_cast<std::uint8_t>((payload.size() + 8) >> 8),
                    static_cast<std::uint8_t>(payload.size() + 8),
                    0,
                    0,
                    1,
                    0};
    packet.insert(packet.end(), payload.begin(), payload.end());
    if (::send(fd_.get(), packet.data(), packet.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(packet.size()))
      throw std::runtime_error("send failed");
  }

  // The tokens of the server's next message.
  Bytes Receive() {
    Bytes tokens;
    while (true) {
      std::uint8_t header[8];
      ReadExact(header, sizeof header);
      const std::size_t length = (header[2] << 8) | header[3];
      if (length < 8) throw std::runtime_error("bad packet length");
      const std::size_t at = tokens.size();
      tokens.resize(at + length - 8);
      ReadExact(tokens.data() + at, length - 8);
      if (header[1] & 0x01) return tokens;
    }
  }

 private:
  void ReadExact(std::uint8_t* into, std::size_t size) {
    while (size > 0) {
      const ssize_t got = ::recv(fd_.get(), into, size, 0);
      if (got <= 0) throw std::runtime_error("the server closed the connection or did not answer");
      into += got;
      size -= static_cast<std::size_t>(got);
    }
  }

  UniqueFd fd_;
};

// The client's half of a SPNEGO context with the service principal `service`.
class SpnegoInitiator {
 public:
  explicit SpnegoInitiator(const std::string& service) {
    gss_buffer_desc text{service.size(), const_cast<char*>(service.data())};
    OM_uint32 minor = 0;
    if (GSS_ERROR(gss_import_name(&minor, &text, GSS_KRB5_NT_PRINCIPAL_NAME, &name_)))
      throw std::runtime_error("bad service name");
  }
  ~SpnegoInitiator() {
    OM_uint32 minor = 0;
    if (context_ != GSS_C_NO_CONTEXT) gss_delete_sec_context(&minor, &context_, GSS_C_NO_BUFFER);
    gss_release_name(&minor, &name_);
  }
  SpnegoInitiator(const SpnegoInitiator&) = delete;
  SpnegoInitiator& operator=(const SpnegoInitiator&) = delete;

  // The next token to send, after taking the server's `input` (empty at first).
  Bytes Step(const Bytes& input) {
    static gss_OID_desc spnego = {6, const_cast<char*>("\x2b\x06\x01\x05\x05\x02")};
    gss_buffer_desc in{input.size(), const_cast<std::uint8_t*>(input.data())};
    gss_buffer_desc out = GSS_C_EMPTY_BUFFER;
    OM_uint32 minor = 0;
    const OM_uint32 major = gss_init_sec_context(
        &minor, GSS_C_NO_CREDENTIAL, &context_, name_, &spnego,
        GSS_C_MUTUAL_FLAG | GSS_C_REPLAY_FLAG | GSS_C_INTEG_FLAG, 0, GSS_C_NO_CHANNEL_BINDINGS,
        input.empty() ? GSS_C_NO_BUFFER : &in, nullptr, &out, nullptr, nullptr);
    Bytes token(static_cast<std::uint8_t*>(out.value),
                static_cast<std::uint8_t*>(out.value) + out.length);
    gss_release_buffer(&minor, &out);
    if (GSS_ERROR(major)) throw std::runtime_error("gss_init_sec_context failed");
    established_ = major == GSS_S_COMPLETE;
    return token;
  }
  bool Established() const { return established_; }

 private:
  gss_name_t name_ = GSS_C_NO_NAME;
  gss_ctx_id_t context_ = GSS_C_NO_CONTEXT;
  bool established_ = false;
};

TEST_F(IntegratedLoginTest, SpnegoTokensAsWindowsSendsThemLogInAsThePrincipal) {
  constexpr std::uint8_t kLogin7 = 0x10, kSspi = 0x11, kSqlBatch = 0x01, kSspiToken = 0xED,
                         kLoginAck = 0xAD;
  auto server = KerberizedServer({});
  SpnegoInitiator initiator(ServicePrincipal(server->port()));
  WireClient client(server->port());
  const Bytes first = initiator.Step({});
  ASSERT_TRUE(standin_test::Contains(first, Bytes{0x06, 0x06, 0x2b, 0x06, 0x01, 0x05, 0x05, 0x02}))
      << "not a SPNEGO token";
  client.Send(kLogin7, IntegratedLogin7(first));
  Bytes reply = client.Receive();
  for (int legs = 0; !reply.empty() && reply[0] == kSspiToken; ++legs) {
    ASSERT_LT(legs, 4) << "the security context never settles";
    ASSERT_GE(reply.size(), 3u);
    const std::size_t length = reply[1] | (reply[2] << 8);
    ASSERT_GE(reply.size(), 3 + length);
    const Bytes next = initiator.Step(Bytes(reply.begin() + 3, reply.begin() + 3 + length));
    reply.erase(reply.begin(), reply.begin() + 3 + static_cast<std::ptrdiff_t>(length));
    if (!reply.empty()) break;  // the login's answer came with the server's last token
    client.Send(kSspi, next);
    reply = client.Receive();
  }
  EXPECT_TRUE(initiator.Established());
  ASSERT_FALSE(reply.empty());
  EXPECT_NE(std::find(reply.begin(), reply.end(), kLoginAck), reply.end());

  // ALL_HEADERS with the transaction descriptor, then the statement.
  Bytes batch = {22, 0, 0, 0, 18, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
  const Bytes sql = Utf16Le("SELECT SUSER_SNAME()");
  batch.insert(batch.end(), sql.begin(), sql.end());
  client.Send(kSqlBatch, batch);
  EXPECT_TRUE(standin_test::Contains(client.Receive(), Utf16Le(kLoginName)));
}

}  // namespace
}  // namespace standin_test
