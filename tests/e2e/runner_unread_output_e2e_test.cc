// The set-based runner with its standard output a pipe that nobody reads: the
// full pipe stops it, and a booking desk's writes go through all the same,
// since the pass holds no lock while it writes its log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "installed_program.h"
#include "odbc_test_connection.h"
#include "temp_dir.h"
#include "unique_fd.h"

namespace e2e_test {
namespace {

// A booking desk's transaction on the tables the pass decides from and
// writes, in the order a booking changes them; every value stays.
const char kBookingWrite[] =
    "BEGIN TRANSACTION\r\n"
    "UPDATE WARDERLY SET NAMERELEAS = NAMERELEAS WHERE BOOKNO = (SELECT MIN(BOOKNO) FROM "
    "WARDERLY)\r\n"
    "UPDATE WRPITEMS SET RELEASE = RELEASE WHERE BOOKNO = (SELECT MIN(BOOKNO) FROM WRPITEMS)\r\n"
    "UPDATE CFGPROPC SET AVAILABLE = AVAILABLE WHERE CONTAINERID = (SELECT MIN(CONTAINERID) "
    "FROM CFGPROPC)\r\n"
    "COMMIT TRANSACTION";

int Queued(const standin_test::UniqueFd& APipe) {
  int queued = 0;
  return ioctl(APipe.get(), FIONREAD, &queued) == 0 ? queued : -1;
}

TEST(RunnerUnreadOutputE2ETest, ABookingDeskWritesWhileTheRunnersOutputIsNotRead) {
  InstalledProgram program(SYNCH_RUNNER_PATH);
  standin_test::TempDir pipeDir;
  const std::filesystem::path pipe = pipeDir.path() / "stdout";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const standin_test::UniqueFd reader(open(pipe.c_str(), O_RDONLY | O_NONBLOCK));
  ASSERT_TRUE(reader);
  // The smallest pipe, which the sample jail's log overflows many times.
  const int capacity = fcntl(reader.get(), F_SETPIPE_SZ, 4096);
  ASSERT_GT(capacity, 0);

  // Full: a line that no longer fits waits, whole, for room that never comes,
  // so what the pipe holds stops growing.
  const std::unique_ptr<standin_test::ChildProcess> runner = program.Start({"--set-based"}, pipe);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int queued = 0;
  for (int still = 0; still < 30 && std::chrono::steady_clock::now() < deadline &&
                      !runner->WaitFor(std::chrono::milliseconds(10));) {
    const int now = Queued(reader);
    still = now == queued && now > capacity / 2 ? still + 1 : 0;
    queued = now;
  }
  ASSERT_GT(queued, capacity / 2) << "the runner's log never filled the pipe";
  ASSERT_EQ(runner->WaitFor(std::chrono::milliseconds(0)), std::nullopt);

  standin_test::OdbcTestConnection booking(program.Server().port(), {"sa", "", "JAIL"});
  std::future<void> write = std::async(std::launch::async, [&] { booking.Exec(kBookingWrite); });
  // A bound that only shows the desk is not stuck for ever.
  EXPECT_EQ(write.wait_for(std::chrono::seconds(20)), std::future_status::ready)
      << "the booking desk waited for a runner whose log nobody read";
  EXPECT_EQ(runner->WaitFor(std::chrono::milliseconds(0)), std::nullopt)
      << "the runner ended although nobody read its log";

  // Read to the end (the runner closing its side), which lets it finish.
  char buffer[4096];
  for (ssize_t got; (got = read(reader.get(), buffer, sizeof buffer)) != 0;) {
    if (got < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // nothing yet
    ASSERT_LT(std::chrono::steady_clock::now(), deadline + std::chrono::seconds(60));
  }
  EXPECT_EQ(runner->WaitFor(std::chrono::seconds(60)), 0);
  write.get();
}

}  // namespace
}  // namespace e2e_test
