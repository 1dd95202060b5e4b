/*
 * Draws the characteristic chart and turns mouse and key input into zooming, scrolling and
 * requests to the window. Changes to the points, the measured curve, the ranges or the separators
 * end in update(), and the later paint event works from the state it then finds. Painting and
 * mouse handling both go through Layout(), which places everything anew from the current size,
 * fonts and ranges, so a press is tested against the same geometry that is drawn. A drag lives in
 * Drag_, DragStart_ and DragLast_ from press to release, while RightClick_ decides beside it
 * whether a right press is still a click.
 */
#include "chart/chart.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include "chart/fonts.h"

namespace ketrano {

// The chart becomes the QObject parent and so deletes the series with itself. The series created
// first is the one that ClearSeries, AppendPoint and Paint work on.
TFastLineSeries::TFastLineSeries(TChart* owner) : QObject(owner), Owner_(owner) {
  owner->AddSeries(this);
}

std::size_t TFastLineSeries::AddXY(double x, double y) {
  // Xs_ repeats the X values of Points_ index for index, so both inserts must use this one index.
  // An equal X goes after those already there: 0.1 added to {0, 0.1, 0.2} is stored at index 2.
  const std::size_t index = OrderedInsertIndex(Xs_, x);
  Points_.insert(Points_.begin() + static_cast<std::ptrdiff_t>(index), TChartPoint{x, y});
  Xs_.insert(Xs_.begin() + static_cast<std::ptrdiff_t>(index), x);
  Owner_->update();
  return index;
}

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

void TChart::AddSeries(TFastLineSeries* series) { SeriesList_.push_back(series); }

void TChart::SetHandlerExceptionSink(std::function<void(std::exception_ptr)> sink) {
  HandlerExceptionSink_ = std::move(sink);
}

// Called from the catch of a handler's function try block, so an exception rethrown here leaves
// the handler itself. The test comes first because calling an empty std::function would throw
// std::bad_function_call and lose the original error.
void TChart::HandlerFailed(std::exception_ptr error) {
  if (!HandlerExceptionSink_) std::rethrow_exception(error);
  HandlerExceptionSink_(error);
}

// at() throws std::out_of_range while no series has been added; the same holds for AppendPoint.
void TChart::ClearSeries() { SeriesList_.at(0)->Clear(); }

std::size_t TChart::AppendPoint(double voltage, double current) {
  return SeriesList_.at(0)->AddXY(voltage, current);
}

void TChart::SetMeasured(TMeasuredOverlay measured) {
  Measured_ = std::move(measured);
  update();
}

void TChart::ClearMeasured() { SetMeasured({}); }

// Collects the points of every series, the markers and the fitted line, so the view covers all
// that can be drawn. Show saves the present ranges only if none are saved yet: after an earlier
// zoom, the up-left drag returns to the ranges from before that zoom.
void TChart::ShowWhole() {
  std::vector<TIVPoint> points;
  for (const TFastLineSeries* series : SeriesList_) {
    for (const TChartPoint& p : series->Points()) points.push_back({p.X, p.Y});
  }
  points.insert(points.end(), Measured_.Markers.begin(), Measured_.Markers.end());
  points.insert(points.end(), Measured_.FittedLine.begin(), Measured_.FittedLine.end());
  if (const std::optional<TChartRanges> ranges = WholeViewRanges(points)) {
    Zoom_.Show(*ranges);
    update();
  }
}

void TChart::keyPressEvent(QKeyEvent* event) try {
  // Only the bare key counts; Shift+Home, for example, goes on to QWidget, which lets the parent
  // widget have it.
  if (event->key() == Qt::Key_Home && event->modifiers() == Qt::NoModifier) {
    emit WholeViewRequested();
    return;
  }
  QWidget::keyPressEvent(event);
} catch (...) {
  HandlerFailed(std::current_exception());
}

void TChart::SetSeparators(const TDecimalSeparator& decimalSeparator,
                           const std::string& groupSeparator) {
  DecimalSeparator_ = decimalSeparator;
  GroupSeparator_ = groupSeparator;
  update();
}

void TChart::SetView(const TChartView& view) {
  // The zoom state is copied whole, with its saved ranges, so the up-left drag can restore them on
  // this chart too. The repaint is requested by SetSeparators.
  Zoom_ = view.Zoom;
  SetSeparators(view.DecimalSeparator, view.GroupSeparator);
}

namespace {

// The metrics are captured by value, so the returned function does not depend on the font object.
// The height is the font's own and is the same for any text; only the width varies.
TMeasureText MeasureWith(const QFont& font) {
  return [metrics = QFontMetrics(font)](std::string_view utf8) {
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    return TTextSize{metrics.horizontalAdvance(text), metrics.height()};
  };
}

// Both corners belong to the rectangle, in TPixelRect as in QRect's two-point constructor: Left 10
// and Right 14 are five pixels wide.
QRect ToQRect(const TPixelRect& r) { return QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom)); }

