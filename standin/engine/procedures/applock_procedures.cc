// sp_getapplock and sp_releaseapplock: locks on names of the application's
// choosing, kept by the same lock manager as table locks, so that they wait,
// time out and deadlock alike. Like SQL Server's they are scoped to the
// current database and compared as written (case matters).
#include "execute/session_impl.h"
#include "procedures/procedure_args.h"
#include "values/collation.h"

namespace standin {

using namespace engine;

namespace {

// The status returned for a bad option, for a transactional lock taken outside a transaction, and
// for releasing a lock that is not held.
constexpr std::int32_t kParameterError = -999;

// SQL Server reports a bad option as an informational message and returns -999.
void OptionNotRecognized(ResultSink& sink, const char* procedure, const std::string& option,
                         const char* parameter) {
  // Severity 10 makes this a message, not a thrown error. The batch goes on, and the procedure
  // reports the failure through its return status.
  ServerMessage m = Msg(
      15625, 10, 1, "Option '" + option + "' not recognized for '" + parameter + "' parameter.");
  m.procedure = procedure;
  sink.Message(m);
}

// An omitted or empty owner means Transaction. Names match ignoring case, so "session" is
// accepted, and any other name yields nullopt.
std::optional<LockDuration> OwnerDuration(const std::string& owner) {
  if (owner.empty() || CompareCi(owner, "Transaction") == 0) return LockDuration::Transaction;
  if (CompareCi(owner, "Session") == 0) return LockDuration::Session;
  return std::nullopt;
}

// Mode names match ignoring case, unlike the resource name.
std::optional<LockMode> ModeNamed(const std::string& name) {
  static const std::pair<const char*, LockMode> kModes[] = {
      {"Shared", LockMode::Shared},
      {"Update", LockMode::Update},
      {"IntentShared", LockMode::IntentShared},
      {"IntentExclusive", LockMode::IntentExclusive},
      {"Exclusive", LockMode::Exclusive}};
  for (const auto& [text, mode] : kModes)
    if (CompareCi(name, text) == 0) return mode;
  return std::nullopt;
}

// The key joins the database, the principal and the resource. The resource is cut to 255 code
// points, not bytes, so two 300-character names that share their first 255 characters name the
// same lock.
std::string AppLockResource(const std::string& database, const std::string& principal,
                            const std::string& resource) {
  std::vector<char32_t> chars = DecodeUtf8(resource);
  if (chars.size() > 255) chars.resize(255);
  return "APP " + database + " " + principal + " " + EncodeUtf8(chars);
}

}  // namespace

// Arguments are matched by position or by name: @Resource 0, @LockMode 1, @LockOwner 2,
// @LockTimeout 3, @DbPrincipal 4. Only a missing @LockMode throws. The checks run in order (mode,
// owner, open transaction), so only the first problem is reported.
void SessionImpl::GetAppLock(std::vector<Param> params, ResultSink& sink) {
  const Param* mode_arg = Arg(params, 1, "@LockMode");
  if (!mode_arg) throw MissingParameter("sp_getapplock", "@LockMode");
  std::string resource = ArgText(Arg(params, 0, "@Resource"));
  std::string principal = ArgText(Arg(params, 4, "@DbPrincipal"));
  // An omitted or empty principal becomes "public", so it shares locks with an explicit 'public'.
  if (principal.empty()) principal = "public";
  const Param* timeout_arg = Arg(params, 3, "@LockTimeout");
  std::optional<LockMode> mode = ModeNamed(ArgText(mode_arg));
  std::optional<LockDuration> duration = OwnerDuration(ArgText(Arg(params, 2, "@LockOwner")));
  std::int32_t status = kParameterError;
  if (!mode) {
    OptionNotRecognized(sink, "sp_getapplock", ArgText(mode_arg), "@LockMode");
  } else if (!duration) {
    OptionNotRecognized(sink, "sp_getapplock", ArgText(Arg(params, 2, "@LockOwner")), "@LockOwner");
  } else if (*duration == LockDuration::Transaction && trancount_ == 0) {
    ServerMessage m = Msg(15626, 10, 1,
                          "You attempted to acquire a transactional application lock without an "
                          "active transaction.");
    m.procedure = "sp_getapplock";
    sink.Message(m);
  } else {
    // A NULL or omitted timeout falls back to the session's lock timeout.
    int timeout =
        timeout_arg && !IsNull(timeout_arg->value) ? ArgInt(timeout_arg) : lock_timeout_ms_;
    // A deadlock here does not roll the transaction back: the caller decides, by the status.
    try {
      LockManager::Grant grant = engine_.locks().Acquire(
          lock_owner_, AppLockResource(DatabaseStem(Database()), principal, resource), *mode,
          *duration, timeout, [this] { CheckCancel(); });
      // 0 means granted at once; 1 means granted after waiting.
      status = grant == LockManager::Grant::AtOnce ? 0 : 1;
    } catch (const LockTimedOut&) {
      // Only a timeout and a deadlock become statuses. Any other exception leaves the procedure
      // without a return status.
      status = -1;
    } catch (const LockDeadlockVictim&) {
      status = -3;
    }
  }
  sink.ReturnStatus(status);
}

// Arguments: @Resource 0, @LockOwner 1, @DbPrincipal 2. The key must match the one GetAppLock
// built, including the principal default and the duration.
void SessionImpl::ReleaseAppLock(std::vector<Param> params, ResultSink& sink) {
  std::string resource = ArgText(Arg(params, 0, "@Resource"));
  std::string principal = ArgText(Arg(params, 2, "@DbPrincipal"));
  if (principal.empty()) principal = "public";
  std::string owner = ArgText(Arg(params, 1, "@LockOwner"));
  std::optional<LockDuration> duration = OwnerDuration(owner);
  if (!duration) {
    OptionNotRecognized(sink, "sp_releaseapplock", owner, "@LockOwner");
    sink.ReturnStatus(kParameterError);
    return;
  }
  // A failed release reports severity-16 error 1223 as a message, not a throw, then returns -999.
  if (!engine_.locks().Release(
          lock_owner_, AppLockResource(DatabaseStem(Database()), principal, resource), *duration)) {
    ServerMessage m = Msg(1223, 16, 1,
                          "Cannot release the application lock (Database Principal: '" + principal +
                              "', Resource: '" + resource + "') because it is not currently held.");
    m.procedure = "sp_releaseapplock";
    sink.Message(m);
    sink.ReturnStatus(kParameterError);
    return;
  }
  sink.ReturnStatus(0);
}

}  // namespace standin
