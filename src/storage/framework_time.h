#pragma once

#include <QDateTime>

#include <cstdint>

namespace jwtalk {

// The time count that earlier versions stored (the saved accounts' logintime): days since
// 0000-01-01 of the proleptic Gregorian calendar × 86400 + seconds of the day, in local time.
// An invalid QDateTime is stored as 0 and 0 reads back as an invalid QDateTime.
[[nodiscard]] int64_t ToFrameworkTimeCount(const QDateTime& local_time);
[[nodiscard]] QDateTime FromFrameworkTimeCount(int64_t count);

}  // namespace jwtalk
