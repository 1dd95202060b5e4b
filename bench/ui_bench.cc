// The run command of the default cell as the user starts it: a click on "実行" until the result
// fields are painted, with the window shown and exposed. Headless (offscreen platform) unless
// QT_QPA_PLATFORM says otherwise; `QT_QPA_PLATFORM=xcb xvfb-run -a ketrano_ui_bench` measures it
// against an X server.

#include <benchmark/benchmark.h>

#include <QTest>

#include "core/cell_model.h"
#include "core/parameters.h"
#include "core/sweep.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/application.h"

namespace {

// Counts the paint events one widget receives.
class TPaintWatch final : public QObject {
 public:
  explicit TPaintWatch(QWidget* widget) { widget->installEventFilter(this); }
  int Count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Count;
    return false;
  }
};

// Handles events until the widget watched has been painted again.
void WaitForPaint(const TPaintWatch& watch, int paintedBefore) {
  while (watch.Count == paintedBefore) QCoreApplication::processEvents();
}

// From the click on "実行" until the FF field, set last, shows its new text on the screen.
void BM_ClickToFieldsPainted(benchmark::State& state) {
  ketrano::TForm1 form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) state.SkipWithError("the window was not exposed");
  TPaintWatch ff(form.Edit11);
  QTest::mouseClick(form.Button1, Qt::LeftButton);  // so that every clear below changes the field
  for (auto _ : state) {
    // The clear command first, so that the run changes the field's text and it must be painted.
    state.PauseTiming();
    form.Button2Click();
    WaitForPaint(ff, ff.Count);
    const int painted = ff.Count;
    state.ResumeTiming();
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    WaitForPaint(ff, painted);
  }
  if (form.Edit8->text() != QStringLiteral("0.66") || form.Series1->Count() != 99) {
    state.SkipWithError("the default run did not give its results");
  }
}
BENCHMARK(BM_ClickToFieldsPainted)->Unit(benchmark::kMillisecond);

// The same run without the window: the sweep and the figures of merit alone, for the window's
// share of the figure above.
void BM_SweepAndResultsOnly(benchmark::State& state) {
  class TSink final : public ketrano::TSweepListener {
   public:
    explicit TSink(ketrano::TCellResults& results) : Results_(results) {}
    void OnProgress(int value) override { benchmark::DoNotOptimize(value); }
    void OnPoint(const ketrano::TIVPoint& point) override {
      // Every update formatted, as the window shows it.
      for (const ketrano::TResultKind kind : Results_.Accept(point)) {
        benchmark::DoNotOptimize(Results_.Update(kind));
      }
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
    for (const ketrano::TResultKind kind : results.Finish()) {
      benchmark::DoNotOptimize(results.Update(kind));
    }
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
