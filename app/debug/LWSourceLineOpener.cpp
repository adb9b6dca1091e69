/*
 * Builds a command line that puts an editor at a given source line and starts it detached. open()
 * asks commandForOpening(), which tries the terminal editor, then the desktop's editor, then
 * xdg-open, and takes the first that yields a command. An empty optional means "try the next way",
 * so a missing program or setting is not an error until the last way fails. Environment, program
 * search, MIME lookup and launching go through members set at construction; the default
 * constructor fills them with the real system.
 */
#include "LWSourceLineOpener.h"

#include "PMLogger.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Desktop editors by the name of their desktop file, and how each is told the line.
enum class LineStyle { PlusLine, LineOption, Goto, GeanyLine };

// Reduces an id to its last dotted part in lower case and looks for an exact match:
// "org.gnome.TextEditor.desktop" becomes "texteditor" and gives PlusLine. The suffix has to go
// first, or the last part would be "desktop". An unlisted editor gives nothing, since its way of
// taking a line is not known.
std::optional<LineStyle> lineStyleForDesktopId(QString id)
{
    id.remove(QStringLiteral(".desktop"));
    const QString name = id.section(QLatin1Char('.'), -1).toLower();
    static const QList<std::pair<QString, LineStyle>> known {
        { QStringLiteral("gedit"), LineStyle::PlusLine },
        { QStringLiteral("texteditor"), LineStyle::PlusLine }, // org.gnome.TextEditor
        { QStringLiteral("gnome-text-editor"), LineStyle::PlusLine },
        { QStringLiteral("xed"), LineStyle::PlusLine },
        { QStringLiteral("pluma"), LineStyle::PlusLine },
        { QStringLiteral("mousepad"), LineStyle::PlusLine },
        { QStringLiteral("kate"), LineStyle::LineOption },
        { QStringLiteral("kwrite"), LineStyle::LineOption },
        { QStringLiteral("code"), LineStyle::Goto },
        { QStringLiteral("geany"), LineStyle::GeanyLine },
    };
    for (const auto& [known_name, style] : known)
        if (name == known_name)
            return style;
    return std::nullopt;
}

// The program a desktop file id names, by the usual convention that the id ends with it.
QStringList programCandidates(const QString& id)
{
    QString bare = id;
    bare.remove(QStringLiteral(".desktop"));
    const QString last = bare.section(QLatin1Char('.'), -1).toLower();
    // Here the id does not end with the program's name, so it is mapped by hand.
    if (last == QLatin1String("texteditor"))
        return { QStringLiteral("gnome-text-editor") };
    if (last == QLatin1String("mousepad"))
        return { QStringLiteral("mousepad") };
    return { last };
}

} // namespace

LWSourceLineOpener::LWSourceLineOpener()
    : LWSourceLineOpener(
        QProcessEnvironment::systemEnvironment(),
        [](const QString& name) -> std::optional<QString> {
            const QString path = QStandardPaths::findExecutable(name);
            return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
        },
        [](const QString& mimeType) -> std::optional<QString> {
            const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
            if (xdgMime.isEmpty())
                return std::nullopt;
            QProcess query;
            query.start(xdgMime, { QStringLiteral("query"), QStringLiteral("default"), mimeType });
            // The query blocks the caller, so the wait is limited to three seconds; a timeout
            // counts as no default application.
            if (!query.waitForFinished(3000) || query.exitCode() != 0)
                return std::nullopt;
            // The trim removes the newline after the id, which would otherwise stay in the name
            // and defeat the exact match in lineStyleForDesktopId.
            const QString id = QString::fromUtf8(query.readAllStandardOutput()).trimmed();
            return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
        },
        [](const Command& command) { return QProcess::startDetached(command.program, command.arguments); })
{
}

LWSourceLineOpener::LWSourceLineOpener(QProcessEnvironment environment, ProgramFinder findProgram,
    DefaultApplicationLookup defaultApplication, Launcher launch)
    : m_environment(std::move(environment))
    , m_findProgram(std::move(findProgram))
    , m_defaultApplication(std::move(defaultApplication))
    , m_launch(std::move(launch))
{
}

