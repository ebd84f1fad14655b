// The installed runner at a site whose files hold no password: Vantor.ini's
// ConnStr and ConnectLib's JAIL row both say Integrated Security=SSPI, and
// every session logs in through FreeTDS with the Kerberos ticket of the user
// who runs it, from a realm of the test's own. Both connections go through a
// recording proxy, which sees each session from its first byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "installed_program.h"
#include "kerberos_realm.h"
#include "odbc_test_connection.h"
#include "recording_proxy.h"
#include "tds_packets.h"
#include "temp_dir.h"
#include "test_certificates.h"
#include "wire_forms.h"

namespace e2e_test {
namespace {

using standin_test::KerberosRealm;
using ::testing::Contains;
using ::testing::Each;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kUser[] = "jailsync";
constexpr char kLoginName[] = "STANDIN.TEST\\jailsync";
constexpr char kIntegratedLogin[] = " integrated login: ";

// The runner, a stand-in that takes integrated logins from the realm, and
// the proxy in front of it that the site's string and the JAIL row name.
struct IntegratedSite {
  std::unique_ptr<InstalledProgram> program;
  std::unique_ptr<standin_test::RecordingProxy> proxy;
};

// Every AVAILABLE flag of the jail, in key order: what a pass would change.
std::vector<std::vector<std::optional<std::string>>> Flags(int APort) {
  standin_test::OdbcTestConnection jail(APort, {"sa", "", "JAIL"});
  std::vector<std::vector<std::optional<std::string>>> flags =
      jail.Query("SELECT LOCKEY, AVAILABLE FROM CFGPROPL ORDER BY LOCKEY").rows;
  for (auto& row :
       jail.Query("SELECT CONTAINERID, AVAILABLE FROM CFGPROPC ORDER BY CONTAINERID").rows)
    flags.push_back(std::move(row));
  return flags;
}

// How the site's own string (Vantor.ini) logs in.
enum class SiteString {
  kIntegrated,  // by integrated login, through the proxy
  kSqlLogin,    // as kSiteLogin with its password, to the stand-in itself
};

// The site a test makes: its servers and how its strings connect.
struct SiteOptions {
  standin_test::StandinOptions server = {};
  std::string entries = {};        // after each string: ";Key=Value..."
  std::string host = "127.0.0.1";  // the proxy's host as the site string names it
  SiteString siteString = SiteString::kIntegrated;
  std::chrono::milliseconds proxyDelay = {};  // each piece of the server's answer held back
};

class IntegratedLoginE2ETest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<standin_test::TempDir>();
    realm().addPrincipal(kUser, UserKeytab());
  }
  static void TearDownTestSuite() { dir_.reset(); }

  static KerberosRealm& realm() { return KerberosRealm::shared(); }
  static std::filesystem::path UserKeytab() { return dir_->path() / "user.keytab"; }

  // A credential cache of its own holding a ticket for kUser, valid for `ALifetime`.
  static std::filesystem::path Ticket(std::chrono::seconds ALifetime = std::chrono::hours(1)) {
    const std::filesystem::path cache = dir_->path() / ("ccache-" + std::to_string(++caches_));
    realm().getTicket(kUser, UserKeytab(), cache, ALifetime);
    return cache;
  }

  // A site whose JAIL row, and site string unless `AOptions` says otherwise,
  // give an integrated login through the proxy to a stand-in that takes them.
  static IntegratedSite MakeSite(SiteOptions AOptions = {}) {
    standin_test::StandinOptions& server = AOptions.server;
    const std::filesystem::path keytab =
        dir_->path() / ("service-" + std::to_string(++caches_) + ".keytab");
    realm().addPrincipal("MSSQLSvc/127.0.0.1", keytab);
    server.keytab = keytab;
    server.environment = realm().environment();
    IntegratedSite site;
    site.program = std::make_unique<InstalledProgram>(SYNCH_RUNNER_PATH,
                                                      std::vector<standin_test::Login>{}, server);
    site.proxy = std::make_unique<standin_test::RecordingProxy>(site.program->Server().port(),
                                                                AOptions.proxyDelay);
    // FreeTDS asks for the service principal of the address it connects to.
    const std::string port = std::to_string(site.proxy->port());
    realm().addPrincipal("MSSQLSvc/127.0.0.1:" + port, keytab);
    if (AOptions.siteString == SiteString::kIntegrated) {
      site.program->Site().WriteIni(
          "[DataProvider]\r\nConnStr=Data Source=" + AOptions.host + ";Port=" + port +
          ";Initial Catalog=VANTOR;Integrated Security=SSPI" + AOptions.entries + "\r\n");
    }
    standin_test::RegisterJail(site.program->Server().port(), site.proxy->port(),
                               standin_test::Login{.integrated = true}, AOptions.entries);
    return site;
  }

