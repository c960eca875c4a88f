/*
 * Converts between local date-times and stored second counts by way of Julian day numbers,
 * dropping milliseconds.
 */
#include "storage/framework_time.h"

namespace jwtalk {
namespace {

// Julian day number of the framework's day 0 (0000-01-01, proleptic Gregorian).
constexpr int64_t kJulianDayOfDayZero = 1721060;
constexpr int64_t kSecondsPerDay = 86400;

}  // namespace

int64_t ToFrameworkTimeCount(const QDateTime& local_time) {
  if (!local_time.isValid()) {
    return 0;
  }
  const QDateTime local = local_time.toLocalTime();
  const int64_t days = local.date().toJulianDay() - kJulianDayOfDayZero;
  // For 1970-01-01 00:00:00 local time: 2440588 - 1721060 = 719528 days, times 86400 gives
  // 62167219200.
  return days * kSecondsPerDay + local.time().msecsSinceStartOfDay() / 1000;
}

QDateTime FromFrameworkTimeCount(int64_t count) {
  // Negative counts read back as invalid too, like the 0 written for an invalid time.
  if (count <= 0) {
    return {};
  }
  const QDate date = QDate::fromJulianDay(count / kSecondsPerDay + kJulianDayOfDayZero);
  const QTime time =
      QTime::fromMSecsSinceStartOfDay(static_cast<int>(count % kSecondsPerDay) * 1000);
  return QDateTime(date, time, Qt::LocalTime);
}

}  // namespace jwtalk
