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
// a killed run releases it), on a server one of the run's session.
class BloqueoCorrida {
public:
    BloqueoCorrida() = default;
    ~BloqueoCorrida();
    BloqueoCorrida(const BloqueoCorrida &) = delete;
    BloqueoCorrida &operator=(const BloqueoCorrida &) = delete;

    // Takes the lock of the database `cnn` is open on. While another run holds it, the log and
    // `esperando` hear once what the run waits for, and the tries go on until `espera` has
    // passed; then it fails with a message that says so.
    [[nodiscard]] platform::Status tomar(ado::Connection &cnn, std::chrono::milliseconds espera,
                                         const std::function<void(const QString &)> &esperando = {});
    // Releases the lock (also on destruction).
    void soltar();

private:
    std::unique_ptr<ado::HeldLock> m_tomado;
};

} // namespace db