QString ToQString(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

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
  // The zoom frame is drawn here and not in Paint, so a printout made through Paint does not
  // contain it. A drag may run up or left of its start, hence normalized().
  if (Drag_ == TDrag::Zoom) {
    painter.save();
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.drawRect(QRect(QPoint(DragStart_.X, DragStart_.Y), QPoint(DragLast_.X, DragLast_.Y))
                         .normalized());
    painter.restore();
  }
} catch (...) {
  HandlerFailed(std::current_exception());
}

// Paints from back to front: background, title, grid, frame, axes, label boxes, label texts, axis
// titles, measured curve, red line, legend. Moving a step changes what covers what.
void TChart::Paint(QPainter& painter) const {
  const TChartLayout layout = Layout();
  const TPixelRect& plot = layout.Plot;

  painter.fillRect(rect(), palette().color(QPalette::Button));
  painter.save();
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
  for (int x : layout.Bottom.Ticks) {
    // A grid line that would fall on the frame is left out, and the others stop one pixel short of
    // it.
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
  const TPixelRect& turned = layout.Left.Title.Box;
  // After the turn by -90 degrees the painter's x runs up the screen and its y to the right, so
  // the box's height becomes the text's width. For a box with Left 10, Right 21, Top 40 and Bottom
  // 99 the origin is (10, 100) and the rectangle is 60 by 12.
  painter.translate(turned.Left, turned.Bottom + 1);
  painter.rotate(-90);
  painter.drawText(QRect(0, 0, turned.Bottom - turned.Top + 1, turned.Right - turned.Left + 1),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   ToQString(layout.Left.Title.Text));
  painter.restore();

  const QRect inside(QPoint(plot.Left + 1, plot.Top + 1), QPoint(plot.Right - 1, plot.Bottom - 1));
  if (!Measured_.Empty()) PaintMeasured(painter, layout);

  const TFastLineSeries* series = SeriesList_.empty() ? nullptr : SeriesList_.front();
  // A line needs two points, so the first point of a run shows nothing until the second arrives.
  if (series != nullptr && series->Count() >= 2) {
    const TPlotScale scale = ScaleOf(layout);
    QPolygonF line;
    line.reserve(static_cast<qsizetype>(series->Count()));
    for (const TChartPoint& point : series->Points()) {
      line.append(QPointF(scale.X.ToPixel(point.X), scale.Y.ToPixel(point.Y)));
    }
    painter.save();
    painter.setClipRect(inside);
    painter.setPen(QPen(series->SeriesColor(), 1));
    painter.drawPolyline(line);
    painter.restore();
  }
  if (!Measured_.Legend.empty() && !Measured_.Empty()) PaintLegend(painter, layout);
}

namespace {

constexpr int kMarkerDiameter = 5;  // px, an open circle

void DrawMarker(QPainter& painter, QPointF centre) {
  constexpr double radius = kMarkerDiameter / 2.0;
  painter.drawEllipse(centre, radius, radius);
}

}  // namespace

void TChart::PaintMeasured(QPainter& painter, const TChartLayout& layout) const {
  const TPixelRect& plot = layout.Plot;
  const TPlotScale scale = ScaleOf(layout);
  painter.save();
  painter.setClipRect(
      QRect(QPoint(plot.Left + 1, plot.Top + 1), QPoint(plot.Right - 1, plot.Bottom - 1)));
  painter.setPen(QPen(MeasuredColor(), 1));
  painter.setBrush(Qt::NoBrush);
  if (Measured_.FittedLine.size() >= 2) {
    QPolygonF line;
    line.reserve(static_cast<qsizetype>(Measured_.FittedLine.size()));
    for (const TIVPoint& p : Measured_.FittedLine) {
      line.append(QPointF(scale.X.ToPixel(p.Voltage), scale.Y.ToPixel(p.Current)));
    }
    painter.drawPolyline(line);
  }
  for (const TIVPoint& p : Measured_.Markers) {
    const QPointF centre(scale.X.ToPixel(p.Voltage), scale.Y.ToPixel(p.Current));
    // Far outside the plot a pixel may exceed what the painter's integer coordinates hold.
    if (std::abs(centre.x()) < 1e6 && std::abs(centre.y()) < 1e6) DrawMarker(painter, centre);
  }
  painter.restore();
}

void TChart::PaintLegend(QPainter& painter, const TChartLayout& layout) const {
  const QFontMetrics metrics(AxisFont_);
  // A long file name is cut in its middle so that the legend stays inside the plot.
  const QString text = metrics.elidedText(QString::fromStdString(Measured_.Legend), Qt::ElideMiddle,
                                          LegendTextRoom(layout, kMarkerDiameter));
  // Measured after the cut, so the box fits the text really drawn. The marker's diameter must be
  // the one given to LegendTextRoom, or the room and the placement disagree.
  const TLegendLayout legend =
      PlaceLegend(layout, kMarkerDiameter, {metrics.horizontalAdvance(text), metrics.height()});
  painter.save();
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(palette().color(QPalette::Button));
  painter.drawRect(QRect(legend.Box.Left, legend.Box.Top, legend.Box.Width(), legend.Box.Height()));
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(MeasuredColor(), 1));
  DrawMarker(painter, QPointF(legend.Marker.X, legend.Marker.Y));
  painter.setFont(AxisFont_);
  painter.setPen(Qt::black);
  painter.drawText(ToQRect(legend.Text), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   text);
  painter.restore();
}

