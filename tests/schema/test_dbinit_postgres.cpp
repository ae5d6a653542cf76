// imaestros-dbinit on a PostgreSQL server, given the program's own connection items: it
// creates the suite's database and the statistics database where start-up looks for it,
// refuses a database that already holds the suite, writes configuration rows only when
// told, and the program then receives a package there unattended. Skipped without a
// server (IMAESTROS_PG_CONNSTR).

#include "tests/app/ProgramRun.h"
#include "tests/support/ProgramPostgres.h"

#include <cstdio>

#include "core/Inicio.h"
#include "db/DB_Dll.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kDbInit = QStringLiteral(IMAESTROS_DBINIT);

class DbInitPostgres : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::ProgramPostgres::available())
            GTEST_SKIP() << "PostgreSQL not available (set IMAESTROS_PG_CONNSTR)";
        ASSERT_TRUE(m_dir.isValid());
    }

    // The items the program is started with, one per word as cron gives them.
    QStringList items() const { return m_pg.items(true); }
    QString connectionString(const QString &database, const QString &user, const QString &password) const
    {
        return DB_Dll::connStringPara(m_pg.server(), database, user, password);
    }
    // The suite's database as the program reaches it.
    QString connectionString() const { return connectionString(m_pg.database(), m_pg.user(), m_pg.password()); }
    // VALOR of each key in the suite database's TA_CONFIGURACION ("-" when missing).
    QStringList values(const QStringList &keys) const
    {
        ado::Connection cnn;
        cnn.Open(connectionString());
        QStringList found;
        for (const QString &key : keys) {
            const auto rs =
                cnn.Execute(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = '%1'").arg(key));
            found << (rs->EOF() ? QStringLiteral("-") : rs->field(0).Value().toString().trimmed());
        }
        cnn.Close();
        return found;
    }
    apptest::Outcome dbinit(const QStringList &arguments) const
    {
        return apptest::run(kDbInit, arguments, {}, m_dir.path());
    }

    QTemporaryDir m_dir;
    testsupport::ProgramPostgres m_pg{QStringLiteral("suite")};
};

TEST_F(DbInitPostgres, CreatesTheSuiteAndStatisticsRefusesASecondTimeAndConfiguresWhenTold)
{
    const apptest::Outcome made = dbinit(items() << QStringLiteral("PIVA=21") << QStringLiteral("PIVAREC=10.5"));
    ASSERT_EQ(made.status, 0) << made.err.toStdString();
    EXPECT_EQ(values({QStringLiteral("PIVA"), QStringLiteral("PIVAREC")}),
              (QStringList{QStringLiteral("21"), QStringLiteral("10.5")}));

    // The objects the program reads and writes, and text compared as on SQL Server.
    ado::Connection cnn;
    cnn.Open(connectionString());
    const QStringList tables = cnn.Tables();
    for (const char *name : {"Control_Acceso", "MV_TRANSMISIONES", "MA_ARTICULOS", "V_MA_PRECIOS", "AUX_ERR"})
        EXPECT_TRUE(tables.contains(QString::fromLatin1(name), Qt::CaseInsensitive)) << name;
    const auto same = cnn.Execute(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIGURACION WHERE CLAVE = 'piva  '"));
    EXPECT_EQ(same->field(0).Value().toInt64(), 1);
    cnn.Close();

    // Where start-up opens the statistics database: same server, its own login, writable.
    const ModGlobal::LoginEstadisticas login = ModGlobal::loginEstadisticas();
    ado::Connection stats;
    ASSERT_NO_THROW(stats.Open(connectionString(login.base, login.usuario, login.clave)));
    stats.Execute(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'PruebaDbInit'"));
    stats.Execute(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('PruebaDbInit', '1')"));
    stats.Execute(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'PruebaDbInit'"));
    stats.Close();

    const apptest::Outcome again = dbinit(items() << QStringLiteral("PIVA=27"));
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("ya tiene los objetos de la suite"))) << again.err.toStdString();
    EXPECT_EQ(values({QStringLiteral("PIVA")}), QStringList{QStringLiteral("21")});

    const apptest::Outcome set = dbinit(QStringList{QStringLiteral("--configurar")}
                                        << items() << QStringLiteral("PIVA=27") << QStringLiteral("RETAIL=SI"));
    ASSERT_EQ(set.status, 0) << set.err.toStdString();
    EXPECT_EQ(values({QStringLiteral("PIVA"), QStringLiteral("PIVAREC"), QStringLiteral("RETAIL")}),
              (QStringList{QStringLiteral("27"), QStringLiteral("10.5"), QStringLiteral("SI")}));
}

// A database the administrator made empty beforehand is used; one that is missing cannot be
// configured; a server of another platform is sent to its own scripts.
TEST_F(DbInitPostgres, AnEmptyDatabaseIsFilledAndAMissingOneIsNotConfigured)
{
    const apptest::Outcome missing =
        dbinit(QStringList{QStringLiteral("--configurar")} << items() << QStringLiteral("PIVA=21"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.contains(m_pg.database())) << missing.err.toStdString();

    m_pg.maintenance(QStringLiteral("CREATE DATABASE \"%1\"").arg(m_pg.database()));
    const apptest::Outcome made = dbinit(QStringList{items().join(QLatin1Char(';'))} << QStringLiteral("PIVA=21"));
    ASSERT_EQ(made.status, 0) << made.err.toStdString();
    EXPECT_EQ(values({QStringLiteral("PIVA")}), QStringList{QStringLiteral("21")});

    const apptest::Outcome sqlServer = dbinit({QStringLiteral("@Server=SRV1;@DbName=suite;@Usuario=sa")});
    EXPECT_EQ(sqlServer.status, 2);
    EXPECT_TRUE(sqlServer.err.contains(QStringLiteral("sqlserver"))) << sqlServer.err.toStdString();
}

// The README's road: a database made by dbinit takes the program's first unattended reception.
TEST_F(DbInitPostgres, TheProgramReceivesAPackageUnattendedIntoTheDatabaseMade)
{
    const apptest::Outcome made = dbinit(items());
    ASSERT_EQ(made.status, 0) << made.err.toStdString();
    const apptest::Outcome sample = apptest::writeSamplePackage(m_dir.path(), 20);
    ASSERT_EQ(sample.status, 0) << sample.err.toStdString();
    const apptest::Outcome ran =
        apptest::run(QStringLiteral(IMAESTROS_BIN), items() << QStringLiteral("@ParametroAdicional=AUTO"),
                     {{QStringLiteral("IMAESTROS_HOME"), m_dir.path()}}, m_dir.path());
    EXPECT_EQ(ran.status, 0) << ran.out.toStdString() << ran.err.toStdString();
    EXPECT_TRUE(ran.out.contains(QStringLiteral("Recepción finalizada"))) << ran.out.toStdString();
    EXPECT_FALSE(ran.err.contains(QStringLiteral("does not exist"))) << ran.err.toStdString();
    ado::Connection cnn;
    cnn.Open(connectionString());
    const auto articles = cnn.Execute(QStringLiteral("SELECT COUNT(*) FROM MA_ARTICULOS"));
    EXPECT_EQ(articles->field(0).Value().toInt64(), 20);
    const auto access = cnn.Execute(QStringLiteral("SELECT COUNT(*) FROM Control_Acceso"));
    EXPECT_EQ(access->field(0).Value().toInt64(), 1);
    cnn.Close();
}

} // namespace
