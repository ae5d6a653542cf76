// Field validation of the article form, per data field, over the suite's database.

#include "FormaArticulo.h"

#include "tests/core/QtPrint.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using articles::Control;
using Form = articles::FrmArtAltaModelo;

// Every test starts from the same tax rates, accounts, unit, category and brand, with the form
// already loaded. The accounts differ in their kind, which is what the supplier check looks at.
class FieldValidation : public ArticleFormTest {
protected:
    void SetUp() override
    {
        ArticleFormTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so control
        // comes back here. Without this check the inserts below would run without the set-up they
        // rely on.
        if (IsSkipped() || HasFatalFailure())
            return;
        configurar(QStringLiteral("PIVA"), QStringLiteral("21"));
        // Rates are configured with a decimal comma; the table below also types this one with a
        // point.
        configurar(QStringLiteral("PIVAREC"), QStringLiteral("10,5"));
        cuenta(QStringLiteral("PROV1"), QStringLiteral("P1"), QStringLiteral("Proveedor Uno"), QStringLiteral("PR"));
        // The kind is in lower case to show that the comparison ignores case.
        cuenta(QStringLiteral("PROV2"), QStringLiteral("P2"), QStringLiteral("Proveedor Dos"), QStringLiteral("pr"));
        cuenta(QStringLiteral("CLI1"), QStringLiteral("C1"), QStringLiteral("Cliente"), QStringLiteral("CL"));
        // A null text as the kind: this account exists but must be turned down as a supplier.
        cuenta(QStringLiteral("NULO"), QStringLiteral("N1"), QStringLiteral("Sin tipo"), QString());
        cuenta(QStringLiteral("OTRO"), QStringLiteral("O1"), QStringLiteral("Otro"), QStringLiteral("XX"));
        // Codes are stored right-aligned in four characters, while the table types them without
        // the blanks ("UN", "10"), so the form has to pad before it searches.
        unidad(QStringLiteral("  UN"), QStringLiteral("Unidad"));
        rubro(QStringLiteral("  10"), QStringLiteral("Bebidas"));
        tipo(QStringLiteral("  20"), QStringLiteral("Marca X"));
        // Comes last, so the form loads with the configuration and the tables already filled.
        cargar();
    }
};

// One value typed into one box and what must follow: the message, the answer given to it, the
// error flag and, if set, an extra check of the form or the focus.
struct Caso {
    const char *nombre;
    int caja;
    const char *valor;
    const char *mensaje; // a fragment of the message shown, or nullptr for none
    // Used only when a message is expected.
    int respuesta;
    bool error;
    // Runs after the value is confirmed and the common checks are done, so it sees the final state
    // of the form.
    std::function<void(FieldValidation &, Form &)> comprobar;
};

