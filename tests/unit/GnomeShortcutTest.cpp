/*
 * Tests the GSettings side of offering a GNOME keyboard shortcut: reading and writing the GVariant
 * string lists that gsettings prints, recognising a GNOME session from its desktop name, choosing
 * the command line to bind, and the whole Offer flow. The Offer test scripts a FakeProcessRunner
 * with the successive answers of each gsettings read, lets every other command succeed or fail
 * alike, and supplies the one message box answer. It then checks the result, the first
 * custom-keybindings list written and the text of the last box. It also checks from the recorded
 * calls that the new entry's command and binding are set before the list names the entry.
 */
#include "platform/wayland/GnomeShortcut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fakes/FakePlatform.h"
#include "fakes/FakeProcess.h"

using namespace kotobane;
using namespace kotobane::test;

namespace {

TEST(GVariantStrings, ReadsWhatGsettingsPrintsAndRefusesTheRest)
{
    const struct {
        const char* text;
        std::optional<QStringList> list;
    } rows[] = {
        {"@as []", QStringList{}},
        {"[]", QStringList{}},
        {"['/a/']\n", QStringList{"/a/"}},
        {"['/a/', '/b/']", QStringList{"/a/", "/b/"}},
        {R"(["it's", 'x\'y', 'back\\slash'])", QStringList{"it's", "x'y", "back\\slash"}},
        {R"(['caf\u00e9', 'a\tb'])", QStringList{"café", "a\tb"}},
        {"['/a/'", std::nullopt},
        {"['/a/' '/b/']", std::nullopt},
        {"['/a/',]", std::nullopt},
        {"['/a/'] x", std::nullopt},
        {"['open]", std::nullopt},
        {R"(['\q'])", std::nullopt},
        {R"(['\u00'])", std::nullopt},
        {"/a/", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ParseGVariantStrings(QString::fromUtf8(row.text)), row.list) << row.text;
        if (row.list) {
            // Every accepted list must also survive a round trip: GVariantStrings writes it back
            // and parsing that text gives the same list, so the writer's quoting matches the
            // reader.
            EXPECT_EQ(ParseGVariantStrings(GVariantStrings(*row.list)), row.list) << row.text;
        }
    }
    // A single string is read with surrounding blanks and the trailing newline dropped, and two
    // strings in a row are refused.
    EXPECT_EQ(ParseGVariantString(QStringLiteral(" 'kotobane --get-text'\n")), QStringLiteral("kotobane --get-text"));
    EXPECT_EQ(ParseGVariantString(QStringLiteral("'a' 'b'")), std::nullopt);
}

TEST(GnomeShortcutCommand, TheDesktopAndTheCommandToBind)
{
    // GNOME counts only as a whole colon-separated part of the desktop name, so GNOME-Flashback
    // and an empty name are rejected.
    for (const char* desktop : {"GNOME", "ubuntu:GNOME", "GNOME-Classic:GNOME"}) {
        EXPECT_TRUE(IsGnomeDesktop(QString::fromLatin1(desktop))) << desktop;
    }
    for (const char* desktop : {"", "KDE", "sway", "GNOME-Flashback", "X-Cinnamon"}) {
        EXPECT_FALSE(IsGnomeDesktop(QString::fromLatin1(desktop))) << desktop;
    }
    const struct {
        const char* own;
        const char* onPath;
        const char* command;
    } rows[] = {
        {"/usr/bin/kotobane", "/usr/bin/kotobane", "kotobane --get-text"},
        {"/home/u/build/kotobane", "", "/home/u/build/kotobane --get-text"},
        {"/home/u/build/kotobane", "/usr/bin/kotobane", "/home/u/build/kotobane --get-text"},
        {"/home/u/my build/it's/kotobane", "", "'/home/u/my build/it'\\''s/kotobane' --get-text"},
    };
    // The bare name is bound only when the own executable is the one found on PATH, here
    // /usr/bin/kotobane for both; otherwise the own path is bound, and a path with a space or
    // quote is wrapped in single quotes with each ' written as '\'' as in the last row.
    for (const auto& row : rows) {
        EXPECT_EQ(LookUpCommand(QString::fromUtf8(row.own), QString::fromUtf8(row.onPath)),
                  QString::fromUtf8(row.command))
            << row.own;
    }
}

const QString kList = QStringLiteral("gsettings get org.gnome.settings-daemon.plugins.media-keys custom-keybindings");
const QString kEntry = QStringLiteral(
    "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:/org/gnome/settings-daemon/plugins/media-keys/"
    "custom-keybindings/");

// Turns the shorthand P/ into the custom-keybinding path prefix, the part of kEntry after the
// colon, so 'P/custom0/' becomes the full path of that entry.
QString Paths(const char* text)
{
    return QString::fromUtf8(text).replace(QStringLiteral("P/"), kEntry.section(u':', 1));
}

