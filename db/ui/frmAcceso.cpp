/*
 * Shows the database access dialog and keeps its boxes in step with m_logica, which holds the
 * values and the registered records. aLogica copies the boxes into it and desdeLogica copies them
 * back, so a handler that needs typed values calls the first before acting, and one that changes
 * the record calls the second afterwards. instalar hands DB_Dll a callback that opens the dialog
 * and returns the data only when it was accepted.
 */
#include "db/ui/frmAcceso.h"

#include "platform/ui/Operator.h"
#include "platform/ui/widgets/DialogoArchivo.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The registered names, each whole in its tooltip: a file path is longer than the list.
class NombresConAyuda : public QStringListModel {
public:
    using QStringListModel::QStringListModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The base model answers only for the display and edit roles, so a tooltip request is
        // passed on as a display request.
        return QStringListModel::data(index, role == Qt::ToolTipRole ? int(Qt::DisplayRole) : role);
    }
};

// The width a box needs to show `texto` whole, as QLineEdit measures its own hint: the text, its
// inner margins, the cursor and the frame the style draws.
int anchoPara(const QLineEdit *caja, const QString &texto)
{
    const QFontMetrics fm = caja->fontMetrics();
    const QMargins tm = caja->textMargins();
    const QMargins cm = caja->contentsMargins();
    QStyleOptionFrame opcion;
    opcion.initFrom(caja);
    // A box without a frame must not have a frame width counted.
    opcion.lineWidth = caja->hasFrame() ? caja->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opcion, caja) : 0;
    const int contenido = fm.horizontalAdvance(texto) + 2 * 2 + 2 + tm.left() + tm.right() + cm.left() + cm.right();
    // The style adds its own borders, so the width is right for whichever style is active.
    return caja->style()->sizeFromContents(QStyle::CT_LineEdit, &opcion, QSize(contenido, fm.height()), caja).width();
}

} // namespace

frmAcceso::frmAcceso(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Control de Acceso"));
    // The widgets and the list's selection model must exist before conectar attaches signals to
    // them.
    construir();
    conectar();
}

void frmAcceso::construir()
{
    // The object name is also the key under which the logic class looks up the hint.
    auto linea = [this](const QString &name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setPlaceholderText(FrmAccesoLogic::hint(name));
        return edit;
    };
    TxtUserId = linea(QStringLiteral("TxtUserId"));
    TxtUserPassword = linea(QStringLiteral("TxtUserPassword"));
    TxtUserPassword->setEchoMode(QLineEdit::Password);
    TxtDbName = linea(QStringLiteral("TxtDbName"));
    TxtServidor = linea(QStringLiteral("TxtServidor"));
    TxtPuerto = linea(QStringLiteral("TxtPuerto"));
    TxtPuerto->setText(QStringLiteral("1433"));
    CboPlataformaDB = new QComboBox(this);
    CboPlataformaDB->setObjectName(QStringLiteral("CboPlataformaDB"));
    // The order of these entries matters: the position is stored as the platform in m_logica, and
    // plataformaCambiada tests for position 2.
    CboPlataformaDB->addItems(FrmAccesoLogic::plataformas());
    cmdBuscarArchivo = new QToolButton(this);
    cmdBuscarArchivo->setText(QStringLiteral("..."));
    // Hidden until plataformaCambiada sees the embedded platform; no signal is connected yet while
    // the combo is being filled.
    cmdBuscarArchivo->setVisible(false);
    // disponer comes last because it places widgets created both here and in construirLista.
    construirLista();
    disponer();
}

void frmAcceso::construirLista()
{
    Label1 = new QLabel(QStringLiteral("Bases registradas"), this);
    lstBases = new QListView(this);
    lstBases->setObjectName(QStringLiteral("lstBases"));
    lstBases->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_modelo = new NombresConAyuda(this);
    // Setting the model creates the selection model that conectar listens to. Setting another
    // model later would replace it and lose that connection; refrescarLista therefore changes only
    // the strings.
    lstBases->setModel(m_modelo);

    bcAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    // Enter in one of the boxes then acts as Aceptar.
    bcAceptar->setDefault(true);
    CmdRegistrar = new QPushButton(QStringLiteral("Registrar"), this);
    bcCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    CmdLineaComando = new QPushButton(QStringLiteral("Crear Acceso Directo"), this);
}

