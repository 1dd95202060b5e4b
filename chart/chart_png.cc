#include "chart/chart_png.h"

#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPixmap>
#include <stdexcept>

#include "chart/chart.h"

namespace ketrano {

namespace {

int gArgc = 1;
char gProgramName[] = "ketrano-cli";
char* gArgv[] = {gProgramName, nullptr};

// Qt's PNG writer turns a quality q into zlib level (100 - q) * 9 / 91: 80 gives level 1, zlib's
// fastest that still compresses. At Qt's default (level 4) zlib took some 40% of a large chart's
// time; at level 1 it takes a sixth, for files about a third larger (chart_png_bench).
constexpr int kPngQuality = 80;

}  // namespace

TChartPngWriter::TChartPngWriter() {
  if (QCoreApplication::instance() != nullptr) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    // Qt wants a private runtime directory and warns on stderr without one.
    const QString runtime = QDir::tempPath() + "/runtime-ketrano-" + QString::number(getuid());
    if (QDir().mkpath(runtime)) {
      QFile::setPermissions(
          runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
      qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    }
  }
  Application_ = std::make_unique<QApplication>(gArgc, gArgv);
}

TChartPngWriter::~TChartPngWriter() = default;

std::string TChartPngWriter::Draw(const std::vector<TIVPoint>& points, int width, int height,
                                  const TChartView& view) {
  TChart chart;
  new TFastLineSeries(&chart);  // owned by the chart
  chart.resize(width, height);
  chart.SetView(view);
  for (const TIVPoint& point : points) chart.AppendPoint(point.Voltage, point.Current);
  const QImage image = chart.grab().toImage();
  if (image.isNull() || image.width() != width || image.height() != height) {
    throw std::runtime_error("no image of " + std::to_string(width) + "x" + std::to_string(height) +
                             " pixels could be made");
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  writer.setQuality(kPngQuality);
  if (!writer.write(image)) {
    throw std::runtime_error("cannot encode the PNG: " + writer.errorString().toStdString());
  }
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace ketrano
