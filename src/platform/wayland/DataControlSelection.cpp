/*
 * Reads the text of the Wayland primary selection and clipboard through the wlr data-control
 * protocol, over a Wayland connection of its own, separate from Qt's. Create binds the first seat
 * and the manager, gets a data device and waits, with a bound, for the current selections. The
 * device's events feed an OfferBook, which tracks the offers not yet chosen and the one held for
 * each selection, and hands back those to destroy. SelectedText catches up on late events and then
 * asks the owner of a selection to write its text into a pipe, which ReadPipe drains; one deadline
 * bounds the whole call. Between calls, a QSocketNotifier on Qt's event loop dispatches the
 * connection's events, so the held offers stay current.
 */
#include "platform/wayland/DataControlSelection.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace kotobane {

namespace {

Q_LOGGING_CATEGORY(lcSelection, "kotobane.selection", QtWarningMsg)

using Steady = std::chrono::steady_clock;

// Milliseconds left until the deadline, rounded up, never negative.
int MsLeft(Steady::time_point deadline)
{
    // Rounds up so a deadline 0.3 ms away gives 1, not 0, and poll still waits for it; a deadline
    // already past gives 0, and poll then only checks.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Steady::now()).count();
    // The upper clamp keeps the value within poll's int timeout, whatever the deadline.
    return int(std::clamp<decltype(left)>(left, 0, 60000));
}

QByteArray NormalisedType(const QByteArray& type)
{
    // Makes names that differ only in case or spacing compare equal: "text/plain; charset=UTF-8"
    // becomes "text/plain;charset=utf-8".
    QByteArray bare = type.toLower();
    bare.replace(' ', QByteArray());
    return bare;
}

}  // namespace

qsizetype ChooseTextType(const QList<QByteArray>& offered)
{
    // UTF-8 whichever name the owner gives it; bare text/plain is UTF-8 on
    // Wayland in practice.
    static const char* const kBest[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain"};
    // The rank of a name in kBest decides, not its place in offered: for {"TEXT", "text/plain",
    // "UTF8_STRING"} the result is 2, because UTF8_STRING ranks above text/plain.
    for (const char* wanted : kBest) {
        for (qsizetype i = 0; i < offered.size(); ++i) {
            if (NormalisedType(offered[i]) == NormalisedType(wanted)) {
                return i;
            }
        }
    }
    // No text type at all; Read then returns "" without asking the owner.
    return -1;
}

PipeRead ReadPipe(int fd, Steady::time_point deadline, qsizetype maxBytes)
{
    PipeRead result;
    char buffer[16384];
    for (;;) {
        // Polls before each read, so the non-blocking read end never spins while the owner is
        // slow.
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, MsLeft(deadline));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // POLLNVAL means fd is not open; it is reported as EBADF because poll itself did not fail.
        if (ready < 0 || (p.revents & POLLNVAL) != 0) {
            result.error = ready < 0 ? errno : EBADF;
            result.end = PipeRead::End::Failed;
            return result;
        }
        if (ready == 0) {
            result.end = PipeRead::End::TimedOut;
            return result;
        }
        // Reads at most one buffer (16384 bytes) per pass; a larger selection takes several passes
        // through the loop.
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (got < 0) {
            result.error = errno;
            result.end = PipeRead::End::Failed;
            return result;
        }
        // End of file comes only once every write end is closed, which is why Read closes its own
        // copy first.
        if (got == 0) {
            result.end = PipeRead::End::Complete;
            return result;
        }
        result.data.append(buffer, got);
        // What was read is kept, cut to maxBytes, so an oversized selection still gives its first
        // part.
        if (result.data.size() > maxBytes) {
            result.data.truncate(maxBytes);
            result.end = PipeRead::End::TooLarge;
            return result;
        }
        // Needed because poll returns at once while data keeps coming, even with a timeout of 0:
        // without this check a steady writer would hold the loop past the deadline.
        if (Steady::now() >= deadline) {
            // An owner that keeps writing slowly.
            result.end = PipeRead::End::TimedOut;
            return result;
        }
    }
}

OfferBook::Entry* OfferBook::Find(void* offer)
{
    // Pending entries are searched first, since type events come for an offer just after it is
    // introduced.
    for (Entry& e : m_pending) {
        if (e.offer == offer) {
            return &e;
        }
    }
    for (Entry& e : m_held) {
        if (e.offer == offer && offer != nullptr) {
            return &e;
        }
    }
    return nullptr;
}

void OfferBook::Introduce(void* offer)
{
    // The new offer has no types yet; its offer events add them through AddType.
    m_pending.append(Entry{offer, {}});
}

void OfferBook::AddType(void* offer, const QByteArray& type)
{
    if (Entry* e = Find(offer)) {
        e->types.append(type);
    }
}

