// The photo viewer's hot paths beside their Qt baselines, in the same run:
// - the big-picture step on a 25,000,000-pixel JPEG (6,250 x 4,000): at most 1.1 x
//   QImage::fromData;
// - a 10,000 x 5,000 JPEG, decoded straight at half size: at most 1.0 x fromData followed by
//   scaled(5000, 2500, Qt::SmoothTransformation);
// - a strip of 40 thumbnails (130 x 98) through decode, Photo::GetThumbnail,
//   PhotoCtrl::PrepareImages and the first paint of the bar at 1280 px: at most 2 x decode +
//   scaled(50, 50) + a mirrored drawImage;
// - one slide step of the bar: at most 4 ms.
#include "ctrls/qt_bench_app.h"
#include "photo/image_view_bar.h"
#include "photo/photo.h"
#include "photo/photo_ctrl.h"
#include "photo/picture_decode.h"
#include "ui/ui_clock.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using jwtalk::CachedPhoto;
using jwtalk::ImageViewBar;
using jwtalk::PhotoCtrl;

QApplication& App() {
  QApplication& app = bench_support::App("photo_bench");
  jwtalk::RaiseDecodeLimit();  // as the photo store does: the baselines decode 200 MB pictures
  return app;
}

// A photograph-like JPEG: gradients and noise, so that the decoder has real work.
QByteArray Jpeg(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const unsigned noise = (x * 2654435761u) ^ (y * 40503u);
      line[x] = qRgb((x * 255 / width + (noise & 15)) & 255, (y * 255 / height) & 255,
                     ((x + y) >> 4 ^ (noise >> 8 & 31)) & 255);
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 85);
  return bytes;
}

const std::string& BigJpeg() {
  static const std::string bytes = Jpeg(6250, 4000).toStdString();
  return bytes;
}

const std::string& HugeJpeg() {
  static const std::string bytes = Jpeg(10000, 5000).toStdString();
  return bytes;
}

const std::string& ThumbnailJpeg() {
  static const std::string bytes = Jpeg(130, 98).toStdString();
  return bytes;
}

void BM_BigPictureStep(benchmark::State& state) {
  App();
  (void)BigJpeg();  // made before the clock runs
  for (auto _ : state) {
    const jwtalk::DecodedPicture picture = jwtalk::DecodePicture(BigJpeg());
    benchmark::DoNotOptimize(picture.image.constBits());
  }
}
BENCHMARK(BM_BigPictureStep)->Unit(benchmark::kMillisecond);

void BM_BigPictureFromDataBaseline(benchmark::State& state) {
  App();
  const QByteArray bytes = QByteArray::fromStdString(BigJpeg());
  for (auto _ : state) {
    const QImage image = QImage::fromData(bytes);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_BigPictureFromDataBaseline)->Unit(benchmark::kMillisecond);

void BM_HugePictureStep(benchmark::State& state) {
  App();
  (void)HugeJpeg();
  for (auto _ : state) {
    const jwtalk::DecodedPicture picture = jwtalk::DecodePicture(HugeJpeg());
    benchmark::DoNotOptimize(picture.image.constBits());
  }
}
BENCHMARK(BM_HugePictureStep)->Unit(benchmark::kMillisecond);

void BM_HugePictureFromDataScaledBaseline(benchmark::State& state) {
  App();
  const QByteArray bytes = QByteArray::fromStdString(HugeJpeg());
  for (auto _ : state) {
    const QImage image =
        QImage::fromData(bytes).scaled(5000, 2500, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_HugePictureFromDataScaledBaseline)->Unit(benchmark::kMillisecond);

// A bar of 40 photos at 1280 px, current at index 10, on a clock the benchmark moves.
struct Strip {
  Strip() {
    App();
    std::vector<CachedPhoto> photos;
    for (int i = 0; i < 40; ++i) {
      CachedPhoto photo = cache.Get("p" + std::to_string(i));
      jwbase::PhotoStruct record;
      record.pid = photo->GetPid();
      record.src_small = "http://h/s" + std::to_string(i) + ".jpg";
      photo->Update(record);
      photo->SetImage(jwtalk::DecodePicture(ThumbnailJpeg()).image);
      photos.push_back(photo);
    }
    list.Append(photos);
    bar = std::make_unique<ImageViewBar>(&list, "", nullptr);
    bar->resize(1280, 83);
    bar->gap = 5;
    bar->SelectByPid("p10");
    bar->Arrange();
    clock.Advance(2000);  // the grow is over
    canvas = QImage(1280, 83, QImage::Format_ARGB32_Premultiplied);
  }

  ui::ManualClock clock;
  jwtalk::PhotoCache cache;
  jwtalk::PhotoList list;
  std::unique_ptr<ImageViewBar> bar;
  QImage canvas;
};

void BM_StripOfFortyThumbnails(benchmark::State& state) {
  Strip strip;
  for (auto _ : state) {
    for (const CachedPhoto& photo : strip.list.GetPhotos()) {
      photo->SetImage(jwtalk::DecodePicture(ThumbnailJpeg()).image);  // a fresh thumbnail
      benchmark::DoNotOptimize(photo->GetThumbnail().constBits());
    }
    for (int i = 0; i < 40; ++i) {
      if (PhotoCtrl* ctrl = strip.bar->thumbnail(i)) {
        ctrl->PrepareImages(true);
      }
    }
    strip.bar->render(&strip.canvas);
    benchmark::DoNotOptimize(strip.canvas.constBits());
  }
}
BENCHMARK(BM_StripOfFortyThumbnails)->Unit(benchmark::kMillisecond);

void BM_StripBaseline(benchmark::State& state) {
  App();
  const QByteArray bytes = QByteArray::fromStdString(ThumbnailJpeg());
  QImage canvas(1280, 83, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter painter(&canvas);
    for (int i = 0; i < 40; ++i) {
      const QImage thumb =
          QImage::fromData(bytes).scaled(50, 50, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      painter.drawImage(i * 55, 0, thumb);
      painter.drawImage(i * 55, 50, thumb.mirrored(false, true));
    }
    painter.end();
    benchmark::DoNotOptimize(canvas.constBits());
  }
}
BENCHMARK(BM_StripBaseline)->Unit(benchmark::kMillisecond);

// One 35 ms step of the slide that a step to the next photo starts, with the repaint.
void BM_SlideStep(benchmark::State& state) {
  Strip strip;
  strip.bar->show();
  int steps = 0;
  for (auto _ : state) {
    if (steps % 4 == 0) {
      state.PauseTiming();
      strip.clock.Advance(2000);  // the last move has ended
      strip.bar->Move(steps % 8 == 0 ? 0 : 1);
      state.ResumeTiming();
    }
    strip.clock.Advance(35);
    strip.bar->repaint();
    ++steps;
  }
}
BENCHMARK(BM_SlideStep)->Unit(benchmark::kMillisecond);

}  // namespace
