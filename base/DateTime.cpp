/*
 * Converts between calendar fields, day-count date-times and packed MS-DOS stamps. Encoding counts
 * days from 0001-01-01 and shifts them by the epoch constant; decoding undoes the shift and peels
 * off leap-year cycles. The Try functions do the checking, and the raising versions only wrap
 * them. The MS-DOS conversions are built on both directions.
 */
#include "base/DateTime.h"

#include "base/Exception.h"

#include <cmath>

namespace {

bool IsLeapYear(int y) {
    return (y % 4 == 0) && (y % 100 != 0 || y % 400 == 0);
}

int DaysInMonth(int y, int m) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return (m == 2 && IsLeapYear(y)) ? 29 : days[m - 1];
}

// The day number (0001-01-01 is day 1) of 1899-12-30, the date-time epoch.
constexpr int kEpochDays = 693594;

} // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        return false;
    int days = day;
    for (int m = 1; m < month; ++m)
        days += DaysInMonth(year, m);
    int y = year - 1;
    // Adds the days of the full years before this one, with one more for each leap year. For
    // 1900-01-01, y is 1899 and the sum 1 + 693135 + 474 - 18 + 4 = 693596, so the result is 2.
    days += y * 365 + y / 4 - y / 100 + y / 400;
    out = static_cast<double>(days - kEpochDays);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime r;
    if (!TryEncodeDate(year, month, day, r))
        throw EConvertError("Invalid argument to date encode");
    return r;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& out) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        millisecond < 0 || millisecond > 999)
        return false;
    out = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + millisecond) / 86400000.0;
    return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
    TDateTime r;
    if (!TryEncodeTime(hour, minute, second, millisecond, r))
        throw EConvertError("Invalid argument to time encode");
    return r;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
    int days = static_cast<int>(std::floor(value)) + kEpochDays -
               1; // days before the date, from 0001-01-01
    int y = 1;
    // 400-, 100-, 4- and 1-year cycles.
    y += 400 * (days / 146097);
    days %= 146097;
    int c = days / 36524;
    // A 400-year cycle is one day longer than four centuries of 36524 days, so its last day
    // divides to 4 and must stay in the fourth century. 2000-12-31 leaves 146096, giving c = 4,
    // cut to 3.
    if (c == 4)
        c = 3;
    y += 100 * c;
    days -= c * 36524;
    y += 4 * (days / 1461);
    days %= 1461;
    int a = days / 365;
    // The same for the last day of a leap year: 1460 / 365 is 4, but the day belongs to the
    // cycle's fourth year.
    if (a == 4)
        a = 3;
    y += a;
    days -= a * 365;
    int m = 1;
    while (days >= DaysInMonth(y, m)) {
        days -= DaysInMonth(y, m);
        ++m;
    }
    year = y;
    month = m;
    day = days + 1;
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond) {
    double frac = value - std::floor(value);
    long long ms = std::llround(frac * 86400000.0);
    // Rounding can reach a full 24 hours just before midnight. The clamp keeps hour at 23 at most,
    // and the time on the day DecodeDate reports.
    if (ms >= 86400000)
        ms = 86399999;
    hour = int(ms / 3600000);
    minute = int(ms / 60000 % 60);
    second = int(ms / 1000 % 60);
    millisecond = int(ms % 1000);
}

TDateTime FileDateToDateTime(uint32_t dos) {
    uint16_t time = dos & 0xFFFF, date = dos >> 16;
    // Seven bits of years since 1980, four of month, five of day. A zero month or day, as in a
    // stamp of 0, raises EConvertError.
    TDateTime d = EncodeDate(1980 + (date >> 9), (date >> 5) & 15, date & 31);
    TDateTime t = EncodeTime(time >> 11, (time >> 5) & 63, (time & 31) * 2, 0);
    return d + t;
}

uint32_t DateTimeToFileDate(TDateTime value) {
    int y, mo, d, h, mi, s, ms;
    DecodeDate(value, y, mo, d);
    if (y < 1980 || y > 2107)
        return 0;
    DecodeTime(value, h, mi, s, ms);
    uint32_t date = ((y - 1980) << 9) | (mo << 5) | d;
    // Seconds are stored halved to fit five bits, so odd ones round down: 45 is stored as 22 and
    // reads back as 44.
    uint32_t time = (h << 11) | (mi << 5) | (s / 2);
    return (date << 16) | time;
}
