// What a synchronization pass decides from, and where its decisions go. The
// per-container pass asks the server one statement per question and writes
// each flag at once; the set-based pass looks its answers up in what it read
// and keeps the flags for one write. The steps both share (pass_steps.h) ask
// in the order the per-container statements have always been sent.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Takes one line of the conflicts log.
using TLogSink = std::function<void(const std::string&)>;

// A container of the current location, its key already checked to fit the
// 32 bits every statement carries it in.
struct TPassContainer {
  std::int32_t Key;
  std::string Name;
};

class IPassFacts {
 public:
  virtual ~IPassFacts() = default;

  // Takes the current record of the location table as the location the next
  // calls are about; returns how many containers it has.
  virtual std::int32_t EnterLocation() = 0;
  // Property headers of held bookings at the location.
  virtual std::int64_t HeldProperty(std::int32_t ALocKey) = 0;
  // The location holds none: it and every container of it become available.
  virtual void SetLocationReleased(std::int32_t ALocKey) = 0;

  // Moves to the location's first container, or the next; false past the last.
  virtual bool FirstContainer() = 0;
  virtual bool NextContainer() = 0;
  // The container moved to; throws when its key does not fit 32 bits.
  virtual TPassContainer Container() = 0;
  // Unreleased items of held bookings in the container.
  virtual std::int64_t HeldItems(std::int32_t ALocKey, std::int32_t AContainerKey) = 0;
  // The flag decided for the container moved to.
  virtual void SetContainerFlag(std::int32_t ALocKey, std::int32_t AContainerKey,
                                bool AAvailable) = 0;
  // The inmate lines (InmateLine) of the held bookings with unreleased items
  // in the container, each to `ALog` as it comes.
  virtual void ListContainerInmates(std::int32_t ALocKey, std::int32_t AContainerKey,
                                    const TLogSink& ALog) = 0;
  // The same for items anywhere at the location, all at once: whether they
  // are logged depends on how many there are.
  virtual std::vector<std::string> LocationInmates(std::int32_t ALocKey) = 0;
  // The flag decided for the location, after its containers.
  virtual void SetLocationFlag(std::int32_t ALocKey, bool AAvailable) = 0;
};
