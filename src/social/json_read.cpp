/*
 * Converts JSON values to the plain types that the reply readers store, under one set of rules.
 * The integer readers share a single range check and differ in the limits they pass, and a value
 * that does not fit ends in a thrown Json::LogicError. JsonFlag takes any kind of value, and
 * ParseDecimalId applies the same strictness to plain text.
 */
#include "social/json_read.h"

#include <json/value.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace kerv {
namespace {

// Since this never returns, the switches below can end in a refusal without a return value.
[[noreturn]] void Refuse(const char* what, const Json::Value& value) {
  Json::throwLogicError(std::string("JSON value of type ") + std::to_string(value.type()) +
                        " cannot be read as " + what);
}

// The value as a signed 64-bit integer within [low, high]; `what` names the target in errors.
int64_t IntegerInRange(const Json::Value& value, int64_t low, int64_t high, const char* what) {
  switch (value.type()) {
    case Json::nullValue:
      return 0;
    case Json::booleanValue:
      return value.asBool() ? 1 : 0;
    case Json::intValue: {
      const int64_t v = value.asInt64();
      if (v < low || v > high) {
        Refuse(what, value);
      }
      return v;
    }
    case Json::uintValue: {
      const uint64_t v = value.asUInt64();
      // Only the upper limit needs a test: the value cannot be negative, and the ranges passed in
      // this code start at 0 or below.
      if (v > static_cast<uint64_t>(high)) {
        Refuse(what, value);
      }
      return static_cast<int64_t>(v);
    }
    case Json::realValue: {
      // The fraction is cut before the range test, so for JsonUInt -0.5 passes as 0 while -1.5
      // becomes -1 and is refused.
      const double v = std::trunc(value.asDouble());
      // Written as a negation so that NaN, for which both comparisons are false, is refused.
      if (!(v >= static_cast<double>(low) && v <= static_cast<double>(high))) {
        Refuse(what, value);
      }
      return static_cast<int64_t>(v);
    }
    default:
      Refuse(what, value);
  }
}

}  // namespace

std::string JsonText(const Json::Value& value) {
  switch (value.type()) {
    case Json::nullValue:
      return {};
    case Json::stringValue:
      return value.asString();
    case Json::booleanValue:
      return value.asBool() ? "true" : "false";
    default:
      Refuse("text", value);
  }
}

int32_t JsonInt(const Json::Value& value) {
  return static_cast<int32_t>(IntegerInRange(value, std::numeric_limits<int32_t>::min(),
                                             std::numeric_limits<int32_t>::max(), "int"));
}

uint32_t JsonUInt(const Json::Value& value) {
  return static_cast<uint32_t>(
      IntegerInRange(value, 0, std::numeric_limits<uint32_t>::max(), "unsigned int"));
}

bool JsonFlag(const Json::Value& value) {
  switch (value.type()) {
    case Json::nullValue:
      return false;
    case Json::booleanValue:
      return value.asBool();
    case Json::intValue:
      return value.asInt64() != 0;
    case Json::uintValue:
      return value.asUInt64() != 0;
    case Json::realValue:
      return value.asDouble() != 0.0;
    case Json::stringValue:
      // Text counts by its length alone, so "0" and "false" are both true.
      return !value.asString().empty();
    case Json::arrayValue:
    case Json::objectValue:
      return value.size() > 0;
  }
  return false;
}

int64_t JsonId(const Json::Value& value) {
  return IntegerInRange(value, std::numeric_limits<int64_t>::min(),
                        std::numeric_limits<int64_t>::max(), "id");
}

void JsonIdOrText(const Json::Value& value, int64_t& id, std::string& id_text) {
  switch (value.type()) {
    case Json::intValue:
    case Json::realValue:
      // A real far out of range, such as 1e300, throws here, unlike an unsigned integer that is
      // too large.
      id = JsonId(value);
      break;
    case Json::uintValue:
      // Above the signed 64-bit range no id can hold it; leave the fields as they are.
      if (value.asUInt64() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        id = static_cast<int64_t>(value.asUInt64());
      }
      break;
    case Json::stringValue:
      id_text = value.asString();
      break;
    default:
      break;
  }
}

std::string JsonNumberText(const Json::Value& value) {
  if (value.type() == Json::realValue) {
    char buf[40];
    // 12.9 gives "12"; from 1e16 upward "%.16g" switches to an exponent, as in "1e+16".
    std::snprintf(buf, sizeof(buf), "%.16g", std::trunc(value.asDouble()));
    return buf;
  }
  return std::to_string(JsonId(value));
}

int64_t ParseDecimalId(const std::string& text) {
  if (text.empty()) {
    Json::throwLogicError("empty text is not a decimal id");
  }
  // strtoll sets errno on overflow but does not clear it, so a stale value would look like a
  // failure.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  // strtoll would skip leading blanks and accept a plus sign; this test refuses " 7" and "+7".
  const bool starts_well = text.front() == '-' || (text.front() >= '0' && text.front() <= '9');
  // The end test catches "12a", a lone "-" and an embedded zero byte; errno catches
  // 9223372036854775808, one above the largest value.
  if (!starts_well || errno != 0 || end != text.c_str() + text.size()) {
    Json::throwLogicError("'" + text + "' is not a decimal id");
  }
  return v;
}

}  // namespace kerv
