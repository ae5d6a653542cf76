// Registration and update of articles through the form's model, with the stored rows
// checked, on every engine.

#include "FormaArticulo.h"

#include "articles/Sql.h"
#include "platform/Paths.h"

#include "tests/core/QtPrint.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

using Form = articles::FrmArtAltaModelo;

// The tests fill the form model's boxes as an operator would, run the save with CmdAlta_Click() or
// ActualizarDatos(), and then read the stored rows back through the tables and their V_ views. The
// settings and lookup rows made in SetUp() are what later expectations lean on, such as the rate
// 21 or the single unit. Refused saves are told from accepted ones by error(), pAceptar and
// ocultado(), besides the row counts.
class SaveArticle : public ArticleFormTest {
protected:
    void SetUp() override
    {
        ArticleFormTest::SetUp();
        // A skip or a fatal assertion inside the base SetUp() returns from that function alone, so
        // this one has to stop by itself before it writes rows through a database that may not be
        // ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        configurar(QStringLiteral("PIVA"), QStringLiteral("21"));
        // The two accounts differ in their last argument: PROV1 is accepted as a supplier by the
        // save tests, while OTRO exists but is refused. That lets BadInputSavesNothing tell a
        // wrong kind of account from an unknown one.
        cuenta(QStringLiteral("PROV1"), QStringLiteral("P1"), QStringLiteral("Proveedor Uno"), QStringLiteral("PR"));
        cuenta(QStringLiteral("OTRO"), QStringLiteral("O1"), QStringLiteral("Otro"), QStringLiteral("XX"));
        // The unit key is stored right-justified in four characters. Tests type "UN" and expect "
        // UN" back, and nadaGrabado() counts on this being the one unit row.
        unidad(QStringLiteral("  UN"), QStringLiteral("Unidad"));
        lista(QStringLiteral("1"), QStringLiteral("Mayorista"));
    }
    // A new article as an operator types it.
    void llenar(const QString &codigo, const QString &descripcion, const QString &costo, const QString &precio)
    {
        // The texts are assigned straight to the boxes and no event method of the form is called,
        // so nothing has been confirmed when the save starts. Tests that need a stored article
        // loaded first use confirmar() instead.
        form().txtFields[Form::kCodigo].Text = codigo;
        form().txtFields[Form::kDescripcion].Text = descripcion;
        form().txtFields[Form::kCosto].Text = costo;
        form().txtFields[Form::kPrecio].Text = precio;
    }
    QString articulos() { return QString::number(count(QStringLiteral("MA_ARTICULOS"))); }
    // Nothing was written: no article, price or lookup row.
    void nadaGrabado()
    {
        // These are EXPECT checks, so one refusal that leaves several traces reports them together
        // and a caller looping over cases goes on to the next one.
        EXPECT_EQ(count(QStringLiteral("MA_ARTICULOS")), 0);
        EXPECT_EQ(count(QStringLiteral("MA_PRECIOS")), 0);
        // Row counts cannot be negative, so a sum of zero means both lookup tables are empty.
        EXPECT_EQ(count(QStringLiteral("V_TA_RUBROS")) + count(QStringLiteral("V_TA_TIPOARTICULO")), 0);
        // The one unit is the row SetUp() made; a second would mean that the refused save had
        // created a unit.
        EXPECT_EQ(count(QStringLiteral("V_TA_UNIDAD")), 1);
        EXPECT_FALSE(form().pAceptar);
        EXPECT_TRUE(form().error());
        EXPECT_EQ(ocultado(), 0); // the form stays, with what was typed
        EXPECT_FALSE(caja(Form::kDescripcion).isEmpty());
    }
};

