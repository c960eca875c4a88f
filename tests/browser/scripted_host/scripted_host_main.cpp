// A stand-in for the browser host that tests script: it says hello to the control that started
// it, relays every message it receives to the test's own channel, and on the test's word posts
// or sends what the test asks of it, stalls, or ends.
#include "browser/scripted_host/scripted_host_words.h"
#include "platform/browser_protocol.h"
#include "platform/message_channel.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// One relayed message as a line of text: "MESSAGE WPARAM LPARAM SENDER_PID|DATA".
std::string RelayLine(const platform::ChannelMessage& message) {
  return std::to_string(message.message) + " " + std::to_string(message.wparam) + " " +
         std::to_string(message.lparam) + " " + std::to_string(message.sender_pid) + "|" +
         message.data;
}

}  // namespace

int main(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    line += std::string(argv[i]) + " ";
  }
  const auto owner = static_cast<platform::WindowHandle>(platform::ReadHandleValue(
      platform::GetCommandLineValue(platform::SplitCommandLine(line), "hwnd")));
  const char* relay_text = std::getenv(testing_support::kScriptedHostRelayVariable);
  const auto relay = static_cast<platform::WindowHandle>(
      relay_text != nullptr ? std::strtoul(relay_text, nullptr, 10) : 0);
  auto channel = platform::MessageChannel::Create();
  if (owner == 0 || relay == 0 || !channel) {
    return 2;
  }
  const auto relay_message = [relay](const std::string& text) {
    (void)platform::SendCopyData(relay, 0, text.data(), text.size(), 5s);
  };
  relay_message("started " + std::to_string(channel->handle()) + " " + std::to_string(getpid()));
  if (std::getenv(testing_support::kScriptedHostSilentVariable) == nullptr) {
    (void)platform::PostChannelMessage(owner, platform::WM_BROWSER_HELLO, channel->handle(), 0);
  }

  bool running = true;
  while (running) {
    channel->WaitAndDispatch(1s, [&](const platform::ChannelMessage& message) -> uint32_t {
      if (message.message != platform::kCopyDataMessage ||
          message.wparam != testing_support::kScriptedHostCommand) {
        relay_message(RelayLine(message));
        return 0;
      }
      std::istringstream words(message.data);
      std::string verb;
      words >> verb;
      if (verb == "post") {
        uint32_t code = 0, wparam = 0, lparam = 0;
        words >> code >> wparam >> lparam;
        (void)platform::PostChannelMessage(owner, code, wparam, lparam);
      } else if (verb == "copy") {
        uint32_t code = 0, extra = 0;
        words >> code >> extra;
        std::string text;
        std::getline(words, text);
        if (!text.empty() && text.front() == ' ') {
          text.erase(0, 1);
        }
        const std::string data = platform::EncodeCopyData(extra, text);
        (void)platform::SendCopyData(owner, code, data.data(), data.size(), 5s);
      } else if (verb == "raw") {  // a record shorter than its extra number
        uint32_t code = 0;
        words >> code;
        (void)platform::SendCopyData(owner, code, "ab", 2, 5s);
      } else if (verb == "stall") {
        std::this_thread::sleep_for(60s);  // killed by the test long before
      } else if (verb == "exit") {
        running = false;
      }
      return 0;
    });
  }
  return 0;
}
