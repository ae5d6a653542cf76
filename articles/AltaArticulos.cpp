// FrmArtAlta: registration of a new article.
#include "FrmArtAltaModelo.h"

#include "ElCodigo.h"
#include "FilasLookup.h"
#include "Numeracion.h"
#include "Pasos.h"
#include "Rt_ImgThumbs.h"
#include "Sql.h"

#include "core/BuscarArticulo.h"
#include "core/Configuracion.h"
#include "core/RutinasDatos.h"
#include "db/DB_Dll.h"
#include "platform/Paths.h"
#include "platform/suite/Funciones.h"
#include "platform/suite/TratarError.h"
#include "platform/ui/Operator.h"

#include <QCoreApplication>

namespace articles {

namespace {

using platform::suite::gFunciones;

constexpr long kTexto = 8;
// Ends in WHERE, so a condition always has to be appended.
const QString kMaximo = QStringLiteral("SELECT MAX(IDARTICULO) AS MAXIMO FROM V_MA_ARTICULOS WHERE ");
// A leading blank means a right-justified code shorter than 25 places; the second test drops codes
// with an e, such as 1e5. Among padded numbers the text order is the numeric one, because a blank
// sorts before a digit: 9 comes before 10. That is what lets MAX work on a text column.
const QString kSoloNumerados = QStringLiteral("SUBSTRING(IDARTICULO,1,1) = ' ' AND CHARINDEX('e',IDARTIculo,1) = 0");

// The highest numbered code above `desde` (all of them when empty): Null when none. A
// query that cannot run raises.
platform::Variant maximoCodigo(const QString &desde)
{
    QString sentencia = kMaximo + kSoloNumerados;
    if (!desde.isEmpty())
        sentencia =
            kMaximo + QStringLiteral("IDARTICULO > ") + sql::texto(desde) + QStringLiteral(" and ") + kSoloNumerados;
    ado::Recordset rs;
    if (!gDB().AbrirRecordset(sentencia, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true))
        throw sql::fallo(QStringLiteral("AltaArticulos"));
    // MAX over no rows still returns one row holding NULL, so an empty result normally arrives
    // through the value and not through EOF.
    const platform::Variant maximo = rs.EOF() ? platform::Variant::null() : rs.value(QStringLiteral("Maximo"));
    gDB().CierraRecordset(rs);
    return maximo;
}

// A lookup code as the article stores it: none (NULL) when the operator left it empty.
QString codigoLookup(const QString &codigo)
{
    // Returns finished SQL, either the bare word NULL or a quoted text, so the caller must not
    // quote it again.
    return codigo.trimmed().isEmpty() ? QStringLiteral("NULL") : sql::texto(codigo);
}

// The number after `numero`, right-justified to 25; "" when it does not fit.
QString siguiente(const QString &numero)
{
    const std::optional<QString> mas = SumarUno(numero);
    // Reached when the highest code cannot be counted up, for example one with letters after its
    // blanks. The handler in AltaArticulos answers it.
    if (!mas)
        throw platform::RuntimeError(13, QStringLiteral("No coinciden los tipos: '%1'").arg(numero.trimmed()));
    // Twenty-five nines plus one has 26 digits and gives "", which ends the search in nuevoCodigo
    // and makes codigoLibre refuse the registration.
    return mas->size() > 25 ? QString() : gFunciones().AlinearDerecha(*mas, 25);
}

} // namespace

// What one registration reads once and passes from step to step.
struct FrmArtAltaModelo::Alta {
    explicit Alta(FrmArtAltaModelo &form) : f(form) {}
    FrmArtAltaModelo &f;
    QString claseProveedor;
    QString claseVenta;
    // The bar code as typed; the code of the article itself is `candidato`.
    QString codigo;
    QString descripcion;
    // Padded to 25 places, or empty when no number is left.
    QString candidato;
    QString ruta;
    QString codigos[3]; // rubro, tipo, unidad
    QString descripciones[3];

