// Integrated logins as FreeTDS's ODBC driver makes them, with a Kerberos
// ticket from a realm of the test's own: the session is the principal's, and
// a server without keys, without the key the ticket is for, or told to admit
// others refuses it as SQL Server does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <ostream>
#include <string>

#include "kerberos_realm.h"
#include "odbc_error.h"
#include "odbc_test_connection.h"
#include "standin_server.h"
#include "temp_dir.h"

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

}  // namespace
}  // namespace standin_test