TEST_P(SaveArticle, ANewArticleIsStoredAsTyped)
{
    // Settings and stored rows go in before cargar(), while the list and the box texts are set
    // after it, on the loaded form.
    cargar();
    form().pIdLista = QStringLiteral("1");
    // The two amounts are written in different styles on purpose. In "1.234,56" the dot separates
    // thousands and the comma is decimal, giving 1234,56; in "1500.5" the lone dot is decimal,
    // giving 1500,5.
    llenar(QStringLiteral("7790001000012"), QStringLiteral("Dulce de leche D'ONOFRIO ñandú"),
           QStringLiteral("1.234,56"), QStringLiteral("1500.5"));
    form().txtFields[Form::kIdUnidad].Text = QStringLiteral("UN");
    // The code boxes of category and brand stay empty, so the save has to create both lookup rows
    // from their descriptions and put the new keys in the article. Each table starts empty and its
    // first key is expected to be 1000.
    form().TxtDesc[0].Text = QStringLiteral("Lácteos");     // a category by its description
    form().TxtDesc[1].Text = QStringLiteral("Marca D'Oro"); // a brand by its description
    form().txtFields[Form::kCuentaProveedor].Text = QStringLiteral("PROV1");
    form().txtFields[Form::kCodigoArtProveedor].Text = QStringLiteral("AB'1");
    form().CmdAlta_Click();

    ASSERT_FALSE(form().error());
    EXPECT_TRUE(form().pAceptar);
    EXPECT_EQ(ocultado(), 1);
    // With no article stored, numbering starts at 1, and the code is kept right-justified in 25
    // characters: 24 blanks and the digit. Comparing with a bare "1" would fail.
    const QString id = pad(QStringLiteral("1"), 25);
    EXPECT_EQ(form().CodArtNuevo, id);
    // The row is compared as one text with the columns joined by '|', in the order of the SELECT.
    // Decimals come back with a comma and booleans as Verdadero or Falso, so the expected values
    // are written that way and not as typed.
    EXPECT_EQ(
        fila(QStringLiteral("SELECT CodigoBarra, Descripcion, IdUnidad, idRubro, idTipo, Costo, Precio1, "
                            "CuentaProveedor, CodigoArtProveedor, Exento FROM V_MA_ARTICULOS WHERE IdArticulo = '%1'")
                 .arg(id)),
        QStringList({pad(QStringLiteral("7790001000012"), 25), QStringLiteral("Dulce de leche D'ONOFRIO ñandú"),
                     QStringLiteral("  UN"), QStringLiteral("1000"), QStringLiteral("1000"), QStringLiteral("1234,56"),
                     QStringLiteral("1500,5"), QStringLiteral("PROV1"), pad(QStringLiteral("AB'1"), 25),
                     QStringLiteral("Falso")})
            .join(QLatin1Char('|')));
    const QString alta = scalar(QStringLiteral("SELECT FhAlta FROM V_MA_ARTICULOS"));
    // Only the leading date is compared, because the time of the save is not known to the test.
    // The text is streamed into the failure message to show what was stored.
    EXPECT_TRUE(alta.startsWith(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")))) << alta.toStdString();
    // The first ten characters are dd/MM/yyyy, so the registration date and the date of the last
    // cost must fall on the same day even if their times differ.
    EXPECT_EQ(scalar(QStringLiteral("SELECT FhUltimoCosto FROM V_MA_ARTICULOS")).left(10), alta.left(10));
    EXPECT_EQ(fila(QStringLiteral("SELECT Descripcion FROM V_TA_RUBROS WHERE IdRubro = '1000'")),
              QStringLiteral("Lácteos"));
    // The apostrophe is dropped from the brand's lookup row, "Marca D'Oro" becoming "Marca DOro",
    // while the article's own description keeps the one in D'ONOFRIO.
    EXPECT_EQ(fila(QStringLiteral("SELECT Descripcion FROM V_TA_TIPOARTICULO WHERE IdTipo = '1000'")),
              QStringLiteral("Marca DOro"));
    // A new article's price row carries the article's description in Nombre. The rows written by
    // an update carry the list's name there, "Mayorista", as the update tests further down expect.
    // List "1" is stored right-justified in four characters.
    EXPECT_EQ(fila(QStringLiteral("SELECT IdLista, Nombre, ConIVA, Precio1, Precio2, TipoLista FROM V_MA_PRECIOS "
                                  "WHERE IdArticulo = '%1'")
                       .arg(id)),
              QStringLiteral("   1|Dulce de leche D'ONOFRIO ñandú|Verdadero|1500,5|0|V"));
    // ready for the next entry
    EXPECT_EQ(caja(Form::kCodigo), QString());
    // The rate does not go blank like the bar code: after the save it shows the configured PIVA
    // again, ready for the next article.
    EXPECT_EQ(caja(Form::kTasaIVA), QStringLiteral("21"));
    EXPECT_FALSE(form().grabando());
}

TEST_P(SaveArticle, NewCodesContinueTheNumberedOnes)
{
    // Zero filling is kept, so 0099 leads to 0100, and A100 and 1e5 do not count as numbers. After
    // a right-justified 5 the search passes 6 and 7, which are stored unpadded, and ends at 8. The
    // last cases lie beyond 64-bit integers: 24 nines plus one is a 1 with 24 zeros, that code is
    // taken, and the next one ends in 1. A conversion to double would lose those last digits.
    struct Case {
        const char *nombre;
        QStringList existentes; // stored IdArticulo values, as stored
        const char *nuevo;
    } cases[] = {
        {"zero-filled",
         {pad(QStringLiteral("0099"), 25), QStringLiteral("A100"), pad(QStringLiteral("1e5"), 25)},
         "0100"},
        {"none numbered yet", {QStringLiteral("ABC")}, "1"},
        {"24 digits and a blank", {pad(QStringLiteral("999999999999999999999998"), 25)}, "999999999999999999999999"},
        {"taken by a code that is not right-justified: searched on",
         {pad(QStringLiteral("5"), 25), QStringLiteral("6"), QStringLiteral("7")},
         "8"},
        {"searched on into 25 digits, without loss",
         {pad(QStringLiteral("999999999999999999999999"), 25), QStringLiteral("1000000000000000000000000")},
         "1000000000000000000000001"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nombre);
        // The next code depends on the rows in the table, so the article saved in the previous
        // round must go before this round's codes are stored.
        exec(QStringLiteral("DELETE FROM MA_ARTICULOS"));
        // The counter gives the stored rows distinct bar codes, X1, X2 and so on, so the cases
        // differ in article codes alone.
        int n = 0;
        for (const QString &existente : c.existentes)
            exec(QStringLiteral("INSERT INTO MA_ARTICULOS (IdArticulo, CodigoBarra) VALUES ('%1', 'X%2')")
                     .arg(existente)
                     .arg(++n));
        cargar();
        // With the bar code left empty there is no stored article to find, and the save has to
        // register a new one and choose its number.
        llenar(QString(), QStringLiteral("Nuevo"), QStringLiteral("1"), QStringLiteral("2"));
        form().CmdAlta_Click();
        EXPECT_FALSE(form().error());
        EXPECT_EQ(form().CodArtNuevo, pad(QString::fromLatin1(c.nuevo), 25));
        // One more row than was stored shows that the save inserted an article and did not
        // overwrite one whose code it ran into.
        EXPECT_EQ(count(QStringLiteral("MA_ARTICULOS")), c.existentes.size() + 1);
    }
}

TEST_P(SaveArticle, ANewCodeTakenAsABarCodeSavesNothing)
{
    // The next number is free as a code but another article carries it as its bar code.
    exec(QStringLiteral("INSERT INTO MA_ARTICULOS (IdArticulo, CodigoBarra) VALUES ('%1', 'X1')")
             .arg(pad(QStringLiteral("5"), 25)));
    // The code "A" is not a number, so numbering still goes from 5 to 6, and 6 is free as an
    // article code. It is this row's bar code that collides. Unlike a taken code, which
    // NewCodesContinueTheNumberedOnes shows being passed over, this ends the save.
    exec(QStringLiteral("INSERT INTO MA_ARTICULOS (IdArticulo, CodigoBarra) VALUES ('A', '%1')")
             .arg(pad(QStringLiteral("6"), 25)));
    cargar();
    llenar(QString(), QStringLiteral("Nuevo"), QStringLiteral("1"), QStringLiteral("2"));
    // The expected message has to be queued before the click, since the question is put and
    // answered while CmdAlta_Click() runs. A pending() of 0 afterwards proves that it did appear.
    operatorScript().expect(QStringLiteral("Error al obtener el nuevo codigo"), platform::vbOK);
    form().CmdAlta_Click();
    EXPECT_EQ(operatorScript().pending(), 0);
    EXPECT_TRUE(form().error());
    EXPECT_FALSE(form().pAceptar);
    // The two articles are the ones stored at the start of the test.
    EXPECT_EQ(count(QStringLiteral("MA_ARTICULOS")), 2);
    EXPECT_EQ(count(QStringLiteral("MA_PRECIOS")), 0);
    EXPECT_EQ(ocultado(), 0);
}

TEST_P(SaveArticle, BadInputSavesNothing)
{
    // Each case spoils one box of an otherwise acceptable entry, so a refusal can be put down to
    // that box. mensaje is a piece of the message and not its whole text; the two "ZZ" cases type
    // the same unit and look for different pieces. "1,2,3" has too many commas to be a number, and
    // "-0,01" is just below zero.
    struct Case {
        const char *nombre;
        int caja;
        const char *valor;
        const char *mensaje;
        int respuesta;
    } cases[] = {
        {"a price that is not a number", Form::kPrecio, "doce", "Precio de venta debe ser un número", platform::vbOK},
        {"a cost that is not a number", Form::kCosto, "1,2,3", "Costo debe ser un número", platform::vbOK},
        {"a rate out of range", Form::kTasaIVA, "150", "Alicuota de IVA debe ser Mayor o Igual a 0", platform::vbOK},
        {"a rate not configured", Form::kTasaIVA, "7", "Alicuota de IVA no habilitada", platform::vbOK},
        {"an unknown unit", Form::kIdUnidad, "ZZ", "El Codigo Ingresado es inexistente!!!", platform::vbOK},
        {"the unknown unit is named with its box", Form::kIdUnidad, "ZZ", "Unidad Medida: \"ZZ\"", platform::vbOK},
        {"a negative price", Form::kPrecio, "-5", "Precio de venta no puede ser negativo", platform::vbOK},
        {"a negative cost", Form::kCosto, "-0,01", "Costo no puede ser negativo", platform::vbOK},
        {"an unknown account", Form::kCuentaProveedor, "NADIE", "El Codigo Ingresado es inexistente!!!",
         platform::vbOK},
        {"an account that is not a supplier", Form::kCuentaProveedor, "OTRO", "no Corresponde a un Proveedor",
         platform::vbOK},
        {"no description", Form::kDescripcion, "  ", "Debe informar la descripción", platform::vbOK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nombre);
        cargar();
        form().pIdLista = QStringLiteral("1");
        llenar(QStringLiteral("779"), QStringLiteral("Algo"), QStringLiteral("10"), QStringLiteral("12"));
        // A category that does not exist yet is typed in each round. If the save created lookup
        // rows before it finished checking the boxes, nadaGrabado() would find this one.
        form().TxtDesc[0].Text = QStringLiteral("Rubro nuevo");
        // This has to follow llenar(), which would otherwise put the valid text back. Values and
        // messages are read as UTF-8 because some messages have accents.
        form().txtFields[c.caja].Text = QString::fromUtf8(c.valor);
        operatorScript().expect(QString::fromUtf8(c.mensaje), c.respuesta);
        form().CmdAlta_Click();
        EXPECT_EQ(operatorScript().pending(), 0);
        if (c.caja == Form::kDescripcion)
            form().txtFields[Form::kDescripcion].Text = QStringLiteral("x"); // nadaGrabado() looks for the typing
        nadaGrabado();
        EXPECT_FALSE(form().grabando()); // prices recalculate again
    }
}

TEST_P(SaveArticle, AnExistingBarCodeUpdatesTheArticleAndItsPrice)
{
    articulo(QStringLiteral("12"), QStringLiteral("7790001"), QStringLiteral("Agua"));
    // These values are stored before the article is loaded. The cost is not typed again later, so
    // the 80 expected after the save shows that a loaded value survives an update of other boxes.
    exec(QStringLiteral("UPDATE MA_ARTICULOS SET IdUnidad = '  UN', Costo = 80, Precio1 = 100"));
    // The list key is stored padded, as the save writes it, so the update has to match "   1"
    // although pIdLista is given as "1". The price starts at 100 here and in the article, and both
    // must end at 99,9. The insert leaves IdMoneda out, and the check below expects "   1" there
    // after the save.
    exec(QStringLiteral("INSERT INTO MA_PRECIOS (IdLista, IdArticulo, Precio1) VALUES ('   1', '%1', 100)")
             .arg(pad(QStringLiteral("12"), 25)));
    cargar();
    form().pIdLista = QStringLiteral("1");
    confirmar(Form::kCodigo, QStringLiteral("7790001"));
    // This stops the test if the bar code was not found, since the save would then register a new
    // article and the checks below would say nothing about updates.
    ASSERT_TRUE(form().articuloExistente());
    form().txtFields[Form::kDescripcion].Text = QStringLiteral("Agua D'Oro sin gas");
    form().txtFields[Form::kPrecio].Text = QStringLiteral("99,9");
    form().txtFields[Form::kTasaIVA].Text = QStringLiteral("21");
    form().TxtDesc[0].Text = QStringLiteral("Bebidas");
    form().CmdAlta_Click();

    ASSERT_FALSE(form().error());
    EXPECT_TRUE(form().pAceptar);
    EXPECT_EQ(count(QStringLiteral("MA_ARTICULOS")), 1);
    EXPECT_EQ(fila(QStringLiteral("SELECT Descripcion, Precio1, Costo, Tasaiva, IdUnidad, IdRubro, DesdeTrigger FROM "
                                  "V_MA_ARTICULOS")),
              QStringLiteral("Agua D'Oro sin gas|99,9|80|21|  UN|1000|Falso"));
    EXPECT_EQ(fila(QStringLiteral("SELECT Precio1, IdMoneda FROM V_MA_PRECIOS")), QStringLiteral("99,9|   1"));
    EXPECT_EQ(fila(QStringLiteral("SELECT Descripcion FROM V_TA_RUBROS WHERE IdRubro = '1000'")),
              QStringLiteral("Bebidas"));
}

// Rubro and Marca left empty, code and description: the article names none (NULL), and no
// lookup row with a blank key is made for them, whether the article is new or updated.
TEST_P(SaveArticle, EmptyLookupsMakeNoRowsAndNameNone)
{
    // The same entry is saved by both paths. What decides between them is whether a row with bar
    // code 7790001 is stored when confirmar() runs, which the assertion on articuloExistente()
    // pins down.
    for (const bool existente : {false, true}) {
        SCOPED_TRACE(existente ? "an update" : "a new article");
        exec(QStringLiteral("DELETE FROM MA_ARTICULOS"));
        // The price rows are cleared too: the first round leaves one, and the second reads
        // V_MA_PRECIOS without naming an article.
        exec(QStringLiteral("DELETE FROM MA_PRECIOS"));
        if (existente) {
            articulo(QStringLiteral("12"), QStringLiteral("7790001"), QStringLiteral("Agua"));
            exec(QStringLiteral("UPDATE MA_ARTICULOS SET IdUnidad = '  UN'"));
        }
        cargar();
        form().pIdLista = QStringLiteral("1");
        confirmar(Form::kCodigo, QStringLiteral("7790001"));
        ASSERT_EQ(form().articuloExistente(), existente);
        form().txtFields[Form::kDescripcion].Text = QStringLiteral("Agua");
        // Unit code and description both agree with the row SetUp() made, so the save has to use
        // that row and must not add another.
        form().txtFields[Form::kIdUnidad].Text = QStringLiteral("UN");
        form().TxtDesc[2].Text = QStringLiteral("Unidad");
        form().txtFields[Form::kPrecio].Text = QStringLiteral("10");
        form().CmdAlta_Click();

        ASSERT_FALSE(form().error());
        EXPECT_EQ(count(QStringLiteral("V_TA_RUBROS")), 0);
        EXPECT_EQ(count(QStringLiteral("V_TA_TIPOARTICULO")), 0);
        EXPECT_EQ(fila(QStringLiteral("SELECT IdUnidad FROM V_TA_UNIDAD")), QStringLiteral("  UN"));
        // A NULL is read back as <null>, which sets it apart from an empty or blank key. A blank
        // key here would name a lookup row that does not exist.
        EXPECT_EQ(fila(QStringLiteral("SELECT IdUnidad, IdRubro, IdTipo FROM V_MA_ARTICULOS")),
                  QStringLiteral("  UN|<null>|<null>"));
        if (existente) {
            EXPECT_EQ(fila(QStringLiteral("SELECT IdUnidad, Rubro FROM V_MA_PRECIOS")), QStringLiteral("  UN|<null>"));
        }
    }
}

TEST_P(SaveArticle, AnUpdateWritesAMissingPriceRowOfItsPaddedList)
{
    // No price row is stored for this article, in contrast to
    // AnExistingBarCodeUpdatesTheArticleAndItsPrice, so the update has to insert one for the list.
    articulo(QStringLiteral("12"), QStringLiteral("7790001"), QStringLiteral("Agua"));
    cargar();
    form().pIdLista = QStringLiteral("1");
    confirmar(Form::kCodigo, QStringLiteral("7790001"));
    form().txtFields[Form::kCosto].Text = QStringLiteral("50");
    form().txtFields[Form::kPrecio].Text = QStringLiteral("75,25");
    form().CmdAlta_Click();
    ASSERT_FALSE(form().error());
    // A row inserted by an update takes Nombre from the list and keeps the article's text in
    // DescripcionArticulo. Both are selected so that a swap would show.
    EXPECT_EQ(fila(QStringLiteral("SELECT IdLista, Nombre, Costo, Precio1, IdMoneda, TipoLista, DescripcionArticulo "
                                  "FROM V_MA_PRECIOS")),
              QStringLiteral("   1|Mayorista|50|75,25|   1|V|Agua"));
}

TEST_P(SaveArticle, AutomaticBarCodeComesFromTheRowNumber)
{
    // The setting is stored before cargar(), so the form is loaded with automatic bar codes
    // switched on.
    configurar(QStringLiteral("CodigoBarraAutomatico"), QStringLiteral("SI"));
    articulo(QStringLiteral("12"), QStringLiteral("7790001"), QStringLiteral("Agua"));
    // Id is the number of the row, not the article code 12, and is read before the save because
    // the expected bar code is built from it.
    const QString numero = scalar(QStringLiteral("SELECT Id FROM V_MA_ARTICULOS"));
    // With an empty number the expected value would be 25 blanks, and the comparison at the end
    // would prove nothing.
    ASSERT_FALSE(numero.isEmpty());
    cargar();
    confirmar(Form::kCodigo, QStringLiteral("7790001"));
    form().CmdAlta_Click();
    ASSERT_FALSE(form().error());
    // The bar code that found the article, 7790001, is replaced by the row number in 25
    // characters; for row 3 that would be 24 blanks and a 3.
    EXPECT_EQ(scalar(QStringLiteral("SELECT CodigoBarra FROM V_MA_ARTICULOS")), pad(numero, 25));
}

TEST_P(SaveArticle, RetailAndPurchasesProgram)
{
    // The two price classes choose the columns. With 3 for the supplier list and 2 for sales, the
    // cost 40 is expected in Costo and Precio3, and the price 60 in Precio2.
    configurar(QStringLiteral("RETAIL"), QStringLiteral("SI"));
    configurar(QStringLiteral("ClasePrecioListaProv"), QStringLiteral("3"));
    configurar(QStringLiteral("ClasePrecioVenta"), QStringLiteral("2"));
    // This global names the purchases program, and giving it the running executable's own name
    // makes the test count as that program. It is set before cargar() so that loading and saving
    // both run under it.
    articles::gProgramaCompras = platform::executableName().toUpper();
    cargar();
    EXPECT_FALSE(form().txtFields[Form::kPrecio].Visible);
    EXPECT_EQ(form().Label11Caption, QStringLiteral("Precio (Modificar Lista)"));
    form().pIdLista = QStringLiteral("2");
    // The blanks around the cost are dropped, " 40 " being stored as 40. The price box is hidden
    // in this mode, yet its text is still saved.
    llenar(QString(), QStringLiteral("Compra"), QStringLiteral(" 40 "), QStringLiteral("60"));
    form().CmdAlta_Click();
    ASSERT_FALSE(form().error());
    EXPECT_EQ(fila(QStringLiteral("SELECT Costo, Precio2, Precio3 FROM V_MA_ARTICULOS")), QStringLiteral("40|60|40"));
    EXPECT_EQ(fila(QStringLiteral("SELECT IdLista, Precio2 FROM V_MA_PRECIOS")), QStringLiteral("   2|60"));
    // the row is written as a purchase list (the view shows the type of the list's header)
    EXPECT_EQ(articles::sql::tipoLista(), QStringLiteral("C"));
    // tipoLista() follows the global at the moment of the call: with another name the answer
    // changes from C to V without the form being loaded again.
    articles::gProgramaCompras = QStringLiteral("otro programa");
    EXPECT_EQ(articles::sql::tipoLista(), QStringLiteral("V"));
}

TEST_P(SaveArticle, ANewArticleSavedByUpdateTakesSharedEquivalences)
{
    // The two equivalences belong to another article and differ in ParaTodos. The new article must
    // receive the one marked 1, with its coefficient 12, and not the one marked 0.
    exec(QStringLiteral("INSERT INTO S_TA_EQUIV (IdArticulo, IdUnidad, IdUnidad_Equiv, Coeficiente, ParaTodos) "
                        "VALUES ('%1', '  UN', '  CJ', 12, 1)")
             .arg(pad(QStringLiteral("OTRO"), 25)));
    exec(QStringLiteral("INSERT INTO S_TA_EQUIV (IdArticulo, IdUnidad, IdUnidad_Equiv, Coeficiente, ParaTodos) "
                        "VALUES ('%1', '  UN', '  PK', 6, 0)")
             .arg(pad(QStringLiteral("OTRO"), 25)));
    cargar();
    form().pIdLista = QStringLiteral("1");
    form().txtFields[Form::kIdArticulo].Text = QStringLiteral("77");
    llenar(QStringLiteral("77"), QStringLiteral("Caja"), QStringLiteral("5"), QStringLiteral("9"));
    // The unit is given by its description alone, and the save has to find the key "  UN" from it.
    form().TxtDesc[2].Text = QStringLiteral("Unidad");
    // ActualizarDatos() is called directly here, without a bar code confirmed or the button
    // pressed, so the flags that say whether the article is new have to be set by hand first.
    form().setArticuloNuevo(true);
    form().setArticuloExistente(false);
    form().ActualizarDatos();
    ASSERT_FALSE(form().error());
    EXPECT_EQ(fila(QStringLiteral("SELECT IdArticulo, IdUnidad, Descripcion FROM V_MA_ARTICULOS")),
              pad(QStringLiteral("77"), 25) + QStringLiteral("|  UN|Caja"));
    EXPECT_EQ(
        fila(QStringLiteral("SELECT IdUnidad_Equiv, Coeficiente, ParaTodos FROM S_TA_EQUIV WHERE IdArticulo = '%1'")
                 .arg(pad(QStringLiteral("77"), 25))),
        QStringLiteral("  CJ|12|Verdadero"));
    EXPECT_EQ(fila(QStringLiteral("SELECT IdLista, Nombre, Precio1 FROM V_MA_PRECIOS")),
              QStringLiteral("   1|Mayorista|9"));
}

TEST_P(SaveArticle, AFailedUpdateKeepsTheFormAndReportsIt)
{
    articulo(QStringLiteral("12"), QStringLiteral("7790001"), QStringLiteral("Agua"));
    cargar();
    confirmar(Form::kCodigo, QStringLiteral("7790001"));
    form().txtFields[Form::kDescripcion].Text = QString(101, QLatin1Char('x')); // longer than the column
    // The script looks for 8152, SQL Server's error number for text that would be truncated, so
    // the engine's own error has to reach the operator.
    operatorScript().expect(QStringLiteral("8152"), platform::vbOK);
    form().CmdAlta_Click();
    EXPECT_TRUE(form().error());
    EXPECT_FALSE(form().pAceptar);
    EXPECT_EQ(ocultado(), 0);
    // The stored description must still be the old one, while the box keeps its 101 characters for
    // the operator to shorten.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Descripcion FROM V_MA_ARTICULOS")), QStringLiteral("Agua"));
    EXPECT_EQ(caja(Form::kDescripcion).size(), 101);
}

// A new bar code confirmed, then a stored one typed over it and F2 at once: the save works
// on the stored article the box names, with what the form shows; no price row of nobody's.
TEST_P(SaveArticle, F2SavesTheArticleTheBarCodeNamesNow)
{
    articulo(QStringLiteral("12"), QStringLiteral("7790001"), QStringLiteral("Agua"));
    cargar();
    form().pIdLista = QStringLiteral("1");
    confirmar(Form::kCodigo, QStringLiteral("7790999"));
    // Confirming an unknown bar code leaves the form marked as holding a new article. This state
    // is out of date once the other bar code is typed, which is the situation under test.
    ASSERT_TRUE(form().articuloNuevo());
    form().txtFields[Form::kDescripcion].Text = QStringLiteral("Agua mineral");
    form().txtFields[Form::kPrecio].Text = QStringLiteral("55");
    // The change event alone alters the text and leaves out the Enter that would load the article.
    // The save therefore has to look the bar code up again; relying on the earlier mark would
    // register a second article, and the count of 1 below rules that out.
    form().txtFields_Change(Form::kCodigo, QStringLiteral("7790001")); // typed, no Enter
    form().CmdAlta_Click();

    ASSERT_FALSE(form().error());
    EXPECT_TRUE(form().pAceptar);
    EXPECT_EQ(count(QStringLiteral("MA_ARTICULOS")), 1);
    EXPECT_EQ(fila(QStringLiteral("SELECT IdArticulo, Descripcion, Precio1 FROM V_MA_ARTICULOS")),
              pad(QStringLiteral("12"), 25) + QStringLiteral("|Agua mineral|55"));
    // The price row must belong to article 12. One written with the code the form held before the
    // lookup would be tied to no article.
    EXPECT_EQ(fila(QStringLiteral("SELECT IdArticulo, Precio1 FROM V_MA_PRECIOS")),
              pad(QStringLiteral("12"), 25) + QStringLiteral("|55"));
    EXPECT_EQ(count(QStringLiteral("MA_PRECIOS")), 1);
}

// An update whose article code is blank or names no stored article changes no row: it is a
// failed save, told as such, and the form keeps what was typed.
TEST_P(SaveArticle, AnUpdateOfNoStoredArticleIsAFailure)
{
    const struct {
        const char *nombre;
        const char *id;
        const char *mensaje;
    } casos[] = {
        {"blank code", "  ", "Falta el código del artículo a modificar"},
        {"unknown code", "999", "El artículo 999 no existe en la base"},
    };
    articulo(QStringLiteral("12"), QStringLiteral("7790001"), QStringLiteral("Agua"));
    cargar();
    form().pIdLista = QStringLiteral("1");
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Loading the article again puts back its code and description, which the previous round
        // overwrote, and marks it as existing before the code is spoiled.
        confirmar(Form::kCodigo, QStringLiteral("7790001"));
        ASSERT_TRUE(form().articuloExistente());
        form().txtFields[Form::kIdArticulo].Text = QString::fromLatin1(c.id);
        form().txtFields[Form::kDescripcion].Text = QStringLiteral("Otra cosa");
        operatorScript().expect(QString::fromUtf8(c.mensaje), platform::vbOK);
        // ActualizarDatos() is called directly because CmdAlta_Click() goes by the bar code in the
        // box, as F2SavesTheArticleTheBarCodeNamesNow shows, while these cases are about the
        // article code.
        form().ActualizarDatos();
        EXPECT_TRUE(form().error());
        EXPECT_EQ(fila(QStringLiteral("SELECT Descripcion FROM V_MA_ARTICULOS")), QStringLiteral("Agua"));
        EXPECT_EQ(count(QStringLiteral("MA_PRECIOS")), 0);
        EXPECT_EQ(caja(Form::kDescripcion), QStringLiteral("Otra cosa"));
        // The focus must end on the article code, the box whose content stopped the save.
        EXPECT_EQ(ultimoFoco(), (articles::Control{articles::Control::Tipo::txtFields, Form::kIdArticulo}));
    }
}

// Another bar code is another article: nothing of the one shown before passes on to it.
TEST_P(SaveArticle, ANewBarCodeStartsFromAClearForm)
{
    articulo(QStringLiteral("12"), QStringLiteral("7790001"), QStringLiteral("Agua"));
    // The columns get values that differ from those of a new article, so anything carried over
    // would be noticed in a box or in the stored row.
    exec(QStringLiteral("UPDATE MA_ARTICULOS SET IdUnidad = '  UN', Costo = 80, Precio1 = 100, Tasaiva = 10.5, "
                        "Exento = 1, CuentaProveedor = 'PROV1', CodigoArtProveedor = '%1'")
             .arg(pad(QStringLiteral("P-77"), 25)));
    // The reduced rate has to be configured as well, since a rate that is not enabled is refused,
    // as BadInputSavesNothing shows for 7.
    configurar(QStringLiteral("PIVAREC"), QStringLiteral("10.5"));
    cargar();
    form().pIdLista = QStringLiteral("1");
    confirmar(Form::kCodigo, QStringLiteral("7790001"));
    // These assertions make sure that the first article really filled the boxes; otherwise finding
    // them empty later would prove nothing.
    ASSERT_EQ(caja(Form::kCuentaProveedor), QStringLiteral("PROV1"));
    ASSERT_EQ(caja(Form::kTasaIVA), QStringLiteral("10,5"));
    // A margin typed by hand does not come from the stored row, so it checks that typed values are
    // dropped together with loaded ones.
    form().txtFields[Form::kUtl_P1].Text = QStringLiteral("25");
    form().ChkExento = articles::Marca::Checked;

    confirmar(Form::kCodigo, QStringLiteral("7790002"));
    ASSERT_TRUE(form().articuloNuevo());
    // Going over the boxes by index also covers ones this test does not name. The two exceptions
    // are the bar code just confirmed and the rate, and DataField tells which box failed.
    for (int i = 0; i < form().txtFields.size(); ++i) {
        if (i == Form::kCodigo)
            EXPECT_EQ(caja(i), QStringLiteral("7790002"));
        else if (i == Form::kTasaIVA)
            EXPECT_EQ(caja(i), QStringLiteral("21")); // back to the configured rate
        else
            EXPECT_EQ(caja(i), QString()) << form().txtFields[i].DataField.toStdString();
    }
    for (const articles::CajaTexto &d : form().TxtDesc)
        EXPECT_EQ(d.Text, QString());
    EXPECT_EQ(form().lblDesc[4].Caption, QStringLiteral("..."));
    EXPECT_EQ(form().ChkExento, articles::Marca::Unchecked);
    // The remembered cost and price are not visible in a box, so they are compared separately with
    // a default amount.
    EXPECT_EQ(form().costoRecordado(), articles::Importe());
    EXPECT_EQ(form().precioRecordado(), articles::Importe());

    form().txtFields[Form::kDescripcion].Text = QStringLiteral("Soda");
    form().CmdAlta_Click();
    ASSERT_FALSE(form().error());
    // none of the last article's values, its flag included; the rate the box showed is stored
    EXPECT_EQ(fila(QStringLiteral("SELECT Descripcion, CuentaProveedor, CodigoArtProveedor, Costo, Precio1, Tasaiva, "
                                  "Exento FROM V_MA_ARTICULOS WHERE CodigoBarra = '%1'")
                       .arg(pad(QStringLiteral("7790002"), 25))),
              QStringLiteral("Soda||") + pad(QString(), 25) + QStringLiteral("|0|0|21|Falso"));
}

// Tests written with TEST_P run once their suite is instantiated with parameters, which here are
// the database engines.
IMAESTROS_DATABASE_TESTS(SaveArticle);

} // namespace
