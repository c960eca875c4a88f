// The yardstick of the browser host's start: a web view alone, on a profile that keeps nothing,
// loading the page given on the command line; it says "loaded" and ends when the page is done.
#include <QApplication>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  if (argc < 2) {
    return 2;
  }
  QWebEngineProfile profile;
  QWebEngineView view;
  view.setPage(new QWebEnginePage(&profile, &view));
  view.setGeometry(100, 100, 600, 400);
  QObject::connect(view.page(), &QWebEnginePage::loadFinished, [&](bool) {
    std::printf("loaded\n");
    std::fflush(stdout);
    QCoreApplication::exit(0);
  });
  view.show();
  view.load(QUrl(QString::fromLocal8Bit(argv[1])));
  const int status = QApplication::exec();
  delete view.page();
  return status;
}
