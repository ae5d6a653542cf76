// The connection dialog: registration, duplicate refusal, the list of BASES.TXT, the
// shortcut, and the form itself offscreen.
#include "db/FrmAccesoLogic.h"
#include "db/LBM_Bases.h"
#include "db/ui/frmAcceso.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "platform/suite/Funciones.h"
#include "platform/ui/Operator.h"
#include "tests/db/QtPrinters.h"
#include "tests/support/RunWhen.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/WidgetTest.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Encodes a password with the suite's own encoder, so the expected records below pin the layout of
// a line in BASES.TXT and leave the encoding itself to that class.
QString enc(const QString &text) { return platform::suite::gFunciones().Codificar(text); }

// Shared ground for the logic and form tests. Everything process-wide that they touch (program
// folder, HOME, the BASES.TXT state, the operator, the shared database) is set up or released
// here, so a test may change it freely and leave the cleaning to TearDown.
class AccesoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // folder that was not created.
        ASSERT_TRUE(m_dir.isValid());
        platform::setProgramFolder(m_dir.path());
        LBM_Common::resetEstadoBases();
        m_home = qgetenv("HOME");
        // The launcher test resolves "$HOME/Escritorio", so HOME points inside the temporary
        // folder and the real desktop stays untouched. The old value is kept in m_home for
        // TearDown.
        qputenv("HOME", m_dir.filePath(QStringLiteral("home")).toUtf8());
        qunsetenv("XDG_DESKTOP_DIR");
        // Questions to the user are answered from a script instead of a message box, which would
        // block the run. What the scripted operator complains about becomes a test failure through
        // this callback.
        m_operator = std::make_shared<platform::ScriptedOperator>(
            [](const QString &message) { ADD_FAILURE() << message.toStdString(); });
        m_scope = std::make_unique<platform::ScopedOperator>(m_operator);
    }
    void TearDown() override
    {
        qputenv("HOME", m_home);
        m_scope.reset();
        // The form tests install a dialog through a static hook that outlives the fixture.
        // Clearing it keeps a later test from opening a form nobody answers.
        DB_Dll::setDialogoAcceso(nullptr);
        // Tests leave gDB() open or with a flag set by hand; releasing it keeps that state out of
        // the next test.
        releaseSharedDatabases();
        LBM_Common::resetEstadoBases();
    }
    QString bases() const { return m_dir.filePath(QStringLiteral("BASES.TXT")); }
    // A missing file and an empty one both give an empty array, so tests that must prove nothing
    // was created ask QFile::exists instead.
    QByteArray basesBytes() const
    {
        QFile file(bases());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Opening and closing a connection leaves a database file on disk. Registration refuses an
    // SQLite path that does not exist, so the tests that should get past that check create the
    // file here first.
    QString sqliteFile(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        ado::Connection cnn;
        cnn.Open(testsupport::sqliteConnectionString(path));
        cnn.Close();
        return path;
    }
    // The ASSERT leaves this helper, not the calling test, which goes on after a failed write with
    // the failure recorded.
    void writeBases(const QStringList &lines) { ASSERT_TRUE(platform::textfile::writeLines(bases(), lines).ok()); }

    QTemporaryDir m_dir;
    QByteArray m_home;
    // Shared with the scope below, so a test can add expected questions and inspect the asked ones
    // while the operator is installed.
    std::shared_ptr<platform::ScriptedOperator> m_operator;
    std::unique_ptr<platform::ScopedOperator> m_scope;
};

TEST_F(AccesoTest, ConnectionKey)
{
    // The key is trimmed and upper-cased, and the port is dropped while the instance stays:
    // "srv01\sql2005:1500" gives "SRV01\SQL2005". Two ports of one server therefore share a key.
    EXPECT_EQ(FrmAccesoLogic::claveConexion(QStringLiteral(" ventas "), QStringLiteral("srv01\\sql2005:1500")),
              QStringLiteral("VENTAS / SRV01\\SQL2005"));
    EXPECT_EQ(FrmAccesoLogic::claveConexion(QStringLiteral("x"), QStringLiteral("srv")), QStringLiteral("X / SRV"));
    // The order matters: CboPlataformaDB holds a position in this list, and the tests below set it
    // by number.
    EXPECT_EQ(FrmAccesoLogic::plataformas().mid(0, 2),
              (QStringList{QStringLiteral("SQL Server"), QStringLiteral("ORACLE")}));
}