TEST_P(FieldValidation, Table)
{
    const auto foco = [](Control::Tipo tipo, int indice) { return Control{tipo, indice}; };
    // A tax rate passes several gates in turn. Blank and 0 are let through unchecked, a value
    // outside 0 to 100 gets the range message, and one inside must be among the configured rates:
    // 100 is in range but refused, 21 and 10,5 pass. Amounts are first checked for being a number,
    // then for size and sign, each with its own message that names the box.
    const Caso casos[] = {
        {"blank rate", Form::kTasaIVA, "", nullptr, 0, false, nullptr},
        {"rate 0 is not checked", Form::kTasaIVA, "0", nullptr, 0, false, nullptr},
        {"rate below 0", Form::kTasaIVA, "-1", "Mayor o Igual a 0 y menor o igual a 100", 1, true, nullptr},
        {"rate above 100", Form::kTasaIVA, "101", "Mayor o Igual a 0 y menor o igual a 100", 1, true, nullptr},
        {"rate 100 is not configured", Form::kTasaIVA, "100", "no habilitada en configuración", 1, true, nullptr},
        {"the general rate", Form::kTasaIVA, "21", nullptr, 0, false, nullptr},
        {"another configured rate", Form::kTasaIVA, "10,5", nullptr, 0, false, nullptr},
        {"a rate typed with a point", Form::kTasaIVA, "10.5", nullptr, 0, false, nullptr},
        // an amount that is not one is told in the form's words; the box keeps the focus
        {"a rate that is not a number", Form::kTasaIVA, "abc", "Alicuota de IVA debe ser un número", 1, true,
         [&foco](FieldValidation &t, Form &) {
             EXPECT_EQ(t.ultimoFoco(), foco(Control::Tipo::txtFields, Form::kTasaIVA));
         }},
        {"a cost that is not a number", Form::kCosto, "12 pesos", "Costo debe ser un número, por ejemplo 1.234,56", 1,
         true, nullptr},
        {"a price that is not a number", Form::kPrecio, "1,2,3", "Precio de venta debe ser un número", 1, true,
         nullptr},
        {"a markup that is not a number", Form::kUtl_P1, "x", "Utilidad debe ser un número", 1, true, nullptr},
        {"an amount too large", Form::kCosto, "99999999999999999", "Costo: el importe es demasiado grande", 1, true,
         nullptr},
        // no article costs or sells below zero; the box keeps the focus
        {"a negative cost", Form::kCosto, "-1", "Costo no puede ser negativo (se ingresó -1)", 1, true,
         [&foco](FieldValidation &t, Form &) {
             EXPECT_EQ(t.ultimoFoco(), foco(Control::Tipo::txtFields, Form::kCosto));
         }},
        {"a negative price", Form::kPrecio, "-5", "Precio de venta no puede ser negativo", 1, true, nullptr},
        {"a price of 0 is a price", Form::kPrecio, "0", nullptr, 0, false, nullptr},
        {"a known unit shows its description", Form::kIdUnidad, "UN", nullptr, 0, false,
         [](FieldValidation &, Form &f) {
             // Index 2 is the unit, both among the labels and among the description boxes.
             EXPECT_EQ(f.lblDesc[2].Caption, QStringLiteral("Unidad"));
             EXPECT_EQ(f.TxtDesc[2].Text, QStringLiteral("Unidad"));
         }},
        {"an unknown unit asks for its description", Form::kIdUnidad, "ZZ", nullptr, 0, false,
         [&foco](FieldValidation &t, Form &f) {
             // An unknown unit is not an error: no message appears, and the focus goes to the
             // empty description box so that the operator can describe the new unit.
             EXPECT_EQ(t.ultimoFoco(), foco(Control::Tipo::TxtDesc, 2));
             EXPECT_EQ(f.TxtDesc[2].Text, QString());
         }},
        {"an empty unit is never found", Form::kIdUnidad, "", nullptr, 0, false,
         [&foco](FieldValidation &t, Form &) { EXPECT_EQ(t.ultimoFoco(), foco(Control::Tipo::TxtDesc, 2)); }},
        {"a known category", Form::kIdRubro, "10", nullptr, 0, false,
         [](FieldValidation &, Form &f) { EXPECT_EQ(f.TxtDesc[0].Text, QStringLiteral("Bebidas")); }},
        {"a known brand", Form::kIdTipo, "20", nullptr, 0, false,
         [](FieldValidation &, Form &f) { EXPECT_EQ(f.TxtDesc[1].Text, QStringLiteral("Marca X")); }},
        {"an unknown account", Form::kCuentaProveedor, "NOPE", "El Codigo Ingresado es inexistente!!!", 1, true,
         nullptr},
        {"the unknown account is named with its box", Form::kCuentaProveedor, "NOPE",
         "El Codigo Ingresado es inexistente!!!\r\nCodigo Proveedor: \"NOPE\"", 1, true, nullptr},
        {"a supplier by its optional code", Form::kCuentaProveedor, "P1", nullptr, 0, false,
         [&foco](FieldValidation &t, Form &f) {
             // The account was typed by its optional code P1, and the box must end up with the
             // main code PROV1.
             EXPECT_EQ(f.txtFields[Form::kCuentaProveedor].Text, QStringLiteral("PROV1"));
             EXPECT_EQ(f.lblDesc[4].Caption, QStringLiteral("Proveedor Uno"));
             EXPECT_EQ(t.ultimoFoco(), foco(Control::Tipo::txtFields, Form::kCuentaProveedor));
         }},
        {"a supplier kind in lower case", Form::kCuentaProveedor, "PROV2", nullptr, 0, false, nullptr},
        {"a customer account is accepted", Form::kCuentaProveedor, "CLI1", nullptr, 0, false, nullptr},
        {"an account without a kind", Form::kCuentaProveedor, "NULO", "no Corresponde a un Proveedor ", 1, true,
         [](FieldValidation &, Form &f) {
             // The refused code stays in the box, so the operator can see and correct it.
             EXPECT_EQ(f.txtFields[Form::kCuentaProveedor].Text, QStringLiteral("NULO"));
         }},
        {"an account of another kind", Form::kCuentaProveedor, "O1", "no Corresponde a un Proveedor ", 1, true,
         nullptr},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Clears what the case before left in the form, so the order of the cases does not matter
        // to its values.
        form().Inicializa();
        // The counter keeps growing over the whole loop, so only the difference from this point
        // says what this case did.
        const int pases = pasesDeFoco();
        // The answer has to be queued before confirming, because the dialog opens and is answered
        // while confirmar is running.
        if (c.mensaje)
            operatorScript().expect(QString::fromUtf8(c.mensaje), c.respuesta);
        confirmar(c.caja, QString::fromUtf8(c.valor));
        EXPECT_EQ(form().error(), c.error);
        // Nothing may be left in the queue: an expected message that was not shown fails here.
        EXPECT_EQ(operatorScript().pending(), 0);
        // the focus moves on unless the check failed or sent it to a description box
        const bool aDescripcion = !focos() ? false : ultimoFoco().tipo == Control::Tipo::TxtDesc;
        // Reads as (error or description box) ? 0 : 1. "21" as a rate moves the focus on once,
        // while "101" fails and "ZZ" as a unit goes to its description, so both count 0.
        EXPECT_EQ(pasesDeFoco() - pases, c.error || aDescripcion ? 0 : 1);
        if (c.comprobar)
            c.comprobar(*this, form());
        if (c.error) {
            EXPECT_EQ(operatorScript().asked().last().title, QStringLiteral("Aviso al operador..."));
        }
    }
}

