/*
 * Offers and adds a GNOME custom keyboard shortcut that runs the look-up command, by driving the
 * gsettings tool through a ProcessRunner and parsing or printing the GVariant text it reads and
 * writes. Offer checks the desktop name, reads the list of custom-shortcut paths and asks each
 * path's command through RunsOurCommand. Only when none matches does it ask the user and call Add.
 * Add reads the list again, picks an unused path, writes the entry's three keys, writes the
 * extended list, then reads the list back to confirm it was kept. Every gsettings call goes
 * through Gsettings, which puts the command line in front of each failure message shown to the
 * user.
 */
#include "platform/wayland/GnomeShortcut.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <utility>

namespace kotobane {

namespace {

// Info messages of this category stay hidden unless it is enabled at info level, for instance
// through QT_LOGGING_RULES; warnings show by default.
Q_LOGGING_CATEGORY(lcShortcut, "kotobane.shortcut", QtWarningMsg)

const QString kSchema = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
// The key holding the array of entry paths; each path's own keys are addressed below as kSchema +
// ".custom-keybinding:" + path.
const QString kListKey = QStringLiteral("custom-keybindings");
// Every path Add creates sits under this prefix and ends in a slash, as in
// .../custom-keybindings/kotobane0/.
const QString kPathPrefix = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/");
const QString kName = QStringLiteral("Kotobane look-up");
// Written in the accelerator syntax gsettings stores; the messages shown to the user call it
// Ctrl+F12, so the two must change together.
const QString kBinding = QStringLiteral("<Control>F12");
const QString kWhere = QStringLiteral("Settings › Keyboard › Keyboard Shortcuts › Custom Shortcuts");

// A dconf that is D-Bus-activated on a loaded machine answers within a
// second or two; one that never does must not hold the program.
constexpr int kStartMs = 3000;
// kRunMs bounds the run after the start; on timeout the process is killed and given kStartMs more
// to end.
constexpr int kRunMs = 5000;

// Moves pos past whitespace and returns false when it reaches the end, so a caller may index
// s[pos] only after a true result.
bool SkipSpaces(const QString& s, qsizetype& pos)
{
    while (pos < s.size() && s[pos].isSpace()) {
        ++pos;
    }
    return pos < s.size();
}

// The escapes GVariant's printer writes; any other is refused rather than guessed.
std::optional<QChar> SimpleEscape(QChar c)
{
    switch (c.unicode()) {
    case '\\':
    case '\'':
    case '"':
        return c;
    case 'n':
        return QChar(u'\n');
    case 't':
        return QChar(u'\t');
    case 'r':
        return QChar(u'\r');
    case 'a':
        return QChar(u'\a');
    case 'b':
        return QChar(u'\b');
    case 'f':
        return QChar(u'\f');
    case 'v':
        return QChar(u'\v');
    default:
        return std::nullopt;
    }
}

// One quoted string literal at s[pos], pos moved past it.
std::optional<QString> ReadLiteral(const QString& s, qsizetype& pos)
{
    // Either quote character opens a literal and only the same one closes it, so "it's" holds an
    // apostrophe without an escape.
    if (pos >= s.size() || (s[pos] != u'\'' && s[pos] != u'"')) {
        return std::nullopt;
    }
    const QChar quote = s[pos++];
    QString out;
    while (pos < s.size() && s[pos] != quote) {
        if (s[pos] != u'\\') {
            out += s[pos++];
            continue;
        }
        // A backslash as the last character leaves the literal unterminated.
        if (++pos >= s.size()) {
            return std::nullopt;
        }
        const QChar c = s[pos++];
        if (c == u'u' || c == u'U') {
            const QString hex = s.mid(pos, c == u'u' ? 4 : 8);
            static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]{4}([0-9A-Fa-f]{4})?$"));
            const char32_t code = hex.toUInt(nullptr, 16);
            if (hex.size() != (c == u'u' ? 4 : 8) || !hexDigits.match(hex).hasMatch() || code > 0x10FFFF) {
                return std::nullopt;
            }
            // For a code above 0xFFFF fromUcs4 yields a surrogate pair, so out may grow by two
            // QChars.
            out += QString::fromUcs4(&code, 1);
            pos += hex.size();
        } else if (const std::optional<QChar> plain = SimpleEscape(c)) {
            out += *plain;
        } else {
            return std::nullopt;
        }
    }
    if (pos >= s.size()) {
        return std::nullopt;  // unterminated
    }
    // Steps past the closing quote so the caller's pos points at what follows the literal.
    ++pos;
    return out;
}

// A word made only of the listed characters stays bare. Any other word is wrapped in single
// quotes, with each quote inside written as '\'' (close, escaped quote, reopen), so it's becomes
// 'it'\''s'.
QString ShellQuoted(const QString& word)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_/.+,:@%=-]+$"));
    if (plain.match(word).hasMatch()) {
        return word;
    }
    return QLatin1Char('\'') + QString(word).replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
}

