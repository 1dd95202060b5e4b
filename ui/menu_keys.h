#pragma once
// The menu bar from the keyboard, as desktop programs reach theirs, while the designed captions
// ("ファイル", "ヘルプ") carry no "&" access keys:
//  - Alt pressed and released alone puts the bar in its keyboard mode, which is now drawn: the
//    first menu is highlighted and the bar has the focus; Left and Right move along it, Down,
//    Enter and Space open the menu, Esc (or Alt again) leaves it and gives the focus back;
//  - F10 opens the first menu, as GTK programs do;
//  - Alt with a menu's key opens that menu from anywhere in the window, and the key alone does
//    while the bar is in its keyboard mode.
// A menu opened by a key has its first entry highlighted, so that Enter chooses it.

#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <vector>

namespace ketrano {

// A menu of the bar and the letter key that opens it.
struct TMenuKey {
  QMenu* Menu;
  Qt::Key Key;
};

class TMenuKeys final : public QObject {
 public:
  // For `bar`, a menu bar of `window`; the object belongs to the window.
  TMenuKeys(QWidget& window, QMenuBar& bar, std::vector<TMenuKey> keys);

  // Opens the menu with its first entry highlighted.
  void Open(QMenu* menu);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QMenuBar& Bar_;
  std::vector<TMenuKey> Keys_;
};

}  // namespace ketrano
