// A database kept busy under a group of the reception: another session holds what the group
// needs past the command's time-out (on SQLite a reader that keeps the commit from finishing,
// on PostgreSQL a row locked by another transaction). That is the connection's state, not the
// rows' fault: the operator decides as for a lost connection, and no row is rejected for it.

#include "PaqueteDePrueba.h"
#include "ReceptionDatabase.h"
#include "tests/core/QtPrint.h"

#include "reception/RecepcionMaestros.h"

#include "db/DB_Dll.h"
#include "platform/ado/Connection.h"
#include "platform/ui/Operator.h"

#include <QDir>
#include <QElapsedTimer>

#include <functional>
#include <memory>

namespace {

using recepcion::FinRecepcion;
using recepcion::ResumenRecepcion;

QString art(const char *codigo) { return QString::fromUtf8(codigo).rightJustified(25); }

// Answers every question with `respuesta`, after `alPreguntar`; keeps the questions.
class Operador : public platform::OperatorService {
public:
    int respuesta = platform::vbAbort;
    std::function<void()> alPreguntar;
    QList<platform::Question> preguntas;
    platform::Reply ask(const platform::Question &pregunta) override
    {
        preguntas << pregunta;
        if (alPreguntar)
            std::exchange(alPreguntar, nullptr)();
        return {respuesta, QString()};
    }
};

class BaseOcupada : public ReceptionDatabaseTest {
protected:
    void SetUp() override
    {
        ReceptionDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        qputenv("IMAESTROS_ROOT", home().toUtf8());
        QDir().mkpath(QDir(home()).filePath(QStringLiteral("RECIBIR")));
        m_operador = std::make_shared<Operador>();
        m_instalado = std::make_unique<platform::ScopedOperator>(m_operador);
    }
    void TearDown() override
    {
        m_instalado.reset();
        qunsetenv("IMAESTROS_ROOT");
        ReceptionDatabaseTest::TearDown();
    }
    // Another session keeps what the reception's first group of articles needs.
    void ocupar()
    {
        m_otra = std::make_unique<ado::Connection>();
        m_otra->Open(connectionString());
        m_otra->BeginTrans();
        if (isSqlite())
            m_otra->Execute(QStringLiteral("SELECT COUNT(*) FROM MA_ARTICULOS"));
        else
            m_otra->Execute(
                QStringLiteral("UPDATE MA_ARTICULOS SET Descripcion = 'Otra' WHERE IdArticulo = '%1'").arg(art("A2")));
    }
    void soltar()
    {
        m_otra->RollbackTrans();
        m_otra.reset();
    }
    ResumenRecepcion recibir()
    {
        recepcion::RecepcionMaestros recepcion(gDB());
        return recepcion.GeneraAutomatica();
    }

    std::shared_ptr<Operador> m_operador;
    std::unique_ptr<platform::ScopedOperator> m_instalado;
    std::unique_ptr<ado::Connection> m_otra;
};

TEST_P(BaseOcupada, TheOperatorDecidesAndNoRowIsRejected)
{
    exec(QStringLiteral("INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion) VALUES ('%1', 'Vieja')").arg(art("A2")));
    PaqueteDePrueba p;
    p.tabla("V_MA_ARTICULOS", {"IdArticulo", "Descripcion", "RECEPCION", "TRANSMISION"},
            {fila({art("A1"), "Té"}), fila({art("A2"), "Mate"}), fila({art("A3"), "Yerba"})});
    ASSERT_TRUE(p.escribir(QDir(home()).filePath(QStringLiteral("RECIBIR/Archivos.zip"))).ok());
    gDB().gCnn.setCommandTimeout(1);

    // Abort, as the unattended run answers: the run fails, saying why.
    ocupar();
    QElapsedTimer reloj;
    reloj.start();
    const ResumenRecepcion abortada = recibir();
    EXPECT_EQ(abortada.fin, FinRecepcion::Fallida) << abortada.motivo.toStdString();
    EXPECT_EQ(abortada.rechazados, 0);
    EXPECT_LT(reloj.elapsed(), 2500) << "the rows waited the time-out one by one";
    ASSERT_EQ(m_operador->preguntas.size(), 1);
    const QString pregunta = m_operador->preguntas[0].text;
    if (isSqlite()) { // the server's own text is in the server's language
        EXPECT_TRUE(pregunta.contains(QStringLiteral("Se agotó el tiempo de espera del bloqueo: otro proceso")))
            << pregunta.toStdString();
    }
    EXPECT_FALSE(pregunta.contains(QStringLiteral("database is locked"))) << pregunta.toStdString();
    soltar();
    EXPECT_EQ(count(QStringLiteral("MA_ARTICULOS")), 1);

    // Retry once the other session let go: every row is written, none rejected.
    ocupar();
    m_operador->preguntas.clear();
    m_operador->respuesta = platform::vbRetry;
    m_operador->alPreguntar = [this] { soltar(); };
    const ResumenRecepcion seguida = recibir();
    EXPECT_EQ(seguida.fin, FinRecepcion::Completa) << seguida.motivo.toStdString();
    EXPECT_EQ(seguida.rechazados, 0);
    EXPECT_EQ(m_operador->preguntas.size(), 1);
    EXPECT_EQ(count(QStringLiteral("MA_ARTICULOS")), 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Descripcion FROM MA_ARTICULOS WHERE IdArticulo = '%1'").arg(art("A2"))),
              QStringLiteral("Mate"));
}

IMAESTROS_DATABASE_TESTS(BaseOcupada);

} // namespace
