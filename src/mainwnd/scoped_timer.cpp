/*
 * Measures the time since a start point and writes it as one debug line. Both ends of the
 * measurement are read through Now(), so a clock passed in decides the whole result.
 */
#include "mainwnd/scoped_timer.h"

#include <QDebug>

#include <iomanip>
#include <sstream>

namespace jwtalk {

// start_ is set through Now(), which reads clock_, so clock_ must stay declared before start_ in
// the class.
ScopedTimer::ScopedTimer(std::string name, bool report, Clock clock)
    : report_(report), clock_(std::move(clock)), start_(Now()), name_(std::move(name)) {}

ScopedTimer::~ScopedTimer() {
  if (report_) {
    Report();
  }
}

std::chrono::steady_clock::time_point ScopedTimer::Now() const {
  return clock_ ? clock_() : std::chrono::steady_clock::now();
}

long double ScopedTimer::ElapsedMs() const {
  return std::chrono::duration<long double, std::milli>(Now() - start_).count();
}

std::string ScopedTimer::ReportText() const {
  std::ostringstream out;
  out << name_ << " " << std::fixed << std::setprecision(2) << ElapsedMs() << " ms";
  return out.str();
}

void ScopedTimer::Report() const { qDebug().noquote() << QString::fromStdString(ReportText()); }

void ScopedTimer::Restart(const std::string& name) {
  if (report_) {
    Report();
  }
  if (!name.empty()) {
    name_ = name;
  }
  // Taken last, so the time spent on the report does not count towards the new run.
  start_ = Now();
}

}  // namespace jwtalk
