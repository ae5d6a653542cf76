/*
 * Lets the reception run a sending through its own interface: the request is copied into this
 * namespace's type, EnviarDesdeEmpresa waits for the outcome, and that becomes a path or an error.
 */
#include "EnvioParaRecepcion.h"

#include "EnvioDesdeEmpresa.h"
#include "FrmEnvioIMaestros.h"

#include "db/DB_Dll.h"

namespace envio {

EnvioParaRecepcion::EnvioParaRecepcion(QWidget *llamador) : m_propia(gDB().ajustesDeConexion()), m_llamador(llamador) {}

platform::Result<QString> EnvioParaRecepcion::enviar(const recepcion::PedidoEnvio &pedido)
{
    PedidoEnvio p;
    p.responsable = pedido.responsable;
    p.carpeta = pedido.carpeta;
    p.maestros = pedido.maestros;
    p.movimientos = pedido.movimientos;
    p.precios = pedido.precios;
    // Reads m_propia through this, so the object must outlive any call to it.
    p.restaurarConexion = [this] { gDB().reabrirCon(m_propia); };
    p.llamador = m_llamador;
    const EntregaEnvio entrega = EnviarDesdeEmpresa(p);
    if (entrega.hecho)
        return entrega.archivo;
    return platform::Result<QString>::failure(
        entrega.motivo.isEmpty() ? QStringLiteral("No se generó el paquete en la base de la empresa") : entrega.motivo);
}

void EnvioParaRecepcion::ocultar()
{
    // Null until a first sending loads the form; hiding is then a no-op.
    if (FrmEnvioIMaestros *f = formularioDeEnvio())
        f->hide();
}

void EnvioParaRecepcion::interrumpir()
{
    if (FrmEnvioIMaestros *f = formularioDeEnvio())
        f->logica().interrumpir();
}

void registrarParaRecepcion(QWidget *llamador)
{
    QPointer<QWidget> formulario(llamador);
    // Each object copies gDB's settings when the factory runs, so that must precede the switch to
    // the company's database.
    recepcion::registrarEnvio([formulario] { return std::make_unique<EnvioParaRecepcion>(formulario); });
}

} // namespace envio
