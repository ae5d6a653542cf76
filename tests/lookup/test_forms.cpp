// The lookup windows driven offscreen: the list (type, F5, Enter hands back the value) and
// the tree, and the lookup object showing its window modally.
#include "LookupDatabase.h"

#include "lookup/Lib_FrmCons3Logic.h"
#include "lookup/Lib_FrmCons3TreeLogic.h"
#include "lookup/ui/Lib_FrmCons3.h"
#include "lookup/ui/Lib_FrmCons3Tree.h"
#include "lookup/ui/WidgetPresenter.h"

#include "core/SharedLookup.h"
#include "db/DB_Dll.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

#include "tests/core/QtPrint.h"
#include "tests/support/RunWhen.h"
#include "tests/support/WidgetTest.h"

#include <gtest/gtest.h>

namespace {

using lookup::Lib_FrmCons3Logic;
using lookup::Lib_FrmCons3TreeLogic;
using lookup::ui::Lib_FrmCons3;
using lookup::ui::Lib_FrmCons3Tree;

// The rubros in the order of their codes.
const QString kRubros = QStringLiteral("SELECT IdRubro, Descripcion FROM V_TA_RUBROS ORDER BY IdRubro");

// Puts a widget application on top of the lookup database. In these tests the logic object is
// declared and loaded before its window, which works on it by reference, so the logic has to
// outlive the window.
class LookupWindows : public LookupDatabaseTest {
protected:
    void SetUp() override
    {
        // Qt needs the application object before any widget is created, so this comes before
        // everything else.
        testsupport::widgetApp();
        LookupDatabaseTest::SetUp();
    }
    void TearDown() override
    {
        // The shared lookup and its factory are global and would outlast the test, so both are
        // reset before the database fixture is taken down.
        releaseConsulta();
        setLookupFactory({});
        LookupDatabaseTest::TearDown();
    }
};

TEST_P(LookupWindows, ListTypeNarrowAndAccept)
{
    Lib_FrmCons3Logic logic;
    logic.SQL = kRubros;
    logic.CampoDevuelto = QStringLiteral("IdRubro");
    ASSERT_TRUE(logic.Form_Load());
    Lib_FrmCons3 window(logic);
    window.show();
    ASSERT_EQ(window.CmbSearch.size(), 2);
    EXPECT_EQ(window.CmbSearch[1]->x(), window.ListView1->header()->sectionPosition(1)); // the box stands on its column
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Consulta..."));

    // Key events and focus changes depend on the window being active, so the test waits for that
    // before it types.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.CmbSearch[1]->setFocus();
    QTest::keyClicks(window.CmbSearch[1]->lineEdit(), QStringLiteral("tor"));
    EXPECT_EQ(logic.activeBox(), 1);
    EXPECT_EQ(logic.boxText(1), QStringLiteral("tor"));
    // In code order the rows are 1, 2, 5, 12, so Tornillos is row 3 counted from zero. Lower-case
    // "tor" finds it, so the search ignores case.
    EXPECT_EQ(window.ListView1->currentIndex().row(), 3);

    // F5 narrows the list to the rows matching the typed text, here just Tornillos, and empties
    // the box for a new search.
    QTest::keyClick(window.CmbSearch[1]->lineEdit(), Qt::Key_F5);
    EXPECT_EQ(logic.ListView1().rows(), 1);
    EXPECT_EQ(window.CmbSearch[1]->currentText(), QString());

    window.ListView1->setFocus();
    QTest::keyClick(window.ListView1, Qt::Key_X); // a letter goes to the search box, the list keeps its row
    EXPECT_EQ(window.CmbSearch[1]->currentText(), QStringLiteral("x"));
    EXPECT_TRUE(window.CmbSearch[1]->hasFocus());
    EXPECT_EQ(window.ListView1->currentIndex().row(), 0);
    QTest::keyClick(window.ListView1, Qt::Key_Return);
    EXPECT_TRUE(logic.hidden());
    EXPECT_FALSE(window.isVisible());
    // The stored code is padded with blanks, but the value handed back by this path is trimmed.
    EXPECT_EQ(logic.ValorDevuelto, QStringLiteral("12"));
    EXPECT_FALSE(logic.cancelled());
}

// Where the list opens: over the window that called it (the title bar's room aside).
void expectOver(const QWidget &window, const QWidget &caller)
{
    // Adds the horizontal and vertical distance between the two centres: 20 pixels across and 30
    // down make 50 and pass.
    const QPoint offset = window.geometry().center() - caller.geometry().center();
    EXPECT_LE(offset.manhattanLength(), 60)
        << "list at " << window.x() << "," << window.y() << ", caller at " << caller.x() << "," << caller.y();
}

TEST_P(LookupWindows, ListOpensOverItsCaller)
{
    QWidget caller;
    caller.setGeometry(150, 120, 500, 380);
    caller.show();
    Lib_FrmCons3Logic logic;
    logic.SQL = QStringLiteral("SELECT IdRubro, Descripcion FROM V_TA_RUBROS");
    ASSERT_TRUE(logic.Form_Load());
    // The caller is handed over as the parent, which gives the list a window to place itself over.
    Lib_FrmCons3 window(logic, &caller);
    window.show();
    expectOver(window, caller);
    // the bar that moves the boxes stands in sight, between the list and the buttons
    const int listBottom = window.ListView1->mapTo(&window, QPoint(0, window.ListView1->height())).y();
    // The list's lower edge was mapped to window coordinates first, so that it can be compared
    // with the bar's own position.
    EXPECT_GE(window.HScroll1->y(), listBottom);
    EXPECT_LE(window.HScroll1->geometry().bottom(), window.Frame1->y());
}

// A list wider than the screen stays on it, frame included, with every button in the
// window; its columns scroll.
TEST_P(LookupWindows, AWideListStaysOnTheScreenWithItsButtons)
{
    Lib_FrmCons3Logic logic;
    logic.SQL = QStringLiteral("SELECT * FROM V_MA_ARTICULOS");
    ASSERT_TRUE(logic.Form_Load());
    Lib_FrmCons3 window(logic);
    window.show();
    // The frame's size is known only once the window system has shown the window, and the check
    // below includes the frame.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect area = window.screen()->availableGeometry();
    EXPECT_TRUE(area.contains(window.frameGeometry()))
        << window.frameGeometry().width() << "x" << window.frameGeometry().height() << " on " << area.width() << "x"
        << area.height();
    for (QPushButton *button : {window.CmdNuevo, window.CmdTodos, window.CmdAceptar, window.CmdCancelar}) {
        // A button's own position is relative to its parent, so it is mapped to the window before
        // asking whether the window contains it.
        const QRect place(button->mapTo(&window, QPoint(0, 0)), button->size());
        EXPECT_TRUE(window.rect().contains(place)) << button->text().toStdString();
    }
    // A maximum above 0 means the columns reach past the visible part, so the list really is too
    // wide and the checks above mean something.
    EXPECT_GT(window.HScroll1->maximum(), 0);
}

TEST_P(LookupWindows, EnterInTheSearchBoxAcceptsTheSelectedRow)
{
    Lib_FrmCons3Logic logic;
    logic.SQL = kRubros;
    logic.CampoDevuelto = QStringLiteral("IdRubro");
    ASSERT_TRUE(logic.Form_Load());
    Lib_FrmCons3 window(logic);
    ASSERT_NO_FATAL_FAILURE(testsupport::showActive(window));
    window.CmbSearch[1]->setFocus();
    QTest::keyClicks(window.CmbSearch[1]->lineEdit(), QStringLiteral("bul"));
    // Enter comes straight after typing, with no move to the list: the row accepted is the one the
    // search selected, Bulones with code 5.
    QTest::keyClick(window.CmbSearch[1]->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(logic.cancelled());
    EXPECT_EQ(logic.ValorDevuelto, QStringLiteral("5"));
}

TEST_P(LookupWindows, ColumnsShowTheirCodesAndHeadersWhole)
{
    recreateTable(QStringLiteral("V_TA_UNIDAD"),
                  QStringLiteral("IdUnidad varchar(2) NOT NULL PRIMARY KEY, Descripcion varchar(60) NULL"));
    // The codes are as short as one character under an eight-character header, so the header
    // decides the first column's width, while the descriptions test the second one by its cells.
    for (const char *row : {"'12', 'Kilogramo'", "'99', 'Litro'", "'7', 'Metro'"})
        exec(QStringLiteral("INSERT INTO V_TA_UNIDAD VALUES (%1)").arg(QString::fromLatin1(row)));
    ASSERT_NO_FATAL_FAILURE(reconnectGDB()); // gDB reads the new table's columns
    const QString sql = QStringLiteral("SELECT IdUnidad, Descripcion FROM V_TA_UNIDAD ORDER BY IdUnidad");

    Lib_FrmCons3Logic logic;
    logic.SQL = sql;
    ASSERT_TRUE(logic.Form_Load());
    Lib_FrmCons3 window(logic);
    window.show();
    QHeaderView *header = window.ListView1->header();
    EXPECT_EQ(header->model()->headerData(0, Qt::Horizontal).toString().toUpper(), QStringLiteral("IDUNIDAD"));
    EXPECT_GE(header->sectionSize(0), header->sectionSizeHint(0)); // "IdUnidad", not "IdUn"
    for (int row = 0; row < logic.ListView1().rows(); ++row) {
        for (int column = 0; column < 2; ++column) {
            const QModelIndex index = logic.ListView1().index(row, column);
            // The size hint is the width the cell needs to draw its text whole; a narrower column
            // would cut it short with dots.
            EXPECT_GE(header->sectionSize(column), window.ListView1->sizeHintForIndex(index).width())
                << "\"" << logic.ListView1().cell(row, column).toStdString() << "\" shows as \"...\"";
        }
    }
    EXPECT_EQ(window.CmbSearch[1]->x(), header->sectionPosition(1)); // the boxes follow the wider columns

    // the width file has the last word
    QFile widths(platform::joinPath(home(), QStringLiteral("CONSULTASLEN.VKR")));
    ASSERT_TRUE(widths.open(QIODevice::WriteOnly));
    // The line gives the table and then the widths, each ended by a bar. At 15 twips a pixel, 600
    // becomes 40 pixels. No width follows for the second column, so it keeps the automatic one,
    // which the last check confirms.
    widths.write("\"V_TA_UNIDAD\",\"600|\"\r\n");
    widths.close();
    // A second logic and window are needed because the first pair was loaded and measured before
    // the width file existed.
    Lib_FrmCons3Logic saved;
    saved.SQL = sql;
    ASSERT_TRUE(saved.Form_Load());
    Lib_FrmCons3 savedWindow(saved);
    savedWindow.show();
    EXPECT_EQ(savedWindow.ListView1->header()->sectionSize(0), 40); // 600 twips, narrower than its header
    EXPECT_LT(savedWindow.ListView1->header()->sectionSize(0), savedWindow.ListView1->header()->sectionSizeHint(0));
    EXPECT_GE(savedWindow.ListView1->header()->sectionSize(1), savedWindow.ListView1->header()->sectionSizeHint(1));
}

TEST_P(LookupWindows, RestOfTheRowsArrivesWhileTheWindowIsUp)
{
    Lib_FrmCons3Logic logic;
    logic.SQL = kRubros;
    // Form_Load returns after two of the six rows, which leaves a loading phase to observe; the
    // others arrive through the event loop.
    logic.firstScreenRows = 2;
    ASSERT_TRUE(logic.Form_Load());
    Lib_FrmCons3 window(logic);
    window.show();
    EXPECT_EQ(window.Label1->text(), QStringLiteral("CONSULTA (cargando...)"));
    EXPECT_EQ(window.ListView1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff); // its reach is not known yet
    EXPECT_EQ(window.ListView1->model()->rowCount(), 2);
    window.ListView1->setCurrentIndex(logic.ListView1().index(1, 0));      // the operator moves meanwhile
    EXPECT_TRUE(QTest::qWaitFor([&] { return !logic.loading(); }, 10000)); // the event loop brings it
    EXPECT_EQ(window.Label1->text(), QStringLiteral("CONSULTA"));
    EXPECT_EQ(window.ListView1->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(window.ListView1->model()->rowCount(), 6);
    // The rows that arrived later must not reset the selection, neither in the view nor in the
    // logic's own record of it.
    EXPECT_EQ(window.ListView1->currentIndex().row(), 1);
    EXPECT_EQ(logic.selectedRow(), 1);
}

// Keys typed while the rest of the rows loads show in the box at once; the search waits for
// the rows and then selects the row it finds.
TEST_P(LookupWindows, TypingWhileTheRowsLoadEchoesAtOnce)
{
    Lib_FrmCons3Logic logic;
    logic.SQL = kRubros;
    logic.firstScreenRows = 2;
    ASSERT_TRUE(logic.Form_Load());
    Lib_FrmCons3 window(logic);
    ASSERT_NO_FATAL_FAILURE(testsupport::showActive(window));
    // Showing the window already runs the event loop, so the rest might have arrived by now; the
    // test would then say nothing about typing during a load.
    ASSERT_TRUE(logic.loading());
    window.CmbSearch[1]->setFocus();
    QTest::keyClicks(window.CmbSearch[1]->lineEdit(), QStringLiteral("tor"));
    EXPECT_EQ(window.CmbSearch[1]->currentText(), QStringLiteral("tor"));
    EXPECT_TRUE(logic.loading()); // no key waited for the rows
    EXPECT_TRUE(QTest::qWaitFor([&] { return !logic.loading(); }, 10000));
    // The box shows the keys at once, but the logic gets the text only with the delayed search.
    // That search follows the end of loading, hence a second wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return logic.boxText(1) == QStringLiteral("tor"); }, 1000));
    EXPECT_EQ(window.ListView1->model()->rowCount(), 6);
    // Row 3 was not among the first two rows, so it can only have been found by a search made
    // after the rest arrived.
    EXPECT_EQ(window.ListView1->currentIndex().row(), 3);

    // typed and accepted before the rows are in: the row accepted is the one searched for
    Lib_FrmCons3Logic other;
    other.SQL = logic.SQL;
    other.firstScreenRows = 2;
    other.CampoDevuelto = QStringLiteral("IdRubro");
    ASSERT_TRUE(other.Form_Load());
    Lib_FrmCons3 second(other);
    ASSERT_NO_FATAL_FAILURE(testsupport::showActive(second));
    second.CmbSearch[1]->setFocus();
    QTest::keyClicks(second.CmbSearch[1]->lineEdit(), QStringLiteral("tor"));
    // The checks follow with no wait between, so the Enter key itself has to finish the load and
    // the pending search before it accepts. Otherwise the row accepted would come from the first
    // two.
    QTest::keyClick(second.CmbSearch[1]->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(other.hidden());
    EXPECT_EQ(other.ValorDevuelto, QStringLiteral("12"));
}

// The bar under the list scrolls as far as the last column and no further; a list that fits
// has nothing to scroll.
TEST_P(LookupWindows, TheColumnsScrollToTheirEndAndNoFurther)
{
    // The first query is wider than the window and must scroll; the second has a single column and
    // must not.
    for (const char *sql : {"SELECT * FROM V_MA_ARTICULOS", "SELECT IdRubro FROM V_TA_RUBROS"}) {
        SCOPED_TRACE(sql);
        Lib_FrmCons3Logic logic;
        logic.SQL = QString::fromLatin1(sql);
        ASSERT_TRUE(logic.Form_Load());
        Lib_FrmCons3 window(logic);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The bar goes to its far end before anything is measured, since the test is about where
        // the last column stops.
        window.HScroll1->setValue(window.HScroll1->maximum());
        QHeaderView *header = window.ListView1->header();
        const int last = header->count() - 1;
        const int lastRight = header->sectionPosition(last) + header->sectionSize(last);
        const QWidget *clip = window.picFields->parentWidget();
        // Mapping through the widgets includes the current scroll offset, so this is where the
        // last column's right edge appears inside the clipping widget.
        const int rightInClip = window.ListView1->mapTo(clip, QPoint(lastRight, 0)).x();
        EXPECT_LE(rightInClip, clip->width()); // the last column is in sight
        if (QString::fromLatin1(sql).contains(QLatin1String("IdRubro FROM"))) {
            EXPECT_EQ(window.HScroll1->maximum(), 0);
        } else {
            EXPECT_GT(window.HScroll1->maximum(), 0);
            EXPECT_GE(rightInClip, clip->width() - 60); // and no empty space after it but a margin
        }
    }
}

TEST_P(LookupWindows, FirstScreenFillsTheListJust)
{
    // Sixty more rows make the list taller than the window, so the number of visible rows depends
    // on the window's height and not on the data.
    for (int i = 100; i < 160; ++i)
        exec(QStringLiteral("INSERT INTO V_TA_RUBROS VALUES ('%1', 'Rubro %1', 1)").arg(i));
    Lib_FrmCons3Logic logic;
    logic.SQL = kRubros;
    ASSERT_TRUE(logic.Form_Load());
    Lib_FrmCons3 window(logic);
    window.show();
    const int rowHeight = window.ListView1->sizeHintForRow(0);
    ASSERT_GT(rowHeight, 0);
    // Rounds up so that a partly visible row counts: 205 pixels with rows of 20 give (205 + 19) /
    // 20 = 11.
    const int visible = (window.ListView1->viewport()->height() + rowHeight - 1) / rowHeight;
    EXPECT_GE(Lib_FrmCons3::rowsOnFirstScreen(), visible);
    // Up to two rows more are tolerated; beyond that the first load would fetch rows nobody sees
    // yet.
    EXPECT_LE(Lib_FrmCons3::rowsOnFirstScreen(), visible + 2);
}

TEST_P(LookupWindows, ListEscapeCancels)
{
    Lib_FrmCons3Logic logic;
    logic.SQL = QStringLiteral("SELECT IdRubro, Descripcion FROM V_TA_RUBROS");
    ASSERT_TRUE(logic.Form_Load());
    Lib_FrmCons3 window(logic);
    window.show();
    QTest::keyClick(window.ListView1, Qt::Key_Escape);
    // Accepting also sets hidden, so only cancelled tells an Escape apart from a choice.
    EXPECT_TRUE(logic.hidden());
    EXPECT_TRUE(logic.cancelled());
    EXPECT_FALSE(window.isVisible());
}

TEST_P(LookupWindows, TreeSearchAcceptAndCloseBox)
{
    exec(QStringLiteral("INSERT INTO V_TA_FAMILIAS VALUES ('1', 'Ferreteria')"));
    exec(QStringLiteral("INSERT INTO V_TA_FAMILIAS VALUES ('11', 'Tornillos')"));
    Lib_FrmCons3TreeLogic logic;
    // The tree takes a table name here, where the list takes a whole SELECT.
    logic.SQL = QStringLiteral("V_TA_FAMILIAS");
    logic.CampoDevuelto = QStringLiteral("IDFAMILIA");
    ASSERT_TRUE(logic.Form_Load());
    Lib_FrmCons3Tree window(logic);
    window.show();
    EXPECT_TRUE(window.TreeV->isExpanded(logic.TreeV().indexOf(0)));
    QTest::keyClicks(window.CmbSearch.first()->lineEdit(), QStringLiteral("TORN"));
    // The node's key is the family code with "A" in front. Both sides are node ids, so this checks
    // that the typed text moved the view's current node to family 11.
    EXPECT_EQ(logic.TreeV().idOf(window.TreeV->currentIndex()), logic.TreeV().find(QStringLiteral("A11")));
    QTest::mouseClick(window.CmdAceptar, Qt::LeftButton);
    EXPECT_EQ(logic.ValorDevuelto, QStringLiteral("11"));
    EXPECT_FALSE(window.isVisible());

    Lib_FrmCons3TreeLogic closed;
    closed.SQL = QStringLiteral("V_TA_FAMILIAS");
    closed.CampoDevuelto = QStringLiteral("IDFAMILIA");
    ASSERT_TRUE(closed.Form_Load());
    Lib_FrmCons3Tree other(closed);
    other.show();
    other.close(); // the close box means cancel
    EXPECT_TRUE(closed.cancelled());
    // A caller that reads the value without asking cancelled first still finds it empty.
    EXPECT_TRUE(closed.ValorDevuelto.isEmpty());
}

TEST_P(LookupWindows, EscapeInTheSearchBoxLeavesTheCallingBoxAsItWas)
{
    lookup::ui::installDesktopLookup();
    // A calling form as the program's forms call a lookup: F5 on its box, and the box takes
    // only a value the operator chose.
    QWidget caller;
    caller.setGeometry(120, 100, 520, 400);
    auto *box = new QLineEdit(QStringLiteral("  12"), &caller);
    ASSERT_NO_FATAL_FAILURE(testsupport::showActive(caller));
    box->setFocus();
    // This has to be set up before the search starts, because ConsultaSearch returns only once its
    // modal window has closed.
    const testsupport::WhenModal<Lib_FrmCons3> escape([&](Lib_FrmCons3 &window) {
        expectOver(window, caller);
        // Typing "tu" first means Escape has to discard a search already under way, not just close
        // an untouched list.
        QTest::keyClicks(window.CmbSearch[0]->lineEdit(), QStringLiteral("tu"));
        QTest::keyClick(window.CmbSearch[0]->lineEdit(), Qt::Key_Escape);
    });
    SharedLookup &consulta = gConsulta();
    consulta.CampoDevuelto = QStringLiteral("IdRubro");
    // Descripcion comes first, so box 0 searches the descriptions, while the value handed back is
    // taken from the second column through CampoDevuelto.
    consulta.ConsultaSearch(QStringLiteral("select Descripcion, IdRubro from V_TA_RUBROS"));
    // If the window had never opened, the empty value below would look just like a cancelled
    // lookup, so the test first makes sure the callback ran.
    ASSERT_TRUE(escape.ran());
    EXPECT_TRUE(consulta.cancelled());
    EXPECT_TRUE(consulta.ValorDevuelto.isEmpty());
    if (!consulta.cancelled())
        box->setText(consulta.ValorDevuelto);
    EXPECT_EQ(box->text(), QStringLiteral("  12"));
    // A modal window left behind would go on blocking the caller's input.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_P(LookupWindows, SharedLookupShowsTheModalWindow)
{
    lookup::ui::installDesktopLookup();
    const testsupport::WhenModal<Lib_FrmCons3> choose([](Lib_FrmCons3 &window) {
        QTest::keyClicks(window.CmbSearch[0]->lineEdit(), QStringLiteral("bul"));
        // Return is sent to the list although the typing went to the box, so this covers accepting
        // from the list in a modal window.
        QTest::keyClick(window.ListView1, Qt::Key_Return);
    });
    SharedLookup &consulta = gConsulta();
    consulta.CampoDevuelto = QStringLiteral("IdRubro");
    consulta.ConsultaSearch(QStringLiteral("select Descripcion, IdRubro from V_TA_RUBROS"));
    // The code comes back with its padding, three blanks and the 5, unlike the trimmed value
    // expected in the tests that drive the window directly.
    EXPECT_EQ(consulta.ValorDevuelto, QStringLiteral("   5"));
    EXPECT_FALSE(consulta.cancelled());
}

IMAESTROS_DATABASE_TESTS(LookupWindows);

} // namespace

#include "platform/ui/widgets/ControlesVisuales.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace {

// Tests the helpers that forms share: filtering a typed key, filling and clearing fields, moving
// the focus, selecting a field's text and fitting the form to the screen. It uses no database
// fixture, so it asks for the widget application itself.
TEST(SuiteControls, KeyFilterClearingLoadingAndFocus)
{
    testsupport::widgetApp();
    QWidget form;
    // The form is the parent of each control and deletes them when it goes out of scope, so none
    // is deleted here.
    auto *code = new QLineEdit(&form);
    auto *amount = new QLineEdit(&form);
    auto *name = new QLineEdit(&form);
    auto *flag = new QCheckBox(&form);
    auto *layout = new QVBoxLayout(&form);
    for (QWidget *w : std::initializer_list<QWidget *>{code, amount, name, flag})
        layout->addWidget(w);
    // The helpers read these dynamic properties: DataField names the field that fills a control,
    // and Filtro picks its key filter. code has no filter and name has no field, so both gaps are
    // covered too.
    code->setProperty("DataField", QStringLiteral("IdArticulo"));
    amount->setProperty("DataField", QStringLiteral("Precio"));
    amount->setProperty("Filtro", QStringLiteral("numero"));
    name->setProperty("Filtro", QStringLiteral("mayusculas"));

    // A null QChar as the result means the key is swallowed, as for a letter in the numeric field.
    // There a dot becomes a comma and backspace passes; the upper-case filter turns 'a' into 'A',
    // and a control without a filter leaves the key alone.
    const std::tuple<QWidget *, char, QChar> keys[] = {
        {amount, '7', QLatin1Char('7')},   {amount, '.', QLatin1Char(',')}, {amount, 'a', QChar()},
        {amount, '\b', QLatin1Char('\b')}, {name, 'a', QLatin1Char('A')},   {code, 'a', QLatin1Char('a')},
    };
    for (const auto &[control, typed, expected] : keys) {
        // FiltrarTecla rewrites the key through its reference, so each round needs a fresh copy of
        // the typed character.
        QChar key = QLatin1Char(typed);
        platform::controles::FiltrarTecla(control, key);
        EXPECT_EQ(key, expected) << typed;
    }

    // The lookup ignores case, so "IdArticulo" matches however the helper passes it. For other
    // names, such as Precio, it returns no value.
    platform::controles::CargarCampos({code, amount, name}, [](const QString &field) -> std::optional<QString> {
        if (field.compare(QStringLiteral("idarticulo"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("A1");
        return std::nullopt;
    });
    EXPECT_EQ(code->text(), QStringLiteral("A1"));
    // Both a text field and the check box get content first, so that clearing has something to
    // undo in each kind of control.
    amount->setText(QStringLiteral("12"));
    flag->setChecked(true);
    platform::controles::LimpiarControles(&form);
    EXPECT_TRUE(code->text().isEmpty());
    EXPECT_TRUE(amount->text().isEmpty());
    EXPECT_FALSE(flag->isChecked());

    // hasFocus is true only in an active window, so the form must be shown and active before the
    // focus checks.
    ASSERT_NO_FATAL_FAILURE(testsupport::showActive(form));
    code->setFocus();
    // 13 moves the focus on from code to amount, and 38 moves it back. This relies on Qt's default
    // tab order, which follows the order in which the controls were created.
    platform::controles::PasarFoco(13);
    EXPECT_TRUE(amount->hasFocus());
    platform::controles::PasarFoco(38);
    EXPECT_TRUE(code->hasFocus());
    code->setText(QStringLiteral("abc"));
    platform::controles::PrepararControl(code);
    EXPECT_EQ(code->selectedText(), QStringLiteral("abc"));
    // The form is made far wider than a screen, so the check below passes only if the helper
    // shrinks it.
    form.resize(100000, 100000);
    platform::controles::AjustarFormulario(&form, true);
    EXPECT_LE(form.frameGeometry().width(), form.screen()->availableGeometry().width());
}

} // namespace
