/*
 * Runs one fault-free pass in a window and keeps what it produced, so fault tests can compare
 * against it. It records three things: the requests taken from the server trace, the final log
 * text, and the log length written before each request was sent. LineNotingWindow pairs every
 * appended log line with the trace size at that moment. The constructor maps those trace sizes to
 * request counts through the cumulative ends of the trace lines. LogBefore and FlagsBefore then
 * rebuild the log prefix and the flag values that a pass ended at a given request should leave.
 */
#include "reference_pass.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <regex>
#include <stdexcept>
#include <utility>

#include "app/qt/main_form.h"
#include "modal_answerer.h"

namespace faults_test {

std::string RequestOf(const std::string& ATraceLine) {
  // Everything after the first space of a trace line is the request. If there is no space, find
  // returns npos, npos + 1 wraps to 0, and the whole line is returned.
  return ATraceLine.substr(ATraceLine.find(' ') + 1);
}

namespace {

// The window, noting the trace's size and the log's length in bytes as the
// pass hands it each line: the log view takes the lines a paint at a time.
class LineNotingWindow : public TfrmSynchPropertyLocationsMain {
 public:
  LineNotingWindow(const platform::Disk& ADisk, const standin_test::StandinServer& AServer)
      : TfrmSynchPropertyLocationsMain(ADisk), FServer(AServer) {}

  void AppendLogLine(const std::string& ALine) override {
    // The +1 counts the newline the log view places after each line, so FLength tracks the length
    // of the plain text through this line.
    FLength += ALine.size() + 1;
    // The trace size is noted before the base call appends the line, so it reflects the requests
    // sent up to that point.
    FChanges.emplace_back(FServer.traceSize(), FLength);
    TfrmSynchPropertyLocationsMain::AppendLogLine(ALine);
  }

  const std::vector<std::pair<std::uintmax_t, std::size_t>>& Changes() const { return FChanges; }

 private:
  const standin_test::StandinServer& FServer;
  std::size_t FLength = 0;
  std::vector<std::pair<std::uintmax_t, std::size_t>> FChanges;
};

}  // namespace

ReferencePass::ReferencePass(FaultJail& AJail) {
  standin_test::StandinServer& server = AJail.Server();
  LineNotingWindow window(AJail.Site(), server);
  window.show();
  app_test::ModalAnswerer answerer;
  // Only trace lines written after this size belong to this pass.
  const std::uintmax_t start = server.traceSize();
  QPlainTextEdit* memo = window.findChild<QPlainTextEdit*>("Memo1");
  QTest::mouseClick(window.findChild<QPushButton*>("btnStart"), Qt::LeftButton);
  // Exactly one box, the completion message, is accepted; any error box or extra box throws.
  if (answerer.Texts() !=
      std::vector<std::string>{"Property Locations Synchronization Completed"}) {
    throw std::runtime_error("the reference pass did not complete");
  }
  // The server writes a request's line before it answers, so the trace's
  // size at a change of the log tells how many requests had been sent.
  std::vector<std::uintmax_t> ends;  // trace size after each request's line
  std::uintmax_t end = start;
  for (const std::string& line : server.traceLinesFrom(start)) {
    FRequests.push_back(RequestOf(line));
    // The +1 is the newline ending each trace line, so ends[i] is the trace size once request
    // i+1's line is written. For example, start 100 with lines of 20 and 30 bytes gives ends {121,
    // 152}.
    end += line.size() + 1;
    ends.push_back(end);
  }
  FLog = memo->toPlainText().toStdString();
  // Entry k will hold the log length before request k+1 was sent, for k from 0 through
  // FRequests.size().
  FLogBefore.assign(FRequests.size() + 1, 0);
  for (const auto& [size, length] : window.Changes()) {
    // upper_bound counts the ends at or below the noted size, which is the number of requests
    // already sent when the log line appeared. With ends {121, 152}, a size of 121 gives 1 and a
    // size of 130 also gives 1.
    const std::size_t sent =
        static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), size) - ends.begin());
    // Changes arrive in order with growing lengths, so each entry ends up holding the last length
    // noted with at most that many requests sent. Entries before any change stay 0.
    for (std::size_t i = sent; i < FLogBefore.size(); ++i) FLogBefore[i] = length;
  }
}

std::string ReferencePass::LogBefore(std::size_t AIndex) const {
  std::string log;
  // AIndex is 1-based. Each newline becomes CR LF, the form the fault test compares the window's
  // LogText against.
  for (char c : FLog.substr(0, FLogBefore.at(AIndex - 1))) {
    if (c == '\n') log += '\r';
    log += c;
  }
  return log;
}

JailFlags ReferencePass::FlagsBefore(std::size_t AIndex, JailFlags AFrom,
                                     const jailgen::Sample& ASample) const {
  // The pass's four updates, as the trace shows them.
  static const std::regex releaseLocation(
      R"(UPDATE CFGPROPL SET AVAILABLE = 1 WHERE LOCKEY = (\d+)\\r\\n'$)");
  static const std::regex releaseContainers(
      R"(UPDATE CFGPROPC SET AVAILABLE = 1 WHERE LOCKEY = (\d+)\\r\\n'$)");
  static const std::regex updateLocation(
      R"(UPDATE CFGPROPL SET AVAILABLE = @P1 WHERE LOCKEY = @P2\\r\\n'.* )"
      R"(@P1 bit=([01]) @P2 int=(\d+)$)");
  static const std::regex updateContainer(
      R"(UPDATE CFGPROPC SET AVAILABLE = @P1 WHERE LOCKEY = @P2 AND CONTAINERID = @P3\\r\\n'.* )"
      R"(@P1 bit=([01]) @P2 int=(\d+) @P3 int=(\d+)$)");
  // Only requests before AIndex are applied, because request AIndex is the one the fault ends;
  // AIndex 1 returns AFrom unchanged.
  for (std::size_t i = 0; i + 1 < AIndex; ++i) {
    const std::string& request = FRequests.at(i);
    std::smatch match;
    if (std::regex_search(request, match, releaseLocation)) {
      // at() throws for a LOCKEY missing from the flags instead of adding a new key.
      AFrom.locations.at(match[1]) = "1";
    } else if (std::regex_search(request, match, releaseContainers)) {
      // The request names only the location, so the sample supplies which containers belong to it,
      // and every matching container is set.
      for (const jailgen::Container& container : ASample.containers) {
        if (std::to_string(container.lockey) == match[1]) {
          AFrom.containers.at(std::to_string(container.containerid)) = "1";
        }
      }
    } else if (std::regex_search(request, match, updateLocation)) {
      // Group 2 is the LOCKEY and group 1 is the bit written.
      AFrom.locations.at(match[2]) = match[1];
    } else if (std::regex_search(request, match, updateContainer)) {
      AFrom.containers.at(match[3]) = match[1];
    } else if (request.find("UPDATE") != std::string::npos) {
      throw std::runtime_error("an update the test does not know: " + request);
    }
  }
  return AFrom;
}

}  // namespace faults_test
