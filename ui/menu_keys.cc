#include "ui/menu_keys.h"

#include <QKeyEvent>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QShortcut>
#include <exception>

#include "ui/application.h"

namespace ketrano {

namespace {

// The application's style for the bar, with its keyboard mode switched on and seen. QMenuBar
// has a keyboard mode (the first menu highlighted, the focus on the bar, arrows, Enter, Esc)
// where the style asks for it, as Fusion does; but Fusion draws a highlighted item only while
// its menu is open, so after Alt nothing showed and the keys went to the bar unseen. In the
// keyboard mode the bar has the focus, and its highlighted item is drawn as an open one.
class TMenuBarStyle final : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_MenuBar_AltKeyNavigation) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element == CE_MenuBarItem && item != nullptr && widget != nullptr && widget->hasFocus() &&
        (item->state & State_Selected) && !(item->state & State_Sunken)) {
      QStyleOptionMenuItem highlighted(*item);
      highlighted.state |= State_Sunken;
      QProxyStyle::drawControl(element, &highlighted, painter, widget);
      return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }
};

}  // namespace

TMenuKeys::TMenuKeys(QWidget& window, QMenuBar& bar, std::vector<TMenuKey> keys)
    : QObject(&window), Bar_(bar), Keys_(std::move(keys)) {
  // This object is a child of the window made after the bar, so the window deletes the style
  // after the bar.
  auto* style = new TMenuBarStyle;
  style->setParent(this);
  bar.setStyle(style);
  bar.installEventFilter(this);
  for (const TMenuKey& key : Keys_) {
    QMenu* menu = key.Menu;
    connect(new QShortcut(QKeySequence(Qt::ALT | key.Key), &window), &QShortcut::activated, this,
            [this, menu] { RunHandler([&] { Open(menu); }); });
  }
  if (!Keys_.empty()) {
    QMenu* first = Keys_.front().Menu;
    connect(new QShortcut(QKeySequence(Qt::Key_F10), &window), &QShortcut::activated, this,
            [this, first] { RunHandler([&] { Open(first); }); });
  }
}

void TMenuKeys::Open(QMenu* menu) {
  Bar_.setActiveAction(menu->menuAction());
  if (!menu->actions().isEmpty()) menu->setActiveAction(menu->actions().front());
}

bool TMenuKeys::eventFilter(QObject* watched, QEvent* event) try {
  // A menu's key on the bar in its keyboard mode, where only "&" captions would have one.
  if (watched != &Bar_ || event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<const QKeyEvent*>(event);
  if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  for (const TMenuKey& menuKey : Keys_) {
    if (key->key() == menuKey.Key) {
      Open(menuKey.Menu);
      return true;
    }
  }
  return false;
} catch (...) {
  HandleException(std::current_exception());
  return false;
}

}  // namespace ketrano
