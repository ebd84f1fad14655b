#include "execute/lock_manager.h"

#include <algorithm>
#include <chrono>
#include <set>

namespace standin {

namespace {

int Index(LockMode mode) {
  return static_cast<int>(mode);
}

// The one mode that allows what both allow, rounded up to a mode of ours: an
// intent-exclusive owner that also reads the whole resource holds it as SQL
// Server's SIX, which blocks what Exclusive blocks but for intent-shared
// readers; treating it as Exclusive errs on the side of waiting.
LockMode Combined(LockMode a, LockMode b) {
  if (a == b || b == LockMode::IntentShared) return a;
  if (a == LockMode::IntentShared) return b;
  if ((a == LockMode::Shared && b == LockMode::Update) ||
      (a == LockMode::Update && b == LockMode::Shared))
    return LockMode::Update;
  return LockMode::Exclusive;
}

bool Outlives(LockDuration kept, LockDuration released) {
  return static_cast<int>(kept) > static_cast<int>(released);
}

}  // namespace

bool Compatible(LockMode held, LockMode requested) {
  // Rows: held; columns: requested (IS, S, U, IX, X).
  static constexpr bool kMatrix[5][5] = {{true, true, true, true, false},       // IS
                                         {true, true, true, false, false},      // S
                                         {true, true, false, false, false},     // U
                                         {true, false, false, true, false},     // IX
                                         {false, false, false, false, false}};  // X
  return kMatrix[Index(held)][Index(requested)];
}

void LockManager::AddHold(Resource& resource, LockOwner& owner, LockMode mode,
                          LockDuration duration) {
  std::vector<Hold>& holds = resource.holders[&owner];
  for (Hold& h : holds)
    if (h.mode == mode && h.duration == duration) {
      ++h.count;
      return;
    }
  holds.push_back(Hold{mode, duration, 1});
}

std::vector<LockOwner*> LockManager::Blockers(const Resource& resource,
                                              const Request& request) const {
  std::vector<LockOwner*> out;
  for (const auto& [owner, holds] : resource.holders) {
    if (owner == request.owner) continue;
    for (const Hold& h : holds)
      if (!Compatible(h.mode, request.mode)) {
        out.push_back(owner);
        break;
      }
  }
  // Requests are granted in the order they came, so that a stream of readers
  // cannot starve a writer: an earlier incompatible request blocks this one.
  for (const Request& ahead : resource.queue) {
    if (&ahead == &request) break;
    if (ahead.owner != request.owner &&
        (!Compatible(ahead.mode, request.mode) || !Compatible(request.mode, ahead.mode)))
      out.push_back(ahead.owner);
  }
  return out;
}

LockOwner* LockManager::FindDeadlock(LockOwner* start) {
  // Depth-first along "waits for" edges; a path back to `start` is a cycle
  // this wait has just closed (any older cycle was broken when it formed).
  std::vector<LockOwner*> path;
  std::set<LockOwner*> visited;
  std::function<bool(LockOwner*)> reaches_start = [&](LockOwner* from) {
    auto w = waiting_.find(from);
    if (w == waiting_.end() || w->second.request->victim) return false;
    path.push_back(from);
    for (LockOwner* next : Blockers(resources_.at(w->second.resource), *w->second.request)) {
      if (next == start) return true;
      if (visited.insert(next).second && reaches_start(next)) return true;
    }
    path.pop_back();
    return false;
  };
  if (!reaches_start(start)) return nullptr;
  // The victim: lowest deadlock priority, then least work; the session whose
  // wait closed the cycle when they are alike.
  LockOwner* victim = start;
  for (LockOwner* o : path)
    if (o->deadlock_priority < victim->deadlock_priority ||
        (o->deadlock_priority == victim->deadlock_priority && o->work < victim->work))
      victim = o;
  if (victim != start) waiting_.at(victim).request->victim = true;
  return victim;
}

LockManager::Grant LockManager::Acquire(LockOwner& owner, const std::string& name, LockMode mode,
                                        LockDuration duration, int timeout_ms,
                                        const std::function<void()>& check_cancel) {
  std::unique_lock lock(mutex_);
  Resource& resource = resources_[name];
  LockMode wanted = mode;
  bool conversion = false;
  if (auto held = resource.holders.find(&owner); held != resource.holders.end()) {
    LockMode current = held->second.front().mode;
    for (const Hold& h : held->second) current = Combined(current, h.mode);
    wanted = Combined(current, mode);
    conversion = true;
    if (wanted == current) {
      AddHold(resource, owner, mode, duration);
      return Grant::AtOnce;
    }
  }
  // A conversion waits ahead of new requests (after earlier conversions), as
  // SQL Server queues them.
  auto position = resource.queue.end();
  if (conversion)
    position = std::find_if(resource.queue.begin(), resource.queue.end(),
                            [](const Request& r) { return !r.conversion; });
  auto request = resource.queue.insert(position, Request{&owner, wanted, conversion});

  struct Cleanup {
    LockManager& manager;
    const std::string& name;
    Resource& resource;
    std::list<Request>::iterator request;
    LockOwner* owner;
    ~Cleanup() {
      resource.queue.erase(request);
      manager.waiting_.erase(owner);
      if (resource.holders.empty() && resource.queue.empty()) manager.resources_.erase(name);
      // Requests queued behind this one may be grantable now.
      manager.changed_.notify_all();
    }
  } cleanup{*this, name, resource, request, &owner};

  if (Blockers(resource, *request).empty()) {
    AddHold(resource, owner, mode, duration);
    return Grant::AtOnce;
  }
  if (timeout_ms == 0) throw LockTimedOut{};
  waiting_[&owner] = Waiting{name, &*request};
  if (LockOwner* victim = FindDeadlock(&owner)) {
    if (victim == &owner) throw LockDeadlockVictim{};
    changed_.notify_all();
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (request->victim) throw LockDeadlockVictim{};
    if (Blockers(resource, *request).empty()) {
      AddHold(resource, owner, mode, duration);
      return Grant::AfterWait;
    }
    check_cancel();
    auto now = std::chrono::steady_clock::now();
    if (timeout_ms > 0 && now >= deadline) throw LockTimedOut{};
    // Cancels arrive through WakeAll; the period is a safety net, not the mechanism.
    auto until = now + std::chrono::milliseconds(100);
    if (timeout_ms > 0) until = std::min(until, deadline);
    changed_.wait_until(lock, until);
  }
}

bool LockManager::Release(LockOwner& owner, const std::string& name, LockDuration duration) {
  std::lock_guard lock(mutex_);
  auto resource = resources_.find(name);
  if (resource == resources_.end()) return false;
  auto held = resource->second.holders.find(&owner);
  if (held == resource->second.holders.end()) return false;
  std::vector<Hold>& holds = held->second;
  auto hold = std::find_if(holds.begin(), holds.end(),
                           [&](const Hold& h) { return h.duration == duration; });
  if (hold == holds.end()) return false;
  if (--hold->count == 0) holds.erase(hold);
  if (holds.empty()) resource->second.holders.erase(held);
  if (resource->second.holders.empty() && resource->second.queue.empty())
    resources_.erase(resource);
  changed_.notify_all();
  return true;
}

void LockManager::ReleaseAll(LockOwner& owner, LockDuration duration) {
  std::lock_guard lock(mutex_);
  bool released = false;
  for (auto resource = resources_.begin(); resource != resources_.end();) {
    auto held = resource->second.holders.find(&owner);
    if (held != resource->second.holders.end()) {
      std::vector<Hold>& holds = held->second;
      auto kept = std::remove_if(holds.begin(), holds.end(),
                                 [&](const Hold& h) { return !Outlives(h.duration, duration); });
      released = released || kept != holds.end();
      holds.erase(kept, holds.end());
      if (holds.empty()) resource->second.holders.erase(held);
    }
    if (resource->second.holders.empty() && resource->second.queue.empty())
      resource = resources_.erase(resource);
    else
      ++resource;
  }
  if (released) changed_.notify_all();
}

bool LockManager::Holds(const LockOwner& owner, const std::string& name) {
  std::lock_guard lock(mutex_);
  auto resource = resources_.find(name);
  return resource != resources_.end() &&
         resource->second.holders.count(const_cast<LockOwner*>(&owner)) > 0;
}

void LockManager::WakeAll() {
  std::lock_guard lock(mutex_);
  changed_.notify_all();
}

}  // namespace standin
