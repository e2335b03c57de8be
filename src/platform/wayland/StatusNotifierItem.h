#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>

#include "platform/TrayService.h"

namespace kotobane {

// The item's tool tip as hosts read it, (sa(iiay)ss): an icon name, its
// pixmaps, a title and a longer text.
struct StatusToolTip {
    QString iconName;
    QList<TrayPixmap> icon;
    QString title;
    QString text;
};

using TrayPixmaps = QList<TrayPixmap>;

}  // namespace kotobane

Q_DECLARE_METATYPE(kotobane::TrayPixmap)
Q_DECLARE_METATYPE(kotobane::StatusToolTip)

namespace kotobane {

// The tray icon as a StatusNotifierItem of our own on the session bus: an
// object at /StatusNotifierItem under a name of ours, registered with the
// desktop's org.kde.StatusNotifierWatcher once that says a host shows
// items, and again whenever the watcher or a host comes back. No menu of
// the desktop's: a right click asks for the program's own. Every call on
// the bus is asynchronous and bounded.
class StatusNotifierItem final : public QObject, public TrayService {
    Q_OBJECT
public:
    StatusNotifierItem();

    void Show(const QString& tip, const QList<TrayPixmap>& icon) override;
    void SetIcon(const QList<TrayPixmap>& icon) override;
    void Hide() override;
    void SetClickHandler(std::function<void(Click)> handler) override { m_click = std::move(handler); }
    void SetNoHostHandler(std::function<void()> handler) override { m_noHost = std::move(handler); }

    // What the item's properties and methods need; the object on the bus
    // reads and calls these.
    QString Tip() const { return m_tip; }
    QList<TrayPixmap> Pixmaps() const { return m_icon; }
    void Clicked(Click click);

Q_SIGNALS:
    void IconChanged();
    void TipChanged();

private Q_SLOTS:
    // Asks the watcher whether a host shows items, and registers with it if so.
    void Offer();

private:
    void RequestName();

    QString m_tip;
    QList<TrayPixmap> m_icon;
    QString m_name;  // the bus name the item is registered under, once ours
    QDBusServiceWatcher m_watcher;
    bool m_shown = false;
    bool m_exported = false;
    bool m_asked = false;  // whether a first answer about a host came
    std::function<void(Click)> m_click;
    std::function<void()> m_noHost;
};

// org.kde.StatusNotifierItem on the item's object: what hosts read and
// call. A part of StatusNotifierItem, declared here for Qt's code generator.
class StatusNotifierItemAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ Category)
    Q_PROPERTY(QString Id READ Id)
    Q_PROPERTY(QString Title READ Title)
    Q_PROPERTY(QString Status READ Status)
    Q_PROPERTY(int WindowId READ WindowId)
    Q_PROPERTY(QString IconName READ IconName)
    Q_PROPERTY(kotobane::TrayPixmaps IconPixmap READ IconPixmap)
    Q_PROPERTY(kotobane::StatusToolTip ToolTip READ ToolTip)
    Q_PROPERTY(bool ItemIsMenu READ ItemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ Menu)
public:
    explicit StatusNotifierItemAdaptor(StatusNotifierItem* item);

    static QString Category() { return QStringLiteral("ApplicationStatus"); }
    // The name Qt's own tray item has, so that a host keeps the user's
    // choices for the icon whichever of the two shows it.
    static QString Id();
    static QString Title() { return QStringLiteral("Kotobane"); }
    static QString Status() { return QStringLiteral("Active"); }
    static int WindowId() { return 0; }
    // None: the pixmaps follow the palette, which a theme's icon would not.
    static QString IconName() { return {}; }
    TrayPixmaps IconPixmap() const { return m_item->Pixmaps(); }
    StatusToolTip ToolTip() const { return {QString(), {}, m_item->Tip(), QString()}; }
    static bool ItemIsMenu() { return false; }
    // No menu exported: hosts call ContextMenu, and the program shows its own.
    static QDBusObjectPath Menu() { return QDBusObjectPath(QStringLiteral("/NO_DBUSMENU")); }

public Q_SLOTS:
    void Activate(int, int) { m_item->Clicked(TrayService::Click::Primary); }
    void ContextMenu(int, int) { m_item->Clicked(TrayService::Click::Context); }
    void SecondaryActivate(int, int) { }
    void Scroll(int, const QString&) { }

Q_SIGNALS:
    void NewIcon();
    void NewToolTip();
    void NewTitle();
    void NewStatus(const QString& status);

private:
    StatusNotifierItem* m_item;
};

}  // namespace kotobane
