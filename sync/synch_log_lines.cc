/*
 * Turns a location, a container or an inmate row into one conflicts-log line; the fixed lines are
 * returned as they are. The functions keep no state, so callers may call them in any order and as
 * often as they need.
 */
#include "sync/synch_log_lines.h"

std::string BlockRule() {
  return "===========================";
}

// The key is printed in decimal by std::to_string; key 42 gives "KEY : [ 42 ] - STATUS : All
// Containers Available".
std::string LocationReleasedLine(const TLogLocation& ALocation) {
  return "  LOCATION : [ " + ALocation.Name + " ] / CODE : [ " + ALocation.Code + " ] / KEY : [ " +
         std::to_string(ALocation.Key) + " ] - STATUS : All Containers Available";
}

std::string ContainerLine(const TLogLocation& ALocation, const std::string& AContainerName,
                          std::int32_t AContainerKey) {
  return " LOCATION : [ " + ALocation.Name + " ] - CODE : [ " + ALocation.Code + " ] - KEY : [ " +
         std::to_string(ALocation.Key) + " ] / CONTAINER: [ " + AContainerName +
         " ] / CONTAINER_ID: [ " + std::to_string(AContainerKey) + " ]";
}

std::string ContainerAvailableLine() {
  return " Container Status : Available";
}

std::string ContainerInUseLine() {
  return " Container Status: In Use";
}

std::string ContainerInmatesLine() {
  return " Inmates using this location:";
}

// Reads whatever row `AInmates` stands on, so the caller must position it first. The set-based
// reads select every field it uses. An empty MNAME still leaves its space: LNAME "A", FNAME "B",
// MNAME "" and BOOKNO 7 give " --> A, B  - BookNo: 7".
std::string InmateLine(const TDataSet& AInmates) {
  return " --> " + AInmates.FieldByName("LNAME").AsString() + ", " +
         AInmates.FieldByName("FNAME").AsString() + " " + AInmates.FieldByName("MNAME").AsString() +
         " - BookNo: " + AInmates.FieldByName("BOOKNO").AsString();
}

namespace {

// Shared by the three status lines, which label the key "ID" rather than "KEY".
std::string StatusLine(const TLogLocation& ALocation, const std::string& AStatusText) {
  return "  LOCATION : [ " + ALocation.Name + " ] - CODE : [ " + ALocation.Code + " ] - ID : [ " +
         std::to_string(ALocation.Key) + " ] - STATUS : " + AStatusText;
}

}  // namespace

std::string SomeAvailableLine(const TLogLocation& ALocation) {
  return StatusLine(ALocation, "Some Containers Available");
}

std::string AllInUseLine(const TLogLocation& ALocation) {
  return StatusLine(ALocation, "All Containers In Use / ");
}

std::string OverUsedLine(const TLogLocation& ALocation) {
  return StatusLine(ALocation, "Over Use of Container / ");
}

std::string OverUseLine(const TLogLocation& ALocation) {
  return " LOCATION : [ " + ALocation.Name + " ] - CODE : [ " + ALocation.Code + " ] - KEY : [ " +
         std::to_string(ALocation.Key) + " ]" +
         " / You had more inmates assing to containers on thsi location than containers "
         "available, " +
         "to fix this problem you need to copy the following inmates list and manually correct "
         "the discrepancy ";
}

std::string OverUseInmatesLine() {
  return "Inmates using this containers on this Location:";
}