  // Runs the runner with `AEnvironment`, which names its realm and
  // credentials; the trace lines the run caused go to `ATrace`.
  static RunResult Run(IntegratedSite& ASite, const std::vector<std::string>& AEnvironment,
                       std::vector<std::string>& ATrace) {
    const std::size_t before = ASite.program->ProgramTrace().size();
    ASite.program->SetEnvironment(AEnvironment);
    const RunResult result = ASite.program->Run();
    const std::vector<std::string> all = ASite.program->ProgramTrace();
    ATrace.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    return result;
  }

  // Every connection the runner made through the proxy logged in as the
  // ticket's principal, and every request it sent came on such a session.
  static void ExpectEverySessionIsThePrincipals(const IntegratedSite& ASite,
                                                const std::vector<std::string>& ATrace) {
    std::set<std::string> integratedSpids;
    std::size_t logins = 0;
    for (const std::string& line : ATrace) {
      const std::string spid = line.substr(0, line.find(' '));
      if (line.find(kIntegratedLogin) != std::string::npos) {
        EXPECT_THAT(line, EndsWith(kIntegratedLogin + std::string(kLoginName)));
        integratedSpids.insert(spid);
        ++logins;
      } else {
        EXPECT_TRUE(integratedSpids.count(spid)) << "not on an integrated session: " << line;
      }
    }
    // The site lookups' sessions and the jail's.
    EXPECT_GE(logins, 3u);
    EXPECT_EQ(logins, ASite.proxy->connections().size());
  }

 private:
  static inline std::unique_ptr<standin_test::TempDir> dir_;
  static inline int caches_ = 0;
};

TEST_F(IntegratedLoginE2ETest, CompletesAPassAsTheTicketsPrincipalWithNoPasswordAnywhere) {
  IntegratedSite site = MakeSite();
  std::vector<std::string> trace;
  const RunResult result = Run(site, realm().environment(Ticket()), trace);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(std::regex_match(result.err, kCompletedPass)) << result.err;
  EXPECT_THAT(result.out, HasSubstr(" Container Status: In Use\n"));
  ExpectEverySessionIsThePrincipals(site, trace);
  EXPECT_TRUE(std::any_of(trace.begin(), trace.end(), NamesAJailTable));

  // No user name or password went to the server: the logins carried tickets only.
  const std::vector<std::uint8_t> sent = site.proxy->clientBytes();
  EXPECT_FALSE(standin_test::Contains(sent, standin_test::Utf16Le(kUser)));
  EXPECT_FALSE(standin_test::Contains(sent, standin_test::Login7PasswordForm(kSiteLogin.password)));
}

TEST_F(IntegratedLoginE2ETest, CompletesAPassOverFullyEncryptedSessions) {
  standin_test::TempDir certificatesDir;
  const standin_test::TestCertificates certificates =
      standin_test::MakeTestCertificates(certificatesDir.path());
  IntegratedSite site =
      MakeSite({.server = {.tls_certificate = certificates.signed_by_authority.certificate,
                           .tls_key = certificates.signed_by_authority.key,
                           .force_encryption = true},
                .entries = ";Use Encryption for Data=True"});
  std::vector<std::string> trace;
  std::vector<std::string> environment = realm().environment(Ticket());
  environment.push_back("SSL_CERT_FILE=" + certificates.authority.string());
  const RunResult result = Run(site, environment, trace);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(std::regex_match(result.err, kCompletedPass)) << result.err;
  ExpectEverySessionIsThePrincipals(site, trace);
  // Each session's client sent PRELOGIN packets, then only TLS records: its
  // login and security tokens went encrypted.
  for (const standin_test::RecordingProxy::Recording& connection : site.proxy->connections()) {
    EXPECT_THAT(standin_test::PacketTypes(connection.from_client),
                Each(standin_test::kTdsPrelogin));
  }
}

struct NoTicketCase {
  const char* name;
  SiteString siteString;
  int exitCode;  // 1: the start-up's registry lookup failed; 2: the pass's jail connection
};

// Names the case in failure messages instead of dumping its fields.
void PrintTo(const NoTicketCase& ACase, std::ostream* AStream) {
  *AStream << ACase.name;
}

class NoTicketE2ETest : public IntegratedLoginE2ETest,
                        public ::testing::WithParamInterface<NoTicketCase> {};

TEST_P(NoTicketE2ETest, TheRunnerSaysToGetOneAndWritesNothing) {
  IntegratedSite site = MakeSite({.siteString = GetParam().siteString});
  const auto flags = Flags(site.program->Server().port());
  std::vector<std::string> trace;
  const std::filesystem::path noCache = site.program->Scratch() / "no-cache";
  std::vector<std::string> environment = realm().environment();
  environment.push_back("KRB5CCNAME=FILE:" + noCache.string());
  const RunResult result = Run(site, environment, trace);
  EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.err;
  EXPECT_THAT(result.err, HasSubstr("failed: there is no Kerberos ticket to log in with"));
  EXPECT_THAT(result.err, HasSubstr(noCache.string()));
  EXPECT_THAT(result.err, HasSubstr("obtain one with kinit"));
  EXPECT_THAT(trace, Each(Not(HasSubstr(kIntegratedLogin))));
  EXPECT_FALSE(std::any_of(trace.begin(), trace.end(), NamesAJailTable));
  EXPECT_EQ(Flags(site.program->Server().port()), flags);
}