// Whether a shortcut's command runs the look-up: ours as written, or any
// copy of the program called by its name or path with the one option.
bool IsLookUpCommand(const QString& command, const QString& ours)
{
    // Compared word by word, so extra spaces between words do not matter.
    const QStringList words = QProcess::splitCommand(command);
    const QStringList ourWords = QProcess::splitCommand(ours);
    if (words == ourWords) {
        return true;
    }
    // Otherwise a command made of exactly a program and --get-text matches when its file name
    // equals ours, so /x/prog --get-text and prog --get-text both count.
    return words.size() == 2 && words[1] == QLatin1String("--get-text") && !ourWords.isEmpty()
           && QFileInfo(words[0]).fileName() == QFileInfo(ourWords[0]).fileName();
}

}  // namespace

// Only the whole text is accepted as one array: an optional @as, then '[', then literals separated
// by commas with optional spaces, then ']' as the last character. Example: "['/a/', '/b/']" gives
// two items, while "['/a/',]" fails because ReadLiteral meets ']' after the comma.
std::optional<QStringList> ParseGVariantStrings(const QString& text)
{
    QString s = text.trimmed();
    // An empty array is printed with its type, which is the only one a
    // string list can have.
    if (s.startsWith(QLatin1String("@as"))) {
        s = s.mid(3).trimmed();
    }
    if (!s.startsWith(u'[')) {
        return std::nullopt;
    }
    qsizetype pos = 1;
    QStringList out;
    // If the text ends right after '[', SkipSpaces returns false and the loop's ReadLiteral
    // refuses at the end.
    if (SkipSpaces(s, pos) && s[pos] == u']') {
        // The pre-increment compares the position just past ']' with the size, which is true only
        // when the bracket is the last character.
        return ++pos == s.size() ? std::optional(out) : std::nullopt;
    }
    while (true) {
        const std::optional<QString> item = ReadLiteral(s, pos);
        // SkipSpaces returning false here means the text ended before any ']'.
        if (!item || !SkipSpaces(s, pos)) {
            return std::nullopt;
        }
        out << *item;
        if (s[pos] == u']') {
            return ++pos == s.size() ? std::optional(out) : std::nullopt;
        }
        if (s[pos] != u',') {
            return std::nullopt;
        }
        ++pos;
        SkipSpaces(s, pos);
    }
}

// The literal must fill the whole trimmed text: with "'a' x" pos stops before x and the result is
// nullopt.
std::optional<QString> ParseGVariantString(const QString& text)
{
    const QString s = text.trimmed();
    qsizetype pos = 0;
    std::optional<QString> value = ReadLiteral(s, pos);
    return value && pos == s.size() ? value : std::nullopt;
}

// Escapes backslash, single quote and newline, always quoting with single quotes; example: it's
// becomes 'it\'s'.
QString GVariantString(const QString& value)
{
    QString out = QStringLiteral("'");
    for (const QChar c : value) {
        if (c == u'\\' || c == u'\'') {
            out += u'\\';
            out += c;
        } else if (c == u'\n') {
            out += QLatin1String("\\n");
        } else {
            out += c;
        }
    }
    return out + u'\'';
}

// Example: {"/a/", "/b/"} gives ['/a/', '/b/'], and an empty list gives [], which
// ParseGVariantStrings also accepts.
QString GVariantStrings(const QStringList& values)
{
    QStringList quoted;
    for (const QString& v : values) {
        quoted << GVariantString(v);
    }
    return u'[' + quoted.join(QLatin1String(", ")) + u']';
}

// Each colon-separated name is compared case-insensitively and must equal GNOME as a whole:
// ubuntu:GNOME and gnome count, GNOME-Flashback does not.
bool IsGnomeDesktop(const QString& currentDesktop)
{
    const QStringList names = currentDesktop.split(u':');
    return std::any_of(names.begin(), names.end(),
                       [](const QString& n) { return n.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0; });
}