// A supplier's article code that is already stored brings a warning for a new article, but not for
// an existing one, which would otherwise be warned about its own code.
TEST_P(FieldValidation, SupplierArticleCodeWarnsOnlyForANewArticle)
{
    articulo(QStringLiteral("7"), QStringLiteral("7790"), QStringLiteral("Agua"));
    // The code is stored padded to 25 characters while the operator types "A-1", so the search has
    // to allow for the padding. With a single article in the table the update needs no condition.
    exec(QStringLiteral("UPDATE MA_ARTICULOS SET CuentaProveedor = 'PROV1', CodigoArtProveedor = '%1'")
             .arg(pad(QStringLiteral("A-1"), 25)));
    // Set directly rather than confirmed, so the supplier check does not run and only the article
    // code is under test.
    form().txtFields[Form::kCuentaProveedor].Text = QStringLiteral("PROV1");
    form().setArticuloExistente(false);
    operatorScript().expect(QStringLiteral("El Codigo Ingresado para ese proveedor ya existe!!!\r\nEs solo un aviso"),
                            platform::vbOK);
    confirmar(Form::kCodigoArtProveedor, QStringLiteral("A-1"));
    // The message is only a notice: the code is kept and no error is set.
    EXPECT_FALSE(form().error());
    EXPECT_EQ(operatorScript().asked().last().title, QStringLiteral("Atencion"));
    form().setArticuloExistente(true);
    confirmar(Form::kCodigoArtProveedor, QStringLiteral("A-1")); // no question this time
    confirmar(Form::kCodigoArtProveedor, QStringLiteral("B-2"));
    EXPECT_EQ(caja(Form::kCodigoArtProveedor), QStringLiteral("B-2"));
}

// Follows the three linked boxes: cost and markup give the price, and a typed price gives the
// markup back.
TEST_P(FieldValidation, CostPriceAndMarkupRecalculate)
{
    form().txtFields[Form::kUtl_P1].Text = QStringLiteral("30");
    confirmar(Form::kCosto, QStringLiteral("100"));
    EXPECT_EQ(caja(Form::kPrecio), QStringLiteral("130,00")); // no with-tax flag
    // A marker that no calculation could produce: if confirming the same cost recalculated, the
    // "x" would be overwritten.
    form().txtFields[Form::kPrecio].Text = QStringLiteral("x");
    confirmar(Form::kCosto, QStringLiteral("100")); // same cost: no recalculation
    EXPECT_EQ(caja(Form::kPrecio), QStringLiteral("x"));
    // 200 plus 30 % is 260; with the markup at 50 below it becomes 300.
    confirmar(Form::kCosto, QStringLiteral("200"));
    EXPECT_EQ(caja(Form::kPrecio), QStringLiteral("260,00"));
    confirmar(Form::kUtl_P1, QStringLiteral("50"));
    EXPECT_EQ(caja(Form::kPrecio), QStringLiteral("300,00"));
    // Now the calculation goes the other way: 250 over a cost of 200 is 25 % more, so the markup
    // changes and the price stays as typed.
    confirmar(Form::kPrecio, QStringLiteral("250"));
    EXPECT_EQ(caja(Form::kUtl_P1), QStringLiteral("25"));
    // The remembered price follows the one just confirmed.
    EXPECT_EQ(form().precioRecordado(), articles::Importe::desdeEntero(250));
}

// A markup that takes the price out of the amounts' range keeps the price the box had, and
// the operator is told why.
TEST_P(FieldValidation, APriceOutOfRangeKeepsThePreviousPrice)
{
    form().txtFields[Form::kUtl_P1].Text = QStringLiteral("30");
    confirmar(Form::kCosto, QStringLiteral("100"));
    ASSERT_EQ(caja(Form::kPrecio), QStringLiteral("130,00"));
    // The script must hold this answer before the cost is confirmed, since the message appears
    // during the recalculation.
    operatorScript().expect(QStringLiteral("El precio calculado no entra en el importe máximo admitido"), 1);
    // The cost itself is accepted, but with the markup of 30 % the price would be
    // 1.170.000.000.000.000, which is beyond the highest amount.
    confirmar(Form::kCosto, QStringLiteral("900.000.000.000.000"));
    EXPECT_EQ(caja(Form::kPrecio), QStringLiteral("130,00"));
    // The remembered price must stay at 130 as well, in step with the box.
    EXPECT_EQ(form().precioRecordado(), articles::Importe::desdeEntero(130));
}