// Returns the offers nothing refers to any more; the caller destroys them. A null offer means the
// selection is empty and clears the slot.
QList<void*> OfferBook::Select(Slot slot, void* offer)
{
    QList<void*> unused;
    Entry next;
    if (offer != nullptr) {
        const auto it =
            std::find_if(m_pending.begin(), m_pending.end(), [offer](const Entry& e) { return e.offer == offer; });
        if (it != m_pending.end()) {
            // Those introduced before it have had their events.
            for (auto stale = m_pending.begin(); stale != it; ++stale) {
                unused.append(stale->offer);
            }
            next = *it;
            // Erases the chosen one too: it moves from pending to held.
            m_pending.erase(m_pending.begin(), it + 1);
        } else if (m_held[slot].offer == offer) {
            next = m_held[slot];
        } else if (const Entry& other = m_held[1 - slot]; other.offer == offer) {
            next = other;  // both selections from one offer
        } else {
            next.offer = offer;  // never introduced: no types known
        }
    }
    Entry& held = m_held[slot];
    // The old offer of this slot is kept alive while the other slot still holds it; otherwise it
    // goes back to be destroyed.
    if (held.offer != nullptr && held.offer != offer && held.offer != m_held[1 - slot].offer) {
        unused.append(held.offer);
    }
    held = next;
    return unused;
}

QList<void*> OfferBook::Clear()
{
    QList<void*> all;
    for (const Entry& e : m_pending) {
        all.append(e.offer);
    }
    for (const Entry& e : m_held) {
        // Skips duplicates, since both slots may hold one offer, and destroying it twice would be
        // an error.
        if (e.offer != nullptr && !all.contains(e.offer)) {
            all.append(e.offer);
        }
    }
    m_pending.clear();
    m_held[0] = Entry{};
    m_held[1] = Entry{};
    return all;
}

struct DataControlSelection::Wayland {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    zwlr_data_control_manager_v1* manager = nullptr;
    zwlr_data_control_device_v1* device = nullptr;
    uint32_t managerVersion = 0;
    OfferBook offers;
    std::unique_ptr<QSocketNotifier> notifier;
    bool toldBroken = false;

    Wayland() = default;
    Wayland(const Wayland&) = delete;
    Wayland& operator=(const Wayland&) = delete;

    ~Wayland()
    {
        // The notifier goes first so that no event arrives while the proxies below are destroyed;
        // every proxy is destroyed before the display disconnects.
        notifier.reset();
        DestroyOffers(offers.Clear());
        if (device != nullptr) {
            zwlr_data_control_device_v1_destroy(device);
        }
        if (manager != nullptr) {
            zwlr_data_control_manager_v1_destroy(manager);
        }
        if (seat != nullptr) {
            wl_seat_destroy(seat);
        }
        if (registry != nullptr) {
            wl_registry_destroy(registry);
        }
        if (display != nullptr) {
            wl_display_flush(display);
            wl_display_disconnect(display);
        }
    }

    static void DestroyOffers(const QList<void*>& unused)
    {
        for (void* offer : unused) {
            zwlr_data_control_offer_v1_destroy(static_cast<zwlr_data_control_offer_v1*>(offer));
        }
    }

    // Once the display has an error, every later call on it fails.
    bool Broken() const { return wl_display_get_error(display) != 0; }

