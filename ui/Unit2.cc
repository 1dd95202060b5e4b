/*
 * Builds the version dialog from controls at fixed pixel positions inside a client area that
 * cannot be resized. The constructor creates the controls through Make and MakeLabel, and Qt's
 * parent links own them from then on; OK ends the dialog through accept. TPanel draws its own edge
 * instead of using a QFrame style. The overridden event handlers hand exceptions to
 * HandleException, and the show and move handlers report to Centring_ after QDialog has handled
 * the event.
 */
#include "ui/Unit2.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "chart/fonts.h"
#include "ketrano/version.h"
#include "ui/application.h"

#include "ui/program_icon.xpm"

namespace ketrano {

TAboutBox* AboutBox = nullptr;

namespace {

constexpr QSize kClientSize(298, 213);  // px

// The parent deletes the widget, so callers keep the pointer without owning it. The position is
// relative to that parent: a label made in Panel1 at x 88 stands at x 96 in the dialog, because
// the panel itself starts at 8.
template <class T>
T* Make(QWidget* parent, const char* name, int x, int y, int width, int height) {
  T* widget = new T(parent);
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(x, y, width, height);
  return widget;
}

QLabel* MakeLabel(QWidget* parent, const char* name, int x, int y, int width, int height,
                  const QString& text) {
  QLabel* label = Make<QLabel>(parent, name, x, y, width, height);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setText(text);
  return label;
}

}  // namespace

TPanel::TPanel(QWidget* parent) : QFrame(parent) { setFrameShape(QFrame::NoFrame); }

// The function-level try destroys the painter before its handler runs, so painting on the panel
// has ended by the time the error box opens its own event loop.
void TPanel::paintEvent(QPaintEvent*) try {
  QPainter painter(this);
  const QColor light = palette().color(QPalette::Light);
  const QColor dark = palette().color(QPalette::Dark);
  // A QRect's right and bottom are its last pixels, so the lines stay inside the widget. The
  // second colour is drawn last and takes the top-right and bottom-left corners, which both pairs
  // of lines share.
  const auto bevel = [&](QRect r, const QColor& topLeft, const QColor& bottomRight) {
    painter.setPen(topLeft);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
  };
  bevel(rect(), dark, light);                              // outer, lowered
  // For the 281 x 161 panel the outer ring runs from (0, 0) to (280, 160) and this one from (1, 1)
  // to (279, 159), so the two touch without overlapping.
  bevel(rect().adjusted(1, 1, -1, -1), light, dark);       // inner, raised
} catch (...) {
  HandleException(std::current_exception());
}

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("バージョン情報"));
  setFont(GothicFont());
  setFixedSize(kClientSize);
  setModal(true);
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  // A hidden dialog must not keep the program alive, nor end it when closed.
  setAttribute(Qt::WA_QuitOnClose, false);

  Panel1 = Make<TPanel>(this, "Panel1", 8, 8, 281, 161);
  ProgramIcon = Make<QLabel>(Panel1, "ProgramIcon", 8, 8, 65, 57);
  ProgramIcon->setPixmap(QPixmap(program_icon_xpm));
  ProgramIcon->setScaledContents(true);
  ProductName = MakeLabel(Panel1, "ProductName", 88, 16, 101, 12, QStringLiteral("Ketrano"));
  Version = MakeLabel(Panel1, "Version", 88, 40, 57, 12, QStringLiteral("Version_") + QString::fromLatin1(kVersion));
  // 57 x 12 px is the text's size in the designed font; a wider stand-in font must not cut it.
  Version->resize(std::max(Version->width(), Version->sizeHint().width()),
                  std::max(Version->height(), Version->fontMetrics().height()));
  Copyright = MakeLabel(Panel1, "Copyright", 8, 80, 113, 12, QStringLiteral("(C) Ketrano team"));
  Comments = MakeLabel(Panel1, "Comments", 8, 104, 185, 24,
                       QStringLiteral("Comments\u30002003年6月22日"));
  Comments->setWordWrap(true);
  OKButton = Make<QPushButton>(this, "OKButton", 111, 180, 75, 25);
  OKButton->setText(QStringLiteral("OK"));
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::keyPressEvent(QKeyEvent* event) try {
  // QDialog would reject the dialog on this key. Accepting the event also keeps it from travelling
  // on to a parent widget. Other keys go on to QDialog, which lets Enter press the default button.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
} catch (...) {
  HandleException(std::current_exception());
}

void TAboutBox::showEvent(QShowEvent* event) try {
  QDialog::showEvent(event);
  Centring_.Shown();
} catch (...) {
  HandleException(std::current_exception());
}

void TAboutBox::moveEvent(QMoveEvent* event) try {
  QDialog::moveEvent(event);
  Centring_.Moved();
} catch (...) {
  HandleException(std::current_exception());
}

}  // namespace ketrano
