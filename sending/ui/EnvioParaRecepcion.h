#pragma once

#include "db/DB_Dll.h"
#include "reception/EnvioRemoto.h"

#include <QPointer>
#include <QString>
#include <QWidget>

// The sending as the reception form drives it on its road from another company's database.
namespace envio {

class EnvioParaRecepcion : public recepcion::EnvioMaestros {
public:
    // Keeps the connection settings gDB holds now: the run's own database, which the road
    // reopens when the operator closes the sending form while the reception waits.
    // The sending form opens centred over `llamador` (the reception form), when given.
    explicit EnvioParaRecepcion(QWidget *llamador = nullptr);

    platform::Result<QString> enviar(const recepcion::PedidoEnvio &pedido) override;
    void ocultar() override;
    void interrumpir() override;

private:
    DB_Dll::Ajustes m_propia;
    QPointer<QWidget> m_llamador;
};

// Registers this program's sending for the reception form's road; call it while gDB holds
// the run's own connection, after start-up. `llamador`: the reception form.
void registrarParaRecepcion(QWidget *llamador = nullptr);

} // namespace envio
