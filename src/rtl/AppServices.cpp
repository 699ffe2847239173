/*
 * Keeps one process-wide pointer to the services in force. It starts at a built-in silent set, and
 * SetServices or a TServicesGuard swaps it.
 */
#include "rtl/AppServices.h"

namespace qv {

namespace {

// Answers every question with its safe default and shows nothing.
class TSilentServices : public TApplicationServices {
public:
  TModalResult MessageBox(std::string_view, std::string_view, TMsgDlgType, TMsgDlgButtons Buttons) override {
    // YesNo gets No; every other button set, YesNoCancel included, gets OK.
    return Buttons == TMsgDlgButtons::YesNo ? TModalResult::No : TModalResult::OK;
  }
  void ShowException(std::string_view) override {}
  bool ExecuteOpenDialog(TFileDialog&) override { return false; }
  bool ExecuteSaveDialog(TFileDialog&) override { return false; }
  void ProcessMessages() override {}
  bool ShellOpen(std::string_view) override { return false; }
};

TSilentServices Silent;
TApplicationServices* Current = &Silent;

}  // namespace

TApplicationServices& Services() { return *Current; }

TApplicationServices& SilentServices() { return Silent; }

// A null value falls back to the silent set, so Services() never dereferences null.
void SetServices(TApplicationServices* Value) { Current = Value ? Value : &Silent; }

std::string ErrorBoxText(std::string_view Message) {
  std::string Text(Message);
  // "File not found" ends in 'd' and gets "."; "Done." and "Error!" stay as they are, since '!'
  // sorts before '.'; a final digit such as '5' also sorts after it and gets one.
  if (!Text.empty() && static_cast<unsigned char>(Text.back()) > static_cast<unsigned char>('.')) Text += '.';
  return Text;
}

// The previous set is taken before the swap, so nested guards restore in reverse order.
TServicesGuard::TServicesGuard(TApplicationServices& Value) : FPrevious(&Services()) { SetServices(&Value); }

TServicesGuard::~TServicesGuard() { SetServices(FPrevious); }

}  // namespace qv
