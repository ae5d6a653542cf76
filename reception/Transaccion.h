#pragma once

#include "platform/RuntimeError.h"

#include <QString>

namespace ado {
class Connection;
class Errors;
} // namespace ado

namespace recepcion {

// One transaction of the import: begun on construction, rolled back on destruction unless
// confirmed. Its rollback leaves the connection's errors as they were: they tell the failure
// that called for it, which the import reads after (a reject's reason, the operator's
// message), and a rollback the engine refuses (it ended the transaction already, or the
// connection is gone) is no failure of its own.
class Transaccion {
public:
    explicit Transaccion(ado::Connection &cnn);
    ~Transaccion();
    Transaccion(const Transaccion &) = delete;
    Transaccion &operator=(const Transaccion &) = delete;

    void confirmar();
    // Rolls back now, if still open.
    void deshacer();

private:
    ado::Connection &m_cnn;
    bool m_abierta = false;
};

// The connection was lost under the call that raised `error`: no fault of the row written.
bool esConexionPerdida(const platform::RuntimeError &error, const ado::Errors &errores);
// The database kept the call waiting past its time-out (another session or process holds
// what it needs: busy, locked), or the run's lock was lost under it: the connection's state,
// no fault of the row written either.
bool esBaseOcupada(const platform::RuntimeError &error, const ado::Errors &errores);
// Either of the above: the operator decides (the unattended run ends); no row is rejected.
bool esEstadoDeConexion(const platform::RuntimeError &error, const ado::Errors &errores);
// Why the database refused a write, as the error file says it.
QString motivoDe(const platform::RuntimeError &error, const ado::Errors &errores);
// The database refused a row for its own values (a conversion, a range, a width, a NULL where
// none goes): no other row, nor the order of the writes, had a part in it.
bool esRechazoPropio(const ado::Errors &errores);

} // namespace recepcion