    // Reads what the compositor sent until the deadline (none: only what
    // is there now) and runs its events; false once the connection broke.
    bool Pump(Steady::time_point deadline)
    {
        // prepare_read fails while events are already queued; those are dispatched first, as
        // libwayland requires before a read.
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) {
                return false;
            }
        }
        // EAGAIN only means the socket buffer is full for now; the requests stay queued and go out
        // on a later flush.
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return false;
        }
        pollfd p{wl_display_get_fd(display), POLLIN, 0};
        int ready = 0;
        do {
            ready = poll(&p, 1, MsLeft(deadline));
        } while (ready < 0 && errno == EINTR);
        // A timeout (0) cancels the read but leaves the connection sound, so it returns true; a
        // poll error returns false.
        if (ready <= 0) {
            wl_display_cancel_read(display);
            return ready == 0;
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) {
            return false;
        }
        // Sends any requests that the dispatched events made.
        return wl_display_flush(display) >= 0 || errno == EAGAIN;
    }

    // wl_display_roundtrip with a bound: a compositor that stops answering
    // must not stop the program.
    bool RoundTrip(Steady::time_point deadline)
    {
        static const wl_callback_listener kDone = {
            [](void* data, wl_callback* callback, uint32_t) {
                *static_cast<bool*>(data) = true;
                wl_callback_destroy(callback);
            },
        };
        bool done = false;
        wl_callback* callback = wl_display_sync(display);
        wl_callback_add_listener(callback, &kDone, &done);
        // Stops at the answer, a broken connection or the deadline; Pump's own poll waits no
        // longer than the deadline.
        while (!done && Pump(deadline) && Steady::now() < deadline) { }
        if (!done) {
            // Its answer, should it come, goes to a destroyed proxy and is dropped.
            wl_callback_destroy(callback);
        }
        // Done also means every event sent before the answer has been dispatched.
        return done;
    }

    // The text of one selection, "" when it holds none; timedOut tells
    // that its owner did not answer in time.
    QString Read(OfferBook::Slot slot, Steady::time_point deadline, bool& timedOut)
    {
        // Our own selection is served by Qt's event loop, which does not run
        // while we wait on the pipe; Qt holds its text.
        QClipboard* clipboard = QGuiApplication::clipboard();
        const bool primary = slot == OfferBook::Primary;
        // Without this, asking ourselves through the pipe would wait out the whole deadline and
        // return nothing.
        if (primary ? clipboard->ownsSelection() : clipboard->ownsClipboard()) {
            return clipboard->text(primary ? QClipboard::Selection : QClipboard::Clipboard);
        }
        auto* offer = static_cast<zwlr_data_control_offer_v1*>(offers.Current(slot));
        const QList<QByteArray> types = offers.Types(slot);
        const qsizetype type = ChooseTextType(types);
        // A null offer is an empty selection; an offer with no text type cannot be read as text.
        if (offer == nullptr || type < 0) {
            return QString();
        }
        int fds[2];
        // O_CLOEXEC keeps the pipe's ends out of any child process, where an open write end would
        // delay the end of file.
        if (pipe2(fds, O_CLOEXEC) != 0) {
            qCWarning(lcSelection) << "cannot make a pipe for the selection:" << strerror(errno);
            return QString();
        }
        // Only our end: the owner may write with blocking writes.
        fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
        // The compositor passes the write end to the owner, who writes the text in the chosen type
        // and then closes it.
        zwlr_data_control_offer_v1_receive(offer, types[type].constData(), fds[1]);
        // The request holds its own copy; ours would keep the end of file away.
        close(fds[1]);
        // Without a flush the receive request could sit in our buffer while ReadPipe waits.
        wl_display_flush(display);
        // kMaxBytes bounds the memory a selection can take.
        const PipeRead got = ReadPipe(fds[0], deadline, kMaxBytes);
        close(fds[0]);
        switch (got.end) {
        case PipeRead::End::Complete:
            break;
        case PipeRead::End::TooLarge:
            qCInfo(lcSelection) << "the selection is over" << kMaxBytes << "bytes; the first read";
            break;
        case PipeRead::End::TimedOut:
            qCWarning(lcSelection) << "the selection's owner did not send its text within" << kReadDeadlineMs << "ms";
            // Tells SelectedText not to try the clipboard: the deadline is spent.
            timedOut = true;
            return QString();
        case PipeRead::End::Failed:
            // A failure leaves timedOut false, so the caller still tries the clipboard.
            qCWarning(lcSelection) << "cannot read the selection:" << strerror(got.error);
            return QString();
        }
        return QString::fromUtf8(got.data);
    }

    void OnRegistryGlobal(uint32_t name, const char* interface, uint32_t version)
    {
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && seat == nullptr) {
            // The first seat: the one with the user's keyboard where there are several.
            seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        } else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0 && manager == nullptr) {
            // Capped at 2, the highest version whose device events (offer, selection, finished,
            // primary selection) the listener table handles.
            managerVersion = std::min<uint32_t>(version, 2);
            manager = static_cast<zwlr_data_control_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, managerVersion));
        }
    }

    // After finished, the device is dead: its offers and the device are destroyed, and a null
    // device makes SelectedText return "" from now on.
    void OnFinished()
    {
        DestroyOffers(offers.Clear());
        zwlr_data_control_device_v1_destroy(device);
        device = nullptr;
        qCWarning(lcSelection) << "the compositor ended data control; no selection can be read";
    }

    static const wl_registry_listener kRegistry;
    static const zwlr_data_control_device_v1_listener kDevice;
    static const zwlr_data_control_offer_v1_listener kOffer;
};

const wl_registry_listener DataControlSelection::Wayland::kRegistry = {
    [](void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version) {
        // Global removals are ignored: the bound seat and manager stay as they are.
        static_cast<Wayland*>(data)->OnRegistryGlobal(name, interface, version);
    },
    [](void*, wl_registry*, uint32_t) {},
};

const zwlr_data_control_offer_v1_listener DataControlSelection::Wayland::kOffer = {
    [](void* data, zwlr_data_control_offer_v1* offer, const char* type) {
        // Type events come for pending and held offers alike; Find covers both.
        static_cast<Wayland*>(data)->offers.AddType(offer, QByteArray(type));
    },
};

