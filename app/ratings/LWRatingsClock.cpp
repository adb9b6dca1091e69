/*
 * Builds both clocks: one reads the time at each call, the other repeats a captured instant.
 */
#include "LWRatingsClock.h"

LWRatingsClock LWRatingsClock::system()
{
    return { [] { return QDateTime::currentDateTime(); }, QTimeZone::systemTimeZone() };
}

LWRatingsClock LWRatingsClock::fixed(const QDateTime& now, const QTimeZone& timeZone)
{
    return { [now] { return now; }, timeZone };
}