QString LookUpCommand(const QString& ownPath, const QString& onPath)
{
    // Example: ownPath /usr/bin/p with onPath /usr/bin/p gives p --get-text; an empty or different
    // onPath gives the quoted absolute ownPath.
    const QString program = !onPath.isEmpty() && onPath == ownPath ? QFileInfo(ownPath).fileName() : ownPath;
    return ShellQuoted(program) + QLatin1String(" --get-text");
}

// The gsettings tool rather than GIO's GSettings: the program uses no GLib
// API of its own, and a missing schema or a dconf that does not answer
// comes back as an exit status within a bound instead of a GLib abort or a
// blocking call.
ProcessRunner::Result QtProcessRunner::Run(const QString& program, const QStringList& arguments)
{
    // The QProcess is local, so its destructor ends anything still running on every return path.
    QProcess process;
    process.start(program, arguments);
    Result result;
    // A program that cannot be found fails here at once, and errorString gives the cause.
    if (!process.waitForStarted(kStartMs)) {
        result.error = QStringLiteral("%1 did not start: %2").arg(program, process.errorString());
        return result;
    }
    if (!process.waitForFinished(kRunMs)) {
        // Killed and waited on again before returning; whatever it printed is not read.
        process.kill();
        process.waitForFinished(kStartMs);
        result.error = QStringLiteral("%1 did not finish within %2 s").arg(program).arg(kRunMs / 1000);
        return result;
    }
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    // A crash counts as a failure even when exitCode reads 0.
    result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!result.ok) {
        const QString said = QString::fromUtf8(process.readAllStandardError()).trimmed();
        // gsettings' own message on standard error, for instance about a missing schema, is
        // preferred; only a silent failure reports the bare status.
        result.error =
            said.isEmpty() ? QStringLiteral("%1 ended with status %2").arg(program).arg(process.exitCode()) : said;
    }
    return result;
}

GnomeShortcut::GnomeShortcut(ProcessRunner& runner, QString currentDesktop, QString command)
    : m_runner(runner),
      m_desktop(std::move(currentDesktop)),
      m_command(std::move(command))
{ }

ProcessRunner::Result GnomeShortcut::Gsettings(const QStringList& arguments)
{
    ProcessRunner::Result result = m_runner.Run(QStringLiteral("gsettings"), arguments);
    if (!result.ok) {
        // The message reads as "gsettings get <schema> custom-keybindings: <cause>".
        result.error = QStringLiteral("gsettings %1: %2").arg(arguments.join(u' '), result.error);
    }
    return result;
}

std::optional<QStringList> GnomeShortcut::Paths(QString* error)
{
    const ProcessRunner::Result listed = Gsettings({QStringLiteral("get"), kSchema, kListKey});
    if (!listed.ok) {
        *error = listed.error;
        return std::nullopt;
    }
    // An unreadable list gives nullopt, so nothing built from it is ever written back.
    std::optional<QStringList> paths = ParseGVariantStrings(listed.output);
    if (!paths) {
        *error = QStringLiteral("the list of custom shortcuts cannot be read: %1").arg(listed.output.trimmed());
    }
    return paths;
}

bool GnomeShortcut::RunsOurCommand(const QString& path)
{
    const ProcessRunner::Result got = Gsettings(
        {QStringLiteral("get"), kSchema + QLatin1String(".custom-keybinding:") + path, QStringLiteral("command")});
    const std::optional<QString> command = got.ok ? ParseGVariantString(got.output) : std::nullopt;
    return command && IsLookUpCommand(*command, m_command);
}