TEST_F(AccesoTest, RegistersATestedConnectionAndListsIt)
{
    const QString path = sqliteFile(QStringLiteral("empresa.sqlite"));
    FrmAccesoLogic logic;
    // The blanks around path and user check that the boxes are trimmed before the key, the message
    // and the record are formed.
    logic.TxtDbName = QLatin1Char(' ') + path + QLatin1Char(' ');
    logic.TxtServidor = QString();
    logic.TxtUserId = QStringLiteral(" ana ");
    logic.TxtUserPassword = QStringLiteral("clave");
    // Position 2 is the embedded SQLite engine. With it the empty server box is recorded as "!",
    // which is why the key ends in " / !".
    logic.CboPlataformaDB = 2;
    m_operator->expect(QStringLiteral("Se registró la conexión ") + path + QStringLiteral(" / !"), platform::vbOK);
    EXPECT_EQ(logic.CmdRegistrar(), FrmAccesoLogic::Registro::Registrado);
    const QString key = path.toUpper() + QStringLiteral(" / !");
    // Field order in the file is key, database, user, encoded password, server, closed by CR LF.
    // The database keeps its typed case although the key is upper-cased, and the list relies on
    // that to show the name as typed.
    EXPECT_EQ(basesBytes(),
              platform::textfile::encode1252(key + QLatin1Char(',') + path + QStringLiteral(",ana,")
                                             + enc(QStringLiteral("clave")) + QStringLiteral(",!\r\n")));
    EXPECT_EQ(logic.lstBases(), QStringList{key}) << "the name is stored as the key, upper-cased";
    EXPECT_EQ(logic.nombresVisibles(), QStringList{path + QStringLiteral(" / !")}) << "and shown as typed";
    EXPECT_EQ(logic.listIndex(), 0);
    EXPECT_EQ(logic.TxtUserId, QStringLiteral("ana")) << "the registered connection stays in the boxes";
    EXPECT_EQ(logic.TxtUserPassword, QStringLiteral("clave"));
    EXPECT_EQ(gDB().gCnn.State(), ado::adStateClosed) << "the test connection is closed again";
    ASSERT_EQ(m_operator->asked().size(), 1);
    EXPECT_EQ(m_operator->asked().at(0).style, platform::vbInformation);

    // The same connection again is refused and nothing is written.
    logic.TxtDbName = path;
    // Typing the mark itself must lead to the same key as the empty box did in the first
    // registration.
    logic.TxtServidor = QStringLiteral("!");
    // Comparing the whole file before and after catches a rewritten record as well as an appended
    // one.
    const QByteArray before = basesBytes();
    m_operator->expect(QStringLiteral("La conexion que intenta registrar ya existe "), platform::vbOK);
    EXPECT_EQ(logic.CmdRegistrar(), FrmAccesoLogic::Registro::YaExiste);
    EXPECT_EQ(m_operator->asked().at(1).title, QStringLiteral("Atencion"));
    EXPECT_EQ(m_operator->asked().at(1).style, platform::vbInformation);
    EXPECT_EQ(basesBytes(), before);
}

// The stored record has port 1433 and the typed one 1500, but both reduce to "VENTAS / SRV01". The
// single scripted question also shows that the duplicate is found before any attempt to connect to
// srv01.
TEST_F(AccesoTest, DuplicateIsFoundWithoutThePort)
{
    writeBases(
        {QStringLiteral("VENTAS / SRV01,VENTAS,sa,") + enc(QStringLiteral("x")) + QStringLiteral(",SRV01:1433")});
    FrmAccesoLogic logic;
    logic.TxtDbName = QStringLiteral("ventas");
    logic.TxtServidor = QStringLiteral("srv01:1500");
    m_operator->expect(QStringLiteral("ya existe"), platform::vbOK);
    EXPECT_EQ(logic.CmdRegistrar(), FrmAccesoLogic::Registro::YaExiste);
}

