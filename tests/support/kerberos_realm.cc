/*
 * Builds a private Kerberos realm in a temporary folder by writing krb5.conf, kdc.conf and an
 * empty ACL, creating the database with kdb5_util and starting krb5kdc on a loopback port it then
 * polls. Each tool is run through run(), which gives it the entries of environment(), so krb5kdc,
 * kadmin.local and kinit read only this folder's configuration. addPrincipal and getTicket build
 * on admin() and run(). The destructor stops the KDC, and shared() keeps a single realm alive for
 * the whole test binary.
 */
#include "kerberos_realm.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <fstream>
#include <stdexcept>
#include <thread>

#include "loopback_listener.h"
#include "unique_fd.h"

namespace standin_test {
namespace {

constexpr auto kKdcStartTimeout = std::chrono::seconds(10);
constexpr auto kToolTimeout = std::chrono::seconds(30);

bool AcceptsConnections(int port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return fd &&
         ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
  // Truncates, so a file written twice holds only the last text.
  std::ofstream(path, std::ios::trunc) << text;
}

}  // namespace

KerberosRealm::KerberosRealm(const std::string& name) {
  // A port nobody listens on now; the KDC takes it for TCP and UDP alike.
  port_ = ListenOnLoopback().port;
  const std::string kdc = "127.0.0.1:" + std::to_string(port_);
  const std::filesystem::path& dir = dir_.path();
  // Clients speak TCP only and look nothing up in DNS: no name of this
  // machine matters, and "127.0.0.1" stays the host of a service principal.
  WriteText(dir / "krb5.conf", std::string("[libdefaults]\n") + " default_realm = " + name + "\n" +
                                   " dns_lookup_kdc = false\n"
                                   " dns_lookup_realm = false\n"
                                   " dns_canonicalize_hostname = false\n"
                                   " rdns = false\n"
                                   " udp_preference_limit = 1\n"
                                   "[realms]\n " +
                                   name + " = {\n  kdc = " + kdc + "\n }\n");
  // The KDC listens on the same address for UDP and TCP, and the database, stash, ACL and log all
  // live inside the folder.
  WriteText(dir / "kdc.conf",
            "[kdcdefaults]\n kdc_listen = " + kdc + "\n kdc_tcp_listen = " + kdc + "\n[realms]\n " +
                name + " = {\n  database_name = " + (dir / "principal").string() +
                "\n  key_stash_file = " + (dir / "stash").string() +
                "\n  acl_file = " + (dir / "kadm5.acl").string() +
                "\n }\n[logging]\n kdc = FILE:" + (dir / "kdc.log").string() + "\n");
  WriteText(dir / "kadm5.acl", "");
  // -s stashes the master key in the stash file so that krb5kdc can start without asking for it.
  run({KDB5_UTIL_PROGRAM, "create", "-s", "-r", name, "-P", "throwaway-master-key", "-W"});
  // Must come after the database exists, since the KDC opens it at start.
  startKdc();
}

KerberosRealm::~KerberosRealm() {
  if (kdc_) {
    kdc_->Signal(SIGTERM);
    // SIGTERM gets 5 s before the process is killed outright.
    if (!kdc_->WaitFor(std::chrono::seconds(5))) kdc_->Signal(SIGKILL);
  }
}

KerberosRealm& KerberosRealm::shared() {
  // A function-local static: built on the first call, destroyed as the program exits.
  static KerberosRealm realm;
  return realm;
}

std::vector<std::string> KerberosRealm::environment(const std::filesystem::path& cache) const {
  std::vector<std::string> entries = {
      "KRB5_CONFIG=" + (dir_.path() / "krb5.conf").string(),
      "KRB5_KDC_PROFILE=" + (dir_.path() / "kdc.conf").string(),
  };
  if (!cache.empty()) entries.push_back("KRB5CCNAME=FILE:" + cache.string());
  return entries;
}

void KerberosRealm::startKdc() {
  // -n keeps krb5kdc in the foreground, so the ChildProcess is the KDC itself and can be signalled
  // and waited for.
  kdc_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{KRB5KDC_PROGRAM, "-n"},
      ChildStreams{.out = dir_.path() / "kdc.out", .err = dir_.path() / "kdc.err"}, environment());
  const auto deadline = std::chrono::steady_clock::now() + kKdcStartTimeout;
  // Polls about every 10 ms; the loop ends early when the port answers or when WaitFor reports
  // that the KDC has exited.
  while (std::chrono::steady_clock::now() < deadline) {
    if (AcceptsConnections(port_)) return;
    if (kdc_->WaitFor(std::chrono::milliseconds(10))) break;
  }
  // Dropping the process first means no KDC is left behind by a constructor that throws.
  kdc_.reset();
  throw std::runtime_error("krb5kdc did not start: " + ReadFile(dir_.path() / "kdc.err") +
                           ReadFile(dir_.path() / "kdc.log"));
}

std::string KerberosRealm::admin(const std::string& commands) {
  return run({KADMIN_LOCAL_PROGRAM}, commands);
}

void KerberosRealm::addPrincipal(const std::string& principal,
                                 const std::filesystem::path& keytab) {
  // kadmin.local reads its commands to the end whatever fails, so the
  // keytab's own lines tell whether the keys went in.
  const std::string output = admin("addprinc -randkey " + principal + "\nktadd -norandkey -k " +
                                   keytab.string() + " " + principal + "\n");
  // A principal that already exists makes addprinc fail, but ktadd still runs, so only the keytab
  // message decides.
  if (output.find("added to keytab") == std::string::npos) {
    throw std::runtime_error("kadmin.local could not add " + principal + ": " + output);
  }
}

void KerberosRealm::getTicket(const std::string& principal, const std::filesystem::path& keytab,
                              const std::filesystem::path& cache, std::chrono::seconds lifetime) {
  // kinit takes the lifetime as a count of seconds: the default of one hour becomes "-l 3600s".
  run({KINIT_PROGRAM, "-l", std::to_string(lifetime.count()) + "s", "-k", "-t", keytab.string(),
       "-c", "FILE:" + cache.string(), principal});
}

std::string KerberosRealm::run(const std::vector<std::string>& argv, const std::string& input) {
  // The same three files are used by each call, so calls must not overlap.
  const std::filesystem::path in = dir_.path() / "tool.in", out = dir_.path() / "tool.out",
                              err = dir_.path() / "tool.err";
  WriteText(in, input);
  ChildProcess tool(argv, ChildStreams{.in = in, .out = out, .err = err}, environment());
  // nullopt when the tool is still running after 30 s.
  const std::optional<int> code = tool.WaitFor(kToolTimeout);
  const std::string output = ReadFile(out) + ReadFile(err);
  // A nullopt code also differs from 0, so a timeout throws too, with "did not end" in place of
  // "failed".
  if (code != 0) {
    throw std::runtime_error(argv[0] + (code ? " failed: " : " did not end: ") + output);
  }
  return output;
}

}  // namespace standin_test
