// The command line: what it accepts, and every way it refuses to start.
#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace standin::server {
namespace {

using Args = std::vector<std::string>;

// Both "name=value" and a separate value argument are accepted, as --trace=/tmp/t.log shows.
TEST(OptionsTest, ReadsEveryOption) {
  ServerOptions o = ParseOptions({"--data", "/tmp/d", "--port", "14330", "--login", "jailer:pa:ss",
                                  "--trace=/tmp/t.log", "--fault-file", "/tmp/f", "--delay-ms",
                                  "20", "--tds-version", "7.2"});
  EXPECT_EQ(o.data_dir, "/tmp/d");
  EXPECT_EQ(o.port, 14330);
  EXPECT_EQ(o.trace_file, "/tmp/t.log");
  EXPECT_EQ(o.fault_file, "/tmp/f");
  EXPECT_EQ(o.reply_delay, std::chrono::milliseconds(20));
  EXPECT_EQ(o.highest_version, tds::TdsVersion::k72);
  // Only the first colon splits a login, so "jailer:pa:ss" gives the password "pa:ss".
  EXPECT_EQ(o.logins.at("jailer"), "pa:ss");
  // The sa login with an empty password stays even when other logins are given.
  EXPECT_EQ(o.logins.at("sa"), "");
}

// Only --data is needed; nothing is traced or faulted, replies are not delayed, and 7.4 is the
// highest TDS version.
TEST(OptionsTest, DefaultsToAnyPortAndTheSaLoginOnly) {
  ServerOptions o = ParseOptions({"--data=d"});
  EXPECT_EQ(o.port, 0);
  EXPECT_EQ(o.logins, (std::map<std::string, std::string>{{"sa", ""}}));
  EXPECT_TRUE(o.trace_file.empty());
  EXPECT_TRUE(o.fault_file.empty());
  EXPECT_EQ(o.reply_delay, std::chrono::milliseconds(0));
  EXPECT_EQ(o.highest_version, tds::TdsVersion::k74);
}

TEST(OptionsTest, NamesTheHighestTdsVersionOfAnOlderServer) {
  EXPECT_EQ(ParseOptions({"--data=d", "--tds-version=7.3"}).highest_version, tds::TdsVersion::k73);
  EXPECT_EQ(ParseOptions({"--data=d", "--tds-version", "7.4"}).highest_version,
            tds::TdsVersion::k74);
}

// "SA" replaces the default "sa" entry instead of adding a second one, and the map keeps the
// spelling given. "x:" gives an empty password.
TEST(OptionsTest, ALoginForSaChangesItsPasswordWhateverItsCase) {
  ServerOptions o = ParseOptions({"--data", "d", "--login", "SA:secret", "--login", "x:"});
  EXPECT_EQ(o.logins, (std::map<std::string, std::string>{{"SA", "secret"}, {"x", ""}}));
}

// --login-principal may repeat, and its values keep their command-line order.
TEST(OptionsTest, IntegratedLoginsNeedAKeytabAndMayBeNarrowedToNamedLogins) {
  ServerOptions o = ParseOptions({"--data=d", "--keytab", "/tmp/svc.keytab", "--login-principal",
                                  "EXAMPLE.COM\\alice", "--login-principal=EXAMPLE.COM\\bob"});
  EXPECT_EQ(o.keytab, "/tmp/svc.keytab");
  EXPECT_EQ(o.login_principals,
            (std::vector<std::string>{"EXAMPLE.COM\\alice", "EXAMPLE.COM\\bob"}));
  // Without --keytab the keytab stays empty, which is how the other cases run.
  EXPECT_TRUE(ParseOptions({"--data=d"}).keytab.empty());
}

// Every case must throw UsageError. They cover a missing --data, a missing or empty value, a port
// outside 0 to 65535 or not a number, and a login with no colon or no name. They also cover an
// unknown option or stray argument, and a delay that is not a plain non-negative number. The rest
// are a TDS version other than 7.2, 7.3 or 7.4 written as "7.N", and a principal that is not
// REALM\name or is given without --keytab.
TEST(OptionsTest, RefusesBadCommandLines) {
  const Args cases[] = {
      {},
      {"--port", "1433"},
      {"--data"},
      {"--data", "d", "--port", "65536"},
      {"--data", "d", "--port", "-1"},
      {"--data", "d", "--port", "14x"},
      {"--data", "d", "--login", "nopassword"},
      {"--data", "d", "--login", ":pw"},
      {"--data", "d", "--bind", "0.0.0.0"},
      {"--data", "d", "extra"},
      {"--data="},
      {"--data", "d", "--fault-file"},
      {"--data", "d", "--fault-file="},
      {"--data", "d", "--delay-ms"},
      {"--data", "d", "--delay-ms", "-5"},
      {"--data", "d", "--delay-ms=2s"},
      {"--data", "d", "--delay-ms="},
      {"--data", "d", "--tds-version"},
      {"--data", "d", "--tds-version", "7.1"},
      {"--data", "d", "--tds-version", "8.0"},
      {"--data", "d", "--tds-version=7"},
      {"--data", "d", "--tds-version=7.20"},
      {"--data", "d", "--keytab"},
      {"--data", "d", "--keytab="},
      {"--data", "d", "--keytab", "k", "--login-principal", "alice"},
      {"--data", "d", "--keytab", "k", "--login-principal", "\\alice"},
      {"--data", "d", "--keytab", "k", "--login-principal", "EXAMPLE.COM\\"},
      {"--data", "d", "--login-principal", "EXAMPLE.COM\\alice"},
  };
  for (const Args& args : cases) {
    std::string line;
    // The joined arguments are printed with a failure so the failing case can be told apart.
    for (const auto& a : args) line += a + " ";
    EXPECT_THROW(ParseOptions(args), UsageError) << line;
  }
}

}  // namespace
}  // namespace standin::server
