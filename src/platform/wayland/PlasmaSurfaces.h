#pragma once

#include <QHash>
#include <QPoint>

struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct org_kde_plasma_shell;
struct org_kde_plasma_surface;

class QWindow;

namespace kotobane {

// KWin's shell extension for its own panels and popups: the one way a
// Wayland client there can put its window at a position and keep it
// above the others. Other compositors do not offer it, and then the
// compositor places our windows itself.
class PlasmaSurfaces final {
public:
    PlasmaSurfaces();
    ~PlasmaSurfaces();
    PlasmaSurfaces(const PlasmaSurfaces&) = delete;
    PlasmaSurfaces& operator=(const PlasmaSurfaces&) = delete;

    bool Available() const { return m_shell != nullptr; }
    // Puts a shown window's top-left corner at a global position, above
    // ordinary windows; false where the compositor cannot be asked.
    bool Place(QWindow* window, QPoint topLeft);

    static void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);

private:
    org_kde_plasma_surface* SurfaceOf(QWindow* window);

    wl_display* m_display = nullptr;
    wl_event_queue* m_queue = nullptr;
    org_kde_plasma_shell* m_shell = nullptr;
    uint32_t m_version = 0;
    // Qt makes a new wl_surface each time a window is shown.
    QHash<QWindow*, org_kde_plasma_surface*> m_surfaces;
};

}  // namespace kotobane
