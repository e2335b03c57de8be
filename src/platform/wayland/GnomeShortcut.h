#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "core/MessageBoxService.h"

namespace kotobane {

// A GVariant array of strings as gsettings prints it ("['/a/', '/b/']",
// "@as []"), or nullopt for text that is not one: a list we cannot read
// must not be written back.
std::optional<QStringList> ParseGVariantStrings(const QString& text);
// One GVariant string ("'a'", "\"it's\""), or nullopt.
std::optional<QString> ParseGVariantString(const QString& text);
// The GVariant text forms gsettings reads back.
QString GVariantString(const QString& value);
QString GVariantStrings(const QStringList& values);

// Whether XDG_CURRENT_DESKTOP ("ubuntu:GNOME") names GNOME.
bool IsGnomeDesktop(const QString& currentDesktop);

// The command a desktop shortcut runs for a look-up: the bare name while
// the name on PATH is this very program (it then survives upgrades and
// moves of the package), else our absolute path, quoted for the shell.
// Both paths canonical; onPath "" when the name is not on PATH.
QString LookUpCommand(const QString& ownPath, const QString& onPath);

// Runs a short command to its end.
class ProcessRunner {
public:
    struct Result {
        bool ok = false;  // started, ended by itself with status 0
        QString output;  // standard output
        QString error;  // what went wrong, for the user: standard error or why it did not run
    };
    virtual ~ProcessRunner() = default;
    virtual Result Run(const QString& program, const QStringList& arguments) = 0;
};

// The real runner: QProcess, every wait bounded.
class QtProcessRunner final : public ProcessRunner {
public:
    Result Run(const QString& program, const QStringList& arguments) override;
};

// What an offer came to.
enum class ShortcutOffer {
    NotOffered,  // not GNOME, no schema or no gsettings: tell the user the usual way
    Bound,  // a custom shortcut runs the look-up already: nothing to tell
    Asked,  // the user answered; what followed has been told
};

// GNOME's custom keyboard shortcuts (gnome-settings-daemon's media-keys
// plug-in), edited with the gsettings tool: where no portal lets the
// program set its hot key, one that runs the look-up command is offered
// to the user and added once they agree. Asked only while no shortcut
// runs the command, so a user who declines is asked again at the next
// start, in place of the notice they would get anyway.
class GnomeShortcut {
public:
    GnomeShortcut(ProcessRunner& runner, QString currentDesktop, QString command);

    ShortcutOffer Offer(MessageBoxService& ui);

private:
    std::optional<QStringList> Paths(QString* error);
    bool RunsOurCommand(const QString& path);
    // "" once added, else what went wrong.
    QString Add();
    ProcessRunner::Result Gsettings(const QStringList& arguments);

    ProcessRunner& m_runner;
    QString m_desktop;
    QString m_command;
};

// The offer for this program in this session, with the real gsettings;
// false where nothing was offered.
bool OfferGnomeShortcut(MessageBoxService& ui);

}  // namespace kotobane
