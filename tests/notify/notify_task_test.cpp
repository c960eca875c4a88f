// The application-notice listener: which stanzas it claims, and a notice pushed through a real
// Prosody reaching the pump's signal on this thread and the toast's content control.

#include "notify/notify_task.h"

#include "base/service_settings.h"
#include "fake_task_client.h"
#include "net/xml_element.h"
#include "notify/app_notify.h"
#include "pump_session.h"
#include "social/graph_settings.h"
#include "storage/chat_domains.h"
#include "support/qt_widget_app.h"
#include "talk/xmpp_names.h"
#include "ui/rich_text_view.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using jwtalk::AppNotify;

// The parts are pasted in as they are, so the fields must already be valid XML. An empty ns
// selects the namespace of the configured service, which lets one row pass a foreign one.
std::string NoticeStanza(const std::string& from, const std::string& type,
                         const std::string& fields, const std::string& ns = "") {
  const std::string app_ns = ns.empty() ? jwtalk::Service().ns_app_notice : ns;
  return "<message xmlns='jabber:client' from='" + from + "' to='1001@chat.zarn.im' type='" + type +
         "'><app xmlns='" + app_ns + "'>" + fields + "</app></message>";
}

// The markup in msg is escaped, so the XML parser sees plain text. Reading the notice gives back
// "<b>Ripe</b>" with its tags.
const std::string kAllFields =
    "<id>42</id><name>Farm</name><icon>farm.png</icon><msg>&lt;b&gt;Ripe&lt;/b&gt;</msg>";

// The sender's domain must match exactly, while a resource after it does no harm: domain + "/apps"
// is accepted and "x." + domain is not.
TEST(NotifyTaskStanzas, OnlyACompleteNoticeFromTheNoticeDomainIsClaimed) {
  const std::string domain = jwtalk::AppNoticeDomain();
  const auto claimed = net::XmlElement::ForStr(NoticeStanza(domain, "common", kAllFields));
  ASSERT_NE(claimed, nullptr);
  EXPECT_EQ(jwtalk::ReadAppNotice(*claimed), (AppNotify{"42", "Farm", "farm.png", "<b>Ripe</b>"}));
  const auto with_resource =
      net::XmlElement::ForStr(NoticeStanza(domain + "/apps", "common", kAllFields));
  EXPECT_TRUE(jwtalk::ReadAppNotice(*with_resource).has_value());

  struct Case {
    const char* what;
    std::string xml;
  };
  // Each row departs from the good notice in one respect, such as the type, the sender, a field,
  // the namespace or the kind of stanza. A failure therefore points to one missing check.
  const Case refused[] = {
      {"type chat", NoticeStanza(domain, "chat", kAllFields)},
      {"no type", NoticeStanza(domain, "", kAllFields)},
      {"sub-domain", NoticeStanza("x." + domain, "common", kAllFields)},
      {"a user elsewhere", NoticeStanza("user@other", "common", kAllFields)},
      {"a user of the chat domain",
       NoticeStanza("2002@" + jwtalk::ChatServerDomain(), "common", kAllFields)},
      {"no icon", NoticeStanza(domain, "common", "<id>1</id><name>n</name><msg>m</msg>")},
      {"no msg", NoticeStanza(domain, "common", "<id>1</id><name>n</name><icon>i</icon>")},
      {"other namespace", NoticeStanza(domain, "common", kAllFields, "http://else/appnotice")},
      {"presence", "<presence xmlns='jabber:client' from='" + domain +
                       "' type='common'><app "
                       "xmlns='" +
                       jwtalk::Service().ns_app_notice + "'>" + kAllFields + "</app></presence>"},
  };
  talk_test::FakeTaskClient client;
  // The task is handed over to be run by the client. The plain pointer that comes back is used
  // just to connect to its signal.
  auto* task = net::StartTask(std::make_unique<jwtalk::NotifyTask>(&client));
  talk_test::Collector<const AppNotify&> notices;
  task->SignalAppNotify.connect(&notices, &talk_test::Collector<const AppNotify&>::On);
  for (const Case& c : refused) {
    // Deliver tells whether a task claimed the stanza. An unclaimed one stays free for other
    // handlers, which matters for ordinary chat messages.
    EXPECT_FALSE(client.Deliver(c.xml)) << c.what;
  }
  EXPECT_TRUE(notices.values.empty());
  // The same running task takes a good notice after all the refused ones, so the refusals above
  // were not due to a task that had stopped listening.
  EXPECT_TRUE(client.Deliver(NoticeStanza(domain, "common", kAllFields)));
  ASSERT_EQ(notices.values.size(), 1u);
  EXPECT_TRUE(client.sent().empty()) << "a notice is never answered";
}

