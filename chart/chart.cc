/*
 * Paints the characteristic chart and turns mouse and key input into zooming, scrolling and
 * signals. Changes to the series, curves, ranges or separators are stored and followed by
 * update(); the next paint event computes a new layout from the widget's size, fonts and Zoom_ and
 * draws from it. Hit tests and drags compute the layout again the same way, so they find things
 * where a paint in the same state puts them. Drag_, DragStart_ and DragLast_ carry one drag from
 * press to release, while RightClick_ decides beside them whether a right press was a click.
 * Exceptions from the event handlers end in HandlerFailed.
 */
#include "chart/chart.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <initializer_list>

#include "chart/fonts.h"

namespace ketrano {

// The chart becomes the QObject parent and deletes the series with its other children; the plain
// pointers in SeriesList_ own nothing.
TFastLineSeries::TFastLineSeries(TChart* owner) : QObject(owner), Owner_(owner) {
  owner->AddSeries(this);
}

// One index serves both vectors, so Points_[i].X equals Xs_[i] at each i. An insert before the end
// shifts the later points: with 0 and 0.2 stored, 0.1 goes in at index 1 and 0.2 moves to 2, so an
// index returned earlier may then name another point.
std::size_t TFastLineSeries::AddXY(double x, double y) {
  const std::size_t index = OrderedInsertIndex(Xs_, x);
  Points_.insert(Points_.begin() + static_cast<std::ptrdiff_t>(index), TChartPoint{x, y});
  Xs_.insert(Xs_.begin() + static_cast<std::ptrdiff_t>(index), x);
  Owner_->update();
  return index;
}

// Both vectors must be emptied together: values left in Xs_ would give the next AddXY an index
// past the end of Points_.
void TFastLineSeries::Clear() {
  Points_.clear();
  Xs_.clear();
  Owner_->update();
}

TChart::TChart(QWidget* parent)
    : QWidget(parent), TitleFont_(MinchoFont()), AxisFont_(MinchoFont()) {
  // Every right press and release reaches the mouse handlers, and no QContextMenuEvent is sent.
  setContextMenuPolicy(Qt::PreventContextMenu);
}

// The order of registration matters: the first series is the one that ClearSeries and AppendPoint
// work on and that Paint and the legend show.
void TChart::AddSeries(TFastLineSeries* series) { SeriesList_.push_back(series); }

void TChart::SetHandlerExceptionSink(std::function<void(std::exception_ptr)> sink) {
  HandlerExceptionSink_ = std::move(sink);
}

void TChart::HandlerFailed(std::exception_ptr error) {
  // What is thrown here leaves the calling handler as well, because a function try block does not
  // catch what its own catch clause throws.
  if (!HandlerExceptionSink_) std::rethrow_exception(error);
  HandlerExceptionSink_(error);
}

// at(0) throws std::out_of_range while no series is registered; AppendPoint does the same.
void TChart::ClearSeries() { SeriesList_.at(0)->Clear(); }

std::size_t TChart::AppendPoint(double voltage, double current) {
  return SeriesList_.at(0)->AddXY(voltage, current);
}

// The ranges stay as they are, so curves outside them remain out of sight until the view changes,
// for instance through BringIntoView.
void TChart::SetCurves(TChartCurves curves) {
  Curves_ = std::move(curves);
  update();
}

const TMeasuredOverlay& TChart::Measured() const {
  // Static, so that the reference returned stays valid when there is no target. A reference into
  // Curves_ holds only until the next SetCurves.
  static const TMeasuredOverlay kNone;
  const std::optional<std::size_t> target = Curves_.Target();
  return target ? Curves_.Measured[*target] : kNone;
}

QColor TChart::CurveColor(std::size_t style) {
  const TCurveColour& c = ketrano::CurveColour(style);
  return QColor(c.Red, c.Green, c.Blue);
}

void TChart::ShowWhole() {
  // The curves' points and the series' points go into one list, so that a single pair of ranges
  // covers them all.
  std::vector<TIVPoint> points = CurvePoints(Curves_);
  for (const TFastLineSeries* series : SeriesList_) {
    for (const TChartPoint& p : series->Points()) points.push_back({p.X, p.Y});
  }
  if (const std::optional<TChartRanges> ranges = WholeViewRanges(points)) {
    Zoom_.Show(*ranges);
    update();
  }
}

void TChart::BringIntoView(const std::vector<TIVPoint>& added) {
  if (ViewShowsMostOf(Zoom_.Ranges(), added)) return;
  // The copy must be taken before ShowWhole changes Zoom_. Brought_ receives the state before and
  // the state after, which lets Release tell whether the view has been changed since.
  const TZoomState before = Zoom_;
  ShowWhole();
  Brought_.Brought(before, Zoom_);
}

void TChart::ReleaseBroughtView() {
  if (const std::optional<TZoomState> back = Brought_.Release(Zoom_)) {
    // The complete zoom state is put back, not just its current ranges.
    Zoom_ = *back;
    update();
  }
}

void TChart::keyPressEvent(QKeyEvent* event) try {
  // The modifiers are compared exactly, so Home together with Shift or Ctrl goes on to QWidget
  // like any other key.
  if (event->key() == Qt::Key_Home && event->modifiers() == Qt::NoModifier) {
    emit WholeViewRequested();
    return;
  }
  QWidget::keyPressEvent(event);
} catch (...) {
  HandlerFailed(std::current_exception());
}

// Separators change the width of the labels and so possibly the layout; a repaint is enough,
// because Layout reads them anew each time.
void TChart::SetSeparators(const TDecimalSeparator& decimalSeparator,
                           const std::string& groupSeparator) {
  DecimalSeparator_ = decimalSeparator;
  GroupSeparator_ = groupSeparator;
  update();
}

void TChart::SetView(const TChartView& view) {
  Zoom_ = view.Zoom;
  // SetSeparators also requests the repaint for the new ranges, so Zoom_ needs no update() of its
  // own.
  SetSeparators(view.DecimalSeparator, view.GroupSeparator);
}

namespace {

// The metrics are captured by value, so the function returned does not depend on the font
// reference. The height is the font's, not the text's own, so all texts in one font measure
// equally high.
TMeasureText MeasureWith(const QFont& font) {
  return [metrics = QFontMetrics(font)](std::string_view utf8) {
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    return TTextSize{metrics.horizontalAdvance(text), metrics.height()};
  };
}

// Right and Bottom are the last pixels inside the box, hence the constructor from two corners:
// Left 10 and Right 14 give a width of 5.
QRect ToQRect(const TPixelRect& r) { return QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom)); }