std::optional<LWSourceLineOpener::Command> LWSourceLineOpener::terminalEditorCommand(
    const QString& file, qint64 line) const
{
    QString editor = m_environment.value(QStringLiteral("VISUAL")).trimmed();
    if (editor.isEmpty())
        editor = m_environment.value(QStringLiteral("EDITOR")).trimmed();
    // The setting may carry options ("emacs -nw"): split into words as a shell would quote them,
    // without running one.
    const QStringList editorWords = QProcess::splitCommand(editor);
    if (editorWords.isEmpty())
        return std::nullopt;
    std::optional<QString> terminal = m_findProgram(QStringLiteral("x-terminal-emulator"));
    if (!terminal) {
        // TERMINAL is used only when it is a single word, because it is looked up as a program
        // name; one with options is passed over.
        const QStringList terminalWords = QProcess::splitCommand(m_environment.value(QStringLiteral("TERMINAL")));
        if (!terminalWords.isEmpty() && terminalWords.size() == 1)
            terminal = m_findProgram(terminalWords.first());
    }
    if (!terminal)
        return std::nullopt;
    QStringList arguments { QStringLiteral("-e") };
    arguments << editorWords << QStringLiteral("+%1").arg(line) << file;
    return Command { *terminal, arguments };
}

std::optional<LWSourceLineOpener::Command> LWSourceLineOpener::desktopEditorCommand(
    const QString& file, qint64 line) const
{
    // text/plain is asked only when C++ sources have no default at all. If they have one that is
    // not in the known list, the method gives up and the caller goes on to xdg-open.
    std::optional<QString> id = m_defaultApplication(QStringLiteral("text/x-c++src"));
    if (!id)
        id = m_defaultApplication(QStringLiteral("text/plain"));
    if (!id)
        return std::nullopt;
    const std::optional<LineStyle> style = lineStyleForDesktopId(*id);
    if (!style)
        return std::nullopt;
    for (const QString& candidate : programCandidates(*id)) {
        const std::optional<QString> program = m_findProgram(candidate);
        if (!program)
            continue;
        switch (*style) {
        case LineStyle::PlusLine:
            return Command { *program, { QStringLiteral("+%1").arg(line), file } };
        case LineStyle::LineOption:
            return Command { *program, { QStringLiteral("--line"), QString::number(line), file } };
        case LineStyle::Goto:
            return Command { *program, { QStringLiteral("--goto"), QStringLiteral("%1:%2").arg(file).arg(line) } };
        case LineStyle::GeanyLine:
            return Command { *program, { QStringLiteral("--line=%1").arg(line), file } };
        }
    }
    return std::nullopt;
}

std::optional<LWSourceLineOpener::Command> LWSourceLineOpener::commandForOpening(const QString& file, qint64 line) const
{
    // A name starting with "-" or "+" would read as an option: editors get an absolute path.
    const QString path = QFileInfo(file).absoluteFilePath();
    if (std::optional<Command> command = terminalEditorCommand(path, line))
        return command;
    if (std::optional<Command> command = desktopEditorCommand(path, line))
        return command;
    if (const std::optional<QString> xdgOpen = m_findProgram(QStringLiteral("xdg-open")))
        return Command { *xdgOpen, { path } };
    return std::nullopt;
}

bool LWSourceLineOpener::open(const QString& file, qint64 line) const
{
    const std::optional<Command> command = commandForOpening(file, line);
    if (!command) {
        PMLOG_WARN(QStringLiteral("No editor found to open %1 at line %2").arg(file).arg(line));
        return false;
    }
    // The launcher reports only whether the program started; what the editor does with the line is
    // not known here.
    if (!m_launch(*command)) {
        PMLOG_WARN(QStringLiteral("Could not start %1 to open %2").arg(command->program, file));
        return false;
    }
    PMLOG_INFO(QStringLiteral("Opened %1 at line %2 with %3").arg(file).arg(line).arg(command->program));
    return true;
}
