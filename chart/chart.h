#pragma once
// The characteristic chart: a flat chart with fixed axes and one red line series, and the curves
// beside it when any are shown (TChartCurves: measured curves, kept runs, a family). TChart
// measures its fonts, lets LayoutChart (chart_geometry.h) place everything and paints the result;
// the series' changes only mark it for repainting.

#include <QFont>
#include <QObject>
#include <QWidget>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "chart/chart_curves.h"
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

  // The curves beside the series (none by default); each change marks the chart for repainting.
  void SetCurves(TChartCurves curves);
  const TChartCurves& Curves() const { return Curves_; }
  // The measured curve the fit works on (TChartCurves::Target); an empty one when none is shown.
  const TMeasuredOverlay& Measured() const;
  // The first measured curve's markers' and fitted line's colour.
  static QColor MeasuredColor() { return CurveColor(0); }
  static QColor CurveColor(std::size_t style);

  // Where the legend's lines stand at the chart's size and ranges, in the order of
  // LegendEntries; none when no curve is named.
  TLegendRowsLayout LegendLayout() const;

  // "全体を表示": shows every point of the series and of the curves (WholeViewRanges); the ranges
  // before stay saved for the up-left drag. Nothing changes when there is no point.
  void ShowWhole();
  // Shows the whole when the view misses most of `added`, points of a curve just added
  // (ViewShowsMostOf), and remembers the view before.
  void BringIntoView(const std::vector<TIVPoint>& added);
  // The curves brought into view are gone: the view before returns, unless the view has been
  // changed since it was brought.
  void ReleaseBroughtView();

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
  // A left click (pressed and released on one legend line, too short a drag to zoom) on the
  // legend line of the measured curve with this index in Curves().Measured.
  void MeasuredLegendClicked(std::size_t measured);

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
  // The lines, then the measured curves' fitted lines and markers (below the red line); the
  // legend goes above the red line, in a corner the curves leave empty.
  void PaintCurves(QPainter& painter, const TChartLayout& layout) const;
  struct TLegendPlan {
    std::vector<TLegendEntry> Entries;  // as many as fit
    std::vector<QString> Texts;         // elided to the legend's room
    int SampleWidth = 0;                // px
    TLegendRowsLayout Rows;
  };
  TLegendPlan PlanLegend(const TChartLayout& layout) const;
  void PaintLegend(QPainter& painter, const TLegendPlan& plan) const;
  // The measured curve whose legend line holds both pixels.
  std::optional<std::size_t> MeasuredLegendAt(TPixelPoint press, TPixelPoint release) const;

  std::vector<TFastLineSeries*> SeriesList_;
  TZoomState Zoom_;
  TBroughtView Brought_;
  TChartCurves Curves_;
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
