#pragma once
// The window's chart drawn into a PNG file without a display (Qt's offscreen platform unless
// another one is chosen): the same widget and geometry the window paints.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/cell_model.h"

class QApplication;

namespace ketrano {

class TChartPngWriter {
 public:
  // Starts the Qt application the chart needs. Only one may exist at a time.
  TChartPngWriter();
  ~TChartPngWriter();

  // Draws the points at width x height pixels into `file`; the reason when it cannot be written.
  std::optional<std::string> Write(const std::vector<TIVPoint>& points, const std::string& file,
                                   int width, int height);

 private:
  std::unique_ptr<QApplication> Application_;
};

}  // namespace ketrano
