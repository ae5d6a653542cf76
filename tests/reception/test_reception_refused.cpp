// Rows the database refuses cost themselves, not their group: wherever they fall in a group,
// however many there are, in a group of new rows or of existing ones, on either writer, each is
// rejected with its line and the database's reason, every other row is stored, and no group is
// written again row by row.

#include "PaqueteDePrueba.h"
#include "RecepcionDePrueba.h"
#include "ReceptionDatabase.h"
#include "tests/core/QtPrint.h"

#include "reception/ImportadorTabla.h"
#include "reception/RecepcionMaestros.h"

#include "db/DB_Dll.h"
#include "platform/Logger.h"
#include "platform/TextFile.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"

#include <QDir>
#include <QRegularExpression>

namespace {

using recepcion::FinRecepcion;
using recepcion::ImportadorTabla;
using recepcion::ResumenRecepcion;

const QStringList kVendedor = {"IdVendedor", "Nombre", "Comision", "FechaAlta", "Activo", "RECEPCION", "TRANSMISION"};

QString id(int n) { return QString::number(n).rightJustified(4); }

// How the database refuses a line: a date before SQL Server's datetime begins (the engine's
// conversion), or a name a unique index of the local table already holds.
enum class Rechazo { Fecha, Duplicado };
// Into an empty table (every row inserted) or over the rows of the package (every row updated).
enum class Tabla { Vacia, ConFilas };

class ReceptionRefused : public ReceptionDatabaseTest {
protected:
    struct Resultado {
        ResumenRecepcion resumen;
        QList<int> lineas; // of the error file's entries, in its order
        QStringList motivos;
        QStringList filas; // IdVendedor|Nombre|FechaAlta, by IdVendedor
        int repeticiones = 0;
    };

    void SetUp() override
    {
        ReceptionDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec("CREATE UNIQUE INDEX UX_VENDEDOR_NOMBRE ON V_TA_VENDEDORES (Nombre)");
    }
    void TearDown() override
    {
        ImportadorTabla::setEscritura(ImportadorTabla::Escritura::Automatica);
        ImportadorTabla::setTamanoGrupo(2000);
        ReceptionDatabaseTest::TearDown();
    }

    // Vendors 1..n, each named for the package ("N<i>") but the refused lines.
    static QStringList lineas(int n, const QList<int> &malas, Rechazo rechazo)
    {
        QStringList out;
        for (int i = 1; i <= n; ++i) {
            const bool mala = malas.contains(i);
            const QString nombre =
                mala && rechazo == Rechazo::Duplicado ? QStringLiteral("Fijo") : QStringLiteral("N%1").arg(i);
            const QString fecha = mala && rechazo == Rechazo::Fecha
                ? QStringLiteral("31/12/1752")
                : QStringLiteral("%1/03/2021").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
            out << fila({id(i), nombre, "1,5", fecha, "1"});
        }
        return out;
    }

    // The table as the reception finds it: the vendor a duplicate's name belongs to, and with
    // ConFilas vendors 1..n already there, named "Viejo<i>".
    void preparar(Tabla tabla, Rechazo rechazo, int n)
    {
        exec("DELETE FROM V_TA_VENDEDORES");
        exec("DELETE FROM MV_TRANSMISIONES");
        if (rechazo == Rechazo::Duplicado)
            exec("INSERT INTO V_TA_VENDEDORES (IdVendedor, Nombre) VALUES ('9999', 'Fijo')");
        QStringList filas;
        for (int i = 1; tabla == Tabla::ConFilas && i <= n; ++i) {
            filas << QStringLiteral("('%1', 'Viejo%2')").arg(id(i)).arg(i);
            if (filas.size() == 100 || i == n)
                exec(QStringLiteral("INSERT INTO V_TA_VENDEDORES (IdVendedor, Nombre) VALUES ") + filas.join(u','));
            if (filas.size() == 100 || i == n)
                filas.clear();
        }
    }

