// The class library's date-time value (days since 1899-12-30, the time as the
// fraction of a day) and its MS-DOS date/time conversions.
#pragma once

#include <cstdint>

using TDateTime = double;

// Raise EConvertError "Invalid argument to date encode" / "... time encode"
// for a date or time that does not exist.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& out);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond);

// MS-DOS date and time: time in the low 16 bits, date in the high 16 bits.
TDateTime FileDateToDateTime(uint32_t dosDateTime);
uint32_t DateTimeToFileDate(TDateTime value); // years outside 1980..2107 give 0
