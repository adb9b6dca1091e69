#pragma once
// RemoteControlAPICommands: the command words the phone sends to the study screen, and the mode
// words the study screen sends back (see RemoteControlReceiver). Constants; any thread.

#include <QString>

// The command words the phone sends (and the mode words sent back to it).
namespace RemoteControlAPICommands {
inline const QString Next = QStringLiteral("n");
inline const QString Previous = QStringLiteral("p");
inline const QString Reveal = QStringLiteral("r");
inline const QString MemorizeStudyMode = QStringLiteral("m");
inline const QString MultipleChoiceStudyMode = QStringLiteral("mc");
inline const QString TypeStudyMode = QStringLiteral("t");
inline const QString A = QStringLiteral("A");
inline const QString B = QStringLiteral("B");
inline const QString C = QStringLiteral("C");
inline const QString D = QStringLiteral("D");
inline const QString E = QStringLiteral("E");
inline const QString F = QStringLiteral("F");
inline const QString Easy = QStringLiteral("e");
inline const QString Unsure = QStringLiteral("u");
inline const QString Hard = QStringLiteral("h");
inline const QString GetCurrentStudyMode = QStringLiteral("s");
inline const QString DeleteBackward = QStringLiteral("d");
inline const QString TypeLetter = QStringLiteral("l");
} // namespace RemoteControlAPICommands