namespace {

TPixelPoint PointOf(const QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  return {p.x(), p.y()};
}

}  // namespace

void TChart::mousePressEvent(QMouseEvent* event) try {
  const TPixelPoint at = PointOf(event);
  // buttons() already includes the button just pressed, so this holds only when the right button
  // is down alone. Pressing another button as well cancels the click.
  if (event->button() == Qt::RightButton && event->buttons() == Qt::RightButton) {
    RightClick_.Press(at, QApplication::startDragDistance());
  } else {
    RightClick_.Cancel();
  }
  // One drag runs at a time, and it must start in the plot. The right click was noted before this
  // return, because the menu may be requested anywhere on the chart.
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
  RightClick_.Move(at);
  if (Drag_ == TDrag::Scroll) {
    // While the press may still be a click nothing scrolls; past the still distance the scroll
    // catches up with the whole move from the press, so the values stay under the mouse.
    if (RightClick_.Still()) return;
    // The return above leaves DragLast_ at the press. Pressed at x 100, still at 104 and then
    // moved beyond the still distance to 130, the chart scrolls by 30 at once; later moves add
    // only their own difference.
    Zoom_.Scroll(at.X - DragLast_.X, at.Y - DragLast_.Y, ScaleOf(Layout()));
    update();
  } else if (Drag_ == TDrag::Zoom) {
    // Only the frame follows the mouse; the ranges change on release.
    update();
  }
  DragLast_ = at;
} catch (...) {
  HandlerFailed(std::current_exception());
}

void TChart::mouseReleaseEvent(QMouseEvent* event) try {
  const TPixelPoint at = PointOf(event);
  const bool click = event->button() == Qt::RightButton && RightClick_.Release(at);
  if (Drag_ == TDrag::Zoom && event->button() == Qt::LeftButton) {
    // Ended before the zoom is applied, so an exception from the next line does not leave the
    // chart dragging. LeftDrag picks the outcome by direction: down and right zooms, up and left
    // restores, anything else changes nothing.
    Drag_ = TDrag::None;
    Zoom_.LeftDrag(DragStart_, at, ScaleOf(Layout()));
    update();
  } else if (Drag_ == TDrag::Scroll && event->button() == Qt::RightButton) {
    Drag_ = TDrag::None;
    // The release can lie beyond the last move event, and that remainder is scrolled here. A click
    // must not scroll, even if it ended a few pixels from its press.
    if (!click && (at.X != DragLast_.X || at.Y != DragLast_.Y)) {
      Zoom_.Scroll(at.X - DragLast_.X, at.Y - DragLast_.Y, ScaleOf(Layout()));
    }
    update();
  }
  DragLast_ = at;
  // Emitted last, when the drag is over and DragLast_ is set: a slot may open a menu that handles
  // events before it returns, and those must find no drag in progress.
  if (click) emit ContextMenuRequested(event->globalPosition().toPoint());
} catch (...) {
  HandlerFailed(std::current_exception());
}

}  // namespace ketrano
