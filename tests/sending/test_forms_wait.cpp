// The sending and reception forms while their run waits for another run of the database (its
// run lock): Esc, Cerrar or the close box, and Yes to the question, end the wait at once; the
// run wrote nothing, so no row is left that a later question cannot find, and the form closes.

#include "SendingDatabase.h"

#include "tests/reception/PaqueteDePrueba.h"
#include "tests/support/RunWhen.h"
#include "tests/support/WidgetTest.h"

#include "reception/ui/FrmRecepcionIMaestros.h"
#include "sending/ui/FrmEnvioIMaestros.h"

#include "core/Acceso.h"
#include "db/BloqueoCorrida.h"
#include "db/DB_Dll.h"
#include "toolbar/ui/UtilNet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>

#include <chrono>

namespace {

using testsupport::CloseBy;
using testsupport::RunWhen;

template <class Form> QWidget *boton(Form &form, toolbar::Boton b)
{
    return form.UtilNet1->toolBar()->widgetForAction(form.UtilNet1->action(b));
}

const CloseBy kFormas[] = {CloseBy::Esc, CloseBy::CerrarButton, CloseBy::CloseBox};

const char *nombre(CloseBy forma)
{
    return forma == CloseBy::Esc ? "Esc" : forma == CloseBy::CerrarButton ? "Cerrar" : "close box";
}

class FormulariosQueEsperan : public testsupport::SuiteDatabaseTest {
protected:
    void SetUp() override
    {
        testsupport::widgetApp();
        SuiteDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        // Should the stop go unheard, the run gives up on its own instead of hanging the test.
        qputenv("IMAESTROS_ESPERA_CORRIDA", "20");
        FrmEnvioIMaestros::setTerminarPrograma([this] { ++m_finales; });
        FrmRecepcionIMaestros::setTerminarPrograma([this] { ++m_finales; });
        m_otra.Open(connectionString());
        ASSERT_TRUE(m_otraCorrida.tomar(m_otra, std::chrono::milliseconds(0)).ok());
    }
    void TearDown() override
    {
        m_otraCorrida.soltar();
        FrmEnvioIMaestros::setTerminarPrograma(nullptr);
        FrmRecepcionIMaestros::setTerminarPrograma(nullptr);
        qunsetenv("IMAESTROS_ESPERA_CORRIDA");
        SuiteDatabaseTest::TearDown();
    }
    void empezarCaso()
    {
        exec(QStringLiteral("DELETE FROM MV_TRANSMISIONES"));
        exec(QStringLiteral("DELETE FROM Control_Acceso"));
        ASSERT_NO_FATAL_FAILURE(reconnectGDB()); // the last case's closing released it
        ASSERT_TRUE(ModGlobal::RegistrarAcceso(QString()));
        m_finales = 0;
    }
    // Presses Grabar and closes the form `forma` once it says that it waits, answering Yes;
    // the milliseconds from the close to the run's end.
    template <class Form> qint64 grabarYCerrarAlEsperar(Form &form, CloseBy forma, const char *pregunta)
    {
        QElapsedTimer desdeElCierre;
        RunWhen cerrar([&] { return form.lblActualizando->text().contains(QStringLiteral("se espera")); },
                       [&] {
                           desdeElCierre.start();
                           testsupport::closeForm(form, forma, *boton(form, toolbar::Boton::Cerrar));
                       });
        operatorScript().expect(QString::fromUtf8(pregunta), platform::vbYes);
        QTest::mouseClick(boton(form, toolbar::Boton::Grabar), Qt::LeftButton);
        EXPECT_TRUE(cerrar.ran()) << "the form never said that it waits";
        return cerrar.ran() ? desdeElCierre.elapsed() : -1;
    }

    ado::Connection m_otra;
    db::BloqueoCorrida m_otraCorrida; // another run of the database, holding it
    int m_finales = 0;
};

TEST_P(FormulariosQueEsperan, ASendingStopsWaitingAtOnceLeavingNoRow)
{
    pruebas::llenarMaestros(cnn(), 1);
    for (const CloseBy forma : kFormas) {
        SCOPED_TRACE(nombre(forma));
        ASSERT_NO_FATAL_FAILURE(empezarCaso());
        auto form = std::make_unique<FrmEnvioIMaestros>();
        ASSERT_FALSE(form->Form_Load(false));
        testsupport::showActive(*form);
        QTest::keyClick(form->txtFields[0], Qt::Key_Return);
        QTest::keyClicks(form->txtFields[1], QStringLiteral("Ana"));

        const qint64 hastaElFin = grabarYCerrarAlEsperar(*form, forma, "¿Desea interrumpir el envío");
        EXPECT_GE(hastaElFin, 0);
        EXPECT_LT(hastaElFin, 1000) << "the wait went on after the operator's Yes";
        EXPECT_EQ(m_finales, 1);
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(count(QStringLiteral("MV_TRANSMISIONES")), 0) << "a row no question finds";
        EXPECT_FALSE(QFile::exists(QDir(home()).filePath(QStringLiteral("ENVIAR/Archivos.zip"))));
        EXPECT_EQ(count(QStringLiteral("MA_ARTICULOS"), QStringLiteral("TRANSMISION <> 0")), 0);
        form.reset();
    }
}

TEST_P(FormulariosQueEsperan, AReceptionStopsWaitingAtOnceHavingReadNothing)
{
    const QString zip = QDir(home()).filePath(QStringLiteral("paquete.zip"));
    PaqueteDePrueba p;
    p.tabla("V_TA_UNIDAD", {"IdUnidad", "Descripcion", "RECEPCION", "TRANSMISION"},
            {fila({"   1", "Unidad"}), fila({"   2", "Caja"})});
    ASSERT_TRUE(p.escribir(zip).ok());
    exec(QStringLiteral("DELETE FROM V_TA_UNIDAD"));
    for (const CloseBy forma : kFormas) {
        SCOPED_TRACE(nombre(forma));
        ASSERT_NO_FATAL_FAILURE(empezarCaso());
        auto form = std::make_unique<FrmRecepcionIMaestros>(gDB());
        form->cargar();
        testsupport::showActive(*form);
        QTest::keyClick(form->txtFields[0], Qt::Key_Return);
        QTest::keyClicks(form->txtFields[1], QStringLiteral("Ana"));
        QTest::keyClick(form->txtFields[1], Qt::Key_Return);
        QTest::keyClicks(form->txtFields[2], zip);

        const qint64 hastaElFin = grabarYCerrarAlEsperar(*form, forma, "¿Desea interrumpir la recepción");
        EXPECT_GE(hastaElFin, 0);
        EXPECT_LT(hastaElFin, 1000) << "the wait went on after the operator's Yes";
        EXPECT_EQ(m_finales, 1);
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(count(QStringLiteral("V_TA_UNIDAD")), 0);
        EXPECT_EQ(count(QStringLiteral("MV_TRANSMISIONES")), 0);
        form.reset();
    }
}

IMAESTROS_DATABASE_TESTS(FormulariosQueEsperan);

} // namespace
