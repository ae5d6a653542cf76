#include "FrmEnvioIMaestros.h"

#include "core/Acceso.h"
#include "core/Inicio.h"
#include "core/ui/Dibujo.h"
#include "db/DB_Dll.h"
#include "platform/Logger.h"
#include "platform/ui/widgets/DialogoArchivo.h"
#include "toolbar/VbKeyCode.h"
#include "toolbar/ui/UtilNet.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStorageInfo>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

using envio::FormularioEnvio;

namespace {

std::function<void()> &terminarPrograma()
{
    static std::function<void()> terminar = [] { QCoreApplication::exit(0); };
    return terminar;
}

// The box colours: the one being edited, the others (0xBBGGRR 0xFFFF00 and 0xFFFFFF).
const QColor kConFoco(0x00, 0xFF, 0xFF);
const QColor kSinFoco(0xFF, 0xFF, 0xFF);

bool esTeclaDeComando(int tecla) { return tecla == Qt::Key_Escape || (tecla >= Qt::Key_F1 && tecla <= Qt::Key_F24); }

// The enabled look only: a locked box looks locked (the window's colour), like the others.
void colorDeFondo(QLineEdit *caja, const QColor &color)
{
    QPalette p = caja->palette();
    p.setColor(QPalette::Active, QPalette::Base, color);
    p.setColor(QPalette::Inactive, QPalette::Base, color);
    p.setColor(QPalette::Disabled, QPalette::Base, p.color(QPalette::Disabled, QPalette::Window));
    caja->setPalette(p);
}

// The options, the folder tree and the log show the focus as the boxes do, whichever way it
// came (the style's own frame shows only after a Tab, not after Enter or a click).
void marcarFoco(QWidget *control, bool conFoco)
{
    QPalette p = control->palette();
    if (qobject_cast<QCheckBox *>(control)) {
        control->setBackgroundRole(QPalette::Window);
        p.setColor(QPalette::Window, conFoco ? kConFoco : control->parentWidget()->palette().color(QPalette::Window));
        control->setAutoFillBackground(conFoco);
    } else {
        p.setColor(QPalette::Active, QPalette::Base, conFoco ? kConFoco : kSinFoco);
        p.setColor(QPalette::Inactive, QPalette::Base, conFoco ? kConFoco : kSinFoco);
    }
    control->setPalette(p);
}

// The status line wraps a long text (a wait, a failure) within the window. It takes the
// height its lines need at its width, without asking the layout for a height per width: the
// scrolling sheet would then take its preferred height and scroll with nothing to show.
class LineaDeEstado : public QLabel {
public:
    using QLabel::QLabel;
    bool hasHeightForWidth() const override { return false; }
    void mostrar(const QString &texto)
    {
        setText(texto);
        ajustarAlto();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        ajustarAlto();
    }

private:
    void ajustarAlto()
    {
        const int alto = QLabel::heightForWidth(width());
        if (alto > 0 && alto != minimumHeight())
            setMinimumHeight(alto);
    }
};

// The folder tree. Its keys move the cursor only: the package folder is the highlighted one,
// changed by a deliberate Enter, click or double click, never by the arrow that walks past it.
class ArbolCarpetas : public QTreeView {
public:
    using QTreeView::QTreeView;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index, const QEvent *event) const override
    {
        if (event && event->type() == QEvent::KeyPress)
            return QItemSelectionModel::NoUpdate;
        return QTreeView::selectionCommand(index, event);
    }
};

} // namespace

void FrmEnvioIMaestros::setTerminarPrograma(std::function<void()> terminar)
{
    terminarPrograma() = terminar ? std::move(terminar) : [] { QCoreApplication::exit(0); };
}

FrmEnvioIMaestros::FrmEnvioIMaestros(QWidget *parent)
    : QWidget(parent), m_logica(std::make_unique<FormularioEnvio>(gDB()))
{
    setWindowTitle(QStringLiteral("Envío de Maestros"));
    setObjectName(QStringLiteral("FrmEnvioIMaestros"));
    m_logica->setVista(this);
    m_logica->setAlTerminarGrabar([this](bool hecho) {
        // Told once the form shows the outcome (UtilNet1_click).
        QTimer::singleShot(0, this, [this, hecho] { Q_EMIT envioTerminado(hecho); });
    });
    m_logica->setAlCambiarCorrida([this] { refrescar(); });
    crearControles();
    dimensionar();
}

