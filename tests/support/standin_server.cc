/*
 * Runs the server binary as a child process, with command-line flags built from StandinOptions and
 * output sent to files in a temporary folder. Start() learns the port from the "listening on" line
 * the server writes to standard output, and it throws with both outputs when that line does not
 * come. stop() ends the process and turns a sanitizer report on standard error into a test
 * failure; restart variants reuse Start(). Faults are armed by replacing a file that the server
 * reads, and the trace readers take the trace log as a whole or from a byte offset.
 */
#include "standin_server.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "host_path.h"

namespace standin_test {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(20);
constexpr auto kStopTimeout = std::chrono::seconds(10);
// The port follows this prefix on the same line.
constexpr std::string_view kListening = "listening on 127.0.0.1:";

// A sanitized build's server may go on answering after undefined behaviour, and reports its
// leaks only as it exits; either way the test that ran it must fail with the report.
bool HoldsSanitizerReport(const std::string& error_output) {
  // Matches reports from AddressSanitizer, LeakSanitizer and the "runtime error:" lines of the
  // undefined-behaviour checks.
  return error_output.find("ERROR: AddressSanitizer") != std::string::npos ||
         error_output.find("ERROR: LeakSanitizer") != std::string::npos ||
         error_output.find("runtime error:") != std::string::npos;
}

}  // namespace

StandinServer::StandinServer(StandinOptions options)
    : options_(std::move(options)), data_dir_(dir_.path() / "data") {
  std::filesystem::create_directory(data_dir_);
  // Port 0 is passed as given; the port actually used is read back from the server's own output.
  Start(0);
}

StandinServer::~StandinServer() {
  stop();
}

void StandinServer::Start(int port) {
  std::vector<std::string> argv = {STANDIN_SERVER_PATH, "--data", HostPath(data_dir_), "--port",
                                   std::to_string(port)};
  // Each login gets its own --login flag, in the order given.
  for (const std::string& login : options_.logins) {
    argv.push_back("--login");
    argv.push_back(login);
  }
  if (options_.trace) {
    argv.push_back("--trace");
    argv.push_back(HostPath(dir_.path() / "trace.log"));
  }
  // The key and force_encryption are passed only when a certificate is set.
  if (!options_.tls_certificate.empty()) {
    argv.insert(argv.end(), {"--tls-cert", HostPath(options_.tls_certificate), "--tls-key",
                             HostPath(options_.tls_key)});
    if (options_.force_encryption) argv.push_back("--force-encryption");
  }
  if (options_.delay_ms > 0) {
    argv.insert(argv.end(), {"--delay-ms", std::to_string(options_.delay_ms)});
  }
  if (!options_.tds_version.empty()) {
    argv.insert(argv.end(), {"--tds-version", options_.tds_version});
  }
  if (!options_.keytab.empty()) {
    argv.insert(argv.end(), {"--keytab", HostPath(options_.keytab)});
  }
  for (const std::string& login : options_.login_principals) {
    argv.insert(argv.end(), {"--login-principal", login});
  }
  if (options_.faults) {
    argv.push_back("--fault-file");
    argv.push_back(HostPath(dir_.path() / "fault"));
  }
  const auto out = dir_.path() / "server.out";
  // The line of an earlier run must not be taken for this one's.
  std::filesystem::remove(out);
  process_ = std::make_unique<ChildProcess>(
      argv, ChildStreams{.out = out, .err = dir_.path() / "server.err"}, options_.environment);

  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string text = ReadFile(out);
    const std::size_t at = text.find(kListening);
    // When the prefix is missing, at is npos and find from npos returns npos too, so the check
    // below stays false.
    const std::size_t end = text.find('\n', at);
    if (at != std::string::npos && end != std::string::npos) {
      port_ = std::stoi(text.substr(at + kListening.size(), end - at - kListening.size()));
      return;
    }
    // Stops waiting as soon as the process has exited.
    if (process_->WaitFor(std::chrono::milliseconds(10))) break;
  }
  // A zero wait tells an exited server from one still running past the deadline.
  const std::string why = process_->WaitFor(std::chrono::milliseconds(0))
                              ? "sqlserver-standin exited before listening"
                              : "sqlserver-standin did not report listening within 20 s";
  process_.reset();
  throw std::runtime_error(why + "; stdout: " + ReadFile(out) + "; stderr: " + errorOutput());
}

int StandinServer::stop() {
  // A second call, such as the destructor's after an explicit stop, returns the code already
  // recorded.
  if (!process_) return exit_code_;
  process_->Signal(SIGTERM);
  std::optional<int> code = process_->WaitFor(kStopTimeout);
  if (!code) {
    process_->Signal(SIGKILL);
    code = process_->WaitFor(kStopTimeout);
  }
  process_.reset();
  // If even the wait after SIGKILL times out, 128 + 9 = 137 is recorded, the code a shell reports
  // for a killed process.
  exit_code_ = code.value_or(128 + SIGKILL);
  const std::string error_output = errorOutput();
  // ADD_FAILURE is non-fatal: the running test is marked failed and goes on.
  if (HoldsSanitizerReport(error_output)) ADD_FAILURE() << "sqlserver-standin: " << error_output;
  return exit_code_;
}

void StandinServer::restart() {
  stop();
  // The server may come back on a different port, and port_ is updated from its new output.
  Start(0);
}

void StandinServer::restartOnSamePort() {
  stop();
  // Start reuses the port_ of the previous run.
  Start(port_);
}

void StandinServer::killAtRequest(int n) {
  // killAtRequest(3) leaves the line "kill 3" in the fault file.
  ArmFault("kill " + std::to_string(n));
}

void StandinServer::stopAtRequest(int n) {
  ArmFault("stop " + std::to_string(n));
}

// Renamed into place: the server must never read half a line.
void StandinServer::ArmFault(const std::string& line) {
  if (!options_.faults) throw std::logic_error("the server was started without faults");
  const std::filesystem::path pending = dir_.path() / "fault.new";
  std::ofstream(pending, std::ios::trunc) << line << "\n";
  // A rename within one directory replaces the target in a single step, so the server sees the old
  // file or the whole new one.
  std::filesystem::rename(pending, dir_.path() / "fault");
}

std::vector<std::string> StandinServer::traceLines() const {
  std::vector<std::string> lines;
  std::istringstream text(ReadFile(dir_.path() / "trace.log"));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

std::uintmax_t StandinServer::traceSize() const {
  std::error_code missing;
  // The error_code overload does not throw; a missing trace log counts as size 0.
  const std::uintmax_t size = std::filesystem::file_size(dir_.path() / "trace.log", missing);
  return missing ? 0 : size;
}

// Meant for an offset taken earlier from traceSize(), so that only the lines written since then
// are returned.
std::vector<std::string> StandinServer::traceLinesFrom(std::uintmax_t offset) const {
  std::ifstream file(dir_.path() / "trace.log", std::ios::binary);
  file.seekg(static_cast<std::streamoff>(offset));
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

std::string StandinServer::errorOutput() const {
  return ReadFile(dir_.path() / "server.err");
}

}  // namespace standin_test
