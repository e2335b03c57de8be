/*
 * Builds the program's tray icon and turns its clicks into commands. On a light panel it shows the
 * program icon; on a dark one it shows a glyph tinted with the palette's text colour. The icon
 * goes through QSystemTrayIcon, or through the given fallback service (as raw ARGB pixmaps) when
 * no system tray is available. Clicks from either path pass through OnActivated and reach the
 * stored command callback on a later event-loop turn. An application-wide event filter rebuilds
 * the icon when the palette changes, and RemoveIcon, which the destructor also runs, hides both
 * paths.
 */
#include "window/CTrayIcon.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QtEndian>

#include "chrome/IconShape.h"
#include "window/Menus.h"

namespace kotobane {

QIcon TrayIconFor(const QIcon& program, const QPalette& palette)
{
    // A Window colour at lightness 128 or more counts as a light panel; white (255), for example,
    // keeps the program icon unchanged.
    if (palette.color(QPalette::Window).lightness() >= 128) {
        return program;
    }
    // The sizes panels ask for; 22, the X11 tray slot, is the glyph's own
    // grid, and 44 the same at scale 2.
    const QIcon glyph(QStringLiteral(":/icons/tray.svg"));
    const QColor colour = palette.color(QPalette::WindowText);
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 44, 48, 64}) {
        icon.addPixmap(IconShape(glyph, QSize(size, size), 1.0, colour));
    }
    return icon;
}

QList<TrayPixmap> TrayPixmapsOf(const QIcon& icon)
{
    QList<TrayPixmap> pixmaps;
    for (const int size : {16, 22, 32, 48}) {
        // Not premultiplied, each pixel a native 0xAARRGGBB word.
        const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull()) {
            continue;
        }
        // Four bytes per pixel, so a 16×16 image takes a 1024-byte buffer.
        TrayPixmap pixmap{image.width(), image.height(), QByteArray(image.width() * image.height() * 4, '\0')};
        auto* out = reinterpret_cast<uchar*>(pixmap.argb.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x, out += 4) {
                // Storing each native word big-endian puts the bytes in A, R, G, B order whatever
                // the host's byte order.
                qToBigEndian(row[x], out);
            }
        }
        pixmaps.append(pixmap);
    }
    return pixmaps;
}

CTrayIcon::CTrayIcon(QObject* parent) : QObject(parent)
{
    connect(&m_icon, &QSystemTrayIcon::activated, this, &CTrayIcon::OnActivated);
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
    }
}

CTrayIcon::~CTrayIcon()
{
    RemoveIcon();
    // Clearing the handlers stops the fallback from calling lambdas that capture this object after
    // it is gone.
    if (m_fallback != nullptr) {
        m_fallback->SetClickHandler(nullptr);
        m_fallback->SetNoHostHandler(nullptr);
    }
}

bool CTrayIcon::Create(const QIcon& icon, const QString& tip, Command sendCommand, TrayService* fallback)
{
    m_send = std::move(sendCommand);
    m_program = icon;
    m_icon.setIcon(TrayIconFor(icon, QGuiApplication::palette()));
    // The tooltip is cut to its first 63 characters.
    m_icon.setToolTip(tip.left(63));
    m_enabled = true;
    // The fallback's handlers are installed only when a fallback is given and no system tray
    // exists; otherwise QSystemTrayIcon alone shows the icon.
    if (fallback == nullptr || QSystemTrayIcon::isSystemTrayAvailable()) {
        m_icon.show();
        return true;
    }
    m_fallback = fallback;
    m_fallback->SetClickHandler([this](TrayService::Click click) {
        OnActivated(click == TrayService::Click::Primary ? QSystemTrayIcon::Trigger : QSystemTrayIcon::Context);
    });
    m_fallback->SetNoHostHandler([] {
        qWarning().noquote()
            << "kotobane: This desktop has no notification area, so Kotobane shows no tray icon until one "
               "appears (on GNOME the AppIndicator extension adds one). The shortcut, kotobane --get-text, "
               "--history, --options and --exit, and the menu entry's actions reach the same commands.";
    });
    m_fallback->Show(m_icon.toolTip(), TrayPixmapsOf(m_icon.icon()));
    return true;
}

bool CTrayIcon::RemoveIcon()
{
    // A second call, such as the destructor's after Exit, returns false and touches nothing.
    if (!m_enabled) {
        return false;
    }
    m_icon.hide();
    if (m_fallback != nullptr) {
        m_fallback->Hide();
    }
    m_enabled = false;
    return true;
}

bool CTrayIcon::eventFilter(QObject* watched, QEvent* event)
{
    // m_program is still null before Create, so palette changes that arrive earlier are ignored.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange
        && !m_program.isNull()) {
        m_icon.setIcon(TrayIconFor(m_program, QGuiApplication::palette()));
        if (m_fallback != nullptr) {
            m_fallback->SetIcon(TrayPixmapsOf(m_icon.icon()));
        }
    }
    return QObject::eventFilter(watched, event);
}

void CTrayIcon::OnActivated(QSystemTrayIcon::ActivationReason reason)
{
    // Only Trigger (to ID_GET_READING) and Context (to ID_TRAY_MENU) send a command; every other
    // reason returns early.
    int command = 0;
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        command = ID_GET_READING;
        break;
    case QSystemTrayIcon::Context:
        command = ID_TRAY_MENU;
        break;
    default:
        // A double click has already sent its first press as Trigger.
        return;
    }
    // Sent once the icon's own event handling has returned: the command may
    // remove the icon (Exit from its menu), and the icon's window must not be
    // destroyed under its own handler.
    QMetaObject::invokeMethod(
        this,
        [this, command] {
            if (m_send) {
                m_send(command);
            }
        },
        Qt::QueuedConnection);
}

}  // namespace kotobane