// The whole form when the screen has room for it; otherwise as much as fits, and the part
// below the toolbar scrolls.
void FrmEnvioIMaestros::dimensionar()
{
    const QMargins margenes = layout()->contentsMargins();
    const QSize hoja = m_contenido->widget()->sizeHint();
    QSize deseado(std::max(UtilNet1->sizeHint().width(), hoja.width()) + margenes.left() + margenes.right(),
                  UtilNet1->sizeHint().height() + layout()->spacing() + hoja.height() + margenes.top()
                      + margenes.bottom());
    if (const QScreen *pantalla = screen() ? screen() : QGuiApplication::primaryScreen()) {
        // The window manager's frame is not known before the first show: a title bar's room.
        const int titulo = style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * fontMetrics().height();
        deseado = deseado.boundedTo(pantalla->availableGeometry().size() - QSize(16, titulo));
    }
    resize(deseado);
}

FrmEnvioIMaestros::~FrmEnvioIMaestros() = default;

void FrmEnvioIMaestros::crearControles()
{
    UtilNet1 = new toolbar::UtilNet(this);
    UtilNet1->setObjectName(QStringLiteral("UtilNet1"));
    connect(UtilNet1, &toolbar::UtilNet::click, this, &FrmEnvioIMaestros::UtilNet1_click);
    // Below the toolbar the form scrolls when the screen is too small for it, so that the
    // commands stay in reach.
    m_contenido = new QScrollArea(this);
    m_contenido->setObjectName(QStringLiteral("contenido"));
    m_contenido->setFrameShape(QFrame::NoFrame);
    m_contenido->setWidgetResizable(true);
    m_contenido->setFocusPolicy(Qt::NoFocus); // it scrolls to the control with the focus; no stop of its own
    auto *hoja = new QWidget(m_contenido);
    lblActualizando = new LineaDeEstado(QStringLiteral("..."), hoja);
    lblActualizando->setObjectName(QStringLiteral("lblActualizando"));
    lblActualizando->setWordWrap(true);
    pbexportar = new QLabel(hoja);
    pbexportar->setObjectName(QStringLiteral("pbexportar"));
    // The drawing follows the box's width: its picture never holds the form wide.
    pbexportar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    pbexportar->setFixedHeight(fontMetrics().height() + 6);
    pbexportar->installEventFilter(this);
    txtLog = new QPlainTextEdit(hoja);
    txtLog->setObjectName(QStringLiteral("txtLog"));
    txtLog->setReadOnly(true);
    txtLog->setMinimumHeight(fontMetrics().lineSpacing() * 4);

    auto *contenido = new QVBoxLayout(hoja);
    contenido->setContentsMargins(0, 0, 0, 0);
    contenido->addWidget(crearMarcoNumero());
    contenido->addWidget(crearMarcoDestino());
    contenido->addWidget(lblActualizando);
    contenido->addWidget(pbexportar);
    contenido->addWidget(txtLog, 1);
    m_contenido->setWidget(hoja);
    auto *diseno = new QVBoxLayout(this);
    diseno->addWidget(UtilNet1);
    diseno->addWidget(m_contenido, 1);
    for (size_t i = 0; i < txtFields.size(); ++i) {
        txtFields[i]->setProperty("indice", int(i));
        txtFields[i]->installEventFilter(this);
        colorDeFondo(txtFields[i], kSinFoco);
    }
    for (QWidget *w : QList<QWidget *>{ChkListas, chkPrecios, ChkMaestros, ChkMovimientos, chkMail, Dir1, txtLog})
        w->installEventFilter(this);
    // Reading order: the number, the person, the list, the options, the folder; the log last.
    const QList<QWidget *> orden = {txtFields[0],   txtFields[1], txtFields[3], ChkListas, chkPrecios, ChkMaestros,
                                    ChkMovimientos, chkMail,      Drive1,       Dir1,      txtLog};
    for (qsizetype i = 1; i < orden.size(); ++i)
        setTabOrder(orden[i - 1], orden[i]);
    // The number box takes digits only.
    txtFields[0]->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), txtFields[0]));
}

