#include "chart/chart_png.h"

#include <QApplication>
#include <QBuffer>
#include <QImageWriter>
#include <QPixmap>
#include <cstdint>
#include <stdexcept>

#include "chart/chart.h"

namespace ketrano {

namespace {

// Qt's PNG writer turns a quality q into zlib level (100 - q) * 9 / 91: 80 gives level 1, zlib's
// fastest that still compresses. At Qt's default (level 4) zlib took some 40% of a large chart's
// time; at level 1 it takes a sixth, for files about a third larger (chart_png_bench).
constexpr int kPngQuality = 80;

}  // namespace

TChartPngWriter::TChartPngWriter(TOffscreenApplication::TFatal fatal) {
  if (QCoreApplication::instance() == nullptr) {
    Application_ = std::make_unique<TOffscreenApplication>(fatal);
  }
}

TChartPngWriter::~TChartPngWriter() = default;

std::string TChartPngWriter::Draw(const std::vector<TIVPoint>& points, int width, int height,
                                  const TChartView& view, const TMeasuredOverlay& measured) {
  return Draw(points, width, height, view, OneMeasuredCurve(measured));
}

std::string TChartPngWriter::Draw(const std::vector<TIVPoint>& points, int width, int height,
                                  const TChartView& view, const TChartCurves& curves) {
  TChart chart;
  new TFastLineSeries(&chart);  // owned by the chart
  chart.resize(width, height);
  chart.SetView(view);
  chart.SetCurves(curves);
  for (const TIVPoint& point : points) chart.AppendPoint(point.Voltage, point.Current);
  const QImage image = chart.grab().toImage();
  if (image.isNull() || image.width() != width || image.height() != height) {
    const std::string failure =
        "no image of " + std::to_string(width) + "x" + std::to_string(height) +
        " pixels could be made";
    // A pixmap that could not be allocated leaves Qt nothing to say but its painter's
    // complaints; an image of the same size tells whether memory was short.
    if (QImage(width, height, QImage::Format_RGB32).isNull()) {
      const std::uint64_t mebibytes = (std::uint64_t{4} * width * height + (1 << 20) - 1) >> 20;
      throw std::runtime_error(failure + ": not enough memory for its " +
                               std::to_string(mebibytes) + " MiB");
    }
    Fail(failure);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  writer.setQuality(kPngQuality);
  if (!writer.write(image)) {
    Fail("cannot encode the PNG: " + writer.errorString().toStdString());
  }
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void TChartPngWriter::Fail(const std::string& reason) const {
  const std::vector<std::string> messages =
      Application_ ? Application_->Messages() : std::vector<std::string>();
  throw std::runtime_error(messages.empty() ? reason
                                            : reason + " (Qt: " + messages.front() + ")");
}

}  // namespace ketrano
