// The sending's private folder in the package folder: what a killed sending left there goes
// with the next sending, while the folder of a sending still running stays untouched.

#include "SendingDatabase.h"

#include "tests/core/QtPrint.h"

#include "sending/EnvioMaestros.h"

#include "db/DB_Dll.h"
#include "zip/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <ctime>

#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using envio::EnvioMaestros;

const QString kPrefijo = QStringLiteral(".imaestros-envio-");

void escribir(const QString &ruta, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(ruta).path());
    QFile archivo(ruta);
    ASSERT_TRUE(archivo.open(QIODevice::WriteOnly)) << ruta.toStdString();
    ASSERT_EQ(archivo.write(bytes), bytes.size());
}

QString leerLinea(int fd)
{
    QByteArray linea;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n')
        linea += c;
    return QFile::decodeName(linea);
}

// Another process makes a sending's private folder in `carpeta` with a partial table file and
// says its path through `listo`; killed there, or held until a byte arrives on `seguir`.
pid_t otroEnvio(const QString &carpeta, int listo, int seguir, bool matar)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ziplayer::PrivateFolder propia(carpeta, kPrefijo);
    QFile parcial(propia.filePath(QStringLiteral("V_MA_ARTICULOS.DAT")));
    if (propia.status().ok() && parcial.open(QIODevice::WriteOnly) && parcial.write("A1\tpartida") > 0) {
        parcial.close();
        const QByteArray ruta = QFile::encodeName(propia.path()) + '\n';
        (void)!::write(listo, ruta.constData(), size_t(ruta.size()));
        if (matar)
            ::raise(SIGKILL);
        char byte = 0;
        (void)!::read(seguir, &byte, 1);
    }
    ::_exit(0);
}

class CarpetaPropiaEnvio : public testsupport::SuiteDatabaseTest {
protected:
    void SetUp() override
    {
        SuiteDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        pruebas::llenarMaestros(cnn(), 2);
        ASSERT_EQ(::pipe(m_listo), 0);
        ASSERT_EQ(::pipe(m_seguir), 0);
    }
    void TearDown() override
    {
        for (int fd : {m_listo[0], m_listo[1], m_seguir[0], m_seguir[1]}) {
            if (fd >= 0)
                ::close(fd);
        }
        SuiteDatabaseTest::TearDown();
    }
    envio::ResumenEnvio enviarA(const QString &carpeta)
    {
        EnvioMaestros envio(gDB());
        EnvioMaestros::Datos d;
        d.numero = QStringLiteral("7");
        d.responsable = QStringLiteral("Ana");
        d.carpeta = carpeta;
        return envio.EnviarMaestros(d);
    }

    int m_listo[2] = {-1, -1};
    int m_seguir[2] = {-1, -1};
};

TEST_P(CarpetaPropiaEnvio, TheNextSendingRemovesOnlyFoldersNoSendingHolds)
{
    const QString enviar = folder(QStringLiteral("ENVIAR"));
    // A sending killed half-way, and one going on.
    const pid_t muerto = otroEnvio(enviar, m_listo[1], m_seguir[0], true);
    const QString dejada = leerLinea(m_listo[0]);
    int estado = 0;
    ::waitpid(muerto, &estado, 0);
    ASSERT_TRUE(WIFSIGNALED(estado));
    const pid_t vivo = otroEnvio(enviar, m_listo[1], m_seguir[0], false);
    const QString enUso = leerLinea(m_listo[0]);
    ASSERT_TRUE(QFileInfo(dejada).isDir());
    ASSERT_TRUE(QFileInfo(enUso).isDir());
    // An older version's folder, without a lock, untouched past the grace time.
    const QString vieja = QDir(enviar).filePath(kPrefijo + QStringLiteral("viejo"));
    escribir(vieja + QStringLiteral("/V_MA_PRECIOS.DAT"), "P1\tparcial");
    const timeval antes{std::time(nullptr) - ziplayer::PrivateFolder::kGraceSeconds - 60, 0};
    const timeval tiempos[2] = {antes, antes};
    ASSERT_EQ(::utimes(QFile::encodeName(vieja).constData(), tiempos), 0);
    // A link of such a name: never followed.
    const QString fuera = folder(QStringLiteral("fuera"));
    escribir(fuera + QStringLiteral("/importante.txt"), "no se borra");
    ASSERT_TRUE(QFile::link(fuera, QDir(enviar).filePath(kPrefijo + QStringLiteral("enlace"))));

    const envio::ResumenEnvio r = enviarA(enviar);

    EXPECT_TRUE(r.ok) << r.motivo.toStdString();
    QStringList quedan = QDir(enviar).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QStringList esperadas{kPrefijo + QStringLiteral("enlace"), QFileInfo(enUso).fileName(),
                          QStringLiteral("Archivos.zip")};
    quedan.sort();
    esperadas.sort();
    EXPECT_EQ(quedan, esperadas) << "a killed sending's folder stayed, or a live one went";
    QFile enCurso(enUso + QStringLiteral("/V_MA_ARTICULOS.DAT"));
    ASSERT_TRUE(enCurso.open(QIODevice::ReadOnly));
    EXPECT_EQ(enCurso.readAll(), QByteArray("A1\tpartida"));
    QFile importante(fuera + QStringLiteral("/importante.txt"));
    ASSERT_TRUE(importante.open(QIODevice::ReadOnly));
    EXPECT_EQ(importante.readAll(), QByteArray("no se borra"));

    (void)!::write(m_seguir[1], "x", 1);
    ::waitpid(vivo, &estado, 0);
}

IMAESTROS_DATABASE_TESTS(CarpetaPropiaEnvio);

} // namespace