QWidget *FrmEnvioIMaestros::crearMarcoNumero()
{
    auto *Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto *g = new QGridLayout(Frame1);
    txtFields[0] = new QLineEdit(Frame1);
    txtFields[1] = new QLineEdit(Frame1);
    g->addWidget(new QLabel(QStringLiteral("Transmisión N°:"), Frame1), 0, 0);
    g->addWidget(txtFields[0], 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Responsable:"), Frame1), 1, 0);
    g->addWidget(txtFields[1], 1, 1);
    return Frame1;
}

// The options on the left, the drive and the folder tree on the right (as tall as the
// options), the package's location below both.
QWidget *FrmEnvioIMaestros::crearMarcoDestino()
{
    Frame2 = new QGroupBox(QStringLiteral("Destino del Archivo generado "), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    auto *g = new QGridLayout(Frame2);
    txtFields[3] = new QLineEdit(Frame2);
    txtFields[2] = new QLineEdit(Frame2);
    ChkListas = new QCheckBox(QStringLiteral("&Transmitir Listas de Precios"), Frame2);
    chkPrecios = new QCheckBox(QStringLiteral("&Transmitir Precios del Maestro"), Frame2);
    ChkMaestros = new QCheckBox(QStringLiteral("&Retransmitir Archivos Maestros"), Frame2);
    chkMail = new QCheckBox(QStringLiteral("Enviar Correo Electrónico (E-Mail)"), Frame2);
    ChkMovimientos = new QCheckBox(QStringLiteral("&Retransmitir "), Frame2);
    Drive1 = new QComboBox(Frame2);
    // A long mount point widens the open list, not the form.
    Drive1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Drive1->setMinimumContentsLength(12);
    for (const QStorageInfo &volumen : QStorageInfo::mountedVolumes())
        Drive1->addItem(volumen.rootPath());
    // Folders only, told by name: the database may live in one of them, and opening any of
    // its files while the sending writes would drop the sending's locks on it.
    m_carpetas = new QFileSystemModel(this);
    platform::soloCarpetas(*m_carpetas);
    m_carpetas->setRootPath(QStringLiteral("/"));
    Dir1 = new ArbolCarpetas(Frame2);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setModel(m_carpetas);
    Dir1->setHeaderHidden(true);
    for (int c = 1; c < m_carpetas->columnCount(); ++c)
        Dir1->hideColumn(c);
    Dir1->setMinimumHeight(fontMetrics().lineSpacing() * 7);
    Dir1->setMinimumWidth(fontMetrics().averageCharWidth() * 30);
    g->addWidget(new QLabel(QStringLiteral("Lista a Transmitir:"), Frame2), 0, 0);
    g->addWidget(txtFields[3], 0, 1);
    g->addWidget(ChkListas, 1, 0, 1, 2);
    g->addWidget(chkPrecios, 2, 0, 1, 2);
    g->addWidget(ChkMaestros, 3, 0, 1, 2);
    g->addWidget(ChkMovimientos, 4, 0, 1, 2);
    g->addWidget(chkMail, 5, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Dispositivo de Almacenamiento:"), Frame2), 0, 2);
    g->addWidget(Drive1, 0, 3);
    g->addWidget(Dir1, 1, 2, 5, 2);
    g->addWidget(txtFields[2], 6, 0, 1, 4);
    g->setColumnStretch(3, 1);
    g->setRowStretch(5, 1);
    connect(Dir1, &QTreeView::clicked, this, &FrmEnvioIMaestros::Dir1_Change);
    connect(Dir1, &QTreeView::activated, this, &FrmEnvioIMaestros::Dir1_Change);
    // The folders are read and sorted in the background, and each batch moves the rows: the
    // view follows the package folder until the operator works the tree.
    m_seguirCarpeta = new QTimer(this);
    m_seguirCarpeta->setSingleShot(true);
    m_seguirCarpeta->setInterval(0);
    connect(m_seguirCarpeta, &QTimer::timeout, this, &FrmEnvioIMaestros::mostrarCarpetaElegida);
    const auto seguir = [this] {
        if (m_siguiendoCarpeta)
            m_seguirCarpeta->start();
    };
    connect(m_carpetas, &QFileSystemModel::rowsInserted, this, seguir);
    connect(m_carpetas, &QFileSystemModel::layoutChanged, this, seguir);
    Dir1->viewport()->installEventFilter(this);
    Dir1->verticalScrollBar()->installEventFilter(this);
    connect(Drive1, &QComboBox::currentTextChanged, this, &FrmEnvioIMaestros::Drive1_Change);
    return Frame2;
}

std::optional<envio::ResumenEnvio> FrmEnvioIMaestros::Form_Load(bool iniciarSistema)
{
    if (iniciarSistema) {
        QString cadena;
        const platform::Status iniciado = ModGlobal::IniciarSistema(false, QString(), cadena, 3);
        if (!iniciado.ok())
            platform::logger().error(QStringLiteral("Envío de maestros: ") + iniciado.message());
    }
    std::optional<envio::ResumenEnvio> automatica = m_logica->cargar();
    refrescar();
    if (!automatica) {
        txtFields[0]->setFocus();
        txtFields[0]->selectAll();
    }
    return automatica;
}

void FrmEnvioIMaestros::setResponsable(const QString &texto)
{
    m_logica->txtFields[FormularioEnvio::kResponsable].texto = texto;
    refrescar();
}

void FrmEnvioIMaestros::setCarpeta(const QString &carpeta)
{
    m_logica->Dir1_Change(carpeta);
    refrescar();
}

void FrmEnvioIMaestros::setOpciones(bool correo, bool maestros, bool movimientos, bool precios)
{
    m_logica->chkMail = correo;
    m_logica->ChkMaestros = maestros;
    m_logica->ChkMovimientos = movimientos;
    m_logica->chkPrecios = precios;
    refrescar();
}

void FrmEnvioIMaestros::leer()
{
    FormularioEnvio &f = *m_logica;
    for (size_t i = 0; i < txtFields.size(); ++i)
        f.txtFields[i].texto = txtFields[i]->text();
    f.ChkListas = ChkListas->isChecked();
    f.chkPrecios = chkPrecios->isChecked();
    f.ChkMaestros = ChkMaestros->isChecked();
    f.chkMail = chkMail->isChecked();
    f.ChkMovimientos = ChkMovimientos->isChecked();
}

// During a sending only its interruption is offered: every box, option, list and button but
// Cerrar is locked.
void FrmEnvioIMaestros::refrescar()
{
    m_refrescando = true;
    const FormularioEnvio &f = *m_logica;
    const bool libre = !f.corriendo();
    for (size_t i = 0; i < txtFields.size(); ++i) {
        if (txtFields[i]->text() != f.txtFields[i].texto)
            txtFields[i]->setText(f.txtFields[i].texto);
        txtFields[i]->setEnabled(libre && f.txtFields[i].habilitada);
    }
    ChkListas->setChecked(f.ChkListas);
    chkPrecios->setChecked(f.chkPrecios);
    ChkMaestros->setChecked(f.ChkMaestros);
    chkMail->setChecked(f.chkMail);
    ChkMovimientos->setChecked(f.ChkMovimientos);
    Frame2->setEnabled(libre && f.Frame2);
    Drive1->setEnabled(libre && f.carpetasHabilitadas);
    Dir1->setEnabled(libre && f.carpetasHabilitadas);
    if (!f.Dir1.isEmpty() && f.Dir1 != m_carpetaMostrada) {
        m_carpetaMostrada = f.Dir1;
        m_siguiendoCarpeta = true;
        Dir1->setCurrentIndex(m_carpetas->index(f.Dir1));
        mostrarCarpetaElegida();
    }
    if (txtLog->toPlainText() != QString(f.txtLog).replace(QStringLiteral("\r\n"), QStringLiteral("\n")))
        txtLog->setPlainText(QString(f.txtLog).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    FormularioEnvio::Botones b = f.UtilNet1;
    if (!libre)
        b = FormularioEnvio::Botones{false, false, false, false, false, false, false, true};
    UtilNet1->setNuevoEnabled(b.Nuevo);
    UtilNet1->setBorrarEnabled(b.Borrar);
    UtilNet1->setReporteEnabled(b.Reporte);
    UtilNet1->setConsultaEnabled(b.Consulta);
    UtilNet1->setPlanillaEnabled(b.Planilla);
    UtilNet1->setGrabarEnabled(b.Grabar);
    UtilNet1->setCancelarEnabled(b.Cancelar);
    UtilNet1->setCerrarEnabled(b.Cerrar);
    m_refrescando = false;
}

void FrmEnvioIMaestros::UtilNet1_click(const QString &BTag)
{
    if (m_cerrando)
        return; // the program is ending: its shared objects are gone
    if (m_logica->corriendo())
        refrescar(); // the widgets stay locked (a pressed button may have changed the toolbar's flags)
    else
        leer(); // during a run the logic keeps the run's values
    const FormularioEnvio::Accion accion = m_logica->UtilNet1_click(BTag);
    refrescar();
    if (m_logica->cerrarAlTerminar() && !m_logica->corriendo()) {
        Form_Unload(); // the interrupted sending has stopped
        return;
    }
    ejecutar(accion, m_logica->IndiceActual);
}

void FrmEnvioIMaestros::ejecutar(FormularioEnvio::Accion accion, int caja)
{
    // A check that failed just now keeps the operator in its box. Only then: the request
    // stays behind in the logic, and a later Cancelar or Cerrar must not be taken for it.
    if (accion == FormularioEnvio::Accion::Nada && m_logica->HuboError() && m_logica->focoPedido() >= 0) {
        volverACaja(m_logica->focoPedido());
        return;
    }
    switch (accion) {
    case FormularioEnvio::Accion::FocoNumero:
        txtFields[0]->setFocus();
        txtFields[0]->selectAll();
        break;
    case FormularioEnvio::Accion::Cerrar:
        Form_Unload();
        break;
    case FormularioEnvio::Accion::PasarFoco:
        // The next box the operator can change (the person's is locked for a logged-in user).
        if (caja >= 0 && caja < int(txtFields.size())) {
            txtFields[size_t(caja)]->setFocus();
            focusNextChild();
        }
        break;
    case FormularioEnvio::Accion::Nada:
        break;
    }
}

// The box whose value was refused takes the focus back with its text selected whole, so that
// what the operator types next replaces it. Selected before the focus moves: after a message
// box the window is active again only when the window manager gives the activation back.
void FrmEnvioIMaestros::volverACaja(int caja)
{
    QLineEdit *w = txtFields[size_t(caja)];
    w->selectAll();
    w->setFocus(Qt::OtherFocusReason);
}

// The confirm key on a box: its check, then the next box.
void FrmEnvioIMaestros::confirmarCaja(int caja)
{
    leer();
    m_logica->CampoValida(caja);
    refrescar();
    if (!m_logica->HuboError())
        ejecutar(FormularioEnvio::Accion::PasarFoco, caja);
    else
        ejecutar(FormularioEnvio::Accion::Nada, caja);
}

bool FrmEnvioIMaestros::eventFilter(QObject *objeto, QEvent *event)
{
    // The bar is drawn again at its new width.
    if (objeto == pbexportar && event->type() == QEvent::Resize && m_porcentaje >= 0)
        ModGlobal::DibujarProgreso(pbexportar, m_porcentaje, 0xFF0000, QString());
    if (dejaDeSeguirCarpeta(objeto, event->type()))
        m_siguiendoCarpeta = false;
    auto *caja = qobject_cast<QLineEdit *>(objeto);
    const int indice = caja ? caja->property("indice").toInt() : -1;
    if (indice < 0) {
        auto *control = qobject_cast<QWidget *>(objeto);
        if (control && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            && (control == txtLog || control == Dir1 || qobject_cast<QCheckBox *>(control)))
            marcarFoco(control, event->type() == QEvent::FocusIn);
        return QWidget::eventFilter(objeto, event);
    }
    FormularioEnvio &f = *m_logica;
    switch (event->type()) {
    case QEvent::FocusIn:
        f.IndiceActual = indice;
        UtilNet1->setConsultaEnabled(!f.txtFields[size_t(indice)].tag.trimmed().isEmpty());
        colorDeFondo(caja, kConFoco);
        break;
    case QEvent::FocusOut:
        colorDeFondo(caja, kSinFoco);
        break;
    case QEvent::MouseButtonPress:
        f.IndiceActual = indice;
        if (static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
            UtilNet1_click(QStringLiteral("CONSULTAR"));
            return true;
        }
        break;
    case QEvent::KeyPress: {
        const int tecla = static_cast<QKeyEvent *>(event)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            confirmarCaja(indice);
            return true;
        }
        if (esTeclaDeComando(tecla)) {
            UtilNet1->KeyAnalisis(toolbar::vbKeyCode(tecla));
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(objeto, event);
}

void FrmEnvioIMaestros::keyPressEvent(QKeyEvent *event)
{
    if (!UtilNet1->KeyAnalisis(toolbar::vbKeyCode(event->key())))
        QWidget::keyPressEvent(event);
}

void FrmEnvioIMaestros::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A tree scrolls only once it has its size on the screen.
    QTimer::singleShot(0, this, &FrmEnvioIMaestros::mostrarCarpetaElegida);
    if (m_logica->PrimeraActivacion)
        QTimer::singleShot(0, this, &FrmEnvioIMaestros::Form_Activate);
}

void FrmEnvioIMaestros::Form_Activate()
{
    if (m_cerrando || !m_logica->PrimeraActivacion)
        return;
    m_logica->activar();
    refrescar();
}

// The close box. During a sending the form stays open: the logic asks whether to interrupt
// it, and the form unloads once the sending has stopped (UtilNet1_click).
void FrmEnvioIMaestros::closeEvent(QCloseEvent *event)
{
    if (!m_cerrando && !m_logica->puedeCerrar()) {
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

// Closing the form ends the program; never under a sending, which still uses the connection.
void FrmEnvioIMaestros::Form_Unload()
{
    if (m_cerrando || m_logica->corriendo())
        return;
    m_cerrando = true;
    unsetCursor();
    m_logica->descargar();
    if (m_alTerminar)
        m_alTerminar();
    else
        (void)ModGlobal::Finalizar();
    hide();
    Q_EMIT descargado();
    terminarPrograma()();
}

// The package folder the operator chose in the tree (Enter, a click).
void FrmEnvioIMaestros::Dir1_Change(const QModelIndex &carpeta)
{
    if (m_refrescando || !carpeta.isValid())
        return;
    Dir1->selectionModel()->select(carpeta, QItemSelectionModel::ClearAndSelect);
    cambiarCarpeta(m_carpetas->filePath(carpeta));
}

void FrmEnvioIMaestros::Drive1_Change()
{
    if (m_refrescando)
        return;
    cambiarCarpeta(Drive1->currentText());
}

// What the boxes hold is taken first: showing the new folder draws every box from the logic.
void FrmEnvioIMaestros::cambiarCarpeta(const QString &carpeta)
{
    if (!m_logica->corriendo())
        leer();
    m_logica->Dir1_Change(carpeta);
    refrescar();
}

// The operator works the tree: its focus, a click or the wheel in it, its scroll bar.
bool FrmEnvioIMaestros::dejaDeSeguirCarpeta(QObject *objeto, QEvent::Type tipo) const
{
    if (objeto == Dir1)
        return tipo == QEvent::FocusIn;
    const bool arbol = objeto == Dir1->viewport() || objeto == Dir1->verticalScrollBar();
    return arbol && (tipo == QEvent::MouseButtonPress || tipo == QEvent::Wheel);
}

// The package folder in view, its branch open.
void FrmEnvioIMaestros::mostrarCarpetaElegida()
{
    const QModelIndex carpeta = m_carpetas->index(m_carpetaMostrada);
    if (carpeta.isValid())
        Dir1->scrollTo(carpeta);
}

void FrmEnvioIMaestros::actualizando(const QString &texto)
{
    static_cast<LineaDeEstado *>(lblActualizando)->mostrar(texto);
}

void FrmEnvioIMaestros::avance(double porcentaje)
{
    m_porcentaje = porcentaje;
    ModGlobal::DibujarProgreso(pbexportar, porcentaje, 0xFF0000, QString());
}

void FrmEnvioIMaestros::registro(const QString &texto)
{
    txtLog->setPlainText(QString(texto).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void FrmEnvioIMaestros::atender() { QCoreApplication::processEvents(); }
