#include "Envio.h"

#include "Programa.h"

#include "core/Acceso.h"
#include "sending/FormularioEnvio.h"
#include "sending/ui/FrmEnvioIMaestros.h"

#include "db/DB_Dll.h"
#include "platform/Logger.h"

#include <QApplication>

#include <cstdio>

namespace Programa {

namespace {

void imprimirResumen(const QString &linea)
{
    std::printf("imaestros: envío %s\n", qPrintable(platform::Logger::oneLine(linea)));
    std::fflush(stdout);
}

} // namespace

void resumenEnvioSinInicio(const QString &motivo) { imprimirResumen(QStringLiteral("falló: ") + motivo); }

int envioAutomatico()
{
    envio::FormularioEnvio formulario(gDB());
    const std::optional<envio::ResumenEnvio> resumen = formulario.cargar();
    if (!resumen)
        return kEnvioFallido; // not an unattended run
    const bool completo = resumen->ok && resumen->omitidas.isEmpty() && resumen->avisos.isEmpty();
    const QString linea = resumen->ok ? resumen->linea() : QStringLiteral("falló: ") + resumen->motivo;
    imprimirResumen(linea);
    return completo ? kOk : kEnvioFallido;
}

int envioEnEscritorio()
{
    FrmEnvioIMaestros formulario;
    (void)formulario.Form_Load(false); // start-up already ran on this connection
    formulario.show();
    const int status = QApplication::exec();
    return status == kOk && ModGlobal::EgresoSinRegistrar() ? kSinEgreso : status;
}

} // namespace Programa