    Resultado recibir(const QStringList &lineasPaquete, int grupo, ImportadorTabla::Escritura escritura)
    {
        ImportadorTabla::setTamanoGrupo(grupo);
        ImportadorTabla::setEscritura(escritura);
        PaqueteDePrueba p;
        p.tabla("V_TA_VENDEDORES", kVendedor, lineasPaquete);
        operatorScript().expect("Se han producido errores de actualización", platform::vbOK);
        Resultado out;
        const int oyente = platform::logger().addSink([&](platform::Logger::Level, const QString &texto) {
            out.repeticiones += texto.contains(QStringLiteral("escrito de nuevo fila por fila")) ? 1 : 0;
        });
        out.resumen = recibirPaquete(p, QDir(home()).filePath(QStringLiteral("paquete.zip")));
        platform::logger().removeSink(oyente);
        const auto texto = platform::textfile::readAll(out.resumen.archivoErrores);
        EXPECT_TRUE(texto.ok()) << out.resumen.archivoErrores.toStdString();
        const QRegularExpression entrada(QStringLiteral("^Línea (\\d+): (.*)$"), QRegularExpression::MultilineOption);
        for (auto it = entrada.globalMatch(texto.ok() ? texto.value() : QString()); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            out.lineas << m.captured(1).toInt();
            out.motivos << m.captured(2);
        }
        auto rs = gDB().gCnn.Execute(QStringLiteral("SELECT IdVendedor, Nombre, FechaAlta FROM V_TA_VENDEDORES WHERE "
                                                    "IdVendedor <> '9999' ORDER BY IdVendedor"));
        for (; !rs->EOF(); rs->MoveNext()) {
            const platform::Variant fecha = rs->field(2).Value();
            out.filas << rs->field(0).Value().toString() + QLatin1Char('|') + rs->field(1).Value().toString()
                    + QLatin1Char('|')
                    + (fecha.isNull() ? QStringLiteral("<null>")
                                      : fecha.toDateTime().date().toString(QStringLiteral("dd/MM")));
        }
        return out;
    }

    // The rows a reception of vendors 1..n leaves: the package's, but the refused lines' (gone
    // from an empty table, as they were in a full one).
    static QStringList filasEsperadas(int n, const QList<int> &malas, Tabla tabla)
    {
        QStringList out;
        for (int i = 1; i <= n; ++i) {
            if (!malas.contains(i))
                out << QStringLiteral("%1|N%2|%3/03").arg(id(i)).arg(i).arg(1 + i % 28, 2, 10, QLatin1Char('0'));
            else if (tabla == Tabla::ConFilas)
                out << QStringLiteral("%1|Viejo%2|<null>").arg(id(i)).arg(i);
        }
        return out;
    }

