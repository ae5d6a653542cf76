#include "EnvioDesdeEmpresa.h"

#include "FrmEnvioIMaestros.h"

#include "sending/GlobalesGuardados.h"

#include "core/Acceso.h"
#include "platform/suite/Funciones.h"
#include "platform/ui/widgets/ControlesVisuales.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace envio {

namespace {

std::unique_ptr<FrmEnvioIMaestros> &formulario()
{
    static std::unique_ptr<FrmEnvioIMaestros> f;
    return f;
}

// While the road runs on the company's database: the run's own settings to put back, and
// whether the company's access row (written by the form's loading) is still open.
struct Camino {
    GlobalesGuardados locales;
    bool filaDeEmpresa = false;

    // The company's access row gets its exit time there; the run's own settings come back.
    void volver()
    {
        if (filaDeEmpresa)
            (void)ModGlobal::RegistrarEgreso();
        filaDeEmpresa = false;
        locales.restaurar();
    }
};

void llenar(FrmEnvioIMaestros &f, const PedidoEnvio &pedido)
{
    f.setPFinalizado(false);
    f.logica().setAvisarFin(false); // the reception goes on and says how it ended
    f.setResponsable(pedido.responsable);
    f.setCarpeta(pedido.carpeta);
    f.setOpciones(false, pedido.maestros, pedido.movimientos, pedido.precios);
}

// GRABAR runs from the event loop; the wait ends with its outcome, or with the program.
bool grabarYEsperar(FrmEnvioIMaestros &f)
{
    QEventLoop espera;
    bool terminado = false;
    bool hecho = false;
    const QMetaObject::Connection conexion =
        QObject::connect(&f, &FrmEnvioIMaestros::envioTerminado, &espera, [&](bool resultado) {
            terminado = true;
            hecho = resultado;
            espera.quit();
        });
    const QMetaObject::Connection cierre =
        QObject::connect(&f, &FrmEnvioIMaestros::descargado, &espera, &QEventLoop::quit);
    // The incomplete-sending question is answered before the sending starts, never over it.
    f.Form_Activate();
    if (f.cerrado()) {
        QObject::disconnect(conexion);
        QObject::disconnect(cierre);
        return false;
    }
    QTimer::singleShot(0, &f, [&f] {
        if (!f.cerrado())
            f.UtilNet1_click(QStringLiteral("GRABAR"));
    });
    espera.exec();
    QObject::disconnect(conexion);
    QObject::disconnect(cierre);
    return terminado && hecho;
}

// The caller's window stays below the form: the window manager keeps a transient window
// above the one it belongs to, also when a question of the caller raises the caller. X11
// tells a window manager that relation only for a dialog's window, so the form is one here.
void mantenerSobre(QWidget &formulario, const QWidget *llamador)
{
    if (!llamador || llamador == &formulario || !llamador->window()->windowHandle())
        return;
    if (formulario.windowType() != Qt::Dialog)
        formulario.setWindowFlags((formulario.windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    formulario.winId(); // the native window the relation is set on
    formulario.windowHandle()->setTransientParent(llamador->window()->windowHandle());
}

} // namespace

void centrarSobre(QWidget &formulario, const QWidget *llamador)
{
    if (!llamador || !llamador->isVisible() || llamador == &formulario)
        return;
    QRect marco = formulario.frameGeometry();
    marco.moveCenter(llamador->frameGeometry().center());
    formulario.move(marco.topLeft()); // a window's position is its frame's
    platform::controles::AjustarFormulario(&formulario, false);
}

FrmEnvioIMaestros *formularioDeEnvio() { return formulario().get(); }

void liberarFormularioDeEnvio() { formulario().reset(); }

EntregaEnvio EnviarDesdeEmpresa(const PedidoEnvio &pedido)
{
    Camino camino;
    if (!formulario()) {
        formulario() = std::make_unique<FrmEnvioIMaestros>();
        camino.filaDeEmpresa = true;
        (void)formulario()->Form_Load(true);
    }
    FrmEnvioIMaestros &f = *formulario();
    // Closing the form now ends the program: on the run's own database, with the run's own
    // access row closed there; the waiting reception form returns from this call first.
    f.setAlTerminar([&camino, restaurar = pedido.restaurarConexion] {
        camino.volver();
        if (restaurar)
            restaurar();
        (void)ModGlobal::RegistrarEgreso();
    });
    llenar(f, pedido);
    const QWidget *llamador = pedido.llamador ? pedido.llamador : QApplication::activeWindow();
    centrarSobre(f, llamador);
    mantenerSobre(f, llamador);
    f.show();
    f.raise();
    f.activateWindow();
    EntregaEnvio entrega;
    entrega.hecho = grabarYEsperar(f);
    if (!entrega.hecho)
        entrega.motivo =
            f.cerrado() ? QStringLiteral("Se cerró el envío de maestros") : f.logica().ultimoEnvio().motivo;
    entrega.archivo = platform::suite::gFunciones().AgregarBarra(f.carpeta()) + QStringLiteral("Archivos.zip");
    f.setAlTerminar(nullptr);
    f.hide();
    camino.volver();
    return entrega;
}

} // namespace envio
