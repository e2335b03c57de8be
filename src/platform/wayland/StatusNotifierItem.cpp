/*
 * Puts the tray icon on the session bus as a StatusNotifierItem. Show exports the object with its
 * adaptor once, starts watching for the watcher service and asks for a bus name without waiting.
 * When the name reply comes, Offer asks the watcher whether a host is registered and, if one is,
 * registers the name with it. Hide releases the name. m_shown gates every reply, so an answer that
 * arrives after Hide does nothing, and m_asked lets the no-host handler run at most once.
 */
#include "platform/wayland/StatusNotifierItem.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QLoggingCategory>

namespace kotobane {

namespace {

Q_LOGGING_CATEGORY(lcTray, "kotobane.tray", QtWarningMsg)

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
// A host that does not answer must not leave a call open for long; a
// later appearance of the watcher offers the item again.
constexpr int kCallTimeoutMs = 5000;
constexpr uint kDoNotQueue = 4;  // RequestName's DBUS_NAME_FLAG_DO_NOT_QUEUE
// RequestName's reply codes for a name we hold; any other reply makes the item fall back to the
// connection's unique name.
constexpr uint kPrimaryOwner = 1;
constexpr uint kAlreadyOwner = 4;

}  // namespace

// Fields go out in the (iiay) order hosts expect: width, height, then the ARGB bytes; the reader
// below must keep the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const TrayPixmap& pixmap)
{
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.argb;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, TrayPixmap& pixmap)
{
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.argb;
    argument.endStructure();
    return argument;
}

// Written as (sa(iiay)ss): icon name, pixmaps, title, text, in that order.
QDBusArgument& operator<<(QDBusArgument& argument, const StatusToolTip& tip)
{
    argument.beginStructure();
    argument << tip.iconName << tip.icon << tip.title << tip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusToolTip& tip)
{
    argument.beginStructure();
    argument >> tip.iconName >> tip.icon >> tip.title >> tip.text;
    argument.endStructure();
    return argument;
}

// The adaptor is parented to the item, so Qt deletes it with the item; the connections turn the
// item's change signals into the interface's NewIcon and NewToolTip signals.
StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(StatusNotifierItem* item)
    : QDBusAbstractAdaptor(item),
      m_item(item)
{
    connect(item, &StatusNotifierItem::IconChanged, this, &StatusNotifierItemAdaptor::NewIcon);
    connect(item, &StatusNotifierItem::TipChanged, this, &StatusNotifierItemAdaptor::NewToolTip);
}

QString StatusNotifierItemAdaptor::Id()
{
    return QCoreApplication::applicationName();
}

StatusNotifierItem::StatusNotifierItem()
{
    // Registered before any property is read, so the adaptor's pixmap and tool-tip properties can
    // be marshalled.
    qDBusRegisterMetaType<TrayPixmap>();
    qDBusRegisterMetaType<TrayPixmaps>();
    qDBusRegisterMetaType<StatusToolTip>();
    new StatusNotifierItemAdaptor(this);
    // Fires when the watcher's name appears again, for example after the watcher restarts, so the
    // item is offered anew.
    connect(&m_watcher, &QDBusServiceWatcher::serviceRegistered, this, &StatusNotifierItem::Offer);
}

void StatusNotifierItem::Show(const QString& tip, const QList<TrayPixmap>& icon)
{
    m_tip = tip;
    m_icon = icon;
    // Already on the bus: only the change signals go out, and the name and registration are kept.
    if (m_shown) {
        Q_EMIT TipChanged();
        Q_EMIT IconChanged();
        return;
    }
    m_shown = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCWarning(lcTray) << "no session bus:" << bus.lastError().message();
        // Only the first "no host" answer reaches the handler, whether it comes from here or from
        // Offer.
        if (!m_asked && m_noHost) {
            m_asked = true;
            m_noHost();
        }
        return;
    }
    if (!m_exported) {
        // m_exported is set only when export succeeds, so a failed export is tried again on a
        // later first Show.
        m_exported = bus.registerObject(kItemPath, this, QDBusConnection::ExportAdaptors);
        m_watcher.setConnection(bus);
        m_watcher.setWatchMode(QDBusServiceWatcher::WatchForRegistration);
        m_watcher.addWatchedService(kWatcher);
        // A host that starts while the watcher runs.
        bus.connect(kWatcher, kWatcherPath, kWatcher, QStringLiteral("StatusNotifierHostRegistered"), this,
                    SLOT(Offer()));
    }
    // Asked each time the item goes from hidden to shown, since Hide released the previous name.
    RequestName();
}

