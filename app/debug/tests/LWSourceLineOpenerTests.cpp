// Opening a simulated error's source line: which editor runs and with which arguments (no shell ever
// reads them), and the error simulator's window handing its selected site over.
#include "LWSourceLineOpener.h"
#include "QVErrorSimulator.h"
#include "QVErrorSimulatorWindow.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Command = LWSourceLineOpener::Command;

// Stands in for the installed programs, the desktop's default editor and the starting of
// processes. The openers it makes keep a pointer to it, so it must stay in place while they are
// used; changes to its fields show in their later calls.
struct Machine {
    QStringList programs; // installed, found as /usr/bin/<name>
    std::optional<QString> defaultEditor;
    QList<Command> started;
    bool starts = true;

    LWSourceLineOpener opener(const QList<std::pair<QString, QString>>& variables)
    {
        QProcessEnvironment environment;
        for (const auto& [name, value] : variables)
            environment.insert(name, value);
        return LWSourceLineOpener(
            environment,
            [this](const QString& name) -> std::optional<QString> {
                // A program that is not listed counts as not installed, which is what moves the
                // choice on to the next candidate.
                return programs.contains(name) ? std::optional<QString>(QStringLiteral("/usr/bin/") + name)
                                               : std::nullopt;
            },
            [this](const QString&) { return defaultEditor; },
            [this](const Command& command) {
                // The command is recorded even when the start is set to fail, so a test can see
                // what was tried.
                started << command;
                return starts;
            });
    }
};

} // namespace

TEST(LWSourceLineOpener, PicksTheEditorAndNamesTheLineItsWay)
{
    // A space, quotes, a semicolon and a command substitution in one name: it must arrive as a
    // single argument, character for character.
    const QString file = QStringLiteral("/src/a dir/$(rm -rf x);'q'.cpp");
    // The cases follow the order of choice: VISUAL before EDITOR, both only with a terminal to run
    // in, then the desktop's default editor. In the first case gedit is installed and is the
    // default, yet vim wins because a terminal exists; in the fourth nano is dropped for lack of
    // one.
    const struct {
        const char* what;
        QList<std::pair<QString, QString>> environment;
        QStringList programs;
        std::optional<QString> defaultEditor;
        std::optional<Command> expected;
    } cases[] = {
        { "VISUAL in the desktop's terminal", { { "VISUAL", "vim" }, { "EDITOR", "nano" } },
            { "x-terminal-emulator", "gedit" }, QStringLiteral("org.gnome.gedit.desktop"),
            Command { "/usr/bin/x-terminal-emulator", { "-e", "vim", "+297", file } } },
        { "EDITOR with options, words split without a shell", { { "EDITOR", "emacs -nw" } },
            { "x-terminal-emulator" }, std::nullopt,
            Command { "/usr/bin/x-terminal-emulator", { "-e", "emacs", "-nw", "+297", file } } },
        { "TERMINAL when there is no x-terminal-emulator", { { "EDITOR", "nano" }, { "TERMINAL", "xterm" } },
            { "xterm" }, std::nullopt, Command { "/usr/bin/xterm", { "-e", "nano", "+297", file } } },
        { "no terminal: the desktop's editor", { { "EDITOR", "nano" } }, { "gedit" },
            QStringLiteral("org.gnome.gedit.desktop"), Command { "/usr/bin/gedit", { "+297", file } } },
        { "Kate", {}, { "kate" }, QStringLiteral("org.kde.kate.desktop"),
            Command { "/usr/bin/kate", { "--line", "297", file } } },
        { "GNOME Text Editor", {}, { "gnome-text-editor" }, QStringLiteral("org.gnome.TextEditor.desktop"),
            Command { "/usr/bin/gnome-text-editor", { "+297", file } } },
        { "VS Code", {}, { "code" }, QStringLiteral("code.desktop"),
            Command { "/usr/bin/code", { "--goto", file + ":297" } } },
        { "an unknown editor: the file alone", {}, { "xdg-open", "writer" }, QStringLiteral("libreoffice-writer.desktop"),
            Command { "/usr/bin/xdg-open", { file } } },
        { "nothing at all", { { "EDITOR", "vim" } }, {}, std::nullopt, std::nullopt },
    };
    // A new Machine for each case, so that no programs or default editor carry over.
    for (const auto& c : cases) {
        Machine machine;
        machine.programs = c.programs;
        machine.defaultEditor = c.defaultEditor;
        EXPECT_EQ(machine.opener(c.environment).commandForOpening(file, 297), c.expected) << c.what;
    }
}

TEST(LWSourceLineOpener, TheSimulatorWindowOpensTheSelectedSite)
{
    QVErrorSimulator simulator;
    QVErrorSimulatorWindow window(simulator);
    Machine machine;
    machine.programs = { QStringLiteral("gedit") };
    machine.defaultEditor = QStringLiteral("org.gnome.gedit.desktop");
    window.setSourceLineOpener(machine.opener({}));
    // With rows absent and nothing selected, runScript answers false and must not reach the
    // opener, hence the empty list of started commands.
    EXPECT_FALSE(window.runScript()) << "no row selected";
    EXPECT_TRUE(machine.started.isEmpty());

    Error error;
    // The two calls differ in file, function and line, so they count as two sites and give two
    // rows.
    simulator.shouldFail(&error, std::nullopt, QStringLiteral("/src/first.cpp"), QStringLiteral("f"), 12);
    simulator.shouldFail(&error, std::nullopt, QStringLiteral("/src/second.cpp"), QStringLiteral("g"), 34);
    // Delivers events already queued, so that the table is up to date before its rows are counted.
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(window.tableView()->model()->rowCount(), 2);
    window.tableView()->selectionModel()->setCurrentIndex(
        window.tableView()->model()->index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // click() emits its signal directly, so the command is already recorded when the next line
    // looks.
    window.openSourceLineButton()->click();
    ASSERT_EQ(machine.started.size(), 1);
    EXPECT_EQ(machine.started[0], (Command { QStringLiteral("/usr/bin/gedit"), { QStringLiteral("+34"), QStringLiteral("/src/second.cpp") } }));

    // The row is still selected, so false can now come only from the failed start.
    machine.starts = false;
    window.setSourceLineOpener(machine.opener({}));
    EXPECT_FALSE(window.runScript()) << "the editor did not start";
}