TEST(GnomeShortcutOffer, AsksOnlyWhileNothingRunsTheLookUpAndKeepsTheUsersShortcuts)
{
    constexpr ShortcutOffer Asked = ShortcutOffer::Asked;
    const ProcessRunner::Result ok{true, QString(), QString()};
    const ProcessRunner::Result denied{false, QString(), QStringLiteral("permission denied")};
    // A non-GNOME desktop, a missing or unreadable list, and an entry already running the program
    // with --get-text (there written with its absolute path) end without a box; an entry running
    // another command leads to a refused question; the later rows check that a write is confirmed
    // by re-reading the list, that a list re-read after the question keeps a shortcut added
    // meanwhile and skips a taken kotobane0 for kotobane1, and that a failed or unkept write is
    // reported.
    const struct {
        const char* desktop;
        std::vector<const char*> lists;  // the list as read in turn; none: no schema
        const char* command;  // the command of P/custom0/ and P/kotobane0/
        int answer;
        // setFails makes every unscripted command, and so every gsettings set, fail with
        // permission denied; answer is the single reply the message box gives.
        bool setFails;
        ShortcutOffer result;
        const char* written;  // the list written, "" for none
        const char* box;  // in the last box, "" for no box
    } rows[] = {
        {"KDE", {"@as []"}, "", IDYES, false, ShortcutOffer::NotOffered, "", ""},
        {"GNOME", {}, "", IDYES, false, ShortcutOffer::NotOffered, "", ""},
        {"GNOME", {"['P/custom0/'"}, "", IDYES, false, ShortcutOffer::NotOffered, "", ""},
        {"GNOME", {"['P/custom0/']"}, "'/usr/bin/kotobane --get-text'", IDYES, false, ShortcutOffer::Bound, "", ""},
        {"GNOME", {"['P/custom0/']"}, "'kotobane --history'", IDNO, false, Asked, "", "that runs:\n\nkotobane --get"},
        {"ubuntu:GNOME", {"@as []", "@as []", "['P/kotobane0/']"}, "", IDYES, false, Asked, "['P/kotobane0/']", "now"},
        // kotobane0 holds someone else's command, and a shortcut came while the question was open.
        {"GNOME",
         {"['P/kotobane0/']", "['P/kotobane0/', 'P/c/']", "['P/kotobane0/', 'P/c/', 'P/kotobane1/']"},
         "'gedit'",
         IDYES,
         false,
         Asked,
         "['P/kotobane0/', 'P/c/', 'P/kotobane1/']",
         "now looks up"},
        {"GNOME", {"@as []"}, "", IDYES, true, Asked, "", "could not be added: gsettings set"},
        // GSettings without dconf: every write taken, none kept.
        {"GNOME", {"@as []"}, "", IDYES, false, Asked, "['P/kotobane0/']", "did not keep it"},
    };
    for (const auto& row : rows) {
        Recorder log;
        FakeProcessRunner runner(log);
        for (const char* list : row.lists) {
            // Each read of the list gets the next scripted text plus the newline gsettings prints,
            // the last one repeated; with no lists the read falls to otherwise, whose empty output
            // parses as no list.
            runner.script[kList].push_back({true, Paths(list) + u'\n', QString()});
        }
        // Both candidate entries report the same command, so one row covers an existing custom0
        // and an existing kotobane0.
        for (const char* path : {"custom0/", "kotobane0/"}) {
            runner.script[QStringLiteral("gsettings get %1%2 command").arg(kEntry, path)].push_back(
                {true, QString::fromUtf8(row.command), QString()});
        }
        runner.otherwise = row.setFails ? denied : ok;
        FakeMessageBox ui(log);
        ui.answers = {row.answer};
        // The command to bind is given directly, so this test does not depend on LookUpCommand.
        GnomeShortcut gnome(runner, QString::fromLatin1(row.desktop), QStringLiteral("kotobane --get-text"));
        const std::string label = std::string(row.desktop) + " " + (row.lists.empty() ? "-" : row.lists.back());

        EXPECT_EQ(gnome.Offer(ui), row.result) << label;
        const std::string listSet = "gsettings set org.gnome.settings-daemon.plugins.media-keys custom-keybindings ";
        // Only the first list write is checked; failed calls are in the log too, since the runner
        // logs each line before answering.
        const auto written = std::find_if(log.calls.begin(), log.calls.end(),
                                          [&](const std::string& c) { return c.rfind(listSet, 0) == 0; });
        EXPECT_EQ(written == log.calls.end() ? std::string() : written->substr(listSet.size()),
                  Utf8(Paths(row.written)))
            << label;
        // An empty box text means no message box may appear; otherwise the last box shown must
        // contain that text.
        if (*row.box == 0) {
            EXPECT_TRUE(ui.boxes.empty()) << label;
        } else {
            ASSERT_FALSE(ui.boxes.empty()) << label;
            EXPECT_TRUE(ui.boxes.back().first.contains(QString::fromUtf8(row.box))) << Utf8(ui.boxes.back().first);
        }
        if (written != log.calls.end()) {
            // The new entry is complete before the list names it.
            const QString entry = kEntry.section(u':', 0, 0) + u':' + ParseGVariantStrings(Paths(row.written))->last();
            // Both keys of the new entry, the command and the <Control>F12 binding, must appear in
            // the log at an earlier position than the list write.
            for (const char* key : {"command 'kotobane --get-text'", "binding '<Control>F12'"}) {
                const std::string set = Utf8(QStringLiteral("gsettings set %1 %2").arg(entry, QLatin1String(key)));
                EXPECT_LT(std::find(log.calls.begin(), log.calls.end(), set), written) << label << " " << key;
            }
        }
    }
}

}  // namespace
