// The run command of the default cell as the user starts it: a click on "実行" until the result
// fields are filled and the progress bar is back at 0. Runs headless (offscreen platform).

#include <benchmark/benchmark.h>

#include <QTest>

#include "core/cell_model.h"
#include "core/parameters.h"
#include "core/sweep.h"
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

// The same run without the window: the sweep and the figures of merit alone, for the window's
// share of the figure above.
void BM_SweepAndResultsOnly(benchmark::State& state) {
  class TSink final : public ketrano::TSweepListener {
   public:
    explicit TSink(ketrano::TCellResults& results) : Results_(results) {}
    void OnProgress(int value) override { benchmark::DoNotOptimize(value); }
    void OnPoint(const ketrano::TIVPoint& point) override {
      benchmark::DoNotOptimize(Results_.Accept(point));
    }
    void OnMathError(std::string_view, std::string_view) override {}

   private:
    ketrano::TCellResults& Results_;
  };
  const ketrano::TCellParameters parameters =
      ketrano::ParseParameters(ketrano::StartTexts("."), ".");
  for (auto _ : state) {
    ketrano::TCellResults results(parameters, ".");
    TSink sink(results);
    ketrano::RunSweep(parameters, sink);
    benchmark::DoNotOptimize(results.Finish());
  }
}
BENCHMARK(BM_SweepAndResultsOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ketrano::TApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
