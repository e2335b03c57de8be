#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace kotobane {

// One size of a tray icon as notification hosts take it: width × height
// pixels, row by row, each ARGB32 not premultiplied and in network byte
// order (alpha first).
struct TrayPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;
};

// An icon in the desktop's notification area that the program serves
// itself, where Qt's own cannot appear: a Wayland client of Qt 6.4 looks
// for a notification host once, at its start, and a panel that comes later
// never gets Qt's icon.
class TrayService {
public:
    enum class Click { Primary, Context };

    virtual ~TrayService() = default;
    // Offers the icon to the desktop's notification host, now and whenever
    // one appears or comes back, until Hide.
    virtual void Show(const QString& tip, const QList<TrayPixmap>& icon) = 0;
    virtual void SetIcon(const QList<TrayPixmap>& icon) = 0;
    virtual void Hide() = 0;
    // Called on the user-interface thread for each click on the icon.
    virtual void SetClickHandler(std::function<void(Click)> handler) = 0;
    // Called at most once, soon after the first Show, when the desktop had
    // no notification host then; the icon still appears if one comes later.
    virtual void SetNoHostHandler(std::function<void()> handler) = 0;
};

}  // namespace kotobane
