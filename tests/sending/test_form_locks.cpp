// A desktop sending of an embedded database kept in the folder the form's folder tree shows,
// with another process reading that database all the while: the sending keeps its locks to
// the end (nothing of the program but the engine opens the database's files), so the reader
// never takes its live journal for an abandoned one.

#include "SendingDatabase.h"

#include "tests/support/WidgetTest.h"

#include "sending/ui/FrmEnvioIMaestros.h"

#include "db/DB_Dll.h"
#include "package/Format.h"
#include "toolbar/ui/UtilNet.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Run as the second process (the test program started again with these variables): reads
// the database over and over until the end file appears, and prints how many reads it made.
// Every read takes a shared lock and rolls back a journal whose writer holds no lock on it.
int leerSinParar()
{
    const char *base = std::getenv("IMAESTROS_LECTOR_BASE");
    const char *fin = std::getenv("IMAESTROS_LECTOR_FIN");
    if (!base || !fin)
        return 0;
    long lecturas = 0;
    while (!std::filesystem::exists(fin)) {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(base, &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 20);
            if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK)
                ++lecturas;
        }
        sqlite3_close(db);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::printf("%ld\n", lecturas);
    std::fflush(stdout);
    std::_Exit(0);
}
const int lector = leerSinParar();

class EnvioConLector : public testsupport::SuiteDatabaseTest {
protected:
    void SetUp() override
    {
        testsupport::widgetApp();
        SuiteDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        if (GetParam().engine != testsupport::Engine::SQLite)
            GTEST_SKIP() << "the locks of an embedded database's files";
        FrmEnvioIMaestros::setTerminarPrograma([] {});
    }
    void TearDown() override
    {
        FrmEnvioIMaestros::setTerminarPrograma(nullptr);
        SuiteDatabaseTest::TearDown();
    }
};

// The README's layout: the database in the program folder, beside ENVIAR.
TEST_P(EnvioConLector, ADesktopSendingKeepsItsLocksWhileAnotherProcessReads)
{
    const QString base = QDir(home()).filePath(QStringLiteral("suite.db"));
    const QStringList tablas = package::tableOrder();
    {
        ado::Connection c;
        c.Open(testsupport::sqliteConnectionString(base));
        testsupport::createSuiteDatabase(c);
        c.BeginTrans();
        pruebas::llenarMaestros(c, 999);
        c.CommitTrans();
    }
    releaseSharedDatabases();
    testsupport::openSuiteDatabase(gDB(), testsupport::sqliteConnectionString(base, false));
    ASSERT_TRUE(gDB().gOpenFlag);
    ASSERT_TRUE(gDB().gConnString.contains(base));

    const QString fin = QDir(home()).filePath(QStringLiteral("lector.fin"));
    QProcess otro;
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QStringLiteral("IMAESTROS_LECTOR_BASE"), base);
    entorno.insert(QStringLiteral("IMAESTROS_LECTOR_FIN"), fin);
    otro.setProcessEnvironment(entorno);
    otro.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(otro.waitForStarted());

    FrmEnvioIMaestros form;
    ASSERT_FALSE(form.Form_Load(false));
    testsupport::showActive(form);
    // the tree has read the program folder: the database's folder is in view
    QAbstractItemModel *carpetas = form.Dir1->model();
    const QModelIndex enviar = form.Dir1->currentIndex();
    ASSERT_TRUE(enviar.isValid());
    ASSERT_TRUE(QTest::qWaitFor([&] { return carpetas->rowCount(enviar.parent()) > 0; }, 10000));
    QTest::keyClick(form.txtFields[0], Qt::Key_Return);
    QTest::keyClicks(form.txtFields[1], QStringLiteral("Ana"));
    operatorScript().expect(QStringLiteral("Envío finalizado"), platform::vbOK);
    QWidget *grabar = form.UtilNet1->toolBar()->widgetForAction(form.UtilNet1->action(toolbar::Boton::Grabar));
    QTest::mouseClick(grabar, Qt::LeftButton);

    QFile(fin).open(QIODevice::WriteOnly);
    ASSERT_TRUE(otro.waitForFinished(10000));
    const long lecturas = QString::fromLatin1(otro.readAllStandardOutput()).trimmed().toLong();
    EXPECT_GT(lecturas, 0); // it read while the sending ran

    const envio::ResumenEnvio &r = form.logica().ultimoEnvio();
    ASSERT_TRUE(r.ok) << r.motivo.toStdString();
    EXPECT_TRUE(QFile::exists(r.archivo));
    EXPECT_EQ(r.tablas, tablas.size());
    releaseSharedDatabases();
    ado::Connection c;
    c.Open(testsupport::sqliteConnectionString(base, false));
    EXPECT_EQ(testsupport::scalar(c, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    for (const QString &tabla : tablas)
        EXPECT_EQ(testsupport::scalar(c,
                                      QStringLiteral("SELECT COUNT(*) FROM %1 WHERE TRANSMISION IS NULL OR "
                                                     "TRANSMISION <> 1")
                                          .arg(pruebas::tablaBase(tabla))),
                  QStringLiteral("0"))
            << tabla.toStdString();
    EXPECT_EQ(testsupport::scalar(c, QStringLiteral("SELECT COUNT(*) FROM MA_ARTICULOS WHERE TRANSMISION = 1")),
              QStringLiteral("999"));
}

IMAESTROS_DATABASE_TESTS(EnvioConLector);

} // namespace