QString ToQString(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

// Nothing is cached: each call measures and places everything again. Code that needs several
// positions should take them from one layout.
TChartLayout TChart::Layout() const {
  TChartLayoutInput input;
  input.Width = width();
  input.Height = height();
  input.Ranges = Zoom_.Ranges();
  input.MeasureTitle = MeasureWith(TitleFont_);
  input.MeasureAxis = MeasureWith(AxisFont_);
  input.DecimalSeparator = DecimalSeparator_;
  input.GroupSeparator = GroupSeparator_;
  return LayoutChart(input);
}

void TChart::paintEvent(QPaintEvent*) try {
  QPainter painter(this);
  Paint(painter);
  // The zoom rectangle is drawn here and not in Paint, so that a printout made through Paint
  // cannot contain it.
  if (Drag_ == TDrag::Zoom) {
    painter.save();
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    // A drag to the left or upwards gives a rectangle of negative size; normalized() swaps its
    // corners so that it is drawn the same way.
    painter.drawRect(QRect(QPoint(DragStart_.X, DragStart_.Y), QPoint(DragLast_.X, DragLast_.Y))
                         .normalized());
    painter.restore();
  }
} catch (...) {
  HandlerFailed(std::current_exception());
}

// Draws from back to front, so the order of the blocks decides what covers what. Pens, fonts,
// clips and the rotation are set between save and restore and do not reach the next block or the
// caller's painter.
void TChart::Paint(QPainter& painter) const {
  const TChartLayout layout = Layout();
  const TPixelRect& plot = layout.Plot;

  painter.fillRect(rect(), palette().color(QPalette::Button));
  painter.save();
  // Light on the top and left and dark on the bottom and right make a raised edge. The far lines
  // lie at width() - 1 and height() - 1, the last pixels inside the widget.
  painter.setPen(palette().color(QPalette::Light));
  painter.drawLine(0, 0, width() - 1, 0);
  painter.drawLine(0, 0, 0, height() - 1);
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawLine(0, height() - 1, width() - 1, height() - 1);
  painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
  painter.restore();

  painter.save();
  painter.setFont(TitleFont_);
  painter.setPen(Qt::blue);
  painter.drawText(ToQRect(layout.Title.Box), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   ToQString(layout.Title.Text));
  painter.restore();

  painter.save();
  painter.setPen(QPen(Qt::gray, 1, Qt::DotLine));
  // The comparisons are strict so that no grid line falls on the frame: with plot.Left at 50, a
  // tick at 50 gets none and one at 51 does. The lines also stop one pixel short of the frame at
  // both ends.
  for (int x : layout.Bottom.Ticks) {
    if (x > plot.Left && x < plot.Right) painter.drawLine(x, plot.Top + 1, x, plot.Bottom - 1);
  }
  for (int y : layout.Left.Ticks) {
    if (y > plot.Top && y < plot.Bottom) painter.drawLine(plot.Left + 1, y, plot.Right - 1, y);
  }
  painter.restore();

  painter.save();
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRect(plot.Left, plot.Top, plot.Width(), plot.Height()));
  painter.restore();

  for (const TAxisLayout* axis : {&layout.Bottom, &layout.Left}) {
    painter.fillRect(ToQRect(axis->Line), Qt::black);
    for (const TPixelRect& mark : axis->TickMarks) painter.fillRect(ToQRect(mark), Qt::gray);
    for (const TPixelRect& mark : axis->MinorMarks) painter.fillRect(ToQRect(mark), Qt::gray);
  }
  // The axes stand inside the plot, so grid lines, the frame and the other axis' line run where
  // the labels are; each label covers them with its own box in the chart's colour. The boxes end
  // before the ticks (kTextGap), so no tick is covered. All boxes go first: where the placement
  // puts a label of one axis onto one of the other (the bottom axis' "0" onto the left axis'
  // "-0.001" at the start size), both stay readable as before, and only the lines go.
  const std::vector<const TPlacedText*> labels = [&layout] {
    std::vector<const TPlacedText*> all;
    for (const TAxisLayout* axis : {&layout.Bottom, &layout.Left}) {
      for (const TPlacedText& label : axis->Labels) all.push_back(&label);
    }
    return all;
  }();
  for (const TPlacedText* label : labels) {
    painter.fillRect(ToQRect(label->Box), palette().color(QPalette::Button));
  }
  painter.save();
  painter.setFont(AxisFont_);
  painter.setPen(Qt::black);
  for (const TPlacedText* label : labels) {
    painter.drawText(ToQRect(label->Box), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     ToQString(label->Text));
  }
  painter.restore();

  painter.save();
  painter.setFont(AxisFont_);
  painter.setPen(Qt::black);
  painter.drawText(ToQRect(layout.Bottom.Title.Box),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   ToQString(layout.Bottom.Title.Text));
  // The painter's origin moves to the lower left corner of the box and turns by -90 degrees, so
  // its x axis runs up the screen and its y axis to the right. The text rectangle therefore swaps
  // the sides of the box. A box from (4, 100) to (15, 179) puts the origin at (4, 180), just below
  // its last row, and gives a rectangle 80 wide and 12 high.
  const TPixelRect& turned = layout.Left.Title.Box;
  painter.translate(turned.Left, turned.Bottom + 1);
  painter.rotate(-90);
  painter.drawText(QRect(0, 0, turned.Bottom - turned.Top + 1, turned.Right - turned.Left + 1),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   ToQString(layout.Left.Title.Text));
  painter.restore();

  // One pixel inside the frame on each side, so that the clipped red line cannot paint over it.
  const QRect inside(QPoint(plot.Left + 1, plot.Top + 1), QPoint(plot.Right - 1, plot.Bottom - 1));
  if (!Curves_.Empty()) PaintCurves(painter, layout);

  const TFastLineSeries* series = SeriesList_.empty() ? nullptr : SeriesList_.front();
  // A single point makes no line. PlanLegend applies the same limit, so the run's legend entry and
  // the red line appear together.
  if (series != nullptr && series->Count() >= 2) {
    const TPlotScale scale = ScaleOf(layout);
    QPolygonF line;
    line.reserve(static_cast<qsizetype>(series->Count()));
    // Points outside the plot are kept, because a segment from one of them may still cross it; the
    // clip cuts the line at the frame.
    for (const TChartPoint& point : series->Points()) {
      line.append(QPointF(scale.X.ToPixel(point.X), scale.Y.ToPixel(point.Y)));
    }
    painter.save();
    painter.setClipRect(inside);
    painter.setPen(QPen(series->SeriesColor(), 1));
    painter.drawPolyline(line);
    painter.restore();
  }
  if (!Curves_.Empty()) {
    const TLegendPlan legend = PlanLegend(layout);
    // Curves without names give no entries, and without this test an empty box would be drawn for
    // them.
    if (!legend.Entries.empty()) PaintLegend(painter, legend);
  }
}