// A reminder message from `from` with the attributes given (each "name='value'").
std::string ReminderStanza(const std::string& from, const std::string& attributes,
                           const std::string& ns = "") {
  // An empty ns stands for the service's own reminder namespace, which is built from its prefix.
  const std::string reminder_ns = ns.empty() ? jwtalk::ServiceNamespacePrefix() + "/reminder" : ns;
  return "<message xmlns='jabber:client' from='" + from +
         "' to='1001@chat.zarn.im/pc' type='headline'><reminder xmlns='" + reminder_ns + "' " +
         attributes + ">Welcome &amp; back</reminder></message>";
}

// Called without arguments, this describes a reminder within the limits: a 300 by 180 window for
// an https page with a delay of 20000.
std::string Attributes(const std::string& url = "https://www.social.example/hi",
                       const std::string& width = "300", const std::string& height = "180",
                       const std::string& delay = "20000") {
  return "kind='1' width='" + width + "' height='" + height + "' url='" + url + "' delay='" +
         delay + "' topmost='1'";
}

TEST(ReminderStanzas, OnlyAReminderOfTheFeedServiceWithinItsLimitsIsTaken) {
  jwbase::ServiceSettings settings = jwbase::GetServiceSettings();
  // The service settings are shared by the whole process, so the old ones are kept here and put
  // back at the end.
  const jwbase::ServiceSettings saved = settings;
  settings.feed_domain = "feed.chat.zarn.im";
  jwbase::SetServiceSettings(settings);
  // Must follow the change of the settings, so that the graph settings are worked out again with
  // the new feed domain. The same pair of calls is repeated in this order at the end.
  kerv::ResetGraphSettings();
  const std::string feed = "feed.chat.zarn.im";

  struct Case {
    const char* what;
    std::string xml;
    // Claiming and accepting are two things. A reminder that breaks a rule is still claimed, so
    // that nobody else handles it, but it raises no signal. Only the foreign namespace leaves the
    // stanza unclaimed.
    bool claimed;  // by the reminder task, taken or dropped
  };
  const Case cases[] = {
      {"a contact as sender", ReminderStanza("2002@chat.zarn.im/pc", Attributes()), true},
      {"a sub-domain of the feed domain", ReminderStanza("x." + feed, Attributes()), true},
      {"an http page", ReminderStanza(feed, Attributes("http://www.social.example/hi")), true},
      {"a local file", ReminderStanza(feed, Attributes("file:///etc/passwd")), true},
      {"width 5000", ReminderStanza(feed, Attributes({}, "5000")), true},
      {"width 99", ReminderStanza(feed, Attributes({}, "99")), true},
      {"height 601", ReminderStanza(feed, Attributes({}, "300", "601")), true},
      {"delay -2", ReminderStanza(feed, Attributes({}, "300", "180", "-2")), true},
      {"delay 600001", ReminderStanza(feed, Attributes({}, "300", "180", "600001")), true},
      {"a width that is no number", ReminderStanza(feed, Attributes({}, "3x0")), true},
      {"no kind",
       ReminderStanza(feed,
                      "width='300' height='180' url='https://a/' delay='1' "
                      "topmost='0'"),
       true},
      {"another namespace", ReminderStanza(feed, Attributes(), "http://else/reminder"), false},
      {"accepted", ReminderStanza(feed + "/svc", Attributes()), true},
      {"delay -1 and the smallest window",
       ReminderStanza(feed, Attributes("https://a.example/", "100", "60", "-1")), true},
  };
  talk_test::FakeTaskClient client;
  auto* task = net::StartTask(std::make_unique<jwtalk::ReminderTask>(&client));
  talk_test::Collector<const jwtalk::Reminder&> reminders;
  task->SignalReminder.connect(&reminders, &talk_test::Collector<const jwtalk::Reminder&>::On);
  for (const Case& c : cases) {
    EXPECT_EQ(client.Deliver(c.xml), c.claimed) << c.what;
  }
  // The collector, and not the result of Deliver, shows what was accepted. The two good rows come
  // last, after all the bad ones.
  ASSERT_EQ(reminders.values.size(), 2U) << "only the last two pass";
  // All fields are compared at once. The text arrives decoded, with "&amp;" turned into "&", and
  // the sender of this reminder carried a resource, which is allowed.
  EXPECT_EQ(reminders.values[0], (jwtalk::Reminder{.kind = 1,
                                                   .width = 300,
                                                   .height = 180,
                                                   .url = "https://www.social.example/hi",
                                                   .delay = 20000,
                                                   .topmost = 1,
                                                   .text = "Welcome & back"}));
  // The value -1 is accepted although -2 is dropped, so the lower bound of the delay lies exactly
  // here. The same reminder also has the smallest window, 100 by 60.
  EXPECT_EQ(reminders.values[1].delay, -1);
  EXPECT_TRUE(client.sent().empty()) << "a reminder is never answered";
  jwbase::SetServiceSettings(saved);
  kerv::ResetGraphSettings();
}