INSTANTIATE_TEST_SUITE_P(
    Sites, NoTicketE2ETest,
    ::testing::Values(NoTicketCase{"EveryConnectionIntegrated", SiteString::kIntegrated, 1},
                      NoTicketCase{"JailIntegratedOnly", SiteString::kSqlLogin, 2}),
    [](const auto& AInfo) { return std::string(AInfo.param.name); });

// The ticket expires while the runner works: the server's answers come
// slowly (2.5 s each), so that the start-up's registry lookup logs in with
// the ticket, valid for 6 s, and the next connection, the pass's, finds it
// expired. The pass ends there.
TEST_F(IntegratedLoginE2ETest, ATicketThatExpiresMidRunEndsThePassBeforeItWrites) {
  IntegratedSite site = MakeSite({.proxyDelay = std::chrono::milliseconds(2500)});
  const auto flags = Flags(site.program->Server().port());
  std::vector<std::string> trace;
  const RunResult result = Run(site, realm().environment(Ticket(std::chrono::seconds(6))), trace);
  EXPECT_EQ(result.exitCode, 2) << result.err;
  EXPECT_THAT(result.err, HasSubstr("failed: the Kerberos ticket has expired"));
  EXPECT_THAT(result.err, HasSubstr("obtain a new one with kinit"));
  EXPECT_THAT(trace, Contains(EndsWith(kIntegratedLogin + std::string(kLoginName))));
  EXPECT_FALSE(std::any_of(trace.begin(), trace.end(), NamesAJailTable));
  EXPECT_EQ(Flags(site.program->Server().port()), flags);
}

// The nightly service has no ticket, only a keytab of its account:
// Kerberos gets each session's ticket with it, into a cache in memory.
TEST_F(IntegratedLoginE2ETest, AServiceWithAClientKeytabCompletesAPass) {
  IntegratedSite site = MakeSite();
  std::vector<std::string> environment = realm().environment();
  environment.push_back("KRB5_CLIENT_KTNAME=" + UserKeytab().string());
  environment.push_back("KRB5CCNAME=MEMORY:");
  std::vector<std::string> trace;
  const RunResult result = Run(site, environment, trace);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(std::regex_match(result.err, kCompletedPass)) << result.err;
  ExpectEverySessionIsThePrincipals(site, trace);
}

struct WrongPrincipalCase {
  const char* name;
  const char* host;  // the server's name in the site string
  bool otherRealm;   // the ticket is from a realm that does not hold the server
};

// Names the case in failure messages instead of dumping its fields.
void PrintTo(const WrongPrincipalCase& ACase, std::ostream* AStream) {
  *AStream << ACase.name;
}

class WrongPrincipalE2ETest : public IntegratedLoginE2ETest,
                              public ::testing::WithParamInterface<WrongPrincipalCase> {};

// Kerberos gives no ticket for the service principal FreeTDS asks for: the
// runner names that principal, and the server sees no login.
TEST_P(WrongPrincipalE2ETest, TheRunnerNamesTheServicePrincipal) {
  const WrongPrincipalCase& c = GetParam();
  IntegratedSite site = MakeSite({.host = c.host});
  const auto flags = Flags(site.program->Server().port());
  std::unique_ptr<KerberosRealm> other;
  standin_test::TempDir otherFiles;
  std::vector<std::string> environment = realm().environment(Ticket());
  if (c.otherRealm) {
    other = std::make_unique<KerberosRealm>("OTHER.TEST");
    const std::filesystem::path keytab = otherFiles.path() / "user.keytab";
    const std::filesystem::path cache = otherFiles.path() / "ccache";
    other->addPrincipal(kUser, keytab);
    other->getTicket(kUser, keytab, cache);
    environment = other->environment(cache);
  }
  std::vector<std::string> trace;
  const RunResult result = Run(site, environment, trace);
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_THAT(result.err,
              HasSubstr("Kerberos gives no ticket for the server's service principal "
                        "MSSQLSvc/" +
                        std::string(c.host) + ":" + std::to_string(site.proxy->port()) + " ("));
  EXPECT_THAT(result.err, HasSubstr("must have that SPN"));
  EXPECT_THAT(trace, Each(Not(HasSubstr(kIntegratedLogin))));
  EXPECT_EQ(Flags(site.program->Server().port()), flags);
}

INSTANTIATE_TEST_SUITE_P(
    Principals, WrongPrincipalE2ETest,
    ::testing::Values(WrongPrincipalCase{"ServerNamedOtherwiseThanItsSpn", "localhost", false},
                      WrongPrincipalCase{"TicketFromAnotherRealm", "127.0.0.1", true}),
    [](const auto& AInfo) { return std::string(AInfo.param.name); });

}  // namespace
}  // namespace e2e_test
