#include "SuiteDatabase.h"

#include "db/DB_Dll.h"
#include "platform/ado/Recordset.h"
#include "schema/Schema.h"
#include "schema/SuiteObjects.h"

namespace testsupport {

void createSuiteDatabase(ado::Connection &cnn)
{
    schema::dropSuiteObjects(cnn);
    const platform::Status created = schema::createSuiteDatabase(cnn);
    ASSERT_TRUE(created.ok()) << created.message().toStdString();
}

void openSuiteDatabase(DB_Dll &db, const QString &connectionString)
{
    db.gUsuario = QStringLiteral("ana");
    db.OpenServerADODB(false, 3, connectionString, false, false);
}

QString scalar(ado::Connection &cnn, const QString &sql)
{
    const std::shared_ptr<ado::Recordset> rs = cnn.Execute(sql);
    if (!rs || rs->State() != ado::adStateOpen || rs->BOF() || rs->EOF())
        return QString();
    const platform::Variant value = rs->field(0).Value();
    return value.isNull() ? QStringLiteral("<null>") : value.toString();
}

void SuiteDatabaseTest::SetUp()
{
    DatabaseTest::SetUp();
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(m_sandbox.begin());
    ASSERT_NO_FATAL_FAILURE(createSuiteDatabase(cnn()));
    openSuiteDatabase(gDB(), connectionString());
    ASSERT_TRUE(gDB().gOpenFlag);
}

void SuiteDatabaseTest::TearDown()
{
    m_sandbox.end();
    DatabaseTest::TearDown();
}

void SuiteDatabaseTest::exec(const QString &sql) { cnn().Execute(sql); }

QString SuiteDatabaseTest::scalar(const QString &sql) { return testsupport::scalar(cnn(), sql); }

long SuiteDatabaseTest::count(const QString &table, const QString &condition)
{
    return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table
                  + (condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition))
        .toLong();
}

void SuiteDatabaseTest::reconnectGDB()
{
    releaseSharedDatabases();
    openSuiteDatabase(gDB(), connectionString());
    ASSERT_TRUE(gDB().gOpenFlag);
}

} // namespace testsupport