// Prosody stamps every stanza with its sender's address, so the notices come from a user of
// the chat domain here: the test names that domain as the notice domain.
class NoticeThroughProsody : public talk_test::PumpSessionTest {
 protected:
  // The notice domain must be set before the base class starts the session, so that the listener
  // already expects it. The widget application comes first because the test builds a real control
  // later.
  void SetUp() override {
    testing_support::EnsureWidgetApp();
    jwtalk::XmppServiceSettings settings;
    settings.app_notice_domain = jwtalk::ChatServerDomain();
    jwtalk::SetXmppServiceSettings(settings);
    PumpSessionTest::SetUp();
  }
  // Undone in the reverse order: the session ends first, and then the settings go back to their
  // defaults for the tests that follow.
  void TearDown() override {
    PumpSessionTest::TearDown();
    jwtalk::SetXmppServiceSettings(jwtalk::XmppServiceSettings{});
  }
  // The listener is added before sign-on, so no notice can arrive while nobody is listening. The
  // collector is connected to the pump's signal and not to the task itself.
  void BeforeSignOn(talk_test::PumpUser& ann) override {
    ann.pump.AddExtension(std::make_unique<jwtalk::NotifyTalkExtension>());
    ann.pump.SignalAppNotify.connect(&notices_, &talk_test::Collector<const AppNotify&>::On);
  }
  talk_test::Collector<const AppNotify&> notices_;
};

TEST_F(NoticeThroughProsody, APushedNoticeReachesTheToastContent) {
  ASSERT_TRUE(BothAvailable());
  const std::string to = Bare("ann").Str();
  // The stanzas below are written by hand, so the namespace is taken from the service settings to
  // match what the listener looks for.
  const std::string ns = jwtalk::Service().ns_app_notice;
  // Refused first (no icon), then a whole notice: only the second one is raised.
  bob_.SendXml("<message xmlns='jabber:client' type='common' to='" + to + "'><app xmlns='" + ns +
               "'><id>7</id><name>Bad</name><msg>x</msg></app></message>");
  // The ampersand is escaped twice. The XML parser turns "&amp;amp;" into "&amp;", which is still
  // HTML, and building the control then turns that into a plain "&".
  bob_.SendXml("<message xmlns='jabber:client' type='common' to='" + to + "'><app xmlns='" + ns +
               "'><id>42</id><name>Farm</name><icon>farm.png</icon>"
               "<msg>Tom &amp;amp; Jerry &lt;br&gt;ripe</msg></app></message>");
  // The notice travels through the server, so the test has to wait for it. The incomplete one was
  // sent first by the same user, so if it were accepted it would arrive ahead of this one and
  // spoil the count.
  ASSERT_TRUE(talk_test::PumpUser::WaitFor([&] { return !notices_.values.empty(); }));
  ASSERT_EQ(notices_.values.size(), 1u);
  EXPECT_EQ(notices_.values[0], (AppNotify{"42", "Farm", "farm.png", "Tom &amp; Jerry <br>ripe"}));
  EXPECT_TRUE(ann_->messages.empty()) << "the notice is no chat message";

  // The record gets no client, as this test reads the text and opens no link.
  jwtalk::AppNotifyData record(notices_.values[0], nullptr);
  EXPECT_STREQ(record.Caption(), "Farm通知");
  std::unique_ptr<QWidget> ctrl(record.CreateCtrl());
  const QString text = static_cast<ui::RichTextView*>(ctrl.get())->toPlainText();
  // The second decoding has taken place by now: the notice held "&amp;" and the control shows the
  // bare sign.
  EXPECT_TRUE(text.contains("Tom & Jerry")) << text.toStdString();
  EXPECT_TRUE(text.contains("ripe")) << text.toStdString();
}

}  // namespace
