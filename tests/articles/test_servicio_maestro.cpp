// The master-article web service, asked over real HTTP: a small server on 127.0.0.1 answers.

#include "FormaArticulo.h"
#include "ServidorHttp.h"
#include "tests/support/WidgetTest.h"

#include "articles/ArticuloMaestro.h"
#include "articles/ClienteHttp.h"

#include "tests/core/QtPrint.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

using articles::ArticuloMaestro;
using Estado = articles::ArticuloMaestro::Estado;
using Form = articles::FrmArtAltaModelo;
using Respuesta = ServidorHttp::Respuesta;

// Each test gets its own server and its own short limits, so the replies set and the requests
// recorded by one test do not reach the next.
class MasterService : public ::testing::Test {
protected:
    // Qt needs an application object before a test body can run the event loop that a request
    // waits on.
    void SetUp() override { testsupport::widgetApp(); }
    LimitesCortos m_limites;
    ServidorHttp m_servidor;
};

// One reply of the server and how it must be read. The four texts are compared as received, blanks
// included, and are ignored when the state is SinConexion.
struct Caso {
    const char *nombre;
    Respuesta respuesta;
    Estado estado;
    QString descripcion, rubro, marca, unidad;
};

// A reply counts as Encontrado only with a description that is not blank; from a list the first
// object is taken. A blank or null description is NoExiste, and a body with nothing but brackets
// and white space is Vacia. Another status than 200, broken JSON, text after the object other than
// a comment, a late reply or one that is too long all end as SinConexion, even where a description
// could have been picked out of the body.
TEST_F(MasterService, RepliesReadAsTheArticleOrAsNoUsableReply)
{
    // In the charset case the bytes D1 and FA are Ñ and ú in ISO-8859-1 and would not be valid
    // UTF-8 there. The literal is split after \xD1 because the "a" that follows is a hex digit and
    // would be read as part of the escape.
    const Caso casos[] = {
        {"found",
         {200,
          R"({"descripcion":"Yerba Mate 1 kg","descRubro":"Almacen","descMarca":"Playadito","descUnidad":"Kilo",)"
          R"("precio":12.5})"},
         Estado::Encontrado,
         QStringLiteral("Yerba Mate 1 kg"),
         QStringLiteral("Almacen"),
         QStringLiteral("Playadito"),
         QStringLiteral("Kilo")},
        {"found as a list",
         {200, R"([{"descripcion":"Galletitas","descRubro":"Almacen"},{"descripcion":"Otra"}])"},
         Estado::Encontrado,
         QStringLiteral("Galletitas"),
         QStringLiteral("Almacen"),
         QString(),
         QString()},
        {"brackets in the texts",
         {200, R"([{"descripcion":"Pilas [AA] x4","descRubro":"[Electro]","descMarca":"]"}])"},
         Estado::Encontrado,
         QStringLiteral("Pilas [AA] x4"),
         QStringLiteral("[Electro]"),
         QStringLiteral("]"),
         QString()},
        {"null, number and untrimmed text",
         {200, R"({"descripcion":" Te verde ","descRubro":null,"descMarca":1234,"descUnidad":null})"},
         Estado::Encontrado,
         QStringLiteral(" Te verde "),
         QString(),
         QStringLiteral("1234"),
         QString()},
        {"charset of the reply",
         {200,
          QByteArray("{\"descripcion\":\"\xD1"
                     "and\xFA\"}"),
          "application/json; charset=iso-8859-1"},
         Estado::Encontrado,
         QStringLiteral("Ñandú"),
         QString(),
         QString(),
         QString()},
        {"not found",
         {200, R"({"descripcion":"   ","descRubro":"Almacen"})"},
         Estado::NoExiste,
         QStringLiteral("   "),
         QStringLiteral("Almacen"),
         QString(),
         QString()},
        {"null description", {200, R"({"descripcion":null})"}, Estado::NoExiste, {}, {}, {}, {}},
        {"empty", {200, ""}, Estado::Vacia, {}, {}, {}, {}},
        {"only brackets", {200, " [ ] \r\n"}, Estado::Vacia, {}, {}, {}, {}},
        {"500 with HTML",
         {500, "<html><body>Internal error</body></html>", "text/html"},
         Estado::SinConexion,
         {},
         {},
         {},
         {}},
        {"404 with the object", {404, R"({"descripcion":"Yerba"})"}, Estado::SinConexion, {}, {}, {}, {}},
        {"HTML with 200",
         {200, "<html><body>Mantenimiento</body></html>", "text/html"},
         Estado::SinConexion,
         {},
         {},
         {},
         {}},
        {"an object for a text", {200, R"({"descripcion":{"es":"Yerba"}})"}, Estado::SinConexion, {}, {}, {}, {}},
        {"cut short", {200, R"({"descripcion":"Truncado","descRubro":"R)"}, Estado::SinConexion, {}, {}, {}, {}},
        {"list cut short", {200, R"([{"descripcion":"Yerba"},)"}, Estado::SinConexion, {}, {}, {}, {}},
        {"garbage after the object",
         {200, R"({"descripcion":"Yerba"} <br>Warning)"},
         Estado::SinConexion,
         {},
         {},
         {},
         {}},
        {"a second object",
         {200, R"({"descripcion":"Yerba"}{"descripcion":"Otra"})"},
         Estado::SinConexion,
         {},
         {},
         {},
         {}},
        {"an invalid literal",
         {200, R"({"descripcion":"Yerba","descRubro":nul})"},
         Estado::SinConexion,
         {},
         {},
         {},
         {}},
        {"blanks and a comment after the object",
         {200, "{\"descripcion\":\"Yerba\"} // fin\r\n"},
         Estado::Encontrado,
         QStringLiteral("Yerba"),
         QString(),
         QString(),
         QString()},
        {"slower than the time-out",
         {200, R"({"descripcion":"Tarde"})", "application/json", 3000},
         Estado::SinConexion,
         {},
         {},
         {},
         {}},
        {"longer than allowed",
         {200, "{\"descripcion\":\"" + QByteArray(100 * 1024, 'x') + "\"}"},
         Estado::SinConexion,
         {},
         {},
         {},
         {}},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // The path stays the same in every round and only its reply changes, so a difference in
        // the result comes from the reply alone.
        m_servidor.responder("/articulos/779", caso.respuesta);
        const ArticuloMaestro a = articles::ConsultarArticuloMaestro(m_servidor.direccion("/articulos/"), "779");
        EXPECT_EQ(a.estado, caso.estado);
        // The error text and the state go together: the text is filled exactly when the state is
        // SinConexion. NoExiste and Vacia are proper answers and leave it empty.
        EXPECT_EQ(a.error.isEmpty(), caso.estado != Estado::SinConexion) << a.error.toStdString();
        if (caso.estado == Estado::SinConexion)
            continue;
        EXPECT_EQ(a.descripcion, caso.descripcion);
        EXPECT_EQ(a.descRubro, caso.rubro);
        EXPECT_EQ(a.descMarca, caso.marca);
        EXPECT_EQ(a.descUnidad, caso.unidad);
    }
}

