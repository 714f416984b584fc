#include "TimeInterval.h"

#include <QDateTime>

#include <cmath>

namespace vexlo::TimeInterval {

Components componetsWithTimeInterval(double seconds) {
    Components c;
    if (!std::isfinite(seconds))
        return c;
    const bool negative = seconds < 0;
    // Up to about 10000 years; beyond that QDateTime has no dates to count with.
    const qint64 ms = qint64(std::min(std::fabs(seconds), 3.0e11) * 1000.0);
    const QDateTime start = QDateTime::currentDateTime();
    const QDateTime end = start.addMSecs(ms);

    QDateTime cursor = start;
    while (cursor.addYears(1) <= end) {
        cursor = cursor.addYears(1);
        ++c.year;
    }
    while (cursor.addMonths(1) <= end) {
        cursor = cursor.addMonths(1);
        ++c.month;
    }
    const qint64 days = cursor.daysTo(end);
    cursor = cursor.addDays(days);
    if (cursor > end) {
        cursor = cursor.addDays(-1);
        c.day = days - 1;
    } else {
        c.day = days;
    }
    qint64 rest = cursor.msecsTo(end) / 1000;
    c.hour = rest / 3600;
    rest %= 3600;
    c.minute = rest / 60;
    c.second = rest % 60;
    if (negative) {
        for (qint64* field : {&c.year, &c.month, &c.day, &c.hour, &c.minute, &c.second})
            *field = -*field;
    }
    return c;
}

QString timeDescriptionOfTimeInterval(double seconds) {
    // Rounding the whole length once lets 59.6 s carry into the minutes ("1:00", never "0:60"). A
    // length is never negative; anything that is not a number counts as none.
    const double rounded = std::isfinite(seconds) && seconds > 0 ? std::round(std::min(seconds, 3.6e15)) : 0.0;
    const auto total = qint64(rounded);
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    const qint64 secs = total % 60;
    if (hours < 1)
        return QStringLiteral("%1:%2").arg(minutes).arg(secs, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(secs, 2, 10, QLatin1Char('0'));
}

} // namespace vexlo::TimeInterval
