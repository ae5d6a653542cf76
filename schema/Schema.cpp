/*
 * Loads SQL scripts as text, cuts them into batches and runs those on an open connection; it also
 * stores configuration pairs. loadScript yields a script or an empty string, batches splits it,
 * and runScript executes the pieces in order, turning a thrown RuntimeError into a failed Status.
 * createSuiteDatabase chains several scripts this way and stops at the first that fails. Batches
 * that ran before a failure are not undone here.
 */
#include "Schema.h"

#include "platform/TextFile.h"
#include "platform/ado/Command.h"
#include "platform/ado/Connection.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace schema {

namespace {

// The environment variable is read on each call and, once set, replaces the built-in copy
// entirely: "views.sql" comes from <folder>/sqlserver/views.sql, otherwise from
// :/schema/sqlserver/views.sql. A file that cannot be opened looks the same to callers as an empty
// one.
QString loadScript(const QString &name, const QString &engine = QStringLiteral("sqlserver"))
{
    const QString relative = engine + QLatin1Char('/') + name;
    const QString folder = qEnvironmentVariable("IMAESTROS_SCHEMA");
    const QString path = folder.isEmpty() ? QStringLiteral(":/schema/") + relative : QDir(folder).filePath(relative);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QString firstLine(const QString &batch)
{
    for (const QString &line : batch.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty() && !line.trimmed().startsWith(QStringLiteral("--")))
            return line.trimmed();
    }
    return QString();
}

// The engine's own script of that name.
QString engineScript(const QString &name, ado::Engine engine)
{
    switch (engine) {
    case ado::Engine::SQLite:
        return loadScript(name, QStringLiteral("sqlite"));
    case ado::Engine::PostgreSQL:
        return loadScript(name, QStringLiteral("postgresql"));
    case ado::Engine::SqlServer:
        return loadScript(name, QStringLiteral("sqlserver"));
    case ado::Engine::Oracle:
        break;
    }
    return QString();
}

} // namespace

QString suiteScript()
{
    // The GO line keeps the last batch of one file from merging with the first of the next. It
    // also means this text is never empty, so with both files missing createSuiteDatabase does not
    // skip it and runScript reports the failure.
    return loadScript(QStringLiteral("imaestros.sql")) + QStringLiteral("\nGO\n")
        + loadScript(QStringLiteral("sending.sql"));
}
QString statisticsScript() { return loadScript(QStringLiteral("vk_estadisticas.sql")); }

QString nativeScript(ado::Engine engine) { return engineScript(QStringLiteral("native.sql"), engine); }

QString articlesScript() { return loadScript(QStringLiteral("articles.sql")); }

QString lookupScript() { return loadScript(QStringLiteral("lookup.sql")); }

QString viewsScript() { return loadScript(QStringLiteral("views.sql")); }

QString articlesNativeScript(ado::Engine engine) { return engineScript(QStringLiteral("articles_native.sql"), engine); }

QString postgresSetupScript() { return loadScript(QStringLiteral("00-setup.sql"), QStringLiteral("postgresql")); }

QStringList batches(const QString &script)
{
    // Multiline mode lets ^ and $ match at every line, so GO separates only when alone on its
    // line; "GO 5" stays part of the batch.
    static const QRegularExpression go(QStringLiteral("^\\s*GO\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    QStringList result;
    for (const QString &part : script.split(go)) {
        QString code;
        for (const QString &line : part.split(QLatin1Char('\n'))) {
            // Only lines that start with "--" go; a comment after code stays. A part made of such
            // lines ends up blank and is dropped: "A / GO / -- x / GO / B" gives two batches, A
            // and B.
            if (!line.trimmed().startsWith(QStringLiteral("--")))
                code += line + QLatin1Char('\n');
        }
        if (!code.trimmed().isEmpty())
            result << code.trimmed();
    }
    return result;
}

platform::Status runScript(ado::Connection &connection, const QString &script)
{
    const QStringList parts = batches(script);
    if (parts.isEmpty())
        return platform::Status::failure(QStringLiteral("El script del esquema está vacío o no se encontró"));
    for (const QString &batch : parts) {
        try {
            connection.Execute(batch);
        } catch (const platform::RuntimeError &error) {
            return platform::Status::failure(
                QStringLiteral("Esquema: falló \"%1\": %2").arg(firstLine(batch), error.Description()),
                int(error.Number()));
        }
    }
    return {};
}

platform::Status createSuiteDatabase(ado::Connection &connection)
{
    // Each part in the suite's dialect, then the engine's own part of it (triggers, procedures).
    const ado::Engine engine = connection.engine();
    const QStringList scripts{suiteScript(), nativeScript(engine), articlesScript(), articlesNativeScript(engine),
                              viewsScript(), lookupScript()};
    for (const QString &script : scripts) {
        // An engine without a part of its own yields an empty script, which runScript would report
        // as a failure.
        if (script.isEmpty())
            continue;
        if (platform::Status status = runScript(connection, script); !status.ok())
            return status;
    }
    return {};
}

platform::Status createStatisticsDatabase(ado::Connection &connection)
{
    return runScript(connection, statisticsScript());
}

namespace {

// The statements use "?" marks, filled by position, so calls must follow the order of the marks:
// the UPDATE binds valor first, the INSERT clave first.
void bind(ado::Command &command, const QString &name, const QString &value, long size)
{
    command.Parameters().Append(
        command.CreateParameter(name, ado::adVarChar, ado::adParamInput, size, platform::Variant(value)));
}

} // namespace

platform::Status writeConfiguration(ado::Connection &connection, const ConfigurationRows &rows)
{
    for (const auto &[clave, valor] : rows) {
        try {
            ado::Command update;
            update.setActiveConnection(&connection);
            update.setCommandText(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = ? WHERE CLAVE = ?"));
            bind(update, QStringLiteral("valor"), valor, 255);
            bind(update, QStringLiteral("clave"), clave, 100);
            long changed = 0;
            update.Execute(&changed);
            // No row changed means the key is not there yet, so the INSERT below adds it. A key
            // repeated in rows therefore ends with its last value.
            if (changed > 0)
                continue;
            ado::Command insert;
            insert.setActiveConnection(&connection);
            insert.setCommandText(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES (?, ?)"));
            bind(insert, QStringLiteral("clave"), clave, 100);
            bind(insert, QStringLiteral("valor"), valor, 255);
            insert.Execute();
        } catch (const platform::RuntimeError &error) {
            return platform::Status::failure(
                QStringLiteral("no se pudo guardar %1: %2").arg(clave, error.Description()));
        }
    }
    return {};
}

} // namespace schema