void frmAcceso::disponer()
{
    framAcceso = new QGroupBox(this);
    framAcceso->setObjectName(QStringLiteral("framAcceso"));
    auto *form = new QFormLayout(framAcceso);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // Room for a file path or a server with its instance; a longer one scrolls in its box
    // and shows whole in the tooltip.
    const int letra = fontMetrics().averageCharWidth();
    TxtDbName->setMinimumWidth(40 * letra);
    TxtServidor->setMinimumWidth(30 * letra);
    lstBases->setMinimumWidth(24 * letra);
    // and each hint shows whole
    for (QLineEdit *caja : {TxtDbName, TxtServidor, TxtUserId})
        caja->setMinimumWidth(std::max(caja->minimumWidth(), anchoPara(caja, caja->placeholderText())));
    form->addRow(QStringLiteral("Plataforma"), CboPlataformaDB);
    form->addRow(QStringLiteral("Servidor"), TxtServidor);
    form->addRow(QStringLiteral("Puerto"), TxtPuerto);
    auto *dbRow = new QHBoxLayout;
    dbRow->addWidget(TxtDbName);
    dbRow->addWidget(cmdBuscarArchivo);
    form->addRow(QStringLiteral("Base de datos"), dbRow);
    form->addRow(QStringLiteral("Usuario"), TxtUserId);
    form->addRow(QStringLiteral("Contraseña"), TxtUserPassword);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {bcAceptar, CmdRegistrar, bcCancelar, CmdLineaComando})
        buttons->addWidget(b);
    auto *left = new QVBoxLayout;
    left->addWidget(Label1);
    left->addWidget(lstBases);
    auto *top = new QHBoxLayout;
    // The list and the form share spare width in the ratio 2 to 3.
    top->addLayout(left, 2);
    top->addWidget(framAcceso, 3);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(buttons);
}

void frmAcceso::conectar()
{
    connect(bcAceptar, &QPushButton::clicked, this, &frmAcceso::bcAceptar_Click);
    connect(bcCancelar, &QPushButton::clicked, this, &frmAcceso::bcCancelar_Click);
    connect(CmdRegistrar, &QPushButton::clicked, this, &frmAcceso::CmdRegistrar_Click);
    connect(CmdLineaComando, &QPushButton::clicked, this, &frmAcceso::CmdLineaComando_Click);
    connect(lstBases, &QListView::clicked, this, [this](const QModelIndex &index) { lstBases_Click(index.row()); });
    connect(lstBases, &QListView::doubleClicked, this,
            [this](const QModelIndex &index) { lstBases_DblClick(index.row()); });
    // Moving through the list with the keys shows each record, as a click does.
    connect(lstBases->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &index) {
        // refrescarLista selects the row m_logica already holds, and that must not load the record
        // again. An invalid index means no current row.
        if (index.isValid() && index.row() != m_logica.listIndex())
            lstBases_Click(index.row());
    });
    connect(CboPlataformaDB, &QComboBox::currentIndexChanged, this, &frmAcceso::plataformaCambiada);
    connect(cmdBuscarArchivo, &QToolButton::clicked, this, &frmAcceso::buscarArchivo);
    // textChanged also fires for text set by the program, so the tooltip follows values from
    // desdeLogica and buscarArchivo as well as typing.
    for (QLineEdit *caja : {TxtDbName, TxtServidor})
        connect(caja, &QLineEdit::textChanged, caja, &QLineEdit::setToolTip);
}

void frmAcceso::instalar()
{
    // Each request gets a fresh dialog. The registered records are loaded first and the caller's
    // data assigned afterwards, so that data is handed over last.
    DB_Dll::setDialogoAcceso([](DB_Dll::DatosAcceso &datos) {
        frmAcceso dialog;
        dialog.cargar();
        dialog.asignar(datos);
        dialog.exec();
        // After a cancel the caller's data stays untouched.
        if (dialog.Aceptar())
            datos = dialog.datos();
        return dialog.Aceptar();
    });
}