QString GnomeShortcut::Add()
{
    // Read again: the user may have changed the list while the question was open.
    QString error;
    std::optional<QStringList> paths = Paths(&error);
    if (!paths) {
        return error;
    }
    QString path;
    // Takes the first of kotobane0/, kotobane1/, ... that is not already listed; with kotobane0/
    // taken, n stops at 1.
    for (int n = 0; path.isEmpty() || paths->contains(path); ++n) {
        path = kPathPrefix + QStringLiteral("kotobane%1/").arg(n);
    }
    // The entry first, the list last: the settings daemon takes up an
    // entry as soon as the list names it.
    const QString entry = kSchema + QLatin1String(".custom-keybinding:") + path;
    const std::pair<QString, QString> keys[] = {
        {QStringLiteral("name"), kName}, {QStringLiteral("command"), m_command}, {QStringLiteral("binding"), kBinding}};
    for (const auto& [key, value] : keys) {
        // Each value goes through GVariantString, so a command holding quotes or backslashes
        // arrives as one GVariant string; the first failing key stops the rest.
        if (const ProcessRunner::Result set = Gsettings({QStringLiteral("set"), entry, key, GVariantString(value)});
            !set.ok) {
            return set.error;
        }
    }
    *paths << path;
    // The list is rewritten whole, the new path last; entries already there keep their order.
    if (const ProcessRunner::Result set =
            Gsettings({QStringLiteral("set"), kSchema, kListKey, GVariantStrings(*paths)});
        !set.ok) {
        return set.error;
    }
    // GSettings without its dconf back-end takes every write and keeps none.
    const std::optional<QStringList> kept = Paths(&error);
    // A failure of this second read gives the same message as a list that lacks the path.
    if (!kept || !kept->contains(path)) {
        return QStringLiteral("GNOME's settings did not keep it (is dconf installed and running?)");
    }
    return QString();
}

ShortcutOffer GnomeShortcut::Offer(MessageBoxService& ui)
{
    // Checked first, so on other desktops gsettings is never run.
    if (!IsGnomeDesktop(m_desktop)) {
        return ShortcutOffer::NotOffered;
    }
    QString error;
    const std::optional<QStringList> paths = Paths(&error);
    // A missing schema or a missing gsettings ends up here, and the offer ends without a word to
    // the user.
    if (!paths) {
        qCInfo(lcShortcut).noquote() << "no custom shortcut can be added:" << error;
        return ShortcutOffer::NotOffered;
    }
    for (const QString& path : *paths) {
        // Any shortcut already running the look-up ends the offer, whatever key it is bound to.
        if (RunsOurCommand(path)) {
            qCInfo(lcShortcut).noquote() << "the custom shortcut" << path << "runs the look-up";
            return ShortcutOffer::Bound;
        }
    }
    qCInfo(lcShortcut) << "asking to add a custom shortcut";
    const QString question =
        QStringLiteral("This desktop does not let programs set a global shortcut, so the hot key cannot work here.\n\n"
                       "Add a GNOME keyboard shortcut, Ctrl+F12, that runs:\n\n%1\n\n"
                       "You can change its key later in %2.")
            .arg(m_command, kWhere);
    // Any answer but Yes counts as declined; nothing is stored, so the question comes again at the
    // next start.
    if (ui.MessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        qCInfo(lcShortcut) << "declined";
        return ShortcutOffer::Asked;
    }
    error = Add();
    if (error.isEmpty()) {
        qCInfo(lcShortcut) << "added a custom shortcut";
        ui.MessageBox(QStringLiteral("Ctrl+F12 now looks up the selected text.\n\nIf another shortcut already uses "
                                     "Ctrl+F12, choose another key for \"%1\" in %2.")
                          .arg(kName, kWhere),
                      MB_OK | MB_ICONINFORMATION);
    } else {
        qCWarning(lcShortcut).noquote() << "could not add a custom shortcut:" << error;
        ui.MessageBox(QStringLiteral("The shortcut could not be added: %1\n\nAdd it yourself in %2, with the "
                                     "command:\n\n%3")
                          .arg(error, kWhere, m_command),
                      MB_OK | MB_ICONERROR);
    }
    // Asked covers success and failure alike, since the user has been told of either.
    return ShortcutOffer::Asked;
}

bool OfferGnomeShortcut(MessageBoxService& ui)
{
    // Canonical, so that the equality test in LookUpCommand sees through symlinks on both sides.
    const QString own = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    // Searches PATH for our own file name; if it finds a different file of that name, the command
    // keeps our absolute path.
    const QString found = QStandardPaths::findExecutable(QFileInfo(own).fileName());
    QtProcessRunner runner;
    GnomeShortcut gnome(runner, qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
                        LookUpCommand(own, found.isEmpty() ? QString() : QFileInfo(found).canonicalFilePath()));
    // Bound and Asked both give true.
    return gnome.Offer(ui) != ShortcutOffer::NotOffered;
}

}  // namespace kotobane