TEST_P(FieldValidation, PricesIncludeTheTaxWhenConfigured)
{
    configurar(QStringLiteral("MaestroArticuloConIva"), QStringLiteral("si"));
    // The setting was changed after the form had loaded, so the form has to be initialised again
    // to take it up.
    form().Inicializa();
    EXPECT_TRUE(form().lblPreciosIvaVisible);
    form().txtFields[Form::kUtl_P1].Text = QStringLiteral("30");
    confirmar(Form::kCosto, QStringLiteral("100"));
    // 100 plus 30 % is 130, and the general rate of 21 % on top gives 157,30.
    EXPECT_EQ(caja(Form::kPrecio), QStringLiteral("157,30"));
    form().ChkExento = articles::Marca::Grayed; // greyed counts as exempt
    // Confirming the markup recalculates even though it is still 30, unlike an unchanged cost.
    // Being exempt takes the tax off again: 130,00.
    confirmar(Form::kUtl_P1, QStringLiteral("30"));
    EXPECT_EQ(caja(Form::kPrecio), QStringLiteral("130,00"));
}

// One box, two outcomes: a known bar code fills the form from the database, an unknown or blank
// one leaves a new article. The two flags must swap together.
TEST_P(FieldValidation, ABarCodeLoadsTheArticleOrStartsANewOne)
{
    // The apostrophe in the description must come through the load unchanged.
    articulo(QStringLiteral("12"), QStringLiteral("7790001"), QStringLiteral("Agua D'Oro"));
    exec(QStringLiteral("UPDATE MA_ARTICULOS SET IdUnidad = '  UN', IdRubro = '  10', idTipo = '  20', Costo = 80, "
                        "Precio1 = 100, Tasaiva = 10.5"));
    confirmar(Form::kCodigo, QStringLiteral("7790001"));
    EXPECT_TRUE(form().articuloExistente());
    EXPECT_FALSE(form().articuloNuevo());
    EXPECT_EQ(caja(Form::kIdArticulo), pad(QStringLiteral("12"), 25));
    EXPECT_EQ(caja(Form::kDescripcion), QStringLiteral("Agua D'Oro"));
    // A loaded price is shown as "100", without the two decimals that a calculated one gets.
    EXPECT_EQ(caja(Form::kPrecio), QStringLiteral("100"));
    EXPECT_EQ(caja(Form::kTasaIVA), QStringLiteral("10,5"));
    // The markup is not set by the update above but worked out on loading: 100 over a cost of 80
    // is 25 % more. The tax plays no part, since prices are not configured to include it.
    EXPECT_EQ(caja(Form::kUtl_P1), QStringLiteral("25"));
    EXPECT_EQ(form().CodArtNuevo, pad(QStringLiteral("12"), 25));
    EXPECT_EQ(form().TxtDesc[0].Text, QStringLiteral("Bebidas"));
    EXPECT_EQ(form().TxtDesc[1].Text, QStringLiteral("Marca X"));
    EXPECT_EQ(form().TxtDesc[2].Text, QStringLiteral("Unidad"));
    EXPECT_EQ(form().LblProceso, QStringLiteral("EL PRODUCTO YA EXISTE EN LA BASE DE DATOS"));

    // A code that is not found: nothing of the article shown before is kept.
    confirmar(Form::kCodigo, QStringLiteral("7790002"));
    EXPECT_TRUE(form().articuloNuevo());
    EXPECT_FALSE(form().articuloExistente());
    // These boxes were filled by the article loaded before, so an empty text proves that they were
    // cleared.
    for (const int i : {Form::kIdArticulo, Form::kDescripcion, Form::kIdUnidad, Form::kIdRubro, Form::kIdTipo})
        EXPECT_EQ(caja(i), QString()) << i;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(form().TxtDesc[i].Text, QString()) << i;
        EXPECT_EQ(form().lblDesc[i].Caption, QString()) << i;
    }
    // This suite configures no service address, so the search for the unknown code ends with this
    // notice. Only its beginning is compared.
    EXPECT_TRUE(form().LblProceso.startsWith(QStringLiteral("NO ESTA CONFIGURADO EL WEB SERVICE DE ARTICULOS")));

    // A code of blanks alone must not match any article and also starts a new one.
    confirmar(Form::kCodigo, QStringLiteral("   "));
    EXPECT_TRUE(form().articuloNuevo());
}

IMAESTROS_DATABASE_TESTS(FieldValidation);

} // namespace