// The code is appended to the base as it stands, with no slash put in between: "/articulos" and
// "779" give "/articulos779". A configured base therefore has to end in its own slash or, for a
// query, in something like "codigo=".
TEST_F(MasterService, TheBarCodeIsTrimmedPercentEncodedAndGluedToTheBase)
{
    // Outer blanks go, inner ones are encoded: in "77 9/ñ?#&%" the blank becomes %20, the slash
    // %2F and ñ its two UTF-8 bytes %C3%B1. Encoding ?, # and & keeps the code from starting a
    // query or a fragment, and encoding % itself keeps it from being read as an escape.
    const struct {
        const char *base;
        QString codigo;
        QByteArray pedido;
    } casos[] = {
        {"/articulos/", QStringLiteral(" 7790001 "), "/articulos/7790001"},
        {"/articulos", QStringLiteral("779"), "/articulos779"},
        {"/a/", QStringLiteral("77 9/ñ?#&%"), "/a/77%209%2F%C3%B1%3F%23%26%25"},
        {"/a?codigo=", QStringLiteral("7+8=9"), "/a?codigo=7%2B8%3D9"},
        {"/a/", QStringLiteral("../../etc"), "/a/..%2F..%2Fetc"},
    };
    // The result is dropped because only the request line that reached the server matters here.
    for (const auto &caso : casos) {
        (void)articles::ConsultarArticuloMaestro(m_servidor.direccion(QString::fromLatin1(caso.base)), caso.codigo);
        // Calling last() on an empty list is not allowed, so the test stops here if nothing
        // arrived.
        ASSERT_FALSE(m_servidor.pedidos().isEmpty());
        EXPECT_EQ(m_servidor.pedidos().last(), caso.pedido);
    }
}

