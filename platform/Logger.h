#pragma once

#include "Result.h"

#include <QString>

#include <functional>

namespace platform {

// The one logger: every diagnostic below the forms goes here. Warnings and errors are
// written once to standard error; every line also goes to the log file when one is set.
// A log file that cannot be written is said on standard error (once until it works
// again), never dropped in silence. Each line names its run: "dd/MM/yyyy HH:mm:ss [pid]
// LEVEL message", or "[pid label]" once the run's label is set. One message is one line:
// its line breaks (a server's message with its detail) are written as " | " (oneLine).
class Logger {
public:
    enum class Level { Info, Warning, Error };
    using Sink = std::function<void(Level, const QString &)>;

    static Logger &instance();
    void log(Level level, const QString &message);
    void info(const QString &message) { log(Level::Info, message); }
    void warning(const QString &message) { log(Level::Warning, message); }
    void error(const QString &message) { log(Level::Error, message); }
    // A line kept off standard error: a step of a failure that its caller reports on its
    // own (so that the cause is said there once), or a question answered unattended.
    void logQuietly(Level level, const QString &message);
    // Names the run after the process id on every later line ("acceso 35"); empty: none.
    void setRunLabel(const QString &label) { m_runLabel = label; }
    // Also appends every line to this file (empty: none). Fails, naming the file and the
    // reason, when it cannot be opened for appending; the file is kept set either way.
    Status setFile(const QString &path);
    QString file() const { return m_file; }
    // Extra receiver (tests, status window); returns a token for removeSink.
    int addSink(Sink sink);
    void removeSink(int token);

    // The message as one line: each run of line breaks, with the blanks around it, becomes
    // " | "; leading and trailing breaks go.
    static QString oneLine(const QString &message);

private:
    Logger() = default;
    QString format(Level level, const QString &message) const; // the line as written
    void write(Level level, const QString &message, bool toStderr);
    void appendToFile(const QString &line);

    QString m_file;
    QString m_runLabel;
    bool m_fileFailing = false;
    std::vector<std::pair<int, Sink>> m_sinks;
    int m_nextToken = 1;
};

inline Logger &logger() { return Logger::instance(); }

} // namespace platform
