#pragma once
// The window's chart drawn as PNG bytes without a display (Qt's offscreen platform unless another
// one is chosen): the same widget and geometry the window paints. ketrano-cli reaches it only
// through the module ketrano_chart_png (cli/chart_png_module.h), which --png alone loads.

#include <memory>
#include <string>
#include <vector>

#include "chart/chart_geometry.h"
#include "core/cell_model.h"

class QApplication;

namespace ketrano {

class TChartPngWriter {
 public:
  // Starts the Qt application the chart needs, unless one is running already.
  TChartPngWriter();
  ~TChartPngWriter();

  // The points drawn at width x height pixels in the given view (ketrano-cli's is the default,
  // the window passes its chart's), as the bytes of a PNG file. Raises std::runtime_error with
  // the reason when the image cannot be made or encoded.
  std::string Draw(const std::vector<TIVPoint>& points, int width, int height,
                   const TChartView& view = TChartView());

 private:
  std::unique_ptr<QApplication> Application_;
};

}  // namespace ketrano