namespace {

constexpr int kMarkerDiameter = 5;      // px, the open circle's
constexpr double kShapeRadius = 3;      // px, half the other markers' width
constexpr int kLegendLineSample = 16;   // px, a line's sample in the legend
constexpr int kChosenTintAlpha = 48;    // of 255, the chosen legend line's background

// Draws with the painter's current pen and brush. The markers are open only because both callers
// set Qt::NoBrush first.
void DrawMarker(QPainter& painter, QPointF c, TMarkerShape shape) {
  const double r = kShapeRadius;
  const auto polygon = [&painter](std::initializer_list<QPointF> corners) {
    painter.drawPolygon(QPolygonF(corners));
  };
  const auto cross = [&] {
    painter.drawLine(QPointF(c.x() - r, c.y() - r), QPointF(c.x() + r, c.y() + r));
    painter.drawLine(QPointF(c.x() - r, c.y() + r), QPointF(c.x() + r, c.y() - r));
  };
  const auto plus = [&] {
    painter.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
    painter.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
  };
  switch (shape) {
    case TMarkerShape::Circle: {
      constexpr double radius = kMarkerDiameter / 2.0;
      painter.drawEllipse(c, radius, radius);
      break;
    }
    case TMarkerShape::Square:
      // The outline is drawn 2.5 px from the centre, a side of 5, and half of the 1 px pen brings
      // it out to the radius of 3 that the other shapes use for their corners.
      painter.drawRect(QRectF(c.x() - r + 0.5, c.y() - r + 0.5, 2 * r - 1, 2 * r - 1));
      break;
    case TMarkerShape::TriangleUp:
      polygon({{c.x(), c.y() - r}, {c.x() + r, c.y() + r}, {c.x() - r, c.y() + r}});
      break;
    case TMarkerShape::Diamond:
      polygon({{c.x(), c.y() - r}, {c.x() + r, c.y()}, {c.x(), c.y() + r}, {c.x() - r, c.y()}});
      break;
    case TMarkerShape::TriangleDown:
      polygon({{c.x() - r, c.y() - r}, {c.x() + r, c.y() - r}, {c.x(), c.y() + r}});
      break;
    case TMarkerShape::Cross:
      cross();
      break;
    case TMarkerShape::Plus:
      plus();
      break;
    case TMarkerShape::Star:
      cross();
      plus();
      break;
  }
}

// Keeps the points in the order given and drops none outside the plot; cutting the line is left to
// the caller's clip.
QPolygonF LineOf(const std::vector<TIVPoint>& points, const TPlotScale& scale) {
  QPolygonF line;
  line.reserve(static_cast<qsizetype>(points.size()));
  for (const TIVPoint& p : points) {
    line.append(QPointF(scale.X.ToPixel(p.Voltage), scale.Y.ToPixel(p.Current)));
  }
  return line;
}

Qt::PenStyle PenStyleOf(TLineDash dash) {
  return dash == TLineDash::Dash ? Qt::DashLine : Qt::SolidLine;
}

}  // namespace