void StatusNotifierItem::SetIcon(const QList<TrayPixmap>& icon)
{
    m_icon = icon;
    Q_EMIT IconChanged();
}

void StatusNotifierItem::Hide()
{
    if (!m_shown) {
        return;
    }
    m_shown = false;
    // The name reply has not come yet, so there is nothing to release; that reply then sees
    // m_shown false and stops.
    if (m_name.isEmpty()) {
        return;
    }
    // Hosts drop an item whose name goes away.
    QDBusMessage release =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReleaseName"));
    release << m_name;
    // Nothing waits for or checks this reply.
    QDBusConnection::sessionBus().asyncCall(release, kCallTimeoutMs);
    m_name.clear();
}

void StatusNotifierItem::Clicked(Click click)
{
    if (m_shown && m_click) {
        m_click(click);
    }
}

// A name of the form hosts know items by; the watcher drops the item when
// the name goes.
void StatusNotifierItem::RequestName()
{
    // For process 4321 this gives "org.kde.StatusNotifierItem-4321-1".
    const QString name = QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid());
    QDBusMessage request =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    request << name << kDoNotQueue;
    auto* call = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(request, kCallTimeoutMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, call, name] {
        call->deleteLater();
        const QDBusPendingReply<uint> reply = *call;
        // A reply after Hide stores no name and offers nothing.
        if (!m_shown) {
            return;
        }
        if (reply.isValid() && (reply.value() == kPrimaryOwner || reply.value() == kAlreadyOwner)) {
            m_name = name;
        } else {
            // Hosts take the connection's own name as well.
            qCInfo(lcTray) << "bus name" << name << "not ours:" << reply.error().message();
            // The unique name, such as ":1.42", which the connection always owns.
            m_name = QDBusConnection::sessionBus().baseService();
        }
        Offer();
    });
}

void StatusNotifierItem::Offer()
{
    if (!m_shown || m_name.isEmpty()) {
        return;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(
        kWatcher, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kWatcher << QStringLiteral("IsStatusNotifierHostRegistered");
    // A watcher that is not running yet is waited for, not started.
    get.setAutoStartService(false);
    auto* call = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get, kCallTimeoutMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, call] {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // A failed Get and a false answer both count as no host.
        const bool host = reply.isValid() && reply.value().variant().toBool();
        const bool first = !m_asked;
        m_asked = true;
        if (!host) {
            qCInfo(lcTray) << "no notification host:"
                           << (reply.isError() ? reply.error().message() : QStringLiteral("none registered"));
            // Later "no host" answers only log, so the user is told once.
            if (first && m_noHost) {
                m_noHost();
            }
            return;
        }
        // Checked again because Hide can run while the Get is still pending.
        if (!m_shown || m_name.isEmpty()) {
            return;
        }
        QDBusMessage add = QDBusMessage::createMethodCall(kWatcher, kWatcherPath, kWatcher,
                                                          QStringLiteral("RegisterStatusNotifierItem"));
        add << m_name;
        auto* registration =
            new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(add, kCallTimeoutMs), this);
        // The name is captured by value for the log, because m_name can change before the reply
        // arrives.
        connect(registration, &QDBusPendingCallWatcher::finished, this, [registration, name = m_name] {
            registration->deleteLater();
            if (registration->isError()) {
                qCWarning(lcTray) << "the notification host watcher refused the icon:"
                                  << registration->error().message();
                return;
            }
            qCInfo(lcTray) << "icon registered as" << name;
        });
    });
}

}  // namespace kotobane
