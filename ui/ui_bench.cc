// The run command of the default cell as the user starts it: a click on "実行" until the result
// fields are filled and the progress bar is back at 0. Runs headless (offscreen platform).

#include <benchmark/benchmark.h>

#include <QTest>

#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/application.h"

namespace {

void BM_ClickToFieldsFilled(benchmark::State& state) {
  ketrano::TForm1 form;
  form.show();
  for (auto _ : state) {
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    benchmark::DoNotOptimize(form.Edit11->text());
  }
  if (form.Edit8->text() != QStringLiteral("0.66") || form.Series1->Count() != 99) {
    state.SkipWithError("the default run did not give its results");
  }
}
BENCHMARK(BM_ClickToFieldsFilled)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ketrano::TApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
