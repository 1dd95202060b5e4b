#pragma once
// The characteristic chart: a flat chart with fixed axes and one red line series, and a measured
// curve beside it when one is shown (TMeasuredOverlay). TChart
// measures its fonts, lets LayoutChart (chart_geometry.h) place everything and paints the result;
// the series' changes only mark it for repainting.

#include <QFont>
#include <QObject>
#include <QWidget>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "chart/chart_geometry.h"

class QPainter;

namespace ketrano {

class TChart;

// One point of a line series. Every point is drawn in the series' colour and carries no label,
// so a point is its position alone.
struct TChartPoint {
  double X = 0;  // V
  double Y = 0;  // A
};

// A line series without marks: its points are kept in ascending X order.
class TFastLineSeries : public QObject {
  Q_OBJECT
 public:
  explicit TFastLineSeries(TChart* owner);

  // Stores the point in X order (see OrderedInsertIndex) and returns its index.
  std::size_t AddXY(double x, double y);
  void Clear();

  const std::vector<TChartPoint>& Points() const { return Points_; }
  std::size_t Count() const { return Points_.size(); }
  QColor SeriesColor() const { return Qt::red; }

 private:
  TChart* Owner_;
  std::vector<TChartPoint> Points_;
  std::vector<double> Xs_;  // the X values, for the ordered insert
};

class TChart : public QWidget {
  Q_OBJECT
 public:
  explicit TChart(QWidget* parent = nullptr);

  // The series in the order they were added; the window's chart holds exactly one.
  const std::vector<TFastLineSeries*>& SeriesList() const { return SeriesList_; }

  // Empties the first series and marks the chart for repainting.
  void ClearSeries();
  // Appends (voltage, current) to the first series; returns the index it was stored at.
  std::size_t AppendPoint(double voltage, double current);

  // Separators of the axis labels.
  void SetSeparators(const TDecimalSeparator& decimalSeparator, const std::string& groupSeparator);

  // The measured curve beside the series (nothing by default); each change marks the chart for
  // repainting.
  void SetMeasured(TMeasuredOverlay measured);
  void ClearMeasured();
  const TMeasuredOverlay& Measured() const { return Measured_; }
  // The markers' and the fitted line's colour.
  static QColor MeasuredColor() { return QColor(0, 128, 0); }

  // "全体を表示": shows every point of the series and of the measured curve (WholeViewRanges);
  // the ranges before stay saved for the up-left drag. Nothing changes when there is no point.
  void ShowWhole();

  const TZoomState& Zoom() const { return Zoom_; }
  // The ranges and separators together, so that another chart can show the same.
  TChartView View() const { return {Zoom_, DecimalSeparator_, GroupSeparator_}; }
  void SetView(const TChartView& view);
  // Where everything goes at the current size, fonts and ranges.
  TChartLayout Layout() const;

  // Draws the chart at its size, from (0, 0), with whatever transform the painter has: the
  // screen's paint event, and the printer, where it stays lines and text rather than an image.
  void Paint(QPainter& painter) const;

  QFont TitleFont() const { return TitleFont_; }
  QFont AxisFont() const { return AxisFont_; }

  // Where an exception that leaves one of the chart's event handlers goes. Each handler catches
  // at its own boundary and hands the exception to the sink, so that none unwinds through Qt's
  // event dispatch, which does not promise to clean up when one does; the window shows it in
  // its error box. Without a sink it is thrown on to the application's last resort.
  void SetHandlerExceptionSink(std::function<void(std::exception_ptr)> sink);

 signals:
  // A still right click (TRightClick, with Qt's start drag distance) anywhere on the chart, at
  // this place on the screen. Qt's own context-menu event is switched off, so this is the chart's
  // only menu request; a right drag scrolls instead.
  void ContextMenuRequested(QPoint globalPos);
  // The key Home while the chart has the focus (it takes it by a click): the window shows the
  // whole curve.
  void WholeViewRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend class TFastLineSeries;
  void AddSeries(TFastLineSeries* series);
  // The catch of each event handler: hands the exception to the sink.
  void HandlerFailed(std::exception_ptr error);
  // The measured curve's line and markers, then its legend (above the red line, in a corner the
  // curve leaves empty).
  void PaintMeasured(QPainter& painter, const TChartLayout& layout) const;
  void PaintLegend(QPainter& painter, const TChartLayout& layout) const;

  std::vector<TFastLineSeries*> SeriesList_;
  TZoomState Zoom_;
  TMeasuredOverlay Measured_;
  QFont TitleFont_;
  QFont AxisFont_;
  TDecimalSeparator DecimalSeparator_;
  std::string GroupSeparator_ = ",";

  enum class TDrag { None, Zoom, Scroll };
  TDrag Drag_ = TDrag::None;
  TPixelPoint DragStart_;
  TPixelPoint DragLast_;
  TRightClick RightClick_;
  std::function<void(std::exception_ptr)> HandlerExceptionSink_;
};

}  // namespace ketrano
