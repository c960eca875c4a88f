#include "chatmsg/oldsql/history_msg.h"

#include "chatmsg/oldsql/ansi_code_page.h"
#include "chatmsg/oldsql/history_converter.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <string>

namespace {

using oldsql::AnsiCodePage;

TEST(AnsiCodePage, ConvertsGbkTextToUtf8AndReplacesWhatItCannotDecode) {
  const AnsiCodePage gbk("GBK");
  ASSERT_TRUE(gbk.valid());
  // "你好，世界"
  EXPECT_EQ(gbk.AnsiToUtf8("\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7"),
            "\xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C\xE4\xB8\x96\xE7\x95\x8C");
  // "誠" and "衆": their trail byte is a backslash in ASCII and must not be taken as one.
  EXPECT_EQ(gbk.AnsiToUtf8("\xD5\\\xD0\\"), "\xE8\xAA\xA0\xE8\xA1\x86");
  // The whole length counts, a 0 byte included; a cut-off lead byte becomes U+FFFD.
  EXPECT_EQ(gbk.AnsiToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
  EXPECT_EQ(gbk.AnsiToUtf8("ok\xC4"), "ok\xEF\xBF\xBD");
  EXPECT_EQ(gbk.AnsiToUtf8(""), "");
  EXPECT_FALSE(AnsiCodePage("NO-SUCH-CODE-PAGE").valid());
}

TEST(MakeHistoryJid, WritesTheUidInDecimalWithTheChatDomain) {
  EXPECT_EQ(oldsql::MakeHistoryJid(12345, "chat.example"), "12345@chat.example");
  EXPECT_EQ(oldsql::MakeHistoryJid(-7, "chat.example"), "-7@chat.example");
  EXPECT_EQ(oldsql::MakeHistoryJid(100000000123, "chat.example"), "100000000123@chat.example");
}

TEST(HistoryMsg, LoadsNumbersAsTheOldWrapperDidAndKeepsUidsOf64Bits) {
  oldsql::Sqlite2Row row;
  row.rowid = 5;
  // id, type, uinfrom, uinto, session, time, content
  row.values = {"5",          std::nullopt,          "100000000123", "  42abc",
                std::nullopt, "2008-05-06 07:08:09", std::nullopt};
  oldsql::HistoryColumns columns{0, 1, 2, 3, 4, 5, 6};
  oldsql::HistoryMsg msg;
  msg.Load(row, columns);
  EXPECT_EQ(msg.id, 5);
  EXPECT_EQ(msg.type, 0);  // NULL
  EXPECT_EQ(msg.uinfrom, 100000000123);
  EXPECT_EQ(msg.uinto, 42);
  EXPECT_EQ(msg.session, "");
  EXPECT_EQ(msg.time, "2008-05-06 07:08:09");
  EXPECT_EQ(msg.content, "");
}

class LocalZone {
 public:
  explicit LocalZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) {
      saved_ = old;
    }
    setenv("TZ", zone, 1);
    tzset();
  }
  ~LocalZone() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

TEST(HistoryTimeToSeconds, ReadsTheOldTimeAsLocalTime) {
  {
    const LocalZone zone("CST-8");  // UTC+8, no daylight saving
    // 2008-05-05 23:08:09 UTC
    EXPECT_EQ(oldsql::HistoryTimeToSeconds("2008-05-06 07:08:09"), 1210028889);
  }
  {
    // Daylight saving is decided by the calendar: CEST in July, CET in January.
    const LocalZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(oldsql::HistoryTimeToSeconds("2008-07-01 12:00:00"), 1214906400);
    EXPECT_EQ(oldsql::HistoryTimeToSeconds("2008-01-01 12:00:00"), 1199185200);
  }
}

}  // namespace
