/*
 * Makes the data the photo tests serve and directs requests to it: one-colour pictures encoded in
 * memory, and album answers in JSON whose picture addresses lead back to the test server. GraphAt
 * points the Graph layer at that server and resets its settings when it ends.
 */
#include "photo_test_env.h"

#include "social/graph_settings.h"

#include <QBuffer>
#include <QByteArray>

namespace photo_test {

std::string EncodedPicture(int width, int height, QColor colour, const char* format) {
  QImage image(width, height, QImage::Format_RGB888);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes.toStdString();
}

GraphAt::GraphAt(const testing_support::HttpTestServer& server) {
  // Starts from the current settings, so the address is the only one that changes.
  kerv::GraphSettings settings = kerv::GetGraphSettings();
  settings.graph_api = server.Url("");
  kerv::SetGraphSettings(settings);
}

GraphAt::~GraphAt() { kerv::ResetGraphSettings(); }

std::string AlbumAnswer(const testing_support::HttpTestServer& server,
                        const std::vector<std::string>& pids) {
  std::string data;
  for (const auto& pid : pids) {
    if (!data.empty()) {
      data += ",";
    }
    data += R"({"pid":")" + pid + R"(","src_small":")" + server.Url("/small/" + pid + ".png") +
            R"(","src":"","src_big":")" + server.Url("/big/" + pid + ".png") +
            R"(","caption":"Photo )" + pid + R"("})";
  }
  return R"({"data":[)" + data + "]}";
}

}  // namespace photo_test
