#pragma once
// The window's chart drawn as PNG bytes without a display: the same widget and geometry the window
// paints. ketrano-cli reaches it only through the module ketrano_chart_png
// (cli/chart_png_module.h), which --png alone loads.

#include <memory>
#include <string>
#include <vector>

#include "chart/chart_curves.h"
#include "chart/chart_geometry.h"
#include "chart/offscreen_application.h"
#include "core/cell_model.h"

namespace ketrano {

class TChartPngWriter {
 public:
  // Starts the Qt application the chart needs unless one is running already (the window's): an
  // offscreen one (offscreen_application.h), whatever the environment says. `fatal` ends the
  // program where Qt would abort.
  explicit TChartPngWriter(TOffscreenApplication::TFatal fatal = nullptr);
  ~TChartPngWriter();

  // The points drawn at width x height pixels in the given view (ketrano-cli's is the default,
  // the window passes its chart's), as the bytes of a PNG file. Raises std::runtime_error with
  // the reason when the image cannot be made or encoded (with the first of Qt's warnings, when
  // the writer started the application and Qt gave one).
  // A measured curve, when given, is drawn as the window's chart draws it.
  std::string Draw(const std::vector<TIVPoint>& points, int width, int height,
                   const TChartView& view = TChartView(),
                   const TMeasuredOverlay& measured = TMeasuredOverlay());
  // The same with every curve the chart shows beside its points.
  std::string Draw(const std::vector<TIVPoint>& points, int width, int height,
                   const TChartView& view, const TChartCurves& curves);

 private:
  [[noreturn]] void Fail(const std::string& reason) const;

  std::unique_ptr<TOffscreenApplication> Application_;
};

}  // namespace ketrano
