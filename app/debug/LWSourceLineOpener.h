#pragma once
// LWSourceLineOpener: opens a source file at a line for the developer (the error simulator's
// "Open Source Line"). The editor is, in this order:
//   1. $VISUAL, else $EDITOR: a terminal editor, run in the desktop's terminal
//      (x-terminal-emulator, else $TERMINAL) as `<terminal> -e <editor words...> +<line> <file>`;
//   2. the desktop's default application for C++ sources (xdg-mime), when it is a text editor whose
//      way of naming a line is known (gedit, gnome-text-editor, xed, pluma, mousepad, kate, kwrite,
//      VS Code, geany);
//   3. else the file alone through xdg-open (the line is then not shown).
// Every program is started with its arguments as a list (QProcess), never through a shell, so no
// character of a path or of an editor setting is interpreted. Which programs exist and how they are
// started are injected, so tests run nothing.
//
// Main thread only.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class LWSourceLineOpener {
public:
    struct Command {
        QString program;
        QStringList arguments;
        bool operator==(const Command&) const = default;
    };
    // Starts `command` detached; false when it could not be started.
    using Launcher = std::function<bool(const Command& command)>;
    // The absolute path of an installed program, or nothing.
    using ProgramFinder = std::function<std::optional<QString>(const QString& name)>;
    // The desktop file id of the default application for a MIME type ("org.gnome.gedit.desktop").
    using DefaultApplicationLookup = std::function<std::optional<QString>(const QString& mimeType)>;

    // The real environment, program search path, xdg-mime and QProcess::startDetached.
    LWSourceLineOpener();
    LWSourceLineOpener(QProcessEnvironment environment, ProgramFinder findProgram,
        DefaultApplicationLookup defaultApplication, Launcher launch);

    // The command that opens `file` at `line`; nothing when no way is available.
    std::optional<Command> commandForOpening(const QString& file, qint64 line) const;
    // Runs it; false (and a log line) when there is none or it does not start.
    bool open(const QString& file, qint64 line) const;

private:
    std::optional<Command> terminalEditorCommand(const QString& file, qint64 line) const;
    std::optional<Command> desktopEditorCommand(const QString& file, qint64 line) const;

    QProcessEnvironment m_environment;
    ProgramFinder m_findProgram;
    DefaultApplicationLookup m_defaultApplication;
    Launcher m_launch;
};
