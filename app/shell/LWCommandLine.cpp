/*
 * Turns an argument list into an LWCommandLine without printing or exiting, which is left to the
 * caller. The checks run in a fixed order: a parse error wins over the version, the version over
 * help, and only what remains becomes a run with files and links.
 */
#include "LWCommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

namespace {

// A free function has no class to take a translation context from, so the context is named here.
QString tr(const char* text)
{
    return QCoreApplication::translate("LWCommandLine", text);
}

// The parser names the program by its full path, or by a placeholder before the QApplication
// exists; the usage line names it as the user types it.
QString helpText(const QCommandLineParser& parser, const QString& program)
{
    QString text = parser.helpText();
    // In "Usage: /usr/bin/lernwick [options]" the colon is at 5 and " [options]" at 24, so the 17
    // characters from 7 on are replaced. A text without both marks stays as it is.
    const qsizetype nameStart = text.indexOf(QStringLiteral(": "));
    const qsizetype nameEnd = text.indexOf(QStringLiteral(" [options]"));
    if (nameStart >= 0 && nameEnd > nameStart)
        text.replace(nameStart + 2, nameEnd - nameStart - 2, program);
    return text;
}

} // namespace

LWCommandLine LWParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(tr("Flash cards for learning anything."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(tr("files"),
        tr("Deck files to open, and addresses of the lernwick: scheme. Put \"--\" before a file whose name "
           "begins with \"-\"."),
        tr("[file|address…]"));

    LWCommandLine result;
    // parse() reports a mistake by returning false, whereas process() would end the program
    // itself.
    if (!parser.parse(arguments)) {
        result.action = LWCommandLine::Action::Fail;
        // Both values go in with one arg() call, so a "%1" or "%2" typed by the user inside the
        // error text is not taken for a placeholder.
        result.output = QStringLiteral("%1\n%2\n")
                            .arg(parser.errorText(),
                                tr("Try \"%1 --help\" for more information.")
                                    .arg(QFileInfo(arguments.value(0, QStringLiteral("lernwick"))).fileName()));
        return result;
    }
    if (parser.isSet(version)) {
        result.action = LWCommandLine::Action::ShowVersion;
        result.output = QStringLiteral("%1 %2\n").arg(
            QCoreApplication::applicationName(), QCoreApplication::applicationVersion());
        return result;
    }
    // "--help-all" comes with the help option; Qt's own options are not ours to explain.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        result.action = LWCommandLine::Action::ShowHelp;
        const QString program = QFileInfo(arguments.value(0)).fileName();
        result.output = helpText(parser, program.isEmpty() ? QStringLiteral("lernwick") : program);
        return result;
    }
    // The program's own name is not among the positional arguments.
    result.openArguments = parser.positionalArguments();
    return result;
}