TEST_F(AccesoTest, MissingSqliteFileIsNamedNotBlamedOnThePassword)
{
    FrmAccesoLogic logic;
    // Neither the folder "falta" nor the file exists, so the failure comes from the path and not
    // from the login.
    logic.TxtDbName = m_dir.filePath(QStringLiteral("falta/base.sqlite"));
    logic.CboPlataformaDB = 2;
    m_operator->expect(QStringLiteral("No existe el archivo de base de datos ") + logic.TxtDbName, platform::vbOK);
    EXPECT_EQ(logic.CmdRegistrar(), FrmAccesoLogic::Registro::SinConexion);
    // One message in all: a missing file is reported directly, without the question whether to try
    // again that an unreachable server brings.
    EXPECT_EQ(m_operator->asked().size(), 1);
    EXPECT_FALSE(QFile::exists(bases()));

    // Accepting the dialog on it: the connection's own question names the file too.
    DB_Dll &db = gDB();
    db.gServidor = QStringLiteral("!");
    db.gDBName = logic.TxtDbName;
    // Answering No ends the attempt, so OpenServerADODB returns with gOpenFlag false instead of
    // asking again.
    m_operator->expect(QStringLiteral("No existe el archivo de base de datos ") + logic.TxtDbName, platform::vbNo);
    db.OpenServerADODB(false, ado::adUseClient, QString(), false, true);
    EXPECT_FALSE(db.gOpenFlag);
    EXPECT_FALSE(m_operator->asked().last().text.contains(QStringLiteral("contraseña")));
}

TEST_F(AccesoTest, UnreachableConnectionIsNotRegistered)
{
    FrmAccesoLogic logic;
    logic.TxtDbName = QStringLiteral("ventas");
    logic.TxtServidor = QStringLiteral("127.0.0.1:1"); // nothing listens there
    logic.CboPlataformaDB = 3;
    // Two questions come in this order: the connection asks whether to retry, and after No the
    // registration gives its own notice. The check on pending() proves that both were asked.
    m_operator->expect(QStringLiteral("Desea Intentarlo Nuevamente"), platform::vbNo);
    m_operator->expect(QStringLiteral("NO SE PUDO CONECTAR AL SERVIDOR 127.0.0.1:1 VERIFIQUE EL NOMBRE DE USUARIO Y "
                                      "PASSWORD INGRESADO"),
                       platform::vbOK);
    EXPECT_EQ(logic.CmdRegistrar(), FrmAccesoLogic::Registro::SinConexion);
    EXPECT_EQ(m_operator->pending(), 0);
    EXPECT_EQ(m_operator->asked().last().title, QStringLiteral("AVISO AL OPERADOR"));
    EXPECT_FALSE(QFile::exists(bases()));
    EXPECT_FALSE(gDB().gOpenFlag);
}

TEST_F(AccesoTest, TextsTheFileCannotHoldAreRefusedBeforeTesting)
{
    // The file exists, so the refusal can come from nothing but the comma, which separates the
    // fields of a record.
    const QString path = sqliteFile(QStringLiteral("con,coma.sqlite"));
    FrmAccesoLogic logic;
    logic.TxtDbName = path;
    logic.TxtUserId = QStringLiteral("ana");
    logic.CboPlataformaDB = 2;
    m_operator->expect(QStringLiteral("no puede contener \",\""), platform::vbOK);
    EXPECT_EQ(logic.CmdRegistrar(), FrmAccesoLogic::Registro::Rechazado);
    logic.TxtDbName = sqliteFile(QStringLiteral("bien.sqlite"));
    // The database name is now acceptable and the user is the single obstacle. Cyrillic letters
    // have no place in Windows-1252, and "А" looks just like a Latin A, so the message has to give
    // its code point.
    logic.TxtUserId = QStringLiteral("Андрей");
    m_operator->expect(QStringLiteral("\"А\" (U+0410)"), platform::vbOK);
    EXPECT_EQ(logic.CmdRegistrar(), FrmAccesoLogic::Registro::Rechazado);
    EXPECT_EQ(m_operator->pending(), 0);
    EXPECT_FALSE(QFile::exists(bases())) << "nothing written, nothing to be listed wrongly later";
}

TEST_F(AccesoTest, TestConnectionReportsTheRealOutcome)
{
    const QString good = sqliteFile(QStringLiteral("ok.sqlite"));
    FrmAccesoLogic logic;
    // gDB claims to be open while its connection is closed: the test must not care.
    gDB().gOpenFlag = true;
    // The "!" server selects the embedded engine even though the provider passed is SQLOLEDB, so
    // the good file opens.
    EXPECT_TRUE(logic.ExisteBaseDeDatos(QStringLiteral("!"), good, QString(), QString(), QStringLiteral("SQLOLEDB")));
    EXPECT_EQ(gDB().gCnn.State(), ado::adStateClosed);
    EXPECT_FALSE(logic.ExisteBaseDeDatos(QStringLiteral("!"), good + QStringLiteral(".no"), QString(), QString(),
                                         QStringLiteral("SQLOLEDB")));
    // The connection has to end closed after a failure as well as after a success, since it is the
    // shared one that the program uses afterwards.
    EXPECT_EQ(gDB().gCnn.State(), ado::adStateClosed);
}

