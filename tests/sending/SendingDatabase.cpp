/*
 * Fills the tables of package::tableOrder() with repeatable rows and renders a table as sorted
 * text, so the contents of two databases can be compared. llenarMaestros reads the columns from
 * the connection itself and asks valorPara for one value per column and row. That choice rests on
 * the column's name, key role, type and size and on the row number, with nothing random, so equal
 * schemas receive equal data. filasComparables goes the other way, through comoTexto.
 */
#include "SendingDatabase.h"

#include "package/Format.h"
#include "reception/ReglasTablas.h"
#include "sending/Enlace.h"

#include "platform/ado/Backend.h"
#include "platform/ado/Recordset.h"

#include <algorithm>

namespace pruebas {

namespace {

bool esTexto(ado::DataType tipo)
{
    return tipo == ado::adChar || tipo == ado::adVarChar || tipo == ado::adWChar || tipo == ado::adVarWChar
        || tipo == ado::adLongVarChar || tipo == ado::adLongVarWChar || tipo == ado::adBSTR;
}

bool esNumero(ado::DataType tipo)
{
    return tipo == ado::adCurrency || tipo == ado::adNumeric || tipo == ado::adDecimal || tipo == ado::adDouble
        || tipo == ado::adSingle;
}

bool esEntero(ado::DataType tipo)
{
    return tipo == ado::adInteger || tipo == ado::adSmallInt || tipo == ado::adTinyInt || tipo == ado::adBigInt
        || tipo == ado::adUnsignedTinyInt;
}

// Null means either that the table has no rule or that the column is not in its key; valorPara
// then chooses by type.
const recepcion::TerminoClave *terminoClave(const QString &tabla, const QString &columna)
{
    const recepcion::ReglaTabla *regla = recepcion::reglaTabla(tabla);
    if (!regla)
        return nullptr;
    for (const recepcion::TerminoClave &t : regla->claves) {
        if (t.columna.compare(columna, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

// The row number is part of each key value, which keeps rows distinct. Text is padded on the left:
// row 2 with ancho 4 gives "  K2". Columns of 20 characters or more get an apostrophe, as in
// "Clave'2".
platform::Variant valorClave(const recepcion::TerminoClave &t, const ado::SchemaColumn &c, int fila)
{
    if (!t.texto)
        return platform::Variant(fila);
    QString valor = (c.DefinedSize >= 20 ? QStringLiteral("Clave'%1") : QStringLiteral("K%1")).arg(fila);
    return platform::Variant(t.ancho > 0 ? valor.rightJustified(t.ancho) : valor);
}

platform::Variant valorTexto(const ado::SchemaColumn &c, int fila)
{
    // Rows count from 1: row 4 takes the first text again, and row 0 would index before the array.
    static const QString textos[] = {QStringLiteral("Ñandú O'Brien, acción"),
                                     QStringLiteral("pingüino; 50% -- ¿sí? \"x\""), QStringLiteral("Descripción 3")};
    const QString texto = textos[(fila - 1) % 3];
    if (fila == 3 && c.Nullable && c.Name.compare(QLatin1String("Descripcion"), Qt::CaseInsensitive) != 0)
        return platform::Variant::null();
    return platform::Variant(c.DefinedSize > 0 ? texto.left(int(c.DefinedSize)) : texto);
}

// The order of the tests matters: keys are settled before the type branches, so a key term never
// takes the null of row 3 or a repeated text.
platform::Variant valorPara(const QString &tabla, const ado::SchemaColumn &c, int fila)
{
    const QString nombre = c.Name.toUpper();
    if (nombre == u"RECEPCION")
        return platform::Variant::null();
    if (nombre == u"TRANSMISION" || nombre == u"DESDETRIGGER")
        return platform::Variant(0);
    if (const recepcion::TerminoClave *t = terminoClave(tabla, c.Name))
        return valorClave(*t, c, fila);
    if (c.Type == ado::adBoolean)
        return platform::Variant(fila != 2);
    if (esTexto(c.Type))
        return valorTexto(c, fila);
    // Row 3 puts nulls in the nullable numbers and dates; PRECIO is exempt and, as a decimal, gets
    // 0.0 there.
    const bool nulo = fila == 3 && c.Nullable && nombre != u"PRECIO";
    if (nulo)
        return platform::Variant::null();
    if (esEntero(c.Type))
        return platform::Variant(fila * 10 + 7);
    if (esNumero(c.Type)) {
        if (nombre == u"FACTOR")
            return platform::Variant(0.333333 * fila);
        return platform::Variant(fila == 1 ? 1234.5 : fila == 2 ? -0.25 : 0.0);
    }
    if (c.Type == ado::adDate || c.Type == ado::adDBTimeStamp || c.Type == ado::adDBDate)
        return platform::Variant(fila == 1 ? QDateTime(QDate(2020, 12, 31), QTime(0, 0))
                                           : QDateTime(QDate(2021, 2, 1), QTime(10, 30, 15)));
    // A type without a branch above ends as null, which a NOT NULL column would refuse.
    return platform::Variant::null();
}

// Integers and doubles share one form, so 7 and 7.0 compare equal whichever type a column comes
// back as. Twelve digits hide rounding noise: 0.1 + 0.2 prints as 0.3. The quotes keep an empty
// text apart from a null.
QString comoTexto(const platform::Variant &v)
{
    using Kind = platform::Variant::Kind;
    switch (v.kind()) {
    case Kind::Null:
    case Kind::Empty:
        return QStringLiteral("<null>");
    case Kind::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::Int:
    case Kind::Double:
        return QString::number(v.toDouble(), 'g', 12);
    case Kind::DateTime:
        return v.toDateTime().toString(Qt::ISODate);
    default:
        return QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
    }
}

} // namespace

// Matches by prefix, so V_MA_PRECIOSCAB also becomes MA_PRECIOSCAB.
QString tablaBase(const QString &tabla)
{
    if (tabla.startsWith(QLatin1String("V_MA_ARTICULOS"), Qt::CaseInsensitive)
        || tabla.startsWith(QLatin1String("V_MA_PRECIOS"), Qt::CaseInsensitive))
        return tabla.mid(2);
    return tabla;
}

void llenarMaestros(ado::Connection &cnn, int filas)
{
    for (const QString &tabla : package::tableOrder()) {
        const QString base = tablaBase(tabla);
        const std::vector<ado::SchemaColumn> columnas = cnn.Columns(base);
        QStringList nombres, marcas;
        for (const ado::SchemaColumn &c : columnas) {
            nombres << c.Name;
            marcas << QStringLiteral("?");
        }
        envio::Sentencia insertar(
            cnn,
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(base, nombres.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))));
        for (int fila = 1; fila <= filas; ++fila) {
            envio::Valores valores;
            // Values follow the order of columnas, as the names and placeholders do. The key rule
            // is looked up by tabla, not by base.
            for (const ado::SchemaColumn &c : columnas)
                valores.push_back(valorPara(tabla, c, fila));
            insertar.ejecutar(valores);
        }
    }
}

QStringList filasComparables(ado::Connection &cnn, const QString &tabla)
{
    const std::shared_ptr<ado::Recordset> rs = cnn.Execute(QStringLiteral("SELECT * FROM ") + tabla);
    QStringList filas;
    for (; !rs->EOF(); rs->MoveNext()) {
        QStringList campos;
        for (int i = 0; i < rs->fields().Count(); ++i) {
            const QString nombre = rs->field(i).Name().toUpper();
            if (package::leftOutOfLine(nombre) || nombre == u"DESDETRIGGER")
                continue;
            campos << nombre + QLatin1Char('=') + comoTexto(rs->field(i).Value());
        }
        filas << campos.join(QStringLiteral(" | "));
    }
    // The SELECT has no ORDER BY, so sorting removes the engine's row order from the comparison;
    // duplicate rows stay and still count.
    std::sort(filas.begin(), filas.end());
    return filas;
}

} // namespace pruebas
