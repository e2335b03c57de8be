#pragma once

#include <QByteArray>
#include <QList>

#include <chrono>
#include <memory>

#include "platform/DesktopServices.h"

namespace kotobane {

// Which of the MIME types a selection is offered in we read it as, best
// first; -1 when none is text.
qsizetype ChooseTextType(const QList<QByteArray>& offered);

// What came through a pipe from a selection's owner.
struct PipeRead {
    enum class End {
        Complete,  // the owner closed its end
        TimedOut,  // the deadline came first; data holds what came so far
        TooLarge,  // more than the bound; data holds the first bytes
        Failed,  // the descriptor cannot be read
    };
    End end = End::Failed;
    QByteArray data;
    int error = 0;  // errno, when Failed
};

// Reads fd to its end, at most maxBytes of it, giving up at the deadline:
// an owner that never writes, or never closes, holds nobody up.
PipeRead ReadPipe(int fd, std::chrono::steady_clock::time_point deadline, qsizetype maxBytes);

// The offers of one seat's data device: the one each selection holds now,
// with the MIME types it came with. Offers are opaque here; what a call
// returns is for the caller to destroy.
class OfferBook {
public:
    enum Slot { Clipboard, Primary };

    // An offer the compositor introduced, for a selection event to come.
    void Introduce(void* offer);
    void AddType(void* offer, const QByteArray& type);
    // The slot now holds offer (null: nothing selected). Returns the
    // offers nobody holds any more: the slot's previous one, and those
    // introduced before this one that no event took.
    QList<void*> Select(Slot slot, void* offer);
    // Forgets every offer; returns them all.
    QList<void*> Clear();

    void* Current(Slot slot) const { return m_held[slot].offer; }
    QList<QByteArray> Types(Slot slot) const { return m_held[slot].types; }

private:
    struct Entry {
        void* offer = nullptr;
        QList<QByteArray> types;
    };
    Entry* Find(void* offer);

    QList<Entry> m_pending;  // in the order introduced
    Entry m_held[2];
};

// The selections read without the keyboard focus, through a Wayland
// connection of our own and the data-control protocol that KWin and the
// wlroots compositors offer (GNOME does not). The offers are followed as
// they come, in the Qt event loop; a read takes the selection's text
// (PRIMARY, else CLIPBOARD) through a pipe, all within kReadDeadlineMs.
// Nothing is ever set.
class DataControlSelection final : public SelectionReader {
public:
    // Null where there is no connection or the compositor has no data
    // control. Waits at most kStartWaitMs for the compositor.
    static std::unique_ptr<DataControlSelection> Create();
    ~DataControlSelection() override;
    DataControlSelection(const DataControlSelection&) = delete;
    DataControlSelection& operator=(const DataControlSelection&) = delete;

    QString SelectedText(Hwnd popup) override;

    static constexpr int kStartWaitMs = 1000;
    // The owners tried answer within a few ms; the popup is already up.
    static constexpr int kReadDeadlineMs = 300;
    // Far above the longest phrase a look-up takes, which makes anything
    // longer "too long" as the clipboard's text would.
    static constexpr qsizetype kMaxBytes = qsizetype(1) << 20;

private:
    struct Wayland;
    explicit DataControlSelection(std::unique_ptr<Wayland> wayland);

    std::unique_ptr<Wayland> m_wayland;
};

}  // namespace kotobane