// A refused connection, a scheme other than HTTP and an address with no scheme must all end as
// SinConexion with an error text.
TEST_F(MasterService, NoServerOrNoHttpAddressIsNoUsableReply)
{
    QElapsedTimer reloj;
    reloj.start();
    for (const QString &base : {ServidorHttp::direccionCerrada(QStringLiteral("/articulos/")),
                                QStringLiteral("file:///etc/"), QStringLiteral("sin esquema/")}) {
        SCOPED_TRACE(base.toStdString());
        const ArticuloMaestro a = articles::ConsultarArticuloMaestro(base, QStringLiteral("passwd"));
        EXPECT_EQ(a.estado, Estado::SinConexion);
        EXPECT_FALSE(a.error.isEmpty());
    }
    // The limit is for the three addresses together.
    EXPECT_LT(reloj.elapsed(), 1000); // refused at once, not waited for
}

// The server holds its reply for 5000 ms while the limit in force is 400 ms, as the expected
// message says.
TEST_F(MasterService, ASlowServerIsGivenUpAtTheTotalTimeOut)
{
    m_servidor.responder("/lento", {200, R"({"descripcion":"Tarde"})", "application/json", 5000});
    QElapsedTimer reloj;
    reloj.start();
    // Asked one level below ConsultarArticuloMaestro, to see the message of the failed result
    // itself.
    const auto respuesta = articles::ObtenerHttp(QUrl(m_servidor.direccion(QStringLiteral("/lento"))));
    EXPECT_LT(reloj.elapsed(), 2000);
    // The lower bound proves that the client really waited instead of failing at once; it sits a
    // little under 400 ms to allow for timer tolerance.
    EXPECT_GE(reloj.elapsed(), 350);
    // The message belongs to a failed result, so the test must not go on to read it after a
    // success.
    ASSERT_FALSE(respuesta);
    EXPECT_TRUE(respuesta.message().contains(QStringLiteral("sin respuesta completa después de 400 ms")))
        << respuesta.message().toStdString();
}

// ---------------------------------------------------------------- the form's query

class MasterServiceForm : public ArticleFormTest {
protected:
    void SetUp() override
    {
        // Comes before the base SetUp, so the application object is there for whatever that sets
        // up.
        testsupport::widgetApp();
        ArticleFormTest::SetUp();
    }
    void configurarServicio(const QString &base)
    {
        // The blanks around the address are deliberate: the form has to trim the configured value,
        // or the request would not arrive at the expected path.
        configurar(QStringLiteral("WSArticulos"), QStringLiteral("  ") + base + QStringLiteral(" "));
    }
    LimitesCortos m_limites;
    ServidorHttp m_servidor;
};