const zwlr_data_control_device_v1_listener DataControlSelection::Wayland::kDevice = {
    [](void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
        auto* w = static_cast<Wayland*>(data);
        // The offer's type events follow, before the selection event that chooses it.
        w->offers.Introduce(offer);
        zwlr_data_control_offer_v1_add_listener(offer, &kOffer, w);
    },
    [](void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
        auto* w = static_cast<Wayland*>(data);
        // The clipboard's new offer, or null when it is empty; the offers given back are destroyed
        // here.
        DestroyOffers(w->offers.Select(OfferBook::Clipboard, offer));
    },
    [](void* data, zwlr_data_control_device_v1*) { static_cast<Wayland*>(data)->OnFinished(); },
    [](void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
        auto* w = static_cast<Wayland*>(data);
        DestroyOffers(w->offers.Select(OfferBook::Primary, offer));
    },
};

DataControlSelection::DataControlSelection(std::unique_ptr<Wayland> wayland) : m_wayland(std::move(wayland))
{ }

DataControlSelection::~DataControlSelection() = default;

std::unique_ptr<DataControlSelection> DataControlSelection::Create()
{
    auto w = std::make_unique<Wayland>();
    // A null name connects to the display in WAYLAND_DISPLAY. A connection of our own can be
    // waited on while Qt's loop does not run.
    w->display = wl_display_connect(nullptr);
    if (w->display == nullptr) {
        qCInfo(lcSelection) << "no Wayland connection of our own for data control:" << strerror(errno);
        return nullptr;
    }
    // One deadline covers both round trips below.
    const Steady::time_point deadline = Steady::now() + std::chrono::milliseconds(kStartWaitMs);
    w->registry = wl_display_get_registry(w->display);
    wl_registry_add_listener(w->registry, &Wayland::kRegistry, w.get());
    // On each early return the Wayland object destroys what it had already bound.
    if (!w->RoundTrip(deadline)) {
        qCWarning(lcSelection) << "the compositor did not list its globals within" << kStartWaitMs << "ms";
        return nullptr;
    }
    // Without a seat or a manager no device can be made.
    if (w->manager == nullptr || w->seat == nullptr) {
        qCInfo(lcSelection) << "no data control on this compositor: the focused popup reads the selection";
        return nullptr;
    }
    w->device = zwlr_data_control_manager_v1_get_data_device(w->manager, w->seat);
    zwlr_data_control_device_v1_add_listener(w->device, &Wayland::kDevice, w.get());
    // The current selections, where the compositor sends them (KWin sends
    // nothing for an empty one: empty it is).
    if (!w->RoundTrip(deadline)) {
        qCWarning(lcSelection) << "the compositor did not answer within" << kStartWaitMs << "ms";
        return nullptr;
    }
    Wayland* raw = w.get();
    // Keeps events flowing while nothing reads, so the held offers stay current and the socket
    // does not fill.
    w->notifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(w->display), QSocketNotifier::Read);
    // Capturing raw is sound: the notifier, and with it this connection, belongs to the Wayland
    // object.
    QObject::connect(w->notifier.get(), &QSocketNotifier::activated, w->notifier.get(), [raw] {
        // A deadline of now makes Pump take only what is already there, so the event loop never
        // blocks here.
        if (!raw->Pump(Steady::now())) {
            // Readable for ever from now on: stop watching.
            raw->notifier->setEnabled(false);
        }
    });
    qCInfo(lcSelection) << "reading the selections through data control, version" << w->managerVersion;
    return std::unique_ptr<DataControlSelection>(new DataControlSelection(std::move(w)));
}

QString DataControlSelection::SelectedText(Hwnd)
{
    Wayland& w = *m_wayland;
    // The warning is logged only once; each later call just returns "".
    if (w.Broken() || w.device == nullptr) {
        if (!w.toldBroken) {
            qCWarning(lcSelection) << "data control: the connection to the compositor is gone";
            w.toldBroken = true;
        }
        return QString();
    }
    const Steady::time_point start = Steady::now();
    // The round trip and both reads share this deadline, so the whole look-up takes about
    // kReadDeadlineMs at most.
    const Steady::time_point deadline = start + std::chrono::milliseconds(kReadDeadlineMs);
    // A selection made just before the shortcut may still be in the socket.
    w.RoundTrip(deadline);
    bool timedOut = false;
    const char* from = "primary";
    QString text = w.Read(OfferBook::Primary, deadline, timedOut);
    // The clipboard is tried only when the primary selection was empty or could not be read, not
    // when its owner timed out.
    if (text.isEmpty() && !timedOut) {
        from = "clipboard";
        text = w.Read(OfferBook::Clipboard, deadline, timedOut);
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - start).count();
    // Logs only where the text came from and its length, never the text itself.
    qCInfo(lcSelection) << "data control:" << (text.isEmpty() ? "nothing" : from) << text.size() << "characters in"
                        << took << "ms";
    return text;
}

}  // namespace kotobane