void TChart::PaintCurves(QPainter& painter, const TChartLayout& layout) const {
  const TPixelRect& plot = layout.Plot;
  const TPlotScale scale = ScaleOf(layout);
  painter.save();
  painter.setClipRect(
      QRect(QPoint(plot.Left + 1, plot.Top + 1), QPoint(plot.Right - 1, plot.Bottom - 1)));
  painter.setBrush(Qt::NoBrush);
  for (const TLineOverlay& line : Curves_.Lines) {
    if (line.Points.size() < 2) continue;
    painter.setPen(QPen(CurveColor(line.Style), 1, PenStyleOf(line.Dash)));
    painter.drawPolyline(LineOf(line.Points, scale));
  }
  // Each curve's fitted line goes before its own markers, so the markers stay on top of it.
  for (const TMeasuredOverlay& measured : Curves_.Measured) {
    painter.setPen(QPen(CurveColor(measured.Style), 1));
    if (measured.FittedLine.size() >= 2) painter.drawPolyline(LineOf(measured.FittedLine, scale));
    const TMarkerShape shape = MarkerShape(measured.Style);
    for (const TIVPoint& p : measured.Markers) {
      const QPointF centre(scale.X.ToPixel(p.Voltage), scale.Y.ToPixel(p.Current));
      // Far outside the plot a pixel may exceed what the painter's integer coordinates hold.
      if (std::abs(centre.x()) < 1e6 && std::abs(centre.y()) < 1e6) {
        DrawMarker(painter, centre, shape);
      }
    }
  }
  painter.restore();
}

