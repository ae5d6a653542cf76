// FrmArtAlta: writing the article shown in the form (and, for a new one, its unit
// equivalences and price row).
#include "FrmArtAltaModelo.h"

#include "ElCodigo.h"
#include "FilasLookup.h"
#include "Pasos.h"
#include "Rt_ImgThumbs.h"
#include "Sql.h"

#include "core/CampoValor.h"
#include "core/Configuracion.h"
#include "core/Sentencias.h"
#include "db/DB_Dll.h"
#include "platform/Paths.h"
#include "platform/suite/Funciones.h"
#include "platform/ui/Operator.h"

namespace articles {

namespace {

using ModGlobal::AgregarCampo;
using platform::suite::gFunciones;

constexpr long kTexto = 8;
// Delimiters handed to AgregarCampo with each value: kComilla goes with codes, texts and some
// flags, kNumero with prices, costs, rates and coefficients.
const QString kComilla = QStringLiteral("'");
const QString kNumero = QStringLiteral("@");
// Already padded to the four places that relleno gives list and unit codes, so it is written as it
// stands.
const QString kMoneda = QStringLiteral("   1");

// Codes are stored right-justified, so a lookup or a write has to pad to the same width or it
// misses the row: article, bar and supplier codes take 25 places, list and lookup codes 4. At
// width 4, "12" becomes two blanks and 12. The trim comes first, so a code that is already padded
// comes out the same.
QString relleno(const QString &texto, int ancho) { return gFunciones().AlinearDerecha(texto.trimmed(), ancho); }

// A unit, type or category code as the article stores it: none (NULL) when it was left empty.
QString codigoLookup(const QString &texto)
{
    return texto.trimmed().isEmpty() ? QStringLiteral("Null") : relleno(texto, 4);
}

// Ignores case because the same field is spelled in several ways here, such as idarticulo,
// IdArticulo and IDARTICULO.
bool es(const QString &a, const char *b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

} // namespace

// The state of one save, handed from step to step. ActualizarDatos builds it on its stack and runs
// the bool methods in order; a step that returns false ends the save, so a step with nothing to do
// has to return true. The steps gather SQL in `sentencias`, and transaccion sends it as one batch.
struct FrmArtAltaModelo::Actualizacion {
    explicit Actualizacion(FrmArtAltaModelo &form) : f(form) {}
    FrmArtAltaModelo &f;
    int caja = 0; // the box the column loop is at: the one an error names
    // Points to the handler that lives in ActualizarDatos. Only columnas calls it directly,
    // because it has to settle an error box by box and not for the step as a whole.
    const Manejador *manejar = nullptr;
    QString claseProveedor;
    QString tipoLista;
    // The trimmed code, unpadded: each query pads it again with relleno.
    QString id;
    QString ruta;
    QString lista;
    // In the order of kTablasLookup, which every loop over the three lookups shares.
    QString codigos[3];
    QStringList sentencias;

