// The cancellation of a transmission of movements, and the bulk stamping of unsent rows.

#include "SendingDatabase.h"

#include "tests/core/QtPrint.h"

#include "sending/AnulaTrans.h"
#include "sending/MarcarTransmitidos.h"

#include "db/DB_Dll.h"
#include "platform/suite/Estado.h"

namespace {

// A status window that records what it is shown and can ask to stop at a given line.
class EstadoGrabado : public platform::suite::Estado {
public:
    // Static, because the code under test gets its window from the factory and the test never
    // holds the instance; the recorded lines are read through the class instead.
    static QStringList &lineas()
    {
        static QStringList l;
        return l;
    }
    // Holds the whole joined line, bars included, at which to ask for a stop; empty means no stop
    // is ever asked.
    static QString &detenerEn()
    {
        static QString d;
        return d;
    }
    void Mostrar(const QString &titulo, int) override { lineas() << QStringLiteral("Mostrar ") + titulo; }
    // The line is recorded before it is compared, so the line that triggers the stop is itself in
    // the record. `detener` is only ever set to 1 here; otherwise the caller's value is left as it
    // came.
    void Actualizar(short &detener, const QString &l1, const QString &l2, const QString &l3) override
    {
        // Empty parts keep their bars: "V_MV_CPTE", "2 de 2" and "" give "V_MV_CPTE|2 de 2|".
        // Expected lines must be spelled with that final bar.
        const QString linea = QStringList{l1, l2, l3}.join(QLatin1Char('|'));
        lineas() << linea;
        if (!detenerEn().isEmpty() && linea == detenerEn())
            detener = 1;
    }
    void Cerrar() override { lineas() << QStringLiteral("Cerrar"); }
};

class AnulacionTest : public testsupport::SuiteDatabaseTest {
protected:
    void SetUp() override
    {
        SuiteDatabaseTest::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the
        // inserts below would still run.
        if (IsSkipped())
            return;
        // The statics outlive each test; lines left by an earlier one would break the check that
        // other types show nothing.
        EstadoGrabado::lineas().clear();
        EstadoGrabado::detenerEn().clear();
        platform::suite::releaseEstado();
        platform::suite::setEstadoFactory([] { return std::make_unique<EstadoGrabado>(); });
        // Transmission 5 of movements, 6 another one; rows of both, the same keys in places.
        for (const char *sql : {
                 "INSERT INTO MV_TRANSMISIONES (TIPO, TRANSMISION, ANULADO) VALUES ('T', 5, 0)",
                 "INSERT INTO MV_TRANSMISIONES (TIPO, TRANSMISION, ANULADO) VALUES ('M', 5, 0)",
                 "INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, TRANSMISION) VALUES ('FA', '000100000001A', "
                 "0, 5)",
                 "INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, TRANSMISION) VALUES ('FA', '000100000002A', "
                 "0, 5)",
                 "INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, TRANSMISION) VALUES ('FA', '000100000003A', "
                 "0, 6)",
                 // The catalogue keys these by CODIGO only: the row of transmission 6 must stay.
                 "INSERT INTO TA_COMPROBANTES (CODIGO, TALONARIO, TRANSMISION) VALUES ('FA', 1, 5)",
                 "INSERT INTO TA_COMPROBANTES (CODIGO, TALONARIO, TRANSMISION) VALUES ('FA', 2, 6)",
                 // A price whose list has no header: its TipoLista key is Null.
                 "INSERT INTO MA_PRECIOS (IdLista, IdArticulo, Precio, TRANSMISION) VALUES ('   1', 'A1', 1, 5)",
                 "INSERT INTO MA_CUENTAS (Codigo, Descripcion, TRANSMISION) VALUES ('1.1', 'Caja', 5)",
                 "INSERT INTO AUX_MV_APLICACION_TR (TRANSMISION, idAplicacion) VALUES (5, 1)",
                 "INSERT INTO AUX_MV_APLICACION_TR (TRANSMISION, idAplicacion) VALUES (5, 2)",
                 "INSERT INTO AUX_MV_APLICACION_TR (TRANSMISION, idAplicacion) VALUES (6, 1)",
             })
            exec(QString::fromUtf8(sql));
    }
    // Also runs after a skipped SetUp, when this fixture has set no factory. The recording window
    // goes before the base class takes the database down.
    void TearDown() override
    {
        platform::suite::releaseEstado();
        platform::suite::setEstadoFactory(nullptr);
        SuiteDatabaseTest::TearDown();
    }
    // Gives "1" if transmission 5 of this type is marked as cancelled and "0" if not. The type is
    // part of the filter because number 5 exists under both 'T' and 'M'.
    QString anulada(const char *tipo)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE TRANSMISION = 5 AND TIPO = '%1' "
                                     "AND ANULADO = 1")
                          .arg(QLatin1String(tipo)));
    }
};

