// The lines of the conflicts log, each built exactly as operators and the
// tools that read saved logs have always seen them (odd spacing included).
#pragma once

#include <cstdint>
#include <string>

#include "db/dataset/dataset.h"

// The location a log line is about.
struct TLogLocation {
  std::string Name;
  std::string Code;
  std::int32_t Key;
};

// "===========================" (27 signs), which opens and closes each block.
std::string BlockRule();
// Block A: the location holds no property of a held inmate.
std::string LocationReleasedLine(const TLogLocation& ALocation);
// Line 2 of the container blocks.
std::string ContainerLine(const TLogLocation& ALocation, const std::string& AContainerName,
                          std::int32_t AContainerKey);
// Line 3 of block C-available: " Container Status : Available".
std::string ContainerAvailableLine();
// Lines 3 and 4 of block C-in-use, which its inmate lines follow:
// " Container Status: In Use" and " Inmates using this location:".
std::string ContainerInUseLine();
std::string ContainerInmatesLine();
// " --> LNAME, FNAME MNAME - BookNo: BOOKNO" from `AInmates`' current row.
std::string InmateLine(const TDataSet& AInmates);
// Block S-some; block S-status with "All Containers In Use / ", and with
// "Over Use of Container / " after the over-use report.
std::string SomeAvailableLine(const TLogLocation& ALocation);
std::string AllInUseLine(const TLogLocation& ALocation);
std::string OverUsedLine(const TLogLocation& ALocation);
// The first line of the over-use report, and the line its inmate lines
// follow, "Inmates using this containers on this Location:" (after an empty
// line).
std::string OverUseLine(const TLogLocation& ALocation);
std::string OverUseInmatesLine();
