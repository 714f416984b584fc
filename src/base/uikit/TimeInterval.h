#pragma once

#include <QString>

namespace vexlo {

// Date helpers for lengths of time (video durations in the photo picker).
namespace TimeInterval {

struct Components {
    qint64 year = 0;
    qint64 month = 0;
    qint64 day = 0;
    qint64 hour = 0;
    qint64 minute = 0;
    qint64 second = 0;
};

// The calendar components of the span from now to now plus the interval, in the local calendar.
Components componetsWithTimeInterval(double seconds);

// "m:ss" under an hour, "h:mm:ss" from an hour on; whole days count as hours.
QString timeDescriptionOfTimeInterval(double seconds);

} // namespace TimeInterval

} // namespace vexlo
