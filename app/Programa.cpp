#include "Programa.h"

#include "Ayuda.h"
#include "Envio.h"

#include "core/Acceso.h"
#include "core/Globals.h"
#include "core/Inicio.h"
#include "core/LineaComandos.h"
#include "core/ui/StartupWaitWindow.h"
#include "db/DB_Dll.h"
#include "platform/Logger.h"
#include "platform/Paths.h"
#include "platform/suite/Estado.h"
#include "platform/ui/Operator.h"
#include "platform/ui/widgets/EstadoVentana.h"
#include "platform/ui/widgets/QtDialogOperator.h"
#include "platform/ui/widgets/QtFileChooser.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <optional>

#ifdef IMAESTROS_HAS_DB_UI
#include "db/ui/frmAcceso.h"
#endif
#ifdef IMAESTROS_HAS_LOOKUP_UI
#include "lookup/ui/WidgetPresenter.h"
#endif
#ifdef IMAESTROS_HAS_ARTICLES_UI
#include "articles/ui/Anfitrion.h"
#endif

#ifndef IMAESTROS_VERSION
#define IMAESTROS_VERSION "0"
#endif

namespace Programa {

namespace {

void toStderr(const QString &text) { std::fprintf(stderr, "imaestros: %s\n", qPrintable(text)); }

// Both modes keep the program's log (what start-up fell back on, and why); warnings and
// errors also reach standard error, once, from the logger itself.
void installUnattended() { platform::setOperatorService(std::make_shared<platform::UnattendedOperator>()); }

void installDesktop()
{
    platform::setOperatorService(std::make_shared<platform::QtDialogOperator>());
    ModGlobal::StartupWaitWindow::install();
    platform::suite::setEstadoFactory([] { return std::make_unique<platform::EstadoVentana>(); });
    platform::installQtFileChooser();
#ifdef IMAESTROS_HAS_DB_UI
    frmAcceso::instalar();
#endif
#ifdef IMAESTROS_HAS_LOOKUP_UI
    lookup::ui::installDesktopLookup();
#endif
}

int exitStatusFor(const platform::Status &status)
{
    switch (status.code()) {
    case ModGlobal::kSinConexion:
        return kSinConexion;
    case ModGlobal::kSinAcceso:
        return kSinAcceso;
    case ModGlobal::kBaseOcupada:
        return kBaseOcupada;
    default:
        return kInicioFallido;
    }
}

bool &watchingDisplay()
{
    static bool watching = false;
    return watching;
}

QtMessageHandler &previousHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

void displayGuard(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg && watchingDisplay())
        std::_Exit(sinPantalla(message));
    if (previousHandler())
        previousHandler()(type, context, message);
}

QString runKind(bool unattended, bool envio)
{
    if (!unattended)
        return QStringLiteral("el programa de escritorio");
    return envio ? QStringLiteral("un envío desatendido") : QStringLiteral("una recepción desatendida");
}

// A lost connection the operator gives up on (or the unattended run, which never retries)
// ends the program where it stands: without its exit time, which the log keeps.
void endAfterLostConnection()
{
    ModGlobal::reportExitTimeNotWritten(QStringLiteral("se perdió la conexión con la base de datos"));
    std::exit(kSinConexion);
}

// The start-up of every run: the operator service of the mode, the command line and the
// system's start (the connection among it). Nothing when it went well; else the exit status,
// the failure logged (an unattended run also prints its summary line) and whatever had been
// opened closed.
std::optional<int> arrancar(const QString &commandText, bool unattended, bool envio)
{
    QElapsedTimer clock;
    clock.start();
    if (unattended)
        installUnattended();
    else
        installDesktop();
    ModGlobal::setRunKind(runKind(unattended, envio));
    DB_Dll::setTerminarPrograma(endAfterLostConnection);
    ModGlobal::setLineaDeComandosDelProceso(commandText);
    QString connectionString;
    const platform::Status started = ModGlobal::IniciarSistema(false, QString(), connectionString, 3);
    if (!started.ok()) {
        platform::logger().error(QStringLiteral("Inicio fallido: %1").arg(started.message()));
        if (started.code() != ModGlobal::kSinConexion)
            (void)ModGlobal::Finalizar();
        int status = exitStatusFor(started);
        if (envio && status == kBaseOcupada)
            status = kEnvioFallido; // a sending has one status for it
        if (unattended)
            resumenSinInicio(envio, started.message(), status, double(clock.elapsed()) / 1000.0);
        return status;
    }
    // From here on each line names the run's access row as well as the process.
    if (ModGlobal::gIdAcceso != 0)
        platform::logger().setRunLabel(QStringLiteral("acceso %1").arg(ModGlobal::gIdAcceso));
    return std::nullopt;
}

// A run whose lock was lost may have shared the database with another run meanwhile: it ends
// with its failure status, whatever it got to do.
int trasElBloqueo(int status, int fallida)
{
    const bool exito = status == kOk || status == kSinConfiguracion || status == kConRechazos || status == kSinInforme;
    if (!exito || gDB().gCnn.locksHeld())
        return status;
    platform::logger().error(
        QStringLiteral("La corrida perdió el bloqueo de la base de datos (otra recepción o envío pudo usarla): "
                       "termina fallida"));
    return fallida;
}

} // namespace

