#pragma once
// `tobrin import …`, `tobrin export …` and `tobrin remind …`: the program without a window, on the
// database of the program folder (--home DIR or $TOBRIN_HOME as at start-up). A plain report on
// stdout; exit status 0 when done, 1 when there was nothing to import or remind of, 2 on an error
// (its message on stderr).
#include <QStringList>
#include <functional>
#include <optional>

class QTextStream;

namespace CommandLine {

// Whether the arguments name a command (the first one after the program is import, export or
// remind).
bool isCommand(const QStringList& arguments);

// Asks for the login password on the terminal; nullopt when there is no terminal to ask on.
using PasswordReader = std::function<std::optional<QString>()>;
std::optional<QString> readPasswordFromTerminal();

// Runs the command in `arguments` (as QCoreApplication::arguments() gives them).
int run(const QStringList& arguments, const QString& executableFolder, QTextStream& out, QTextStream& err,
        const PasswordReader& askPassword = readPasswordFromTerminal);

} // namespace CommandLine
