/*
 * Tests Wayland selection reading: picking a text type from an offer's MIME types, reading a pipe
 * to its end under a byte bound and a deadline, and tracking which offer each selection holds.
 * ReadPipe gets a descriptor, a steady-clock deadline and a maximum byte count, and returns how
 * the read ended with the bytes read so far. OfferBook takes opaque offer pointers through
 * Introduce, AddType and Select, and each Select or Clear returns the offers nothing holds any
 * more, for the caller to release.
 */
#include "platform/wayland/DataControlSelection.h"

#include <gtest/gtest.h>

#include <thread>

#include <fcntl.h>
#include <unistd.h>

using namespace kotobane;
using Steady = std::chrono::steady_clock;

namespace {

TEST(ChooseTextType, Utf8FirstWhateverTheOrderAndNoTextIsNone)
{
    // The rows give the preference: "text/plain;charset=utf-8" beats UTF8_STRING (index 2 of 3),
    // UTF8_STRING beats plain "text/plain" (index 1), and the charset match tolerates a space and
    // upper case. Only another charset, or no text type at all, gives -1.
    const struct {
        QList<QByteArray> offered;
        qsizetype chosen;
    } rows[] = {
        {{"text/plain;charset=utf-8"}, 0},  {{"TEXT", "UTF8_STRING", "text/plain;charset=utf-8"}, 2},
        {{"text/plain", "UTF8_STRING"}, 1}, {{"text/html", "text/plain"}, 1},
        {{"text/plain; charset=UTF-8"}, 0}, {{"text/plain;charset=iso-8859-1"}, -1},
        {{"image/png", "text/html"}, -1},   {{}, -1},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ChooseTextType(row.offered), row.chosen) << row.offered.join(' ').constData();
    }
}

// Closes whichever ends are still open when it goes out of scope.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe()
    {
        EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
        // A non-blocking read end means an empty pipe whose writer is still open returns at once
        // instead of blocking, so the deadline is the only thing that ends the two TimedOut rows.
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
    }
    ~Pipe()
    {
        for (const int fd : fds) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
    // Marks the end -1 so the destructor does not close the descriptor again.
    void Close(int end)
    {
        close(fds[end]);
        fds[end] = -1;
    }
};

TEST(ReadPipe, ToTheEndWithinTheBoundAndTheDeadline)
{
    using E = PipeRead::End;
    const struct {
        const char* name;
        QByteArray written;
        bool writerCloses;
        qsizetype maxBytes;
        E end;
        QByteArray data;
    } rows[] = {
        {"whole", "東京", true, 1 << 20, E::Complete, "東京"},
        {"empty", "", true, 1 << 20, E::Complete, ""},
        {"exactly the bound", "0123", true, 4, E::Complete, "0123"},
        {"over the bound", "0123456789", true, 4, E::TooLarge, "0123"},
        {"owner never closes", "abc", false, 1 << 20, E::TimedOut, "abc"},
        {"owner never writes", "", false, 1 << 20, E::TimedOut, ""},
    };
    // Timed-out reads must last at least the deadline, and every read must finish within 200 ms
    // after it.
    constexpr auto kDeadline = std::chrono::milliseconds(60);
    for (const auto& row : rows) {
        Pipe pipe;
        ASSERT_EQ(write(pipe.fds[1], row.written.constData(), row.written.size()), row.written.size());
        if (row.writerCloses) {
            pipe.Close(1);
        }
        const Steady::time_point start = Steady::now();
        const PipeRead got = ReadPipe(pipe.fds[0], start + kDeadline, row.maxBytes);
        const auto took = Steady::now() - start;
        EXPECT_EQ(got.end, row.end) << row.name;
        EXPECT_EQ(got.data, row.data) << row.name;
        if (row.end == E::TimedOut) {
            EXPECT_GE(took, kDeadline) << row.name;
        }
        EXPECT_LT(took, kDeadline + std::chrono::milliseconds(200)) << row.name;
    }
}

TEST(ReadPipe, ADescriptorThatCannotBeReadFailsAtOnce)
{
    Pipe pipe;
    // The number of a descriptor just closed is passed, so the read fails with EBADF.
    const int closed = pipe.fds[0];
    pipe.Close(0);
    const PipeRead got = ReadPipe(closed, Steady::now() + std::chrono::seconds(5), 1 << 20);
    EXPECT_EQ(got.end, PipeRead::End::Failed);
    EXPECT_EQ(got.error, EBADF);
}

