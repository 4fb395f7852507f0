#pragma once

// The rows Sentinel Info shows, built without Qt: the window renders them, and glance-inspect prints
// them, so both show the same thing.

#include "base/TInfoRow.h"

#include <string>
#include <vector>

namespace glance {

class TVaneSentinelFile;

inline constexpr int kSentinelFieldsGroup = 0;   // headed by the sentinel file's name
inline constexpr int kSentinelProblemsGroup = 1; // "Problems": the problems of the last read

// The fifteen field rows of group 0: the header's fields, the three strings with their lengths, the
// stored checksum and the sequence copy. Character fields show the byte as one character of the
// system's 8-bit code page (the calling thread's locale on POSIX).
std::vector<TInfoRow> SentinelFieldRows(const TVaneSentinelFile& Sentinel);

// One message row of group 1 for each entry of the problems text (split at CR LF, empty pieces left
// out), in order; none when HasProblem is false.
std::vector<TInfoRow> SentinelProblemRows(const TVaneSentinelFile& Sentinel);

// A message row of group 1: empty "Field" and "Value", the message as "Character(s)". Also the row that
// shows the exception report text of a failed fill.
TInfoRow SentinelMessageRow(std::u16string message);

} // namespace glance