TEST_F(AccesoTest, ListShowsTheRecordsAndSelectionFillsTheBoxes)
{
    // Five lines, three usable: the second has a blank name and the third has two fields instead
    // of five. The positions used below count listed records, not lines of the file, so index 1 is
    // the PG record from line four.
    writeBases({QStringLiteral("VENTAS / SRV01,VENTAS,sa,") + enc(QStringLiteral("x")) + QStringLiteral(",srv01:1500"),
                QStringLiteral(" ,X,u,p,Y"), QStringLiteral("ROTA,B"),
                QStringLiteral("PG / %PGHOST,stock,u,") + enc(QStringLiteral("y")) + QStringLiteral(",%pghost:54329"),
                QStringLiteral("SIN PUERTO,compras,u,") + enc(QStringLiteral("z")) + QStringLiteral(",srv02")});
    FrmAccesoLogic logic;
    logic.cargar();
    // Stored names come back in file order. The one formed by the dialog is recognised by its key:
    // VENTAS with srv01:1500 gives "VENTAS / SRV01", equal to the stored name. For PG the key
    // would be "STOCK / %PGHOST", which differs, so that name is shown as it is.
    EXPECT_EQ(
        logic.lstBases(),
        (QStringList{QStringLiteral("VENTAS / SRV01"), QStringLiteral("PG / %PGHOST"), QStringLiteral("SIN PUERTO")}));
    // A name the dialog formed shows its record's database and server as typed; others as stored.
    EXPECT_EQ(
        logic.nombresVisibles(),
        (QStringList{QStringLiteral("VENTAS / srv01"), QStringLiteral("PG / %PGHOST"), QStringLiteral("SIN PUERTO")}));
    // Loading selects the first record by itself, so the boxes checked next are filled without a
    // call to seleccionar.
    EXPECT_EQ(logic.listIndex(), 0);
    EXPECT_EQ(logic.TxtServidor, QStringLiteral("SRV01"));
    // The port is split from "srv01:1500" into its own box, whereas the "%" platform below keeps
    // it in the server box.
    EXPECT_EQ(logic.TxtPuerto, QStringLiteral("1500"));
    EXPECT_EQ(logic.TxtDbName, QStringLiteral("VENTAS"));
    EXPECT_EQ(logic.TxtUserId, QString()) << "user and password are always typed";
    EXPECT_EQ(logic.TxtUserPassword, QString());
    EXPECT_EQ(logic.CboPlataformaDB, 0);
    logic.seleccionar(1);
    EXPECT_EQ(logic.TxtServidor, QStringLiteral("pghost:54329")) << "the platform box stands for the mark";
    EXPECT_EQ(logic.CboPlataformaDB, 3);
    EXPECT_EQ(logic.datos().servidor, QStringLiteral("pghost:54329"));
    // marcaServidor is the way back: it joins platform 3 and the bare server into the marked form
    // stored in the file.
    EXPECT_EQ(DB_Dll::marcaServidor(logic.datos().servidor, logic.datos().plataforma), QStringLiteral("%pghost:54329"));
    logic.seleccionar(2);
    EXPECT_EQ(logic.TxtServidor, QStringLiteral("srv02"));
    // The 1500 is left over from the first record, since neither selection made after it writes
    // the port box.
    EXPECT_EQ(logic.TxtPuerto, QStringLiteral("1500")) << "a record without port leaves the port box";
}

// A first run has no BASES.TXT. That counts as an empty list and not as an error, so no question
// is scripted, and -1 stands for no selection.
TEST_F(AccesoTest, MissingFileGivesAnEmptyList)
{
    FrmAccesoLogic logic;
    logic.cargar();
    EXPECT_TRUE(logic.lstBases().isEmpty());
    EXPECT_EQ(logic.listIndex(), -1);
}