// The steps depend on each other: the sample width determines the room for the text, the room the
// elided text, and the text the size of its row. Entries, Texts and Rows.Rows share one index,
// which PaintLegend and MeasuredLegendAt rely on.
TChart::TLegendPlan TChart::PlanLegend(const TChartLayout& layout) const {
  TLegendPlan plan;
  const QFontMetrics metrics(AxisFont_);
  std::vector<TLegendEntry> entries = LegendEntries(Curves_, !SeriesList_.empty() &&
                                                                 SeriesList_.front()->Count() >= 2);
  // Decided on the full list, before FitLegend may add a row without a sample, which would not
  // count as a marker and would widen the column.
  const bool markersOnly = std::ranges::all_of(
      entries, [](const TLegendEntry& e) { return e.Sample == TLegendSample::Marker; });
  plan.SampleWidth = markersOnly ? kMarkerDiameter : kLegendLineSample;
  plan.Entries = FitLegend(std::move(entries), LegendRowCapacity(layout, metrics.height()));
  // A long name is cut in its middle so that the legend stays inside the plot.
  const int room = LegendTextRoom(layout, plan.SampleWidth);
  std::vector<TTextSize> sizes;
  for (const TLegendEntry& entry : plan.Entries) {
    plan.Texts.push_back(
        metrics.elidedText(QString::fromStdString(entry.Text), Qt::ElideMiddle, room));
    // Measured after the cut, so that the row fits the text actually drawn.
    sizes.push_back({metrics.horizontalAdvance(plan.Texts.back()), metrics.height()});
  }
  plan.Rows = PlaceLegendRows(layout, plan.SampleWidth, sizes);
  return plan;
}

