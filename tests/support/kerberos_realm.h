// A throwaway Kerberos realm on loopback: its own krb5.conf, database and KDC
// (MIT's krb5kdc) in a temporary folder, for tests of integrated logins. The
// programs a test starts use it through the entries of environment(): no
// file outside the folder is read or written.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "temp_dir.h"

namespace standin_test {

class KerberosRealm {
 public:
  // The realm of shared().
  static constexpr char kName[] = "STANDIN.TEST";

  // Creates the database of the realm `name` and starts its KDC on a free
  // loopback port, waiting (at most 10 s) until it answers. Its programs know
  // no other realm. Throws std::runtime_error with the tools' output when a
  // step fails.
  explicit KerberosRealm(const std::string& name = kName);
  // Stops the KDC; the folder goes with everything in it.
  ~KerberosRealm();
  KerberosRealm(const KerberosRealm&) = delete;
  KerberosRealm& operator=(const KerberosRealm&) = delete;

  // The realm of this test binary, made on first use and stopped at its exit.
  static KerberosRealm& shared();

  // Environment entries for a program that uses the realm, with `cache` as
  // its credential cache (none: KRB5CCNAME is left as it is).
  std::vector<std::string> environment(const std::filesystem::path& cache = {}) const;

  // Creates `principal` ("user", "MSSQLSvc/127.0.0.1:1433"; the realm is
  // added) with a random key unless it exists, and adds its keys to `keytab`,
  // which is created when missing. The key stays the same for every keytab.
  void addPrincipal(const std::string& principal, const std::filesystem::path& keytab);
  // Gets a ticket-granting ticket for `principal` with its key from `keytab`
  // into the credential cache file `cache`, valid for `lifetime`.
  void getTicket(const std::string& principal, const std::filesystem::path& keytab,
                 const std::filesystem::path& cache,
                 std::chrono::seconds lifetime = std::chrono::hours(1));
  // Runs kadmin.local commands, one a line, on the realm's database; returns
  // their output.
  std::string admin(const std::string& commands);

 private:
  // Runs a Kerberos tool to its end with `input` on its standard input;
  // returns its output, throws std::runtime_error with it if the tool fails.
  std::string run(const std::vector<std::string>& argv, const std::string& input = {});
  void startKdc();

  TempDir dir_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> kdc_;
};

}  // namespace standin_test