TEST_F(AccesoTest, UnreadableFileIsReportedAndTheListStaysEmpty)
{
    // A folder with the file's name makes the read fail whatever rights the user running the tests
    // has.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("BASES.TXT"))); // exists, cannot be read
    m_operator->expect(QStringLiteral("BASES.TXT"), platform::vbRetry);
    m_operator->expect(QStringLiteral("BASES.TXT"), platform::vbAbort);
    FrmAccesoLogic logic;
    logic.cargar();
    EXPECT_EQ(m_operator->pending(), 0) << "retry reads again, abort leaves";
    EXPECT_TRUE(logic.lstBases().isEmpty());
    EXPECT_EQ(logic.listIndex(), -1);
}

TEST_F(AccesoTest, UnwritableFileIsShownAndNotReportedAsRegistered)
{
    const QString path = sqliteFile(QStringLiteral("sin-escribir.sqlite"));
    // The path points into a folder that does not exist, so the write fails while the database
    // itself can still be reached. That separates Fallo, a tested connection that could not be
    // saved, from SinConexion.
    LBM_Common::estadoBases().ruta = m_dir.filePath(QStringLiteral("no/hay/BASES.TXT"));
    FrmAccesoLogic logic;
    logic.TxtDbName = path;
    logic.CboPlataformaDB = 2;
    m_operator->expect(QStringLiteral("SQL Server start failed.  \rSQL-DMO error:   75 No se pudo escribir"),
                       platform::vbOK);
    EXPECT_EQ(logic.CmdRegistrar(), FrmAccesoLogic::Registro::Fallo);
    EXPECT_EQ(m_operator->pending(), 0);
    // The list must not show a record that never reached the file.
    EXPECT_TRUE(logic.lstBases().isEmpty());
}

TEST_F(AccesoTest, DesktopLauncherStartsThisProgramWithTheChosenLine)
{
    FrmAccesoLogic logic;
    // The blank and the "$" are there on purpose: one needs quotes in the Exec line, the other
    // needs escaping. The server is left empty and has to appear as "!" because of platform 2.
    logic.TxtDbName = QStringLiteral("/datos/mi empresa$1/suite.db");
    logic.TxtUserId = QStringLiteral("ana");
    logic.TxtUserPassword = QStringLiteral("secreta");
    logic.CboPlataformaDB = 2;
    // The desktop folder as XDG names it for the user.
    const QString config = m_dir.filePath(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(config));
    ASSERT_TRUE(platform::textfile::writeLines(config + QStringLiteral("/user-dirs.dirs"),
                                               {QStringLiteral("XDG_DESKTOP_DIR=\"$HOME/Escritorio\"")})
                    .ok());
    // Points the lookup of user-dirs.dirs at the test's own file. With XDG_DESKTOP_DIR unset in
    // SetUp, the desktop folder comes from there.
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    ASSERT_TRUE(logic.CmdLineaComando().ok());
    ASSERT_TRUE(logic.CmdLineaComando().ok()) << "an existing launcher is replaced";
    qunsetenv("XDG_CONFIG_HOME");
    // "$HOME" was replaced by SetUp, so the entry resolves to home/Escritorio in the temporary
    // folder. The test does not create that folder; writing the launcher has to.
    QFile file(m_dir.filePath(QStringLiteral("home/Escritorio/Timer Tareas.desktop")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    // Quoted arguments, "$" escaped for the launcher and its backslash doubled for the file.
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"") + platform::executablePath()
                              + QStringLiteral("\" \"@Server=!;@DbName=/datos/mi empresa\\\\$1/suite.db;"
                                               "@Usuario=ana\"\n")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("secreta"))) << "no password in a readable file";
    EXPECT_TRUE(QFileInfo(file).isExecutable());
}

TEST_F(AccesoTest, CommandRunnerWaitsAndReportsAFailedStart)
{
    FrmAccesoLogic logic;
    QString error;
    // "true" is the Unix command that does nothing and succeeds, so this covers a start found
    // through the search path.
    EXPECT_TRUE(logic.EjecutarCmdRegDB(QStringLiteral("true"), error));
    EXPECT_FALSE(logic.EjecutarCmdRegDB(QStringLiteral("/no/such/program"), error));
    EXPECT_EQ(error, QStringLiteral("Error al ejecutar el comando"));
}

// ---- the form offscreen ------------------------------------------------------------------