// The plan must come from PlanLegend in the chart's present state, because the colours are read
// from the series and curve styles while drawing.
void TChart::PaintLegend(QPainter& painter, const TLegendPlan& plan) const {
  const TPixelRect& box = plan.Rows.Box;
  painter.save();
  painter.setPen(QPen(Qt::black, 1));
  // The filled box hides the curves beneath the legend. The brush is then taken away again, or the
  // markers and the chosen entry's frame would be filled as well.
  painter.setBrush(palette().color(QPalette::Button));
  painter.drawRect(QRect(box.Left, box.Top, box.Width(), box.Height()));
  painter.setBrush(Qt::NoBrush);
  for (std::size_t i = 0; i < plan.Entries.size(); ++i) {
    const TLegendEntry& entry = plan.Entries[i];
    const TLegendRow& row = plan.Rows.Rows[i];
    // front() needs a registered series, and one exists here: LegendEntries sets Run only when the
    // first series has at least two points.
    const QColor colour = entry.Run ? SeriesList_.front()->SeriesColor() : CurveColor(entry.Style);
    if (entry.Chosen) {
      QColor tint = colour;
      // With 48 of 255 about 19 % of the curve's colour covers the box, which keeps the black text
      // on it readable.
      tint.setAlpha(kChosenTintAlpha);
      const QRect rect(row.Row.Left, row.Row.Top, row.Row.Width(), row.Row.Height());
      painter.fillRect(rect, tint);
      painter.setPen(QPen(colour, 1));
      painter.drawRect(rect);
    }
    const QPointF sample(row.Sample.X, row.Sample.Y);
    if (entry.Sample == TLegendSample::Marker) {
      painter.setPen(QPen(colour, 1));
      DrawMarker(painter, sample, MarkerShape(entry.Style));
    } else if (entry.Sample == TLegendSample::Line) {
      painter.setPen(QPen(colour, 1, PenStyleOf(entry.Dash)));
      const double half = plan.SampleWidth / 2.0;
      painter.drawLine(QPointF(sample.x() - half, sample.y()), QPointF(sample.x() + half, sample.y()));
    }
  }
  painter.setFont(AxisFont_);
  painter.setPen(Qt::black);
  for (std::size_t i = 0; i < plan.Entries.size(); ++i) {
    painter.drawText(ToQRect(plan.Rows.Rows[i].Text),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, plan.Texts[i]);
  }
  painter.restore();
}

// The last row may stand for the entries that did not fit instead of a curve (FitLegend).
TLegendRowsLayout TChart::LegendLayout() const {
  if (Curves_.Empty()) return {};
  const TLegendPlan plan = PlanLegend(Layout());
  return plan.Entries.empty() ? TLegendRowsLayout() : plan.Rows;
}

std::optional<std::size_t> TChart::MeasuredLegendAt(TPixelPoint press, TPixelPoint release) const {
  if (Curves_.Measured.empty()) return std::nullopt;
  const TLegendPlan plan = PlanLegend(Layout());
  const std::optional<std::size_t> row = LegendRowAt(plan.Rows, press);
  // Press and release must hit the same row: pressing on one entry and letting go on the next
  // chooses neither.
  if (!row || LegendRowAt(plan.Rows, release) != row) return std::nullopt;
  // The index is the curve's, not the row's, since curves without a name get no row: row 0 may
  // belong to curve 1. Only LegendEntries' rows for measured curves set it.
  return plan.Entries[*row].Measured;
}

namespace {

TPixelPoint PointOf(const QMouseEvent* event) {
  // Positions come as fractions and are rounded to the nearest pixel, so 10.6 becomes 11.
  const QPoint p = event->position().toPoint();
  return {p.x(), p.y()};
}

}  // namespace

