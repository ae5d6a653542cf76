#include "BloqueoCorrida.h"

#include "platform/Logger.h"
#include "platform/RuntimeError.h"
#include "platform/ado/Connection.h"

#include <QCoreApplication>
#include <QThread>

namespace db {

namespace {

// The same names on every station: the lock is the database's, not the program's.
const ado::LockName kCorrida{QStringLiteral("imaestros_corrida"), 1229799749 /* "IMAE" */,
                             QStringLiteral(".imaestros-corrida")};

} // namespace

BloqueoCorrida::~BloqueoCorrida() { soltar(); }

platform::Status BloqueoCorrida::tomar(ado::Connection &cnn, std::chrono::milliseconds espera,
                                       const std::function<void(const QString &)> &esperando)
{
    soltar();
    const auto fin = std::chrono::steady_clock::now() + espera;
    bool avisado = false;
    for (;;) {
        QString problema;
        try {
            m_tomado = cnn.tryLock(kCorrida);
            if (m_tomado)
                return {};
        } catch (const platform::RuntimeError &e) {
            problema = QStringLiteral("No se pudo tomar el bloqueo de la base de datos: ") + e.Description();
        }
        if (!problema.isEmpty())
            return platform::Status::failure(problema);
        if (!avisado) {
            const QString aviso = QStringLiteral("Otra recepción o envío de maestros está usando la base de datos: se "
                                                 "espera a que termine (hasta %1 s)")
                                      .arg(std::chrono::duration_cast<std::chrono::seconds>(espera).count());
            platform::logger().warning(aviso);
            if (esperando)
                esperando(aviso);
        }
        avisado = true;
        if (std::chrono::steady_clock::now() >= fin)
            return platform::Status::failure(
                QStringLiteral("Otra recepción o envío de maestros sigue usando la base de datos después de %1 s de "
                               "espera: no se hizo nada")
                    .arg(std::chrono::duration_cast<std::chrono::seconds>(espera).count()));
        QCoreApplication::processEvents();
        QThread::msleep(100);
    }
}

void BloqueoCorrida::soltar() { m_tomado.reset(); }

} // namespace db
