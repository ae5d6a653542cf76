#include "Engine.h"

namespace ado {

Engine engineOfProvider(const QString &text)
{
    const QString provider = text.trimmed();
    if (provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
        return Engine::SQLite;
    if (provider.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0)
        return Engine::PostgreSQL;
    if (provider.startsWith(QLatin1String("OraOLEDB"), Qt::CaseInsensitive)
        || provider.startsWith(QLatin1String("MSDAORA"), Qt::CaseInsensitive))
        return Engine::Oracle;
    return Engine::SqlServer;
}

const EngineTraits &traitsOf(Engine engine)
{
    // SQL Server takes 2,100 parameters and 1,000 rows of VALUES; PostgreSQL is held to the same
    // so that one batch shape serves both. Oracle takes no multi-row VALUES, and the embedded
    // engine's round trips cost next to nothing.
    static const EngineTraits sqlServer{Engine::SqlServer, true, 1000, 2000};
    static const EngineTraits postgres{Engine::PostgreSQL, true, 1000, 2000, true};
    static const EngineTraits sqlite{Engine::SQLite, false, 0, 999};
    static const EngineTraits oracle{Engine::Oracle, true, 0, 1000};
    switch (engine) {
    case Engine::PostgreSQL:
        return postgres;
    case Engine::SQLite:
        return sqlite;
    case Engine::Oracle:
        return oracle;
    case Engine::SqlServer:
        break;
    }
    return sqlServer;
}

QString EngineTraits::temporaryTable(const QString &name) const
{
    return engine == Engine::SqlServer ? QLatin1Char('#') + name : name;
}

QString EngineTraits::createTemporaryTable(const QString &table, const QString &select) const
{
    if (engine == Engine::SqlServer) {
        // SELECT <list> INTO #t FROM ...: the INTO goes after the select list.
        const qsizetype from = select.indexOf(QLatin1String(" FROM "), 0, Qt::CaseInsensitive);
        if (from > 0)
            return select.left(from) + QStringLiteral(" INTO ") + table + select.mid(from);
    }
    return QStringLiteral("CREATE TEMP TABLE %1 AS %2").arg(table, select);
}

bool EngineTraits::sessionTemporaryTables() const { return engine != Engine::Oracle; }

bool EngineTraits::temporaryNeedsKeyIndex() const { return engine == Engine::SQLite; }

namespace {

// The collation SQLite compares a column of ADO type `type` with in the suite's tables.
QString sqliteCollation(DataType type)
{
    switch (type) {
    case adChar:
    case adVarChar:
    case adWChar:
    case adVarWChar:
    case adLongVarChar:
    case adLongVarWChar:
    case adBSTR:
        return QStringLiteral(" COLLATE VKTEXT");
    case adDate:
    case adDBDate:
    case adDBTimeStamp:
        return QStringLiteral(" COLLATE VKDATE");
    default:
        return QString();
    }
}

} // namespace

QString EngineTraits::temporaryKeyIndex(const QString &table, const QStringList &columns,
                                        const std::vector<DataType> &types) const
{
    if (!temporaryNeedsKeyIndex())
        return QString();
    QStringList indexed;
    for (qsizetype i = 0; i < columns.size(); ++i)
        indexed << columns[i] + (size_t(i) < types.size() ? sqliteCollation(types[size_t(i)]) : QString());
    return QStringLiteral("CREATE INDEX temp.%1_k ON %1 (%2)").arg(table, indexed.join(QStringLiteral(", ")));
}

QString EngineTraits::snapshotStatement() const
{
    switch (engine) {
    case Engine::PostgreSQL:
        return QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
    case Engine::SqlServer:
    case Engine::Oracle:
        return QStringLiteral("SET TRANSACTION ISOLATION LEVEL SERIALIZABLE");
    case Engine::SQLite:
        break;
    }
    return QString();
}

QString EngineTraits::endSnapshotStatement(int isolationLevel) const
{
    // SQL Server keeps a SET TRANSACTION for the session, past the transaction's end.
    if (engine != Engine::SqlServer)
        return QString();
    return isolationLevel == adXactReadUncommitted ? QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED")
                                                   : QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED");
}

namespace {

QString lockResource(const LockName &lock)
{
    return QString(lock.resource).replace(QLatin1Char('\''), QStringLiteral("''"));
}

} // namespace

QString EngineTraits::tryLockStatement(const LockName &lock) const
{
    switch (engine) {
    case Engine::PostgreSQL:
        return QStringLiteral("SELECT CASE WHEN pg_try_advisory_lock(%1) THEN 1 ELSE 0 END").arg(lock.key);
    case Engine::SqlServer:
        return QStringLiteral("DECLARE @r int; EXEC @r = sp_getapplock @Resource = '%1', "
                              "@LockMode = 'Exclusive', @LockOwner = 'Session', @LockTimeout = 0; "
                              "SELECT @r")
            .arg(lockResource(lock));
    case Engine::SQLite:
    case Engine::Oracle:
        break;
    }
    return QString();
}

bool EngineTraits::lockTaken(long long answer) const
{
    // sp_getapplock: 0 granted, 1 granted after waiting, below 0 refused
    return engine == Engine::SqlServer ? answer >= 0 : answer == 1;
}

QString EngineTraits::unlockStatement(const LockName &lock) const
{
    switch (engine) {
    case Engine::PostgreSQL:
        return QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(lock.key);
    case Engine::SqlServer:
        return QStringLiteral("EXEC sp_releaseapplock @Resource = '%1', @LockOwner = 'Session'")
            .arg(lockResource(lock));
    case Engine::SQLite:
    case Engine::Oracle:
        break;
    }
    return QString();
}

QString EngineTraits::indexLookupHint() const
{
    // PostgreSQL plans a prepared lookup once, for the table's size when it was planned.
    return engine == Engine::PostgreSQL ? QStringLiteral("SET LOCAL enable_seqscan = off") : QString();
}

QString EngineTraits::analyzeStatement(const QString &table) const
{
    // PostgreSQL knows nothing of a fresh temporary table's size.
    return engine == Engine::PostgreSQL ? QStringLiteral("ANALYZE ") + table : QString();
}

bool EngineTraits::failedStatementUndoneAlone() const { return engine == Engine::SQLite; }

QString EngineTraits::savepointStatement(const QString &name) const
{
    // With implicit transactions (ODBC's manual commit) SAVE TRANSACTION begins none, and
    // fails before the transaction's first statement.
    if (engine == Engine::SqlServer)
        return QStringLiteral("IF @@TRANCOUNT > 0 SAVE TRANSACTION ") + name;
    return QStringLiteral("SAVEPOINT ") + name;
}

QString EngineTraits::rollbackToSavepointStatement(const QString &name) const
{
    if (engine == Engine::SqlServer)
        return QStringLiteral("ROLLBACK TRANSACTION ") + name;
    return QStringLiteral("ROLLBACK TO SAVEPOINT ") + name;
}

QString EngineTraits::releaseSavepointStatement(const QString &name) const
{
    // SQL Server and Oracle keep a savepoint until the transaction ends.
    if (engine == Engine::SqlServer || engine == Engine::Oracle)
        return QString();
    return QStringLiteral("RELEASE SAVEPOINT ") + name;
}

bool EngineTraits::rollsBackToSavepoint(const QString &sql) const
{
    // The statement of a savepoint named, not the transaction's whole rollback
    const QString start = rollbackToSavepointStatement(QString());
    const QString text = sql.trimmed();
    return text.size() > start.size() && text.startsWith(start, Qt::CaseInsensitive);
}

} // namespace ado