void TChart::mousePressEvent(QMouseEvent* event) try {
  const TPixelPoint at = PointOf(event);
  // Only a right press with no other button held can become a click; pressing any other button
  // meanwhile cancels it.
  if (event->button() == Qt::RightButton && event->buttons() == Qt::RightButton) {
    RightClick_.Press(at, QApplication::startDragDistance());
  } else {
    RightClick_.Cancel();
  }
  // This follows the click tracking, so a right click outside the plot still counts while a drag
  // must start inside it. A second button pressed during a drag does not replace that drag.
  if (Drag_ != TDrag::None || !Layout().Plot.Contains(at)) return;
  if (event->button() == Qt::LeftButton) {
    Drag_ = TDrag::Zoom;
  } else if (event->button() == Qt::RightButton) {
    Drag_ = TDrag::Scroll;
  } else {
    return;
  }
  DragStart_ = DragLast_ = at;
} catch (...) {
  HandlerFailed(std::current_exception());
}

void TChart::mouseMoveEvent(QMouseEvent* event) try {
  const TPixelPoint at = PointOf(event);
  // Must come before Still() is asked, so that the answer includes this move.
  RightClick_.Move(at);
  if (Drag_ == TDrag::Scroll) {
    // While the press may still be a click nothing scrolls; past the still distance the scroll
    // catches up with the whole move from the press, so the values stay under the mouse.
    if (RightClick_.Still()) return;
    // The early return above leaves DragLast_ at the press. Pressed at X 100, still at 105 and
    // past the still distance at 115, the first scroll is by 15; a next move to 118 scrolls by 3.
    // The scale is taken anew each time because the step before changed the ranges.
    Zoom_.Scroll(at.X - DragLast_.X, at.Y - DragLast_.Y, ScaleOf(Layout()));
    update();
  } else if (Drag_ == TDrag::Zoom) {
    // update() only schedules the paint, so the rectangle is drawn with the DragLast_ set below.
    update();
  }
  DragLast_ = at;
} catch (...) {
  HandlerFailed(std::current_exception());
}

void TChart::mouseReleaseEvent(QMouseEvent* event) try {
  const TPixelPoint at = PointOf(event);
  // RightClick_ is asked only about the right button; releasing another one is no click.
  const bool click = event->button() == Qt::RightButton && RightClick_.Release(at);
  std::optional<std::size_t> legendClick;
  // A drag ends only with the button that began it.
  if (Drag_ == TDrag::Zoom && event->button() == Qt::LeftButton) {
    Drag_ = TDrag::None;
    // Only a drag that changed nothing in the view can be a click on the legend; where it began
    // counts as the press.
    if (Zoom_.LeftDrag(DragStart_, at, ScaleOf(Layout())) == TZoomState::TDragOutcome::Nothing) {
      legendClick = MeasuredLegendAt(DragStart_, at);
    }
    update();
  } else if (Drag_ == TDrag::Scroll && event->button() == Qt::RightButton) {
    Drag_ = TDrag::None;
    // Makes up for a release at another place than the last move: last at 115 and released at 117
    // scrolls by the missing 2. A click scrolls nothing.
    if (!click && (at.X != DragLast_.X || at.Y != DragLast_.Y)) {
      Zoom_.Scroll(at.X - DragLast_.X, at.Y - DragLast_.Y, ScaleOf(Layout()));
    }
    update();
  }
  DragLast_ = at;
  // The signals come last, when the drag is finished and its state stored, because a slot may open
  // a menu with its own event loop or change the curves. An exception from a directly connected
  // slot also ends in the catch below.
  if (click) emit ContextMenuRequested(event->globalPosition().toPoint());
  if (legendClick) emit MeasuredLegendClicked(*legendClick);
} catch (...) {
  HandlerFailed(std::current_exception());
}

}  // namespace ketrano