    void comprobar(const Resultado &r, int n, const QList<int> &malas, Rechazo rechazo, Tabla tabla)
    {
        ASSERT_EQ(r.resumen.fin, FinRecepcion::Completa) << r.resumen.motivo.toStdString();
        EXPECT_EQ(r.lineas, malas);
        const QString motivo = rechazo == Rechazo::Fecha ? QStringLiteral("error 242 de la base de datos")
                                                         : QStringLiteral("error 2627 de la base de datos");
        for (const QString &m : r.motivos)
            EXPECT_TRUE(m.startsWith(motivo)) << m.toStdString();
        EXPECT_EQ(r.resumen.rechazados, malas.size());
        EXPECT_EQ(r.resumen.inserciones, tabla == Tabla::Vacia ? n - malas.size() : 0);
        EXPECT_EQ(r.resumen.modificaciones, tabla == Tabla::ConFilas ? n - malas.size() : 0);
        EXPECT_EQ(r.filas, filasEsperadas(n, malas, tabla)) << r.filas.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(r.repeticiones, 0) << "a group was written again row by row";
    }
};

QList<int> desde(int primera, int ultima)
{
    QList<int> out;
    for (int i = primera; i <= ultima; ++i)
        out << i;
    return out;
}

// Thirty lines in groups of ten: the refused lines fall where each case says. One row at a time
// (FilaPorFila) handles a refusal alike whatever its kind: it is tried with dates.
TEST_P(ReceptionRefused, ARefusedRowCostsItselfWhereverItFallsInItsGroup)
{
    const struct {
        const char *caso;
        QList<int> malas;
    } casos[] = {
        {"the first of a group", {11}},          {"the middle of a group", {15}},
        {"the last of a group", {20}},           {"several in one group", {12, 14, 17}},
        {"every row of a group", desde(11, 20)}, {"the package's first and last", {1, 30}},
    };
    for (const Rechazo rechazo : {Rechazo::Fecha, Rechazo::Duplicado}) {
        for (const Tabla tabla : {Tabla::Vacia, Tabla::ConFilas}) {
            for (const auto escritura :
                 {ImportadorTabla::Escritura::Automatica, ImportadorTabla::Escritura::FilaPorFila}) {
                if (rechazo == Rechazo::Duplicado && escritura == ImportadorTabla::Escritura::FilaPorFila)
                    continue;
                for (const auto &c : casos) {
                    SCOPED_TRACE(testing::Message()
                                 << c.caso << (rechazo == Rechazo::Fecha ? ", a date" : ", a duplicate")
                                 << (tabla == Tabla::Vacia ? ", inserted" : ", updated")
                                 << (escritura == ImportadorTabla::Escritura::Automatica ? "" : ", row by row"));
                    preparar(tabla, rechazo, 30);
                    comprobar(recibir(lineas(30, c.malas, rechazo), 10, escritura), 30, c.malas, rechazo, tabla);
                }
            }
        }
    }
}

// Groups larger than a statement of many rows and than a savepoint's stretch of rows one at a
// time: the refused rows fall in different statements and stretches of one group.
TEST_P(ReceptionRefused, RefusedRowsInALargeGroupCostThemselves)
{
    const QList<int> malas = {1, 63, 64, 65, 130, 199, 200, 301};
    for (const Tabla tabla : {Tabla::Vacia, Tabla::ConFilas}) {
        for (const auto escritura : {ImportadorTabla::Escritura::Automatica, ImportadorTabla::Escritura::FilaPorFila}) {
            SCOPED_TRACE(testing::Message()
                         << (tabla == Tabla::Vacia ? "inserted" : "updated")
                         << (escritura == ImportadorTabla::Escritura::Automatica ? "" : ", row by row"));
            preparar(tabla, Rechazo::Fecha, 301);
            comprobar(recibir(lineas(301, malas, Rechazo::Fecha), 2000, escritura), 301, malas, Rechazo::Fecha, tabla);
        }
    }
}

// A refused new row's key comes again later: that line is written, into the empty table where
// the embedded engine inserts the keys it has not written without looking them up.
TEST_P(ReceptionRefused, TheKeyOfARefusedRowIsWrittenWhenItComesAgain)
{
    preparar(Tabla::Vacia, Rechazo::Fecha, 0);
    QStringList paquete = lineas(20, {5, 12}, Rechazo::Fecha);
    paquete << fila({id(5), "Cinco", "2", "05/05/2021", "1"}) << fila({id(12), "Doce", "2", "NULL", "0"})
            << fila({id(13), "Trece", "2", "31/12/1752", "0"});
    const Resultado r = recibir(paquete, 2000, ImportadorTabla::Escritura::Automatica);
    ASSERT_EQ(r.resumen.fin, FinRecepcion::Completa) << r.resumen.motivo.toStdString();
    EXPECT_EQ(r.lineas, (QList<int>{5, 12, 23}));
    EXPECT_EQ(r.resumen.inserciones, 20);
    EXPECT_EQ(r.resumen.modificaciones, 0);
    EXPECT_TRUE(r.filas.contains(QStringLiteral("%1|Cinco|05/05").arg(id(5))))
        << r.filas.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(r.filas.contains(QStringLiteral("%1|Doce|<null>").arg(id(12))));
    EXPECT_TRUE(r.filas.contains(QStringLiteral("%1|N13|14/03").arg(id(13))));
    EXPECT_EQ(r.filas.size(), 20);
}

// A unique value one line frees and another takes: the lines decide in their order, as one row
// at a time does, though the set-wise writer inserts a batch's new rows before it updates.
TEST_P(ReceptionRefused, RowsThatContendForAValueDecideInTheOrderOfTheirLines)
{
    for (const auto escritura : {ImportadorTabla::Escritura::Automatica, ImportadorTabla::Escritura::FilaPorFila}) {
        SCOPED_TRACE(escritura == ImportadorTabla::Escritura::Automatica ? "set-wise" : "row by row");
        preparar(Tabla::ConFilas, Rechazo::Fecha, 4);
        const Resultado r = recibir({fila({id(1), "Libre", "1", "01/03/2021", "1"}),  // frees Viejo1
                                     fila({id(5), "Viejo1", "1", "02/03/2021", "1"}), // takes it: written
                                     fila({id(6), "Tomado", "1", "03/03/2021", "1"}),
                                     fila({id(2), "Tomado", "1", "04/03/2021", "1"}), // taken: refused
                                     fila({id(3), "Nuevo", "1", "05/03/2021", "1"}),
                                     fila({id(7), "Nuevo", "1", "06/03/2021", "1"})}, // taken: refused
                                    2000, escritura);
        ASSERT_EQ(r.resumen.fin, FinRecepcion::Completa) << r.resumen.motivo.toStdString();
        EXPECT_EQ(r.lineas, (QList<int>{4, 6}));
        for (const QString &m : r.motivos)
            EXPECT_TRUE(m.startsWith(QStringLiteral("error 2627 de la base de datos"))) << m.toStdString();
        EXPECT_EQ(r.resumen.inserciones, 2);
        EXPECT_EQ(r.resumen.modificaciones, 2);
        EXPECT_EQ(r.filas,
                  (QStringList{id(1) + "|Libre|01/03", id(2) + "|Viejo2|<null>", id(3) + "|Nuevo|05/03",
                               id(4) + "|Viejo4|<null>", id(5) + "|Viejo1|02/03", id(6) + "|Tomado|03/03"}));
    }
}

IMAESTROS_DATABASE_TESTS(ReceptionRefused);

} // namespace
