/*
 * Paints measured points into a PNG through the same chart widget that the window shows. The
 * constructor first settles the environment and then starts the QApplication, which must exist
 * before Write can build a widget. Each Write uses a fresh chart, so no points carry over between
 * calls.
 */
#include "chart_png.h"

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPixmap>

#include "ui/chart.h"

namespace ketrano {

namespace {

// QApplication keeps referring to argc and argv for as long as it lives, so these cannot be locals
// of the constructor.
int gArgc = 1;
char gProgramName[] = "ketrano-cli";
char* gArgv[] = {gProgramName, nullptr};

}  // namespace

TChartPngWriter::TChartPngWriter() {
  // Qt picks its platform while QApplication is constructed, so this has to come first. An empty
  // value counts as unset.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    // Qt wants a private runtime directory and warns on stderr without one.
    const QString runtime = QDir::tempPath() + "/runtime-ketrano-" + QString::number(getuid());
    if (QDir().mkpath(runtime)) {
      QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner);
      qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    }
  }
  Application_ = std::make_unique<QApplication>(gArgc, gArgv);
}

TChartPngWriter::~TChartPngWriter() = default;

std::optional<std::string> TChartPngWriter::Write(const std::vector<TIVPoint>& points,
                                                  const std::string& file, int width,
                                                  int height) {
  TChart chart;
  new TFastLineSeries(&chart);  // owned by the chart
  chart.resize(width, height);
  for (const TIVPoint& point : points) chart.AppendPoint(point.Voltage, point.Current);
  QImageWriter writer(QString::fromStdString(file), "png");
  if (!writer.write(chart.grab().toImage())) {
    return "cannot write " + file + ": " + writer.errorString().toStdString();
  }
  return std::nullopt;
}

}  // namespace ketrano