TEST(ReadPipe, MoreThanAPipeHoldsComesInPiecesUpToTheBound)
{
    // The Complete row only passes if kMaxBytes is at least 200 KiB, since its data must equal the
    // whole text. The larger row is twice the bound and stops at exactly kBound bytes.
    constexpr qsizetype kBound = DataControlSelection::kMaxBytes;
    const struct {
        qsizetype size;
        PipeRead::End end;
    } rows[] = {
        {200 * 1024, PipeRead::End::Complete},
        {2 * kBound, PipeRead::End::TooLarge},
    };
    for (const auto& row : rows) {
        Pipe pipe;
        // A repeating a-to-z pattern makes lost or reordered pieces show in the data comparison.
        QByteArray text(row.size, '\0');
        for (qsizetype i = 0; i < text.size(); ++i) {
            text[i] = char('a' + i % 26);
        }
        std::thread writer([&pipe, &text] {
            for (qsizetype at = 0; at < text.size();) {
                const ssize_t put = write(pipe.fds[1], text.constData() + at, size_t(text.size() - at));
                EXPECT_GT(put, 0);
                if (put <= 0) {
                    break;
                }
                at += put;
            }
            pipe.Close(1);
        });
        const PipeRead got = ReadPipe(pipe.fds[0], Steady::now() + std::chrono::seconds(10), kBound);
        // The rest, so that the writer ends.
        char sink[65536];
        // After a TooLarge stop the writer may still be blocked on a full pipe; draining to end of
        // file lets it finish so join returns. A non-blocking read of an empty pipe returns -1, so
        // the loop keeps going until the writer closes.
        while (read(pipe.fds[0], sink, sizeof sink) != 0) { }
        writer.join();
        EXPECT_EQ(got.end, row.end) << row.size;
        EXPECT_EQ(got.data, text.left(kBound)) << row.size;
    }
}

TEST(OfferBook, KeepsEachSelectionsLatestOfferAndGivesBackTheRest)
{
    // The addresses of distinct array elements serve only as distinct offer handles.
    static int ids[6];
    void* const a = &ids[0];
    void* const b = &ids[1];
    void* const c = &ids[2];
    void* const d = &ids[3];
    void* const e = &ids[4];
    using S = OfferBook::Slot;
    OfferBook book;

    book.Introduce(a);
    book.AddType(a, "text/plain");
    EXPECT_EQ(book.Select(S::Primary, a), QList<void*>{});
    EXPECT_EQ(book.Current(S::Primary), a);
    EXPECT_EQ(book.Types(S::Primary), QList<QByteArray>{"text/plain"});

    // A new selection replaces the old one, whose offer goes.
    book.Introduce(b);
    book.AddType(b, "UTF8_STRING");
    // b replaces a in Primary, so a is returned for release.
    EXPECT_EQ(book.Select(S::Primary, b), QList<void*>{a});
    EXPECT_EQ(book.Types(S::Primary), QList<QByteArray>{"UTF8_STRING"});

    // Two offers introduced before their events: neither taken for the other.
    book.Introduce(c);
    book.AddType(c, "text/html");
    book.Introduce(d);
    book.AddType(d, "text/plain");
    EXPECT_EQ(book.Select(S::Clipboard, c), QList<void*>{});
    EXPECT_EQ(book.Select(S::Primary, d), QList<void*>{b});
    EXPECT_EQ(book.Types(S::Clipboard), QList<QByteArray>{"text/html"});
    EXPECT_EQ(book.Types(S::Primary), QList<QByteArray>{"text/plain"});

    // Nothing selected; an offer that no event took goes with the next one.
    EXPECT_EQ(book.Select(S::Clipboard, nullptr), QList<void*>{c});
    EXPECT_EQ(book.Current(S::Clipboard), nullptr);
    EXPECT_TRUE(book.Types(S::Clipboard).isEmpty());
    book.Introduce(a);
    book.Introduce(e);
    // a was introduced again but no selection event took it, so the next Select returns it.
    EXPECT_EQ(book.Select(S::Clipboard, e), QList<void*>{a});

    // The same offer for both selections stays while one holds it.
    EXPECT_EQ(book.Select(S::Primary, e), QList<void*>{d});
    // Primary still holds e, so clearing Clipboard releases nothing; only Clear hands e back.
    EXPECT_EQ(book.Select(S::Clipboard, nullptr), QList<void*>{});
    EXPECT_EQ(book.Clear(), QList<void*>{e});
    EXPECT_EQ(book.Current(S::Primary), nullptr);
}

}  // namespace