// The type is passed as a lower-case "t" while the row holds 'T', so the type must be accepted in
// either case.
TEST_P(AnulacionTest, ResetsOnlyItsOwnRowsAndMarksTheTransmission)
{
    ASSERT_TRUE(AnulaTrans::AnularTransmision(5, QStringLiteral("t"), gDB()).ok());
    EXPECT_EQ(count(QStringLiteral("V_MV_CPTE"), QStringLiteral("TRANSMISION = 0")), 2);
    EXPECT_EQ(count(QStringLiteral("V_MV_CPTE"), QStringLiteral("TRANSMISION = 6")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT TRANSMISION FROM TA_COMPROBANTES WHERE TALONARIO = 1")),
              QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT TRANSMISION FROM TA_COMPROBANTES WHERE TALONARIO = 2")),
              QStringLiteral("6"));
    // An equality test against a Null key matches no row in SQL, so a reset addressed by plain key
    // equality would leave this price at 5.
    EXPECT_EQ(scalar(QStringLiteral("SELECT TRANSMISION FROM MA_PRECIOS")), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT TRANSMISION FROM MA_CUENTAS")), QStringLiteral("0"));
    // The rows of this auxiliary table are deleted, not set back to 0: of three, only the one of
    // transmission 6 remains.
    EXPECT_EQ(count(QStringLiteral("AUX_MV_APLICACION_TR")), 1);
    EXPECT_EQ(count(QStringLiteral("AUX_MV_APLICACION_TR"), QStringLiteral("TRANSMISION = 6")), 1);
    EXPECT_EQ(anulada("T"), QStringLiteral("1"));
    EXPECT_EQ(anulada("M"), QStringLiteral("0"));
    EXPECT_TRUE(EstadoGrabado::lineas().contains(QStringLiteral("V_MV_CPTE|2 de 2|")));
}

// A type other than 'T' succeeds without touching a row or showing a progress line. 'M' is the
// telling case, since a transmission 5 of that type does exist.
TEST_P(AnulacionTest, OtherTypesDoNothing)
{
    for (const char *tipo : {"M", "N", ""})
        EXPECT_TRUE(AnulaTrans::AnularTransmision(5, QString::fromLatin1(tipo), gDB()).ok()) << tipo;
    EXPECT_TRUE(EstadoGrabado::lineas().isEmpty());
    EXPECT_EQ(count(QStringLiteral("V_MV_CPTE"), QStringLiteral("TRANSMISION = 5")), 2);
    EXPECT_EQ(anulada("T"), QStringLiteral("0"));
}

// One failing table does not end the run or undo the others: the remaining rows are reset, the
// operator is told, and the result is an error with ANULADO still 0.
TEST_P(AnulacionTest, AFailedStepLeavesTheTransmissionUncancelled)
{
    exec(QStringLiteral("DROP TABLE V_MV_STOCK"));
    operatorScript().expect(QStringLiteral("no se marcó como anulada"), platform::vbOK);
    EXPECT_FALSE(AnulaTrans::AnularTransmision(5, QStringLiteral("T"), gDB()).ok());
    EXPECT_EQ(count(QStringLiteral("V_MV_CPTE"), QStringLiteral("TRANSMISION = 0")), 2); // the rest was done
    EXPECT_EQ(anulada("T"), QStringLiteral("0"));
}

// The stop comes at the first of two rows, and both still hold 5 afterwards: the row being
// announced is not reset either.
TEST_P(AnulacionTest, AStopRequestEndsTheRunUnmarked)
{
    EstadoGrabado::detenerEn() = QStringLiteral("V_MV_CPTE|1 de 2|");
    EXPECT_FALSE(AnulaTrans::AnularTransmision(5, QStringLiteral("T"), gDB()).ok());
    EXPECT_EQ(count(QStringLiteral("V_MV_CPTE"), QStringLiteral("TRANSMISION = 5")), 2);
    EXPECT_EQ(anulada("T"), QStringLiteral("0"));
}

IMAESTROS_DATABASE_TESTS(AnulacionTest);

class MarcadoTest : public testsupport::SuiteDatabaseTest {};

// Each table starts with three rows. One unit already carries 3 and keeps it, so two units get the
// 7.
TEST_P(MarcadoTest, StampsEveryUnsentRowOnce)
{
    pruebas::llenarMaestros(cnn());
    exec(QStringLiteral("UPDATE V_TA_UNIDAD SET TRANSMISION = 3 WHERE IdUnidad = '  K1'"));
    // NULL counts as unsent just as 0 does: the price of the chosen list goes from NULL to 7.
    exec(QStringLiteral("UPDATE MA_PRECIOS SET TRANSMISION = NULL"));
    envio::VistaEnvio vista;
    // The list is given as "K2" though the table stores it right-aligned as '  K2'; the match must
    // allow for the padding.
    const auto marcado = envio::MarcarTransmitidos(
        gDB(), [] { return QStringLiteral("7"); }, QStringLiteral("K2"), vista);
    ASSERT_TRUE(marcado.ok()) << marcado.message().toStdString();
    EXPECT_EQ(marcado.value().tablas, 24);
    EXPECT_EQ(marcado.value().articulos, 3);
    EXPECT_EQ(marcado.value().precios, 1);
    EXPECT_EQ(count(QStringLiteral("V_TA_UNIDAD"), QStringLiteral("TRANSMISION = 7")), 2);
    EXPECT_EQ(count(QStringLiteral("V_TA_UNIDAD"), QStringLiteral("TRANSMISION = 3")), 1);
    EXPECT_EQ(count(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("TRANSMISION = 7 AND DESDETRIGGER = 1")), 3);
    EXPECT_EQ(count(QStringLiteral("MA_PRECIOS"), QStringLiteral("TRANSMISION = 7 AND IdLista = '  K2'")), 1);
    // Prices of lists other than the chosen one stay unsent: three rows less the one stamped.
    EXPECT_EQ(count(QStringLiteral("MA_PRECIOS"), QStringLiteral("TRANSMISION IS NULL")), 2);
    // This table is the exception: its rows keep 0 through a run that stamps the others checked
    // here.
    EXPECT_EQ(count(QStringLiteral("S_TA_EQUIV"), QStringLiteral("TRANSMISION = 0")), 3);
}

// The number must be digits only: an empty one is refused, and so is " 7", which is not trimmed
// into a valid one.
TEST_P(MarcadoTest, ANumberThatIsNotDigitsStampsNothing)
{
    pruebas::llenarMaestros(cnn(), 1);
    envio::VistaEnvio vista;
    for (const char *numero : {"7 OR 1=1", "", " 7"})
        EXPECT_FALSE(envio::MarcarTransmitidos(
                         gDB(), [&] { return QString::fromLatin1(numero); }, QString(), vista)
                         .ok())
            << numero;
    // One check after the loop covers all three attempts, as they share the same rows. NULL would
    // not be counted by `<> 0`; only a written number would.
    EXPECT_EQ(count(QStringLiteral("V_TA_UNIDAD"), QStringLiteral("TRANSMISION <> 0")), 0);
}

IMAESTROS_DATABASE_TESTS(MarcadoTest);

} // namespace
