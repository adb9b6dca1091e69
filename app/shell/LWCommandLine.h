#pragma once
// What the program's command line asks for: help, the version, or a run that opens the files and
// application links given (the desktop entry passes deck files and addresses of the application's
// scheme). Options never become file names: anything that looks like an option and is not one of
// ours is a mistake, and "--" ends the options, so a file literally named "--x" opens with
// "lernwick -- --x".
//
// main() parses twice: once over the raw arguments before anything is set up, where only help and
// version count (Qt's own options such as "-platform" are still there), and once over
// QCoreApplication::arguments() after the QApplication has taken Qt's options out.
//
// Pure apart from reading the application's name and version; main thread.

#include <QString>
#include <QStringList>

struct LWCommandLine {
    enum class Action {
        Run, // open `openArguments` (perhaps none)
        ShowHelp, // print `output` to standard output and exit with 0
        ShowVersion, // likewise
        Fail, // print `output` to standard error and exit with kUsageExitCode
    };
    static constexpr int kUsageExitCode = 2;

    Action action = Action::Run;
    // The files and links, as given and in order (files not yet made absolute).
    QStringList openArguments;
    // The help or version text, or the error message; ends with a line break.
    QString output;

    // 0 for help and version, kUsageExitCode for a mistake; meaningless for Run.
    int exitCode() const { return action == Action::Fail ? kUsageExitCode : 0; }
};

// `arguments` as main() has them: the program first, then its arguments.
LWCommandLine LWParseCommandLine(const QStringList& arguments);
