#include <windows.h>

#include "core/MainController.h"
#include "ui/win32/Win32Views.h"

namespace vantroo {

namespace {

class Win32MessageUi : public IMessageUi {
public:
    // Without an owner the box is centred on the screen; task-modal, so no
    // window of Vantroo takes input while it is open.
    void ShowMessage(const std::string& text) override
    {
        MessageBoxW(nullptr, Widen(text).c_str(), Widen(kApplicationTitle).c_str(), MB_OK | MB_TASKMODAL);
    }

    bool AskYesNo(const std::string& caption, const std::string& text) override
    {
        return MessageBoxW(GetActiveWindow(), Widen(text).c_str(), Widen(caption).c_str(),
                           MB_YESNO | MB_DEFBUTTON1) == IDYES;
    }

    void ShowError(const std::string& message) override
    {
        MessageBoxW(nullptr, Widen(ErrorReportText(message)).c_str(), Widen(kApplicationTitle).c_str(),
                    MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    }
};

}  // namespace

std::unique_ptr<IMessageUi> CreateWin32MessageUi()
{
    return std::make_unique<Win32MessageUi>();
}

void ShowAlreadyActiveBox()
{
    MessageBoxW(nullptr, Widen(kAlreadyActive).c_str(), Widen(kApplicationTitle).c_str(), MB_OK | MB_TOPMOST);
}

}  // namespace vantroo
