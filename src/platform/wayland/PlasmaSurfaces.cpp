#include "platform/wayland/PlasmaSurfaces.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QObject>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <cstring>

#include "plasma-shell-client-protocol.h"

namespace kotobane {

namespace {

Q_LOGGING_CATEGORY(lcPlacement, "kotobane.placement", QtWarningMsg)

// The popup applet's role came with version 8.
constexpr uint32_t kShellVersion = 8;

const wl_registry_listener kRegistryListener = {
    &PlasmaSurfaces::OnGlobal,
    [](void*, wl_registry*, uint32_t) {},
};

}  // namespace

PlasmaSurfaces::PlasmaSurfaces()
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (native == nullptr) {
        return;
    }
    m_display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
    if (m_display == nullptr) {
        return;
    }
    // Our own queue: Qt dispatches its default queue on its own, and the
    // one round trip here must not run Qt's handlers.
    m_queue = wl_display_create_queue(m_display);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(m_display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), m_queue);
    wl_registry* registry = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    wl_registry_add_listener(registry, &kRegistryListener, this);
    wl_display_roundtrip_queue(m_display, m_queue);
    wl_registry_destroy(registry);
    qCInfo(lcPlacement) << "plasma shell:" << Available();
}

PlasmaSurfaces::~PlasmaSurfaces()
{
    for (org_kde_plasma_surface* surface : std::as_const(m_surfaces)) {
        org_kde_plasma_surface_destroy(surface);
    }
    if (m_shell != nullptr) {
        org_kde_plasma_shell_destroy(m_shell);
    }
    if (m_queue != nullptr) {
        wl_event_queue_destroy(m_queue);
    }
}

void PlasmaSurfaces::OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    auto* self = static_cast<PlasmaSurfaces*>(data);
    if (std::strcmp(interface, org_kde_plasma_shell_interface.name) == 0 && self->m_shell == nullptr) {
        self->m_version = std::min(version, kShellVersion);
        self->m_shell = static_cast<org_kde_plasma_shell*>(
            wl_registry_bind(registry, name, &org_kde_plasma_shell_interface, self->m_version));
    }
}

org_kde_plasma_surface* PlasmaSurfaces::SurfaceOf(QWindow* window)
{
    if (org_kde_plasma_surface* known = m_surfaces.value(window)) {
        return known;
    }
    auto* surface = static_cast<wl_surface*>(
        QGuiApplication::platformNativeInterface()->nativeResourceForWindow("surface", window));
    if (surface == nullptr) {
        return nullptr;
    }
    org_kde_plasma_surface* plasma = org_kde_plasma_shell_get_surface(m_shell, surface);
    // The role comes before the first buffer: KWin stacks a window by it
    // when mapping it. A popup applet's window stays above ordinary
    // windows and still takes the keyboard focus (Escape and Enter hide
    // the popup); an older KWin places an ordinary one.
    org_kde_plasma_surface_set_role(plasma, m_version >= ORG_KDE_PLASMA_SURFACE_ROLE_APPLETPOPUP_SINCE_VERSION
                                                ? ORG_KDE_PLASMA_SURFACE_ROLE_APPLETPOPUP
                                                : ORG_KDE_PLASMA_SURFACE_ROLE_NORMAL);
    if (m_version >= ORG_KDE_PLASMA_SURFACE_SET_SKIP_TASKBAR_SINCE_VERSION) {
        org_kde_plasma_surface_set_skip_taskbar(plasma, 1);
    }
    if (m_version >= ORG_KDE_PLASMA_SURFACE_SET_SKIP_SWITCHER_SINCE_VERSION) {
        org_kde_plasma_surface_set_skip_switcher(plasma, 1);
    }
    m_surfaces.insert(window, plasma);
    // Hidden, the window loses its wl_surface, and ours with it.
    QObject::connect(window, &QWindow::visibleChanged, window, [this, window](bool visible) {
        if (!visible) {
            if (org_kde_plasma_surface* gone = m_surfaces.take(window)) {
                org_kde_plasma_surface_destroy(gone);
            }
        }
    });
    QObject::connect(window, &QObject::destroyed, window, [this, window] {
        if (org_kde_plasma_surface* gone = m_surfaces.take(window)) {
            org_kde_plasma_surface_destroy(gone);
        }
    });
    return plasma;
}

bool PlasmaSurfaces::Place(QWindow* window, QPoint topLeft)
{
    if (m_shell == nullptr || window == nullptr || !window->isVisible()) {
        return false;
    }
    org_kde_plasma_surface* plasma = SurfaceOf(window);
    if (plasma == nullptr) {
        return false;
    }
    org_kde_plasma_surface_set_position(plasma, topLeft.x(), topLeft.y());
    wl_display_flush(m_display);
    qCInfo(lcPlacement) << "placed at" << topLeft;
    return true;
}

}  // namespace kotobane
