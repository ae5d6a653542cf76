#include "BloqueoCorrida.h"

#include "platform/Logger.h"
#include "platform/RuntimeError.h"
#include "platform/ado/Connection.h"

#include <QCoreApplication>
#include <QThread>

namespace db {

namespace {

using Reloj = std::chrono::steady_clock;

// The same names on every station: the lock is the database's, not the program's.
const ado::LockName kCorrida{QStringLiteral("imaestros_corrida"), 1229799749 /* "IMAE" */,
                             QStringLiteral(".imaestros-corrida")};

constexpr std::chrono::milliseconds kEntreIntentos{100};
constexpr std::chrono::milliseconds kAtencion{20}; // how soon a stop request is heard

long long segundos(std::chrono::milliseconds espera)
{
    return std::chrono::duration_cast<std::chrono::seconds>(espera).count();
}

// The pause between two tries, spent taking the window's events; false when the run asked
// to stop meanwhile.
bool pausa(const std::function<bool()> &seguir)
{
    const auto hasta = Reloj::now() + kEntreIntentos;
    do {
        if (seguir) {
            if (!seguir())
                return false;
        } else {
            QCoreApplication::processEvents();
        }
        QThread::msleep(std::chrono::milliseconds(kAtencion).count());
    } while (Reloj::now() < hasta);
    return true;
}

} // namespace

std::chrono::milliseconds BloqueoCorrida::esperaHabitual()
{
    bool ok = false;
    const int configurada = qEnvironmentVariableIntValue("IMAESTROS_ESPERA_CORRIDA", &ok);
    if (ok && configurada >= 0)
        return std::chrono::seconds(configurada);
    return std::chrono::minutes(15);
}

BloqueoCorrida::~BloqueoCorrida() { soltar(); }

platform::Status BloqueoCorrida::tomar(ado::Connection &cnn, std::chrono::milliseconds espera,
                                       const std::function<void(const QString &)> &esperando,
                                       const std::function<bool()> &seguir)
{
    soltar();
    const auto fin = Reloj::now() + espera;
    bool avisado = false;
    for (;;) {
        try {
            m_tomado = cnn.tryLock(kCorrida);
        } catch (const platform::RuntimeError &e) {
            return platform::Status::failure(
                QStringLiteral("No se pudo tomar el bloqueo de la base de datos: ") + e.Description(), kSinBloqueo);
        }
        if (m_tomado)
            return {};
        if (!avisado) {
            const QString aviso = QStringLiteral("Otra recepción o envío de maestros está usando la base de datos: se "
                                                 "espera a que termine (hasta %1 s)")
                                      .arg(segundos(espera));
            platform::logger().warning(aviso);
            if (esperando)
                esperando(aviso);
            avisado = true;
        }
        if (Reloj::now() >= fin)
            return platform::Status::failure(
                QStringLiteral("Otra recepción o envío de maestros sigue usando la base de datos después de %1 s de "
                               "espera: no se hizo nada")
                    .arg(segundos(espera)),
                kOcupada);
        if (!pausa(seguir)) {
            const QString dejada =
                QStringLiteral("Se dejó de esperar a la otra recepción o envío de maestros: no se hizo nada");
            platform::logger().warning(dejada);
            return platform::Status::failure(dejada, kDetenida);
        }
    }
}

void BloqueoCorrida::soltar() { m_tomado.reset(); }

} // namespace db