Pedido leerArgumentos(const QStringList &arguments)
{
    Pedido pedido;
    for (const QString &argument : arguments) {
        if (argument == u"--help" || argument == u"-h") {
            pedido.accion = Pedido::Accion::Ayuda;
            return pedido;
        }
        if (argument == u"--envio") {
            pedido.envio = true;
            continue;
        }
        if (argument == u"--version") {
            pedido.accion = Pedido::Accion::Version;
            return pedido;
        }
        if (argument.startsWith(u"--") && pedido.opcion.isEmpty())
            pedido.opcion = argument;
    }
    if (!pedido.opcion.isEmpty()) {
        pedido.accion = Pedido::Accion::OpcionDesconocida;
        return pedido;
    }
    pedido.comando = ModGlobal::LineaComandos::fromArguments(arguments);
    return pedido;
}

int atender(const Pedido &pedido)
{
    switch (pedido.accion) {
    case Pedido::Accion::Ayuda:
        std::fputs(qPrintable(textoAyuda()), stdout);
        return kOk;
    case Pedido::Accion::Version:
        std::printf("imaestros %s\n", IMAESTROS_VERSION);
        return kOk;
    case Pedido::Accion::OpcionDesconocida:
        toStderr(QStringLiteral("opción desconocida \"%1\"").arg(pedido.opcion));
        std::fputs(qPrintable(textoAyuda()), stderr);
        return kUsoIncorrecto;
    case Pedido::Accion::Ejecutar:
        break;
    }
    return kOk;
}

int prepararCarpeta(QString *motivo)
{
    const QString folder = platform::programFolder();
    QString failure;
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        failure = QStringLiteral("no se puede crear la carpeta del programa %1 (IMAESTROS_HOME)").arg(folder);
    } else if (const platform::Status opened =
                   platform::logger().setFile(platform::joinPath(folder, QStringLiteral("imaestros.log")));
               !opened.ok()) {
        failure =
            QStringLiteral("%1; la carpeta del programa (IMAESTROS_HOME) debe poder escribirse").arg(opened.message());
    }
    if (failure.isEmpty())
        return kOk;
    toStderr(failure);
    if (motivo)
        *motivo = failure;
    return kSinCarpeta;
}

bool hayPantalla()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

int sinPantalla(const QString &detalle)
{
    QString message = QStringLiteral("El programa de escritorio necesita una pantalla y no hay ninguna");
    if (!detalle.isEmpty())
        message += QStringLiteral(" (") + detalle.trimmed() + QLatin1Char(')');
    message += QStringLiteral("; para correr sin ventanas use @ParametroAdicional=AUTO");
    platform::logger().error(message);
    return kSinPantalla;
}

void vigilarPantalla(bool activo)
{
    watchingDisplay() = activo;
    if (activo)
        previousHandler() = qInstallMessageHandler(displayGuard);
    else
        qInstallMessageHandler(previousHandler());
}

int run(const QString &commandText, bool unattended)
{
    if (const std::optional<int> failed = arrancar(commandText, unattended, false))
        return *failed;
    int status = kOk;
    const platform::Status settings = ModGlobal::ConfiguracionDelInicio();
    if (!settings.ok()) {
        platform::logger().error(settings.message());
        status = kSinConfiguracion;
    }
#ifdef IMAESTROS_HAS_ARTICLES_UI
    // "@Menu=FrmArtAlta": the article form, as a host of the suite opens it, instead of the reception.
    if (!unattended && articles::ui::PedidoAlta::pedido(commandText)) {
        std::fputs(
            qPrintable(articles::ui::MostrarAltaArticulos(articles::ui::PedidoAlta::desdeLinea(commandText)).texto()),
            stdout);
        const bool closedArticles = ModGlobal::Finalizar();
        return !closedArticles && status == kOk ? kSinEgreso : status;
    }
#endif
    if (!unattended) {
        const int closing = formularioRecepcion(); // closing the form closed the access row
        return status != kOk ? status : closing;
    }
    // What the reception says comes first; a complete one leaves start-up's status.
    const int reception = recepcionAutomatica();
    if (reception != kOk)
        status = reception;
    status = trasElBloqueo(status, kRecepcionFallida);
    const bool closed = ModGlobal::Finalizar();
    if (!closed && status == kOk)
        status = kSinEgreso;
    platform::logger().info(
        QStringLiteral("Fin: configuración %1, acceso %2, estado de salida %3")
            .arg(settings.ok() ? QStringLiteral("cargada") : QStringLiteral("NO cargada"),
                 closed ? QStringLiteral("registrado y cerrado") : QStringLiteral("registrado, SIN hora de salida"))
            .arg(status));
    return status;
}

// The same start-up, then the sending form's run instead of the reception's: the unattended
// sending closes the access row afterwards, the desktop form when it is closed.
int runEnvio(const QString &commandText, bool unattended)
{
    if (const std::optional<int> failed = arrancar(commandText, unattended, true))
        return *failed;
    if (!unattended)
        return envioEnEscritorio();
    int status = trasElBloqueo(envioAutomatico(), kEnvioFallido);
    if (!ModGlobal::Finalizar() && status == kOk)
        status = kSinEgreso;
    platform::logger().info(QStringLiteral("Fin del envío desatendido: estado de salida %1").arg(status));
    return status;
}

} // namespace Programa