class FormTest : public AccesoTest {
protected:
    // Widgets need an application object before the first one is built. gtest calls this once,
    // ahead of the suite's first test.
    static void SetUpTestSuite() { testsupport::widgetApp(); }
};

TEST_F(FormTest, HintsArePlaceholdersNotValues)
{
    frmAcceso form;
    form.cargar();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Control de Acceso"));
    EXPECT_EQ(form.TxtDbName->placeholderText(), QStringLiteral("ingrese el nombre de la base de datos"));
    EXPECT_EQ(form.TxtServidor->placeholderText(), QStringLiteral("ingrese el nombre del servidor e instancia"));
    EXPECT_EQ(form.TxtUserId->placeholderText(), QStringLiteral("Ingrese el usuario"));
    EXPECT_EQ(form.TxtUserPassword->placeholderText(), QString());
    // Accepting with untouched boxes is the case that matters: a hint kept as text would come back
    // from datos() as a database or server name.
    form.bcAceptar->click();
    EXPECT_TRUE(form.Aceptar());
    const DB_Dll::DatosAcceso datos = form.datos();
    EXPECT_EQ(datos.dbName, QString());
    EXPECT_EQ(datos.servidor, QString());
    EXPECT_EQ(datos.usuario, QString());
}

TEST_F(FormTest, EmbeddedDatabaseHasNoServerOrPort)
{
    frmAcceso form;
    form.cargar();
    EXPECT_TRUE(form.TxtServidor->isEnabled());
    // Position 2 is the embedded engine, addressed by its file alone. Going back to 0 must enable
    // both boxes again, or the user could not leave that choice.
    form.CboPlataformaDB->setCurrentIndex(2);
    EXPECT_FALSE(form.TxtServidor->isEnabled());
    EXPECT_FALSE(form.TxtPuerto->isEnabled());
    form.CboPlataformaDB->setCurrentIndex(0);
    EXPECT_TRUE(form.TxtServidor->isEnabled());
    EXPECT_TRUE(form.TxtPuerto->isEnabled());
}

TEST_F(FormTest, ListSelectionAndCancel)
{
    writeBases({QStringLiteral("A / S1,dbA,u,") + enc(QStringLiteral("x")) + QStringLiteral(",s1:1500"),
                QStringLiteral("B / S2,dbB,u,") + enc(QStringLiteral("x")) + QStringLiteral(",s2")});
    frmAcceso form;
    form.cargar();
    ASSERT_EQ(form.lstBases->model()->rowCount(), 2);
    EXPECT_EQ(form.TxtServidor->text(), QStringLiteral("S1"));
    EXPECT_EQ(form.TxtPuerto->text(), QStringLiteral("1500"));
    // Moving the current row is enough to fill the boxes, as a click or the arrow keys would do.
    // The second record differs in server and database, so boxes left unchanged would show up
    // here.
    form.lstBases->setCurrentIndex(form.lstBases->model()->index(1, 0));
    EXPECT_EQ(form.TxtServidor->text(), QStringLiteral("s2"));
    EXPECT_EQ(form.TxtDbName->text(), QStringLiteral("dbB"));
    form.bcCancelar->click();
    EXPECT_FALSE(form.Aceptar());
}

TEST_F(FormTest, RegistrarButtonWritesAndListsTheConnection)
{
    const QString path = sqliteFile(QStringLiteral("registrada.sqlite"));
    frmAcceso form;
    form.cargar();
    ASSERT_EQ(form.lstBases->model()->rowCount(), 0);
    form.CboPlataformaDB->setCurrentIndex(2);
    form.TxtDbName->setText(path);
    form.TxtUserId->setText(QStringLiteral("ana"));
    m_operator->expect(QStringLiteral("Se registró la conexión ") + path + QStringLiteral(" / !"), platform::vbOK);
    form.CmdRegistrar->click();
    const QString key = path.toUpper() + QStringLiteral(" / !");
    ASSERT_EQ(form.lstBases->model()->rowCount(), 1);
    EXPECT_EQ(form.lstBases->model()->index(0, 0).data().toString(), path + QStringLiteral(" / !"))
        << "shown as typed, stored upper-cased";
    EXPECT_EQ(form.lstBases->currentIndex().row(), 0);
    EXPECT_EQ(form.TxtDbName->text(), path) << "the new record is shown";
    // The comma after the key makes sure the first field is exactly the key and not merely
    // something that begins with it.
    EXPECT_TRUE(basesBytes().startsWith(platform::textfile::encode1252(key + QLatin1Char(','))));

    // The same again is refused through the operator and the file keeps one line.
    m_operator->expect(QStringLiteral("La conexion que intenta registrar ya existe "), platform::vbOK);
    // The boxes still hold the new record, so a second click repeats the same registration without
    // any typing.
    form.CmdRegistrar->click();
    EXPECT_EQ(m_operator->pending(), 0);
    EXPECT_EQ(basesBytes().count('\n'), 1);
    EXPECT_FALSE(form.Aceptar()) << "registering leaves the dialog open";
}

