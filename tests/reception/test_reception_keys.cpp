// A package's keys are one row exactly when the database's collation takes them for one key:
// case folded for every letter Windows-1252 holds, accents kept, and only the space character
// trimmed from a key field (a no-break space is part of the key). Written one row at a time,
// into an empty table (where the embedded engine learns the keys it wrote) and set-wise on a
// server engine, the rows end the same.

#include "PaqueteDePrueba.h"
#include "RecepcionDePrueba.h"
#include "ReceptionDatabase.h"
#include "tests/core/QtPrint.h"

#include "reception/ClavesEscritas.h"
#include "reception/ImportadorTabla.h"
#include "reception/RecepcionMaestros.h"

#include "db/DB_Dll.h"
#include "package/Format.h"
#include "platform/TextFile.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/TextCollation.h"

#include <QDir>

#include <algorithm>
#include <random>

namespace {

using recepcion::ImportadorTabla;

const QString kNbsp = QString(QChar(0xA0));

struct ParDeClaves {
    QString primera, segunda; // as the lines carry them
    bool unaEnSqlite, unaEnPostgreSql;
};

// The second line of a pair names its key as the row ends: one row, or two.
const ParDeClaves kPares[] = {
    {QStringLiteral("šarpa"), QStringLiteral("ŠARPA"), true, true},
    {QStringLiteral("œuvre"), QStringLiteral("ŒUVRE"), true, true},
    {QStringLiteral("žeta"), QStringLiteral("  ŽETA "), true, true},
    {QStringLiteral("ÿes"), QStringLiteral("Ÿes"), true, true},
    {QStringLiteral("ñu"), QStringLiteral("ÑU"), true, true},
    {QStringLiteral("nb"), QStringLiteral("nb") + kNbsp, false, false},
    {QStringLiteral(" cd") + kNbsp, QStringLiteral("cd") + kNbsp + QStringLiteral("  "), true, true},
    {kNbsp + QStringLiteral("ef"), QStringLiteral("ef"), false, false},
    {QStringLiteral("acción"), QStringLiteral("accion"), false, false},
    // SQL Server's collation joins these and the embedded engine follows it; PostgreSQL's keeps
    // them apart, or joins what SQL Server parts (the README says so).
    {QStringLiteral("straße"), QStringLiteral("STRASSE"), true, false},
    {QStringLiteral("ª1"), QStringLiteral("a1"), false, true},
};

const QStringList kCampos = {"Codigo", "Descripcion", "RECEPCION", "TRANSMISION"};

class ReceptionKeys : public ReceptionDatabaseTest {
protected:
    void TearDown() override
    {
        ImportadorTabla::setEscritura(ImportadorTabla::Escritura::Automatica);
        ReceptionDatabaseTest::TearDown();
    }
    // The accounts after receiving `lineas` into MA_CUENTAS, emptied first or holding one other
    // account: "code|description", in the order of the code.
    QStringList recibir(const QStringList &lineas, ImportadorTabla::Escritura escritura, bool vacia)
    {
        exec("DELETE FROM MA_CUENTAS");
        exec("DELETE FROM MV_TRANSMISIONES");
        if (!vacia)
            exec("INSERT INTO MA_CUENTAS (Codigo, Descripcion) VALUES ('zzz', 'otra')");
        ImportadorTabla::setEscritura(escritura);
        PaqueteDePrueba paquete;
        paquete.tabla("MA_CUENTAS", kCampos, lineas);
        const recepcion::ResumenRecepcion r =
            recibirPaquete(paquete, QDir(home()).filePath(QStringLiteral("paquete.zip")));
        EXPECT_EQ(r.fin, recepcion::FinRecepcion::Completa) << r.motivo.toStdString();
        EXPECT_EQ(r.rechazados, 0);
        QStringList filas;
        for (auto rs = gDB().gCnn.Execute(QStringLiteral("SELECT Codigo, Descripcion FROM MA_CUENTAS WHERE Codigo <> "
                                                         "'zzz' ORDER BY Descripcion"));
             !rs->EOF(); rs->MoveNext())
            filas << rs->field(0).Value().toString() + QLatin1Char('|') + rs->field(1).Value().toString();
        return filas;
    }
};

TEST_P(ReceptionKeys, AKeyIsOneRowExactlyWhenTheCollationJoinsIt)
{
    QStringList lineas, esperadas;
    int n = 0;
    for (const ParDeClaves &p : kPares) {
        const QString a = QStringLiteral("p%1a").arg(++n, 2, 10, QLatin1Char('0'));
        const QString b = QStringLiteral("p%1b").arg(n, 2, 10, QLatin1Char('0'));
        lineas << fila({p.primera, a}) << fila({p.segunda, b});
        // only blanks are trimmed; a key found again keeps the code it was first written with
        const QString primera = package::trimBlanks(p.primera), segunda = package::trimBlanks(p.segunda);
        if (isSqlite() ? p.unaEnSqlite : p.unaEnPostgreSql) {
            esperadas << primera + QLatin1Char('|') + b;
        } else {
            esperadas << primera + QLatin1Char('|') + a << segunda + QLatin1Char('|') + b;
        }
    }
    const QStringList unaPorUna = recibir(lineas, ImportadorTabla::Escritura::FilaPorFila, false);
    EXPECT_EQ(unaPorUna, esperadas);
    EXPECT_EQ(recibir(lineas, ImportadorTabla::Escritura::Automatica, true), esperadas) << "into an empty table";
    EXPECT_EQ(recibir(lineas, ImportadorTabla::Escritura::Automatica, false), esperadas);
}

// The keys the embedded engine learns it wrote are told apart exactly as its collation tells
// them: a key the collation takes for one already written is never taken for new (it would be
// inserted twice), over random keys of the letters that fold, expand or carry accents.
TEST(ClavesEscritas, AKeyTheCollationJoinsToOneWrittenIsNeverNew)
{
    const QString letras = QStringLiteral("aAáÁsSšŠßzZžŽÿŸyoOœŒeEæÆnNñÑ ²2ª") + kNbsp;
    std::mt19937 azar(3);
    const auto clave = [&] {
        QString t;
        for (int n = 1 + int(azar() % 4); n > 0; --n)
            t += letras[qsizetype(azar() % letras.size())];
        return t;
    };
    const auto iguales = [](const QString &a, const QString &b) {
        const QByteArray x = a.toUtf8(), y = b.toUtf8();
        return ado::TextCollation::compare(x.constData(), int(x.size()), y.constData(), int(y.size())) == 0;
    };
    int unidas = 0, nuevas = 0;
    for (int ronda = 0; ronda < 300; ++ronda) {
        recepcion::ClavesEscritas claves;
        claves.empezar(true, true);
        std::vector<QString> escritas;
        for (int i = 0; i < 40; ++i) {
            const recepcion::Valores k{platform::Variant(clave())};
            const bool escrita = std::any_of(escritas.begin(), escritas.end(),
                                             [&](const QString &e) { return iguales(e, *k[0].text()); });
            const auto via = claves.via(k, true);
            if (escrita) {
                ++unidas;
                EXPECT_NE(via, recepcion::ClavesEscritas::Via::Insercion) << k[0].toString().toStdString();
                claves.encontrada(true);
            } else {
                nuevas += via == recepcion::ClavesEscritas::Via::Insercion ? 1 : 0;
                claves.insertada(k, k);
                escritas.push_back(*k[0].text());
            }
        }
    }
    EXPECT_GT(unidas, 500);
    EXPECT_GT(nuevas, 1000) << "most new keys go in without a lookup";
}

IMAESTROS_DATABASE_TESTS(ReceptionKeys);

} // namespace
