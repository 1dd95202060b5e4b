// The program entry: the main window first (so it is the main window), then the hidden version
// dialog, then the event loop until the main window closes.

#include <exception>
#include <memory>

#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/application.h"

int main(int argc, char** argv) {
  ketrano::TApplication application(argc, argv);
  std::unique_ptr<ketrano::TForm1> form;
  std::unique_ptr<ketrano::TAboutBox> about;
  try {
    form = std::make_unique<ketrano::TForm1>();
    ketrano::Form1 = form.get();
    about = std::make_unique<ketrano::TAboutBox>();
    ketrano::AboutBox = about.get();
  } catch (...) {
    ketrano::HandleException(std::current_exception());
    return 0;
  }
  form->show();
  application.exec();
  ketrano::AboutBox = nullptr;
  ketrano::Form1 = nullptr;
  return 0;
}