TEST_F(FormTest, OpenServerShowsTheDialogAndUsesItsAnswer)
{
    const QString path = sqliteFile(QStringLiteral("dialogo.sqlite"));
    frmAcceso::instalar();
    // OpenServerADODB blocks while the dialog is modal, so the answer has to be prepared before
    // the call. The lambda runs on the open form, fills it and accepts it.
    const testsupport::WhenModal<frmAcceso> answer([path](frmAcceso &dialog) {
        EXPECT_EQ(dialog.TxtUserId->text(), QStringLiteral("previo"));
        // The caller has named no server yet, which puts the dialog on the first platform.
        EXPECT_EQ(dialog.CboPlataformaDB->currentIndex(), 0);
        dialog.CboPlataformaDB->setCurrentIndex(2);
        dialog.TxtDbName->setText(path);
        dialog.TxtUserId->setText(QStringLiteral("ana"));
        dialog.bcAceptar->click();
    });
    DB_Dll &db = gDB();
    db.gUsuario = QStringLiteral("previo");
    db.OpenServerADODB(true, ado::adUseClient, QString(), false, false);
    // The checks inside the lambda count for nothing if no dialog appears, so its run is checked
    // separately.
    EXPECT_TRUE(answer.ran());
    EXPECT_TRUE(db.gOpenFlag);
    // The server box was never filled; "!" comes from the platform chosen in the dialog.
    EXPECT_EQ(db.gServidor, QStringLiteral("!"));
    EXPECT_EQ(db.gUsuario, QStringLiteral("ana"));
    EXPECT_EQ(db.gCnn.State(), ado::adStateOpen);
}

// A busy embedded database: Sí to the question opens the dialog on the embedded engine, the
// file in the database box and no server; accepted once the file is free, it connects.
TEST_F(FormTest, BusyEmbeddedDatabaseReopensTheDialogOnItsEngine)
{
    const QString path = sqliteFile(QStringLiteral("ocupada.sqlite"));
    ado::Connection holder;
    holder.Open(testsupport::sqliteConnectionString(path));
    holder.Execute(QStringLiteral("CREATE TABLE T_LOCKED (ID INT)"));
    // An exclusive transaction on a second connection locks the file. It has to stay open until
    // the dialog is up, otherwise the first attempt would succeed and no question would be asked.
    holder.Execute(QStringLiteral("BEGIN EXCLUSIVE"));
    holder.Execute(QStringLiteral("INSERT INTO T_LOCKED VALUES (1)"));
    frmAcceso::instalar();
    // Captures by reference, because the lambda commits on holder itself; both holder and path
    // outlive the call that shows the dialog.
    const testsupport::WhenModal<frmAcceso> answer([&](frmAcceso &dialog) {
        EXPECT_EQ(dialog.CboPlataformaDB->currentText(), QStringLiteral("SQLite"));
        EXPECT_EQ(dialog.TxtServidor->text(), QString());
        EXPECT_FALSE(dialog.TxtServidor->isEnabled());
        EXPECT_EQ(dialog.TxtDbName->text(), path);
        EXPECT_EQ(dialog.TxtUserId->text(), QStringLiteral("sa"));
        // The lock is released before accepting, so the attempt that follows the dialog finds the
        // file free.
        holder.Execute(QStringLiteral("COMMIT"));
        QTest::mouseClick(dialog.bcAceptar, Qt::LeftButton);
    });
    DB_Dll &db = gDB();
    db.gServidor = QStringLiteral("!");
    db.gDBName = path;
    db.gUsuario = QStringLiteral("sa");
    // Keeps the wait for the locked file short.
    db.gCnn.setConnectionTimeout(1);
    m_operator->expect(QStringLiteral("ocupada"), platform::vbYes);
    db.OpenServerADODB(false, ado::adUseClient, QString(), false, true);
    EXPECT_TRUE(answer.ran());
    EXPECT_EQ(m_operator->pending(), 0);
    EXPECT_TRUE(db.gOpenFlag);
    EXPECT_EQ(db.gServidor, QStringLiteral("!"));
    EXPECT_EQ(db.gCnn.State(), ado::adStateOpen);
}