    bool preparar();
    bool codigosLookup();
    bool filasLookup();
    bool columnas();
    void columna(const CajaTexto &c);
    bool sentenciaArticulo();
    void sentenciaPrecio();
    void columnasPrecio();
    bool equivalencias();
    bool transaccion();
    bool segundaFilaPrecio();
    bool codigoBarra();
    bool imagen();
};

// Reads the settings and form values that the later steps rely on, before anything is written.
bool FrmArtAltaModelo::Actualizacion::preparar()
{
    // Stays empty outside retail mode, where columna never uses it.
    claseProveedor = f.m_retail ? sql::clase(ModGlobal::Cfg(QStringLiteral("ClasePrecioListaProv"))) : QString();
    tipoLista = sql::tipoLista();
    id = f.texto(QStringLiteral("idarticulo")).trimmed();
    ruta = f.rutaDeImagen(id);
    // The path goes into its box now because columnas writes RutaImagen from the box, not from
    // `ruta`.
    f.ponerTexto(QStringLiteral("RutaImagen"), ruta);
    lista = f.pIdLista;
    // Becomes the suffix of the price column: with class 3, the price is written to Precio3 in
    // both the article and the price list.
    f.m_clasePrecioVenta = sql::clase(ModGlobal::Cfg(QStringLiteral("ClasePrecioVenta")));
    return true;
}

// The description boxes decide the codes: each description gets its code (created when
// new); a description that can get none stops the save after ElCodigo's message.
bool FrmArtAltaModelo::Actualizacion::codigosLookup()
{
    for (int i = 0; i < 3; ++i) {
        QString descripcion = f.descripcionDe(QString::fromLatin1(kTablasLookup[i].campo));
        codigos[i].clear();
        // An empty description means no code, even if the code box holds one: the second loop
        // overwrites that box with blanks, and columna then stores Null for it.
        if (descripcion.trimmed().isEmpty())
            continue;
        codigos[i] = ElCodigo(QString::fromLatin1(kTablasLookup[i].tabla), descripcion);
        if (codigos[i].isEmpty()) {
            // Returning false only stops the steps; the flag is what tells the caller that the
            // save failed.
            f.m_error = true;
            return false;
        }
    }
    // A separate loop, so the code boxes change only once all three descriptions have been
    // settled. If the third fails, the first two boxes still show what they had.
    for (int i = 0; i < 3; ++i)
        f.ponerTexto(QString::fromLatin1(kTablasLookup[i].campo), gFunciones().AlinearDerecha(codigos[i], 4));
    return true;
}

// The insert takes the description label's caption, the update the description box.
bool FrmArtAltaModelo::Actualizacion::filasLookup()
{
    for (int i = 0; i < 3; ++i) {
        const QString campo = QString::fromLatin1(kTablasLookup[i].campo);
        QString etiqueta;
        // If several labels carry the same field, the last one gives the caption; if none does,
        // the caption stays empty.
        for (const Etiqueta &e : f.lblDesc) {
            if (e.DataField.compare(campo, Qt::CaseInsensitive) == 0)
                etiqueta = e.Caption;
        }
        EscribirFilaLookup(i, codigos[i], etiqueta, f.descripcionDe(campo));
    }
    return true;
}

// Queues the column or columns that one box feeds. A box whose field is not named here is skipped
// without an error, so a new box on the form is not saved until it gets a branch. The field and
// the column can differ: Codigo is the bar code and goes to CodigoBarra.
void FrmArtAltaModelo::Actualizacion::columna(const CajaTexto &c)
{
    const QString campo = c.DataField;
    const QString valor = c.Text.trimmed();
    if (es(campo, "Codigo"))
        AgregarCampo(QStringLiteral("CodigoBarra"), relleno(valor, 25), kComilla, false);
    else if (es(campo, "IdArticulo"))
        AgregarCampo(QStringLiteral("IdArticulo"), relleno(valor, 25), kComilla, true);
    else if (es(campo, "Precio"))
        AgregarCampo(QStringLiteral("Precio") + f.m_clasePrecioVenta, valor, kNumero, false);
    else if (es(campo, "Costo")) {
        // In retail mode the cost is also the price of the supplier's class, so one box feeds two
        // columns: with class 5, both Precio5 and Costo.
        if (f.m_retail)
            AgregarCampo(QStringLiteral("Precio") + claseProveedor, valor, kNumero, false);
        AgregarCampo(QStringLiteral("Costo"), valor, kNumero, false);
    } else if (es(campo, "Descripcion") || es(campo, "idFamilia") || es(campo, "CuentaProveedor")
               || es(campo, "RutaImagen"))
        AgregarCampo(campo, valor, kComilla, false);
    else if (es(campo, "TasaIva"))
        AgregarCampo(campo, valor, kNumero, false);
    else if (es(campo, "IdUnidad") || es(campo, "IdRubro") || es(campo, "IdTipo"))
        AgregarCampo(campo, codigoLookup(valor), kComilla, false);
    else if (es(campo, "CodigoArtProveedor"))
        AgregarCampo(campo, relleno(valor, 25), kComilla, false);
}

// Queues the article's columns box by box. The loop counter is the member `caja`, so that the
// handler can tell which box failed and move the focus to it.
bool FrmArtAltaModelo::Actualizacion::columnas()
{
    // Starts a fresh batch; the article, price and equivalence statements are added to it by the
    // steps that follow.
    sentencias = QStringList{QString()};
    for (caja = 0; caja < f.txtFields.size(); ++caja) {
        // a box's failure is answered for that box: again, the next box, or leave
        for (;;) {
            // The try covers a single box, so a retry does not go over the boxes before it.
            try {
                columna(f.txtFields[caja]);
                break;
            } catch (const platform::RuntimeError &error) {
                const Respuesta respuesta = (*manejar)(error);
                if (respuesta == Respuesta::Salir)
                    return false;
                // Going on leaves the loop for this box only; whatever it had not yet queued is
                // missing from the statement.
                if (respuesta == Respuesta::Seguir)
                    break;
            }
        }
    }
    caja = 0; // past the loop an error names the first box
    // Read again so that the conditions built from here on use the code as the box holds it after
    // the loop.
    id = f.texto(QStringLiteral("IdArticulo")).trimmed();
    return true;
}

// Turns the queued columns into one statement for the article: an update when m_existente is set,
// otherwise an insert. It has to follow columnas, which fills gCampos.
bool FrmArtAltaModelo::Actualizacion::sentenciaArticulo()
{
    // With neither flag set there is no article to write, and the columns already queued are not
    // made into a statement.
    if (!f.m_existente && !f.m_nuevo)
        return true;
    AgregarCampo(QStringLiteral("DESDETRIGGER"), QStringLiteral("0"), kComilla, false);
    // Any state other than Unchecked counts as exempt, so a third state of the box would be stored
    // as 1.
    AgregarCampo(QStringLiteral("Exento"), f.ChkExento == Marca::Unchecked ? QStringLiteral("0") : QStringLiteral("1"),
                 kNumero, false);
    QString condicion = QStringLiteral(" Where IdArticulo = ") + sql::texto(relleno(id, 25));
    ModGlobal::ArmarSentencia(ModGlobal::gCampos, sentencias, QStringLiteral("v_ma_articulos"), f.m_existente,
                              condicion, false);
    // Only an update adds its price row to this batch. For a new article, segundaFilaPrecio writes
    // it after the batch has gone through.
    if (f.m_existente && !lista.trimmed().isEmpty())
        sentenciaPrecio();
    return true;
}

// The row of the working list: its price and currency change, or it is inserted.
void FrmArtAltaModelo::Actualizacion::sentenciaPrecio()
{
    // One condition both looks for the row and limits the update, so the row found is the row
    // changed. Both codes are padded, as they are stored.
    QString condicion = QStringLiteral("IDLISTA=") + sql::texto(relleno(lista, 4)) + QStringLiteral(" AND IDARTICULO=")
        + sql::texto(relleno(id, 25));
    ado::Recordset rs;
    const bool abierto = gDB().AbrirRecordset(QStringLiteral("SELECT * FROM V_MA_PRECIOS WHERE ") + condicion, rs,
                                              nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
    // Raised so that a query that did not run is not taken for a missing row, which would lead to
    // an insert.
    if (!abierto)
        throw sql::fallo(QStringLiteral("ActualizarDatos"));
    // Has to be read before the recordset is closed.
    const bool hay = !rs.EOF();
    gDB().CierraRecordset(rs);
    if (hay) {
        AgregarCampo(QStringLiteral("PRECIO") + f.m_clasePrecioVenta, f.texto(QStringLiteral("Precio")), kNumero, true);
        AgregarCampo(QStringLiteral("IDMONEDA"), kMoneda, kComilla, false);
        ModGlobal::ArmarSentencia(ModGlobal::gCampos, sentencias, QStringLiteral("V_MA_PRECIOS"), true, condicion,
                                  false);
    } else {
        columnasPrecio();
        ModGlobal::ArmarSentencia(ModGlobal::gCampos, sentencias, QStringLiteral("V_MA_PRECIOS"), false, condicion,
                                  false);
    }
}

// Queues the columns of a complete price row, for the insert in sentenciaPrecio and the one in
// segundaFilaPrecio. It builds no statement: the caller runs ArmarSentencia straight afterwards.
void FrmArtAltaModelo::Actualizacion::columnasPrecio()
{
    const QString listaRellena = relleno(lista, 4); // as every query of the list pads it
    // The name comes from the header of the list, not from the form.
    const QString nombre = gDB()
                               .DatosTabla(QStringLiteral("V_MA_PRECIOSCAB"), listaRellena, QStringLiteral("Nombre"),
                                           QStringLiteral("IdLista"), kTexto, QString(), true)
                               .toString();
    AgregarCampo(QStringLiteral("IDLISTA"), listaRellena, kComilla, true);
    AgregarCampo(QStringLiteral("NOMBRE"), nombre, kComilla, false);
    AgregarCampo(QStringLiteral("IDARTICULO"), relleno(f.texto(QStringLiteral("IDARTICULO")), 25), kComilla, false);
    AgregarCampo(QStringLiteral("COSTO"), Importe::desdeTexto(f.texto(QStringLiteral("COSTO"))).texto(), kNumero,
                 false);
    AgregarCampo(QStringLiteral("PRECIO") + f.m_clasePrecioVenta,
                 Importe::desdeTexto(f.texto(QStringLiteral("Precio"))).texto(), kNumero, false);
    AgregarCampo(QStringLiteral("IDMONEDA"), kMoneda, kComilla, false);
    AgregarCampo(QStringLiteral("TIPOLISTA"), tipoLista, kComilla, false);
    AgregarCampo(QStringLiteral("DESCRIPCIONARTICULO"), f.texto(QStringLiteral("descripcion")), kComilla, false);
    AgregarCampo(QStringLiteral("RUBRO"), codigoLookup(f.texto(QStringLiteral("IdRubro"))), kComilla, false);
    AgregarCampo(QStringLiteral("Idunidad"), codigoLookup(f.texto(QStringLiteral("IdUnidad"))), kComilla, false);
}

// A new article takes the unit equivalences that other articles share with every article
// (PARATODOS) for its unit.
bool FrmArtAltaModelo::Actualizacion::equivalencias()
{
    if (!f.m_nuevo)
        return true;
    // Both are finished SQL literals, padded and quoted, so they go into the statements below
    // without further quoting.
    const QString a = sql::texto(relleno(f.texto(QStringLiteral("IDARTICULO")), 25));
    const QString u = sql::texto(relleno(f.texto(QStringLiteral("IDUNIDAD")), 4));
    // The unit may stand on either side of the equivalence, hence the two halves of the condition.
    // GROUP BY merges equal rows: if two articles share the same pair of units with coefficient
    // 12, one row comes back. Both values go in with a single arg call, so a %2 inside a code is
    // not taken for a marker.
    const QString sentencia =
        QStringLiteral("SELECT IDUNIDAD,IDUNIDAD_EQUIV,COEFICIENTE FROM S_TA_EQUIV WHERE (IDARTICULO <> %1 AND "
                       "IDUNIDAD=%2 AND PARATODOS=1) OR (IDARTICULO <> %1 AND IDUNIDAD_EQUIV=%2 AND PARATODOS=1) "
                       "GROUP BY IDUNIDAD,IDUNIDAD_EQUIV,COEFICIENTE")
            .arg(a, u);
    ado::Recordset rs;
    if (!gDB().AbrirRecordset(sentencia, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true))
        throw sql::fallo(QStringLiteral("ActualizarDatos"));
    for (; !rs.EOF(); rs.MoveNext()) {
        const QString unidad = gFunciones().NuloAVacio(rs.value(QStringLiteral("IdUnidad")));
        const QString equivalente = gFunciones().NuloAVacio(rs.value(QStringLiteral("IDUNIDAD_EQUIV")));
        // The delete is queued ahead of the insert for the same pair, so a pair the article
        // already has is replaced and not doubled.
        sentencias << QStringLiteral("delete s_ta_equiv where idarticulo = ") + a + QStringLiteral(" and idunidad = ")
                + sql::texto(unidad) + QStringLiteral(" and IDUNIDAD_EQUIV = ") + sql::texto(equivalente);
        AgregarCampo(QStringLiteral("IdArticulo"), relleno(f.texto(QStringLiteral("IDARTICULO")), 25), kComilla, true);
        AgregarCampo(QStringLiteral("IdUnidad"), unidad, kComilla, false);
        AgregarCampo(QStringLiteral("IDUNIDAD_EQUIV"), equivalente, kComilla, false);
        AgregarCampo(QStringLiteral("Coeficiente"), gFunciones().NuloAVacio(rs.value(QStringLiteral("Coeficiente"))),
                     kNumero, false);
        // The copy is marked as shared too, so this article can pass the equivalence on to later
        // ones.
        AgregarCampo(QStringLiteral("PARATODOS"), QStringLiteral("1"), kComilla, false);
        QString sinCondicion;
        ModGlobal::ArmarSentencia(ModGlobal::gCampos, sentencias, QStringLiteral("S_TA_EQUIV"), false, sinCondicion,
                                  false);
    }
    gDB().CierraRecordset(rs);
    return true;
}

// Runs the batch gathered so far and reports the outcome through m_error. The script, the native
// code and the error text that come back are not used here.
bool FrmArtAltaModelo::Actualizacion::transaccion()
{
    std::int32_t nativo = 0;
    QString script;
    QString textoError;
    ModGlobal::GActualizarDatoScript(sentencias, f.m_error, nativo, false, false, script, textoError, true);
    return !f.m_error;
}

// Writes the price row of a new article in a second batch, once the article itself is stored.
// Without a working list there is no row to write.
bool FrmArtAltaModelo::Actualizacion::segundaFilaPrecio()
{
    if (!f.m_nuevo || lista.trimmed().isEmpty())
        return true;
    // gCampos is shared by all the statements, so leftovers would end up in the price row. The
    // batch is renewed as well: it still holds the article's statements, which would otherwise run
    // a second time.
    ModGlobal::gCampos.clear();
    sentencias = QStringList{QString()};
    columnasPrecio();
    QString sinCondicion;
    ModGlobal::ArmarSentencia(ModGlobal::gCampos, sentencias, QStringLiteral("V_MA_PRECIOS"), false, sinCondicion,
                              false);
    transaccion(); // a failure leaves the error flag set; the bar code and picture still follow
    return true;
}

// Reopens the stored row with an updatable cursor, because the automatic bar code is taken from
// the row's Id column, which the form does not supply. It therefore has to come after transaccion.
bool FrmArtAltaModelo::Actualizacion::codigoBarra()
{
    ado::Recordset &rs = f.m_rsArticulo;
    const QString sentencia =
        QStringLiteral("SELECT * FROM v_ma_articulos WHERE IDARTICULO = ") + sql::texto(relleno(id, 25));
    if (!gDB().AbrirRecordset(sentencia, rs, nullptr, ado::adOpenDynamic, ado::adLockOptimistic, -1, true))
        throw sql::fallo(QStringLiteral("ActualizarDatos"));
    if (!rs.EOF()) {
        rs.MoveFirst();
        // With the setting on, the Id replaces whatever bar code columna wrote, for updated
        // articles as well as new ones: Id 57 becomes 57 preceded by 23 blanks.
        if (es(ModGlobal::Cfg(QStringLiteral("CodigoBarraAutomatico")), "SI"))
            rs.field(QStringLiteral("CodigoBarra"))
                .setValue(gFunciones().AlinearDerecha(gFunciones().NuloAVacio(rs.value(QStringLiteral("Id"))), 25));
        rs.Update();
    }
    gDB().CierraRecordset(rs);
    return true;
}

// Comes after the database work, so a save stopped by transaccion leaves no picture file behind.
// With no picture, or no path to put it at, there is nothing to do.
bool FrmArtAltaModelo::Actualizacion::imagen()
{
    if (!f.hayImagen() || ruta.isEmpty())
        return true;
    f.guardarImagen(ruta);
    f.GenerarMiniaturas(f.m_carpetaImagenes, f.texto(QStringLiteral("RutaImagen")).trimmed(),
                        f.texto(QStringLiteral("IDARTICULO")).trimmed());
    return true;
}

// An update of a stored article writes the row its code names; a blank or unknown code
// would change no row and write a price row of nobody's, and must not pass for a save.
bool FrmArtAltaModelo::articuloAActualizar()
{
    if (!m_existente)
        return true;
    const QString id = texto(QStringLiteral("IdArticulo")).trimmed();
    QString mensaje;
    // The blank code is tested first, which spares the query and gives the operator a more exact
    // message.
    if (id.isEmpty())
        mensaje = QStringLiteral("Falta el código del artículo a modificar; no se grabó nada.");
    else if (!gDB().ExisteEnTablaST(QStringLiteral("V_MA_ARTICULOS"), relleno(id, 25), QStringLiteral("IdArticulo"),
                                    nullptr, kTexto, QString(), true))
        mensaje = QStringLiteral("El artículo %1 no existe en la base; no se grabó nada.").arg(id);
    if (mensaje.isEmpty())
        return true;
    // Sets the flag, tells the operator and puts the focus on the code box, then ends the save
    // before any step has written.
    m_error = true;
    platform::msgBox(mensaje, platform::vbCritical, QStringLiteral("Aviso al operador..."));
    enfocar({Control::Tipo::txtFields, kIdArticulo});
    return false;
}

void FrmArtAltaModelo::ActualizarDatos()
{
    asegurarCarga();
    Actualizacion a(*this);
    // Answers the errors raised by the steps. The flag is set whatever the operator chooses, so a
    // save that went on after an error still counts as failed.
    const Manejador manejar = [this, &a](const platform::RuntimeError &error) {
        gFunciones().Restablecer(0);
        m_error = true;
        // The index is valid at every step: inside columnas it is the current box, and before and
        // after that loop it is 0.
        const CajaTexto &caja = txtFields[a.caja];
        const int respuesta = ModGlobal::ErroresActualizacion(error, caja.DataField);
        // These three answers are translated by respuestaDe; any other one puts the focus on the
        // failing box and ends the save.
        if (respuesta == 3 || respuesta == 4 || respuesta == 5)
            return respuestaDe(respuesta);
        enfocar({Control::Tipo::txtFields, a.caja});
        return Respuesta::Salir;
    };
    // Has to be set before the steps run, since columnas uses the pointer without testing it.
    a.manejar = &manejar;
    m_error = false;
    // The order matters. Both checks come before any write; codigosLookup fills the code boxes
    // that columnas reads; sentenciaArticulo and equivalencias complete the batch for transaccion;
    // the last three steps need the article stored. The lookup codes and rows are written ahead of
    // the batch and are not part of it.
    PasoAPaso({[&] { return entradasValidas(); }, [&] { return articuloAActualizar(); }, [&] { return a.preparar(); },
               [&] { return a.codigosLookup(); }, [&] { return a.filasLookup(); }, [&] { return a.columnas(); },
               [&] { return a.sentenciaArticulo(); }, [&] { return a.equivalencias(); },
               [&] { return a.transaccion(); }, [&] { return a.segundaFilaPrecio(); }, [&] { return a.codigoBarra(); },
               [&] { return a.imagen(); }},
              manejar);
}

} // namespace articles