void frmAcceso::cargar()
{
    m_logica.cargar();
    refrescarLista();
    desdeLogica();
}

void frmAcceso::asignar(const DB_Dll::DatosAcceso &datos)
{
    m_logica.asignar(datos);
    desdeLogica();
}

// Copies the boxes first, so the result holds what is on screen.
DB_Dll::DatosAcceso frmAcceso::datos()
{
    aLogica();
    return m_logica.datos();
}

// The members of m_logica bear the same names as the widgets but hold plain values: texts and the
// platform index.
void frmAcceso::aLogica()
{
    m_logica.TxtDbName = TxtDbName->text();
    m_logica.TxtServidor = TxtServidor->text();
    m_logica.TxtUserId = TxtUserId->text();
    m_logica.TxtUserPassword = TxtUserPassword->text();
    m_logica.TxtPuerto = TxtPuerto->text();
    m_logica.CboPlataformaDB = CboPlataformaDB->currentIndex();
}

void frmAcceso::desdeLogica()
{
    TxtDbName->setText(m_logica.TxtDbName);
    TxtServidor->setText(m_logica.TxtServidor);
    TxtUserId->setText(m_logica.TxtUserId);
    TxtUserPassword->setText(m_logica.TxtUserPassword);
    TxtPuerto->setText(m_logica.TxtPuerto);
    // A change of index triggers plataformaCambiada, so the server, port and file button follow
    // the loaded platform.
    CboPlataformaDB->setCurrentIndex(m_logica.CboPlataformaDB);
}

void frmAcceso::refrescarLista()
{
    // Replacing the strings resets the model and clears the current row, so the selection is set
    // again from m_logica; a negative listIndex means there is none.
    m_modelo->setStringList(m_logica.nombresVisibles());
    if (m_logica.listIndex() >= 0)
        lstBases->setCurrentIndex(m_modelo->index(m_logica.listIndex()));
}

// An embedded database is a file: it has no server or port to give.
void frmAcceso::plataformaCambiada(int index)
{
    const bool embedded = index == 2;
    cmdBuscarArchivo->setVisible(embedded);
    // Disabling keeps the text, so aLogica still copies the server and port.
    TxtServidor->setEnabled(!embedded);
    TxtPuerto->setEnabled(!embedded);
}

void frmAcceso::bcAceptar_Click()
{
    aLogica();
    // instalar tests this flag, not the result of exec, so it has to be set before the dialog
    // closes.
    m_logica.Aceptar = true;
    accept();
}

void frmAcceso::bcCancelar_Click()
{
    // The boxes are not copied, so typed changes do not reach m_logica here.
    m_logica.Aceptar = false;
    reject();
}

void frmAcceso::CmdRegistrar_Click()
{
    // Typed values must be in m_logica before it registers them; afterwards the list and the boxes
    // are redrawn from its new state.
    aLogica();
    m_logica.CmdRegistrar();
    refrescarLista();
    desdeLogica();
}

void frmAcceso::CmdLineaComando_Click()
{
    const platform::Status hecho = m_logica.CmdLineaComando();
    // A failed Status tests as false and carries the text to show; success gives no message.
    if (!hecho)
        platform::msgBox(hecho.message(), platform::vbCritical);
}

void frmAcceso::lstBases_Click(int row)
{
    // Loading a record overwrites whatever was typed in the boxes.
    m_logica.seleccionar(row);
    desdeLogica();
}

void frmAcceso::lstBases_DblClick(int row)
{
    // The record must be loaded first, because accepting copies the boxes back into m_logica.
    lstBases_Click(row);
    bcAceptar_Click();
}

void frmAcceso::buscarArchivo()
{
    const QString file =
        platform::elegirArchivo(this, QStringLiteral("Buscar Base de Datos"), TxtDbName->text(), QString());
    // An empty result leaves the present path in place.
    if (!file.isEmpty())
        TxtDbName->setText(file);
}
