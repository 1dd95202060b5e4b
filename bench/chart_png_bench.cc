// The PNG of a large chart (1600x1284, the default cell): the whole drawing as --png makes it,
// and the encoding alone at three qualities.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImageWriter>

#include "chart/chart_png.h"
#include "core/parameters.h"
#include "report/run_report.h"

namespace {

constexpr int kWidth = 1600;   // px
constexpr int kHeight = 1284;  // px

void Draw(benchmark::State& state) {
  ketrano::TChartPngWriter writer;
  const auto points = ketrano::RunCell(ketrano::StartTexts(".")).Points;
  std::size_t bytes = 0;
  for (auto _ : state) bytes = writer.Draw(points, kWidth, kHeight).size();
  state.counters["png_KiB"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(Draw)->Unit(benchmark::kMillisecond);

void Encode(benchmark::State& state) {
  ketrano::TChartPngWriter writer;
  const std::string png =
      writer.Draw(ketrano::RunCell(ketrano::StartTexts(".")).Points, kWidth, kHeight);
  QImage image;
  image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()));
  image = image.convertToFormat(QImage::Format_RGB32);  // as the widget's grab gives it
  qint64 bytes = 0;
  for (auto _ : state) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter encoder(&buffer, "png");
    encoder.setQuality(static_cast<int>(state.range(0)));
    encoder.write(image);
    bytes = data.size();
  }
  state.counters["png_KiB"] = static_cast<double>(bytes) / 1024;
}
// Quality 50 is Qt's default (zlib level 4), 80 the writer's (level 1), 100 no compression at
// all: the floor that row filtering and copying cost.
BENCHMARK(Encode)->Arg(50)->Arg(80)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