    bool ajustes();
    bool existente();
    bool nuevoCodigo();
    bool codigoLibre();
    bool rutaImagen();
    bool codigosLookup();
    bool filasLookup();
    bool filaArticulo();
    bool imagen();
    bool filaPrecio();
    void buscar();
    bool falla();
};

// Lets a step fail with `return falla()`. A plain false also ends the registration but leaves the
// error flag as it is, which existente and filaPrecio rely on.
bool FrmArtAltaModelo::Alta::falla()
{
    f.m_error = true;
    return false;
}

bool FrmArtAltaModelo::Alta::ajustes()
{
    f.m_error = false;
    claseProveedor = f.m_retail ? sql::clase(ModGlobal::Cfg(QStringLiteral("ClasePrecioListaProv"))) : QString();
    claseVenta = sql::clase(ModGlobal::Cfg(QStringLiteral("ClasePrecioVenta")));
    codigo = f.texto(QStringLiteral("Codigo"));
    descripcion = f.texto(QStringLiteral("Descripcion"));
    return true;
}

// A bar code that is registered already: the article is updated instead. The update works
// on the article the bar code names now: when the box was changed after its confirmation,
// the article shown before (or the new one begun) is not the one to write.
bool FrmArtAltaModelo::Alta::existente()
{
    ado::Recordset rs;
    // A blank bar code is never looked up, so articles without one do not count as already
    // registered. The recordset comes back open with the row found and has to be closed here.
    if (!codigo.trimmed().isEmpty()
        && gDB().ExisteEnTabla(QStringLiteral("V_MA_ARTICULOS"), codigo, QStringLiteral("codigobarra"), &rs, kTexto,
                               QString(), true)) {
        if (codigo.trimmed() != f.m_codigoConfirmado)
            f.ponerTexto(QStringLiteral("IdArticulo"), gFunciones().NuloAVacio(rs.value(QStringLiteral("IdArticulo"))));
        gDB().CierraRecordset(rs);
        // ActualizarDatos picks update or insert by these flags, so they change before the call.
        f.m_nuevo = false;
        f.m_existente = true;
        f.ActualizarDatos(); // its outcome is the form's error flag
        return false;
    }
    // A description without a bar code is enough to begin a new article.
    if (codigo.isEmpty() && !descripcion.isEmpty()) {
        f.m_nuevo = true;
        f.m_existente = false;
    }
    // Reached only when registering; ActualizarDatos runs the same check itself on the other path.
    return f.entradasValidas() || falla();
}

// Proposes the highest numbered code plus one, or 1 in an empty table: after 41 comes 42. As the
// highest is taken from padded codes only, the result is still looked up, and buscar moves on
// while it is taken.
bool FrmArtAltaModelo::Alta::nuevoCodigo()
{
    // Emptied first, so it holds a code only if filaArticulo succeeds.
    f.CodArtNuevo.clear();
    const platform::Variant maximo = maximoCodigo(QString());
    candidato = maximo.isNull() ? gFunciones().AlinearDerecha(QStringLiteral("1"), 25) : siguiente(maximo.toString());
    while (!candidato.isEmpty()
           && gDB().ExisteEnTabla(QStringLiteral("V_MA_ARTICULOS"), candidato, QStringLiteral("IdArticulo"), nullptr,
                                  kTexto, QString(), true))
        buscar();
    return true;
}

// The candidate is taken: the next one comes after the highest code above it (or right
// after it when there is none above).
void FrmArtAltaModelo::Alta::buscar()
{
    // With 42 taken and 50 the highest above it, the next candidate is 51; with none above, it is
    // 43. The candidate grows each time, so the search ends.
    const platform::Variant maximo = maximoCodigo(candidato);
    candidato = siguiente(maximo.isNull() ? candidato : maximo.toString());
    f.LblProceso = QStringLiteral("Buscando Codigo ") + candidato;
    emit f.repintar();
    // Lets the label be painted during a long search. Other pending events are handled too, so the
    // form can react to input in the middle of a registration.
    QCoreApplication::processEvents();
}

// A last check with the program's own article search, which may find the candidate by other means
// than the plain lookup in nuevoCodigo. A blank candidate is not searched for but is refused all
// the same.
bool FrmArtAltaModelo::Alta::codigoLibre()
{
    // The search gets a copy, so the candidate that is stored later cannot change here.
    QString buscado = candidato;
    ModGlobal::ArticuloBuscado resultado;
    std::int16_t porCodigoBarra = 0;
    std::int16_t aviso = 0;
    const bool tomado = !candidato.trimmed().isEmpty()
        && ModGlobal::BuscarArticulo(buscado, nullptr, true, porCodigoBarra, resultado, QString(), QString(), QString(),
                                     aviso);
    if (!tomado && !candidato.trimmed().isEmpty())
        return true;
    platform::msgBox(QStringLiteral("Error al obtener el nuevo codigo ") + candidato
                         + QStringLiteral("\r\nNo se pudo dar de alta automaticamente"),
                     platform::vbCritical | platform::vbOKOnly, QStringLiteral("Atención"));
    return falla();
}

// The path depends on the new code, so it follows codigoLibre. It goes into the box because
// filaArticulo reads it from there.
bool FrmArtAltaModelo::Alta::rutaImagen()
{
    ruta = f.rutaDeImagen(candidato.trimmed());
    f.ponerTexto(QStringLiteral("RutaImagen"), ruta);
    return true;
}

// A code left blank with a description typed gets its code from the description.
bool FrmArtAltaModelo::Alta::codigosLookup()
{
    for (int i = 0; i < 3; ++i) {
        codigos[i] = gFunciones().AlinearDerecha(f.texto(QString::fromLatin1(kTablasLookup[i].campo)).trimmed(), 4);
        descripciones[i] = f.descripcionDe(QString::fromLatin1(kTablasLookup[i].campo));
    }
    for (int i = 0; i < 3; ++i) {
        // A typed code wins over its description, unlike in the update, where the description
        // decides.
        if (!codigos[i].trimmed().isEmpty() || descripciones[i].trimmed().isEmpty())
            continue;
        codigos[i] = ElCodigo(QString::fromLatin1(kTablasLookup[i].tabla), descripciones[i]);
        if (codigos[i].isEmpty())
            return falla(); // the operator was told why
    }
    return true;
}

bool FrmArtAltaModelo::Alta::filasLookup()
{
    // The same description serves for inserting and for updating the row; the update path passes
    // the label's caption for the first.
    for (int i = 0; i < 3; ++i)
        EscribirFilaLookup(i, codigos[i], descripciones[i], descripciones[i]);
    return true;
}

// Inserts the article in one statement. Columns and values are two parallel lists, so a column
// added to one needs its value at the same place in the other.
bool FrmArtAltaModelo::Alta::filaArticulo()
{
    QString columnas = QStringLiteral("IdArticulo,CodigoBarra,Descripcion,IdUnidad,UsaSerie,UsaLote,Exento,Suspendido,"
                                      "idTipo,idRubro, fhultimocosto, fhalta, Costo, precio")
        + claseVenta;
    const QString costo = Importe::desdeTexto(f.texto(QStringLiteral("costo"))).textoSql();
    // the exempt box and the rate are stored as the operator left them (a blank rate: none)
    const QString exento = f.ChkExento == Marca::Unchecked ? QStringLiteral("0") : QStringLiteral("1");
    // Eleven entries fill the fourteen columns, because "0,0,%1,0" covers UsaSerie, UsaLote,
    // Exento and Suspendido in one. The lookup codes go in as unit, type and category, the reverse
    // of their order in `codigos`.
    QStringList valores = {sql::texto(candidato),
                           sql::texto(gFunciones().AlinearDerecha(codigo, 25)),
                           sql::texto(descripcion),
                           codigoLookup(codigos[2]),
                           QStringLiteral("0,0,%1,0").arg(exento),
                           codigoLookup(codigos[1]),
                           codigoLookup(codigos[0]),
                           sql::fecha(ModGlobal::FechaServidor()),
                           sql::fecha(ModGlobal::FechaServidor()),
                           costo,
                           Importe::desdeTexto(f.texto(QStringLiteral("Precio"))).textoSql()};
    // In retail mode the cost is stored a second time, as the price of the supplier's class.
    // Column and value are added together to keep the lists level.
    if (f.m_retail) {
        columnas += QStringLiteral(", precio") + claseProveedor;
        valores << Importe::desdeTexto(f.texto(QStringLiteral("costo")).trimmed()).textoSql();
    }
    columnas += QStringLiteral(", CuentaProveedor, CodigoArtProveedor,RutaImagen, TasaIVA");
    const QString tasa = f.texto(QStringLiteral("TasaIVA")).trimmed();
    valores << sql::texto(f.texto(QStringLiteral("CuentaProveedor")).trimmed())
            << sql::texto(gFunciones().AlinearDerecha(f.texto(QStringLiteral("CodigoArtProveedor")).trimmed(), 25))
            << sql::texto(f.texto(QStringLiteral("RutaImagen")).trimmed())
            << (tasa.isEmpty() ? QStringLiteral("NULL") : Importe::desdeTexto(tasa).textoSql());
    if (!sql::ejecutarAvisando(QStringLiteral("INSERT INTO V_MA_ARTICULOS (") + columnas + QStringLiteral(") VALUES (")
                               + valores.join(QLatin1Char(',')) + QLatin1Char(')')))
        return falla();
    // Set only after the insert has worked, so a code here means that the article exists.
    f.CodArtNuevo = candidato;
    return true;
}

bool FrmArtAltaModelo::Alta::imagen()
{
    // Runs after the insert, so a rejected article leaves no picture file.
    if (f.hayImagen() && !ruta.isEmpty()) {
        f.guardarImagen(ruta);
        f.GenerarMiniaturas(f.m_carpetaImagenes, f.texto(QStringLiteral("RutaImagen")).trimmed(), candidato.trimmed());
    }
    return true;
}

bool FrmArtAltaModelo::Alta::filaPrecio()
{
    // Without a working list the registration ends here; as the flag is not touched, this is no
    // failure.
    if (f.pIdLista.isEmpty())
        return false;
    const QString lista = sql::texto(gFunciones().AlinearDerecha(f.pIdLista, 4));
    const QString tipo = QStringLiteral("'") + sql::tipoLista() + QStringLiteral("'");
    // The row starts with all five prices at 0, and the update below fills in the selling class:
    // with class 2 and a price of 150, it sets PRECIO2=150.
    if (!sql::ejecutarAvisando(QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA,Nombre,IdArticulo,ConIVA,Precio1,"
                                              "Precio2,Precio3,Precio4,Precio5,TipoLista) VALUES (")
                               + lista + QLatin1Char(',') + sql::texto(descripcion) + QLatin1Char(',')
                               + sql::texto(candidato) + QStringLiteral(",1,0,0,0,0,0,") + tipo + QLatin1Char(')')))
        return falla();
    const QString precio = Importe::desdeTexto(f.texto(QStringLiteral("precio"))).textoSql();
    if (!sql::ejecutarAvisando(QStringLiteral("UPDATE V_MA_PRECIOS SET PRECIO") + claseVenta + QLatin1Char('=') + precio
                               + QStringLiteral(" WHERE IDARTICULO=") + sql::texto(candidato)
                               + QStringLiteral(" AND IDLISTA=") + lista))
        return falla();
    return true;
}

void FrmArtAltaModelo::AltaArticulos()
{
    asegurarCarga();
    Alta alta(*this);
    // The flag is set before the operator answers, so a registration that continues after an error
    // is still reported as failed.
    const Manejador manejar = [this](const platform::RuntimeError &error) {
        m_error = true;
        return respuestaDe(platform::suite::TratarError(error, QString(), QStringLiteral("AltaArticulos")));
    };
    // existente comes early because it hands a known bar code over to ActualizarDatos and ends
    // this run. The code has to be settled before the picture path and the rows that carry it, and
    // the article is inserted before its picture and price.
    PasoAPaso({[&] { return alta.ajustes(); }, [&] { return alta.existente(); }, [&] { return alta.nuevoCodigo(); },
               [&] { return alta.codigoLibre(); }, [&] { return alta.rutaImagen(); },
               [&] { return alta.codigosLookup(); }, [&] { return alta.filasLookup(); },
               [&] { return alta.filaArticulo(); }, [&] { return alta.imagen(); }, [&] { return alta.filaPrecio(); }},
              manejar);
}

} // namespace articles
