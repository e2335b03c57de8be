#pragma once

#include "platform/DesktopServices.h"

namespace kotobane {

// A session that shows us none of the other programs' windows and takes
// no synthesized keys; a platform that can still activate its own windows
// overrides SetForegroundWindow.
class NoWindows : public DesktopWindows, public WindowService {
public:
    Hwnd GetForegroundWindow() override { return 0; }
    Hwnd NextBelow(Hwnd) override { return 0; }
    QString Title(Hwnd) override { return QString(); }
    bool IsVisible(Hwnd) override { return false; }
    bool HasParent(Hwnd) override { return false; }
    quint32 ShowState(Hwnd) override { return 0; }
    bool SetForegroundWindow(Hwnd) override { return false; }
};

class NoKeyboard final : public KeyboardService {
public:
    void KeyEvent(quint8, quint8, quint32, quintptr) override { }
};

}  // namespace kotobane