// Runs the whole way from the bar code box to the filled form: the service answers with
// descriptions, and the form turns them into the codes of its own tables.
TEST_P(MasterServiceForm, ANewBarCodeGetsTheDescriptionCodesAndLabelsOfTheService)
{
    // The category exists beforehand, so its description must lead to the stored code "  10".
    rubro(QStringLiteral("  10"), QStringLiteral("Almacen"));
    // The list form, the brackets inside the description and the apostrophe in the brand each have
    // to survive the reading of the reply and the SQL that follows.
    m_servidor.responder("/maestro/7790001",
                         {200,
                          R"([{"descripcion":"Yerba [1 kg]","descRubro":"Almacen","descMarca":"Playa'dito",)"
                          R"("descUnidad":"Kilo"}])"});
    configurarServicio(m_servidor.direccion(QStringLiteral("/maestro/")));
    cargar();
    confirmar(Form::kCodigo, QStringLiteral("7790001"));

    // Comparing the whole list also proves that confirming the code asks the service just once.
    EXPECT_EQ(m_servidor.pedidos(), QList<QByteArray>{"/maestro/7790001"});
    EXPECT_EQ(caja(Form::kDescripcion), QStringLiteral("Yerba [1 kg]"));
    EXPECT_EQ(form().LblProceso, QStringLiteral("Encontrado..."));
    EXPECT_EQ(form().LblProcesoBackColor, 0xFF00);
    EXPECT_EQ(caja(Form::kIdRubro), QStringLiteral("  10"));
    // The brand arrives as "Playa'dito" but is looked up as "Playadito", the spelling under which
    // the form stored it.
    const QString tipo = scalar(QStringLiteral("SELECT IdTipo FROM V_TA_TIPOARTICULO WHERE Descripcion = 'Playadito'"));
    EXPECT_FALSE(tipo.isEmpty()); // made from the description, without its apostrophe
    EXPECT_EQ(caja(Form::kIdTipo), tipo);
    EXPECT_EQ(caja(Form::kIdUnidad),
              scalar(QStringLiteral("SELECT IdUnidad FROM V_TA_UNIDAD WHERE Descripcion = 'Kilo'")));
    const QStringList esperadas = {QStringLiteral("Almacen"), QStringLiteral("Playadito"), QStringLiteral("Kilo")};
    // Index 0 is the category, 1 the brand and 2 the unit; label and text box show the same
    // description.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(form().lblDesc[i].Caption, esperadas[i]);
        EXPECT_EQ(form().TxtDesc[i].Text, esperadas[i]);
    }
    // Data from the service does not make the article an existing one: it is still new to this
    // database.
    EXPECT_TRUE(form().articuloNuevo());
}

// A reply that brings no article, with the text and colour the form must show for it. For the
// refused case the reply is not used.
struct Fallida {
    const char *nombre;
    Respuesta respuesta;
    bool servidor; // false: nobody listens
    QString proceso;
    int color;
};

// Two outcomes are told apart: the service answered that it has no such article, or no usable
// answer came. An unreadable 200 reply falls in the second group and gets the same message as a
// refused connection.
TEST_P(MasterServiceForm, AnswersWithoutTheArticleSetTheErrorAndSayWhy)
{
    const QString noExiste = QStringLiteral("Actualmente el codigo informado no existe en la base maestra");
    const QString noConecta = QStringLiteral("NO SE PUDO CONECTAR AL WEB SERVICE DE ARTICULOS");
    const Fallida casos[] = {
        {"not found", {200, R"({"descripcion":""})"}, true, noExiste, 0xFFFFFF},
        {"empty", {200, "[]"}, true, noExiste, 0xFFFFFF},
        {"500 with HTML", {500, "<html>Error</html>", "text/html"}, true, noConecta, 0xFFFF},
        {"not JSON", {200, "Servicio suspendido"}, true, noConecta, 0xFFFF},
        {"too slow", {200, R"({"descripcion":"Tarde"})", "application/json", 3000}, true, noConecta, 0xFFFF},
        {"refused", {}, false, noConecta, 0xFFFF},
    };
    cargar();
    for (const Fallida &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        m_servidor.responder("/m/779", caso.respuesta);
        // The address from the round before is removed, so the form can only find the one set
        // next.
        exec(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'WSArticulos'"));
        configurarServicio(caso.servidor ? m_servidor.direccion(QStringLiteral("/m/"))
                                         : ServidorHttp::direccionCerrada(QStringLiteral("/m/")));
        // Both start at the values of a success, so what is checked below must have been set by
        // the call.
        bool error = false;
        QString mensaje;
        // Called directly instead of through the bar code box, to see the returned text, the flag
        // and the message together. The same message must also appear on the form.
        EXPECT_EQ(form().ObtenerDescMaestra(QStringLiteral("779"), error, mensaje), QString());
        EXPECT_TRUE(error);
        EXPECT_EQ(mensaje, caso.proceso);
        EXPECT_EQ(form().LblProceso, caso.proceso);
        EXPECT_EQ(form().LblProcesoBackColor, caso.color);
        // A failed query must not leave any category code in the form.
        EXPECT_EQ(caja(Form::kIdRubro), QString());
    }
    EXPECT_EQ(operatorScript().asked().size(), 0); // no dialog on any of them
}

// TEST_P bodies run only for the parameter values of an instantiation, so the suite needs this
// line to run at all.
IMAESTROS_DATABASE_TESTS(MasterServiceForm);

} // namespace
