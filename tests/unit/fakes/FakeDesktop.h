/*
 * Recording fakes for the desktop services a session hands out: a window stack, hot keys, and a
 * platform object that returns them. FakeDesktop answers window queries from a stack kept top
 * first, and FakeHotKeys records registrations and fails those marked in fails.
 * FakeDesktopPlatform owns one of each fake, all writing to the same Recorder, along with flags a
 * test sets to describe the session.
 */
#pragma once

#include <cerrno>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fakes/FakePlatform.h"
#include "platform/DesktopServices.h"

namespace kotobane::test {

// Unknown windows read as this default: visible, without parent, with an empty title and show
// state 1.
struct FakeWindow {
    QString title;
    bool visible = true;
    bool hasParent = false;
    quint32 showState = 1;
};

// A stacking order, top first.
class FakeDesktop final : public DesktopWindows {
public:
    explicit FakeDesktop(Recorder& log) : m_log(log) { }
    std::vector<std::pair<Hwnd, FakeWindow>> stack;
    Hwnd foreground = 0;

    // Logs every call, so tests can see when and how often the foreground was read.
    Hwnd GetForegroundWindow() override
    {
        m_log.Add("GetForegroundWindow");
        return foreground;
    }
    // Returns the window just below w, or 0 when w is the bottom window or not in the stack.
    Hwnd NextBelow(Hwnd w) override
    {
        for (std::size_t i = 0; i + 1 < stack.size(); ++i) {
            if (stack[i].first == w) {
                return stack[i + 1].first;
            }
        }
        return 0;
    }
    QString Title(Hwnd w) override { return Find(w).title; }
    bool IsVisible(Hwnd w) override { return Find(w).visible; }
    bool HasParent(Hwnd w) override { return Find(w).hasParent; }
    quint32 ShowState(Hwnd w) override { return Find(w).showState; }

private:
    FakeWindow Find(Hwnd w) const
    {
        for (const auto& [id, window] : stack) {
            if (id == w) {
                return window;
            }
        }
        return {};
    }
    Recorder& m_log;
};

class FakeHotKeys final : public HotKeyService {
public:
    explicit FakeHotKeys(Recorder& log) : m_log(log) { }
    // Read with operator[], so an identifier not listed is added as false and its registration
    // succeeds.
    std::map<int, bool> fails;  // by identifier
    std::function<void(int)> handler;
    bool RegisterHotKey(int id, HotKeyModifiers modifiers, quint8 vk) override
    {
        // Logged as identifier, modifier bits and virtual key, each in decimal and separated by
        // spaces.
        m_log.Add("RegisterHotKey " + std::to_string(id) + " " + std::to_string(quint32(modifiers)) + " "
                  + std::to_string(vk));
        return !fails[id];
    }
    void UnregisterHotKey(int id) override { m_log.Add("UnregisterHotKey " + std::to_string(id)); }
    // Always EBUSY, whichever registration failed.
    quint32 GetLastError() override { return EBUSY; }
    void SetPressHandler(std::function<void(int)> h) override { handler = std::move(h); }
    // A desktop that owns the keys, as a shortcut portal does.
    std::optional<QString> desktopTrigger;
    bool shortcutSettings = false;
    std::optional<QString> DesktopTrigger() const override { return desktopTrigger; }
    bool HasShortcutSettings() const override { return shortcutSettings; }
    // Logs the attempt and succeeds only when the fake claims to have shortcut settings.
    bool OpenShortcutSettings() override
    {
        m_log.Add("OpenShortcutSettings");
        return shortcutSettings;
    }

private:
    Recorder& m_log;
};

// The desktop services of a session, each a recording fake.
class FakeDesktopPlatform final : public DesktopPlatform {
public:
    // Every fake shares the one Recorder, so a test sees the calls to all services in a single
    // order.
    explicit FakeDesktopPlatform(Recorder& log)
        : windows(log),
          activation(log),
          keyboard(log),
          clipboard(log),
          hotKeys(log),
          m_log(log)
    { }
    FakeDesktop windows;
    FakeWindows activation;
    FakeKeyboard keyboard;
    FakeClipboard clipboard;
    FakeHotKeys hotKeys;
    QString limitation;

    DesktopWindows& Windows() override { return windows; }
    WindowService& Activation() override { return activation; }
    KeyboardService& Keyboard() override { return keyboard; }
    ClipboardService& Clipboard() override { return clipboard; }
    // No clipboard owner watch is ever offered; Selection returns whatever the test put in
    // selection, null by default.
    ClipboardWatch* OwnerWatch() override { return nullptr; }
    SelectionReader* Selection() override { return selection; }
    HotKeyService& HotKeys() override { return hotKeys; }
    void KeepOffTaskbar(Hwnd, bool mapped) override { m_log.Add(mapped ? "KeepOffTaskbar mapped" : "KeepOffTaskbar"); }
    QString Limitation() const override { return limitation; }
    bool Composited() const override { return composited; }
    bool KnowsWindowPositions() const override { return positionsKnown; }
    // Always succeeds and logs the requested position as x,y.
    bool PlaceWindow(Hwnd, QPoint at) override
    {
        m_log.Add("PlaceWindow " + std::to_string(at.x()) + "," + std::to_string(at.y()));
        return true;
    }
    bool composited = false;
    bool positionsKnown = true;
    SelectionReader* selection = nullptr;

private:
    Recorder& m_log;
};

}  // namespace kotobane::test
