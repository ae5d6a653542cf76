#pragma once

#include "platform/Result.h"
#include "platform/ado/DatabaseLock.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace ado {
class Connection;
}

namespace db {

// One reception or sending at a time on a database: a sending never reads a reception half
// written, nor two receptions mix their groups. Whichever run comes second waits for the first
// to end, up to a bound, then gives up saying why. The lock is the connection's named lock
// (ado::Connection::tryLock): on the embedded database a file beside it (held by the process:
// a killed run releases it), on a server one of a session of the lock's own, which nothing
// reopens under the run, and which the server never ends for being idle. While it is held,
// every write of the connection commits only as long as it still holds it (ado::WriteGuard);
// once lost (its session ended, its file removed) it is never taken again: another run may
// have used the database meanwhile, and the run's writes are refused from then on.
class BloqueoCorrida {
public:
    // Why tomar() failed: the failure's code.
    enum Falla : int {
        kOcupada = 1,    // another run kept the database past the wait
        kDetenida = 2,   // the run asked to stop while it waited
        kSinBloqueo = 3, // the lock cannot be taken at all (its file cannot be opened, no server)
    };
    // The wait of a run for another: 15 minutes. IMAESTROS_ESPERA_CORRIDA (seconds) sets it
    // for a test.
    static std::chrono::milliseconds esperaHabitual();

    BloqueoCorrida() = default;
    ~BloqueoCorrida();
    BloqueoCorrida(const BloqueoCorrida &) = delete;
    BloqueoCorrida &operator=(const BloqueoCorrida &) = delete;

    // Takes the lock of the database `cnn` names (open or not yet). While another run holds
    // it, the log and `esperando` hear once what the run waits for, and the tries go on until
    // `espera` has passed; then it fails (kOcupada) with a message that says so. Between tries
    // `seguir` lets the run's window take its events and answers whether the run still wants
    // the lock (false: kDetenida at once); without it the process's events are taken. A lock
    // that cannot be taken at all fails at once (kSinBloqueo), naming why.
    [[nodiscard]] platform::Status tomar(ado::Connection &cnn, std::chrono::milliseconds espera,
                                         const std::function<void(const QString &)> &esperando = {},
                                         const std::function<bool()> &seguir = {});
    // Releases the lock (also on destruction).
    void soltar();
    bool tomado() const { return m_tomado != nullptr; }

private:
    std::unique_ptr<ado::HeldLock> m_tomado;
};

} // namespace db