// Other engines the caller's server names come in on their own platform too.
TEST_F(FormTest, TheCallersServerChoosesThePlatform)
{
    // One case per platform: the server as the caller holds it, the position it must select and
    // the text expected in the server box.
    struct Caso {
        const char *servidor;
        int plataforma;
        const char *caja;
    };
    // The marks behave differently in the box: "#xe" keeps its "#", "!" leaves the box empty and
    // "%pghost:5433" loses the "%". The way back must allow for this, adding "%" or "!" but no
    // second "#".
    const Caso casos[] = {{"srv01", 0, "srv01"}, {"#xe", 1, "#xe"}, {"!", 2, ""}, {"%pghost:5433", 3, "pghost:5433"}};
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.servidor);
        frmAcceso form;
        form.cargar();
        // The platform passed is 0 in all four cases, so the position selected can come from
        // nothing but the mark on the server.
        form.asignar({QStringLiteral("base"), QString::fromUtf8(caso.servidor), QStringLiteral("u"), QString(), 0});
        EXPECT_EQ(form.CboPlataformaDB->currentIndex(), caso.plataforma);
        EXPECT_EQ(form.TxtServidor->text(), QString::fromUtf8(caso.caja));
        // Accepted unchanged, the caller gets its own server back.
        const DB_Dll::DatosAcceso datos = form.datos();
        EXPECT_EQ(DB_Dll::marcaServidor(datos.servidor, datos.plataforma), QString::fromUtf8(caso.servidor));
    }
}

// The dialog fits a 1024x768 screen, at scale 1 and at 1.5 (683x512 of the form's pixels), with
// every button on it; its database box holds a path of 40 letters, and every box shows its
// hint whole, however narrow its layout makes it.
TEST_F(FormTest, DialogFitsSmallScreensAndHoldsAPath)
{
    writeBases({QStringLiteral("/HOME/OPERADOR/DATOS/SUCURSAL-NORTE/SUITE.DB / !,/home/operador/datos/sucursal-norte/"
                               "suite.db,ana,x,!")});
    frmAcceso form;
    form.cargar();
    form.show();
    // Sizes are meaningful once the window is shown and its layout has run.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // 1024x768 at scale 1.5 is about 683x512; taking off 16 and 40 leaves 667 by 472 for the form.
    EXPECT_LE(form.width(), 683 - 16);
    EXPECT_LE(form.height(), 512 - 40);
    for (QLineEdit *caja : {form.TxtDbName, form.TxtServidor, form.TxtUserId}) {
        // the box at the least width its layout may give it
        QStyleOptionFrame opcion;
        opcion.initFrom(caja);
        // Measures with the minimum width in place of the current one, so the hint must fit even
        // when the layout squeezes the box. The style then says how much of that width is left for
        // text.
        opcion.rect.setWidth(caja->minimumWidth());
        const QRect texto = caja->style()->subElementRect(QStyle::SE_LineEditContents, &opcion, caja);
        EXPECT_LE(caja->fontMetrics().horizontalAdvance(caja->placeholderText()), texto.width() - 2 * 2)
            << caja->placeholderText().toStdString();
    }
    // Forty average characters in the form's own font, so the check follows the font in use rather
    // than a fixed pixel count.
    EXPECT_GE(form.TxtDbName->width(), 40 * form.TxtDbName->fontMetrics().averageCharWidth());
    EXPECT_EQ(form.TxtDbName->toolTip(), QStringLiteral("/home/operador/datos/sucursal-norte/suite.db"))
        << "a longer path shows whole in the tooltip";
    // A name longer than the list shows whole in its tooltip.
    const QModelIndex name = form.lstBases->model()->index(0, 0);
    EXPECT_EQ(name.data().toString(), QStringLiteral("/home/operador/datos/sucursal-norte/suite.db / !"));
    EXPECT_EQ(name.data(Qt::ToolTipRole), name.data());
}

} // namespace
