// The list form's logic on a real database: loading, colours, checks, keys, sorting,
// quantities, acceptance, the server-side search and the commands.
#include "LookupDatabase.h"

#include "lookup/Lib_FrmCons3Logic.h"

#include "platform/Paths.h"
#include "platform/ui/Operator.h"
#include "schema/Schema.h"

#include "db/DB_Dll.h"
#include "platform/ado/Recordset.h"

#include <QDateTime>
#include <QFile>

#include "tests/core/QtPrint.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace {

// SQLite's clock is its VFS's: while this is alive, connections opened take the default
// VFS with its time moved three days ahead, so the server's clock and the program's differ.
constexpr sqlite3_int64 kShiftMs = 3LL * 24 * 3600 * 1000;
// The callbacks are plain function pointers with no context of their own, so the wrapped VFS has
// to be reachable from file scope. It is set by the guard's constructor before the shifted copy is
// registered.
sqlite3_vfs *g_baseVfs = nullptr;
// SQLite keeps a pointer to a registered VFS rather than a copy, so this has static storage. A
// connection opened through it can outlive the guard and still call into it.
sqlite3_vfs g_shiftedVfs;

// Asks the wrapped VFS, passing that VFS and not the argument, then adds 3 * 24 * 3600 * 1000 =
// 259,200,000 ms to the milliseconds it returned. The result code is handed on unchanged.
int shiftedTime(sqlite3_vfs *, sqlite3_int64 *now)
{
    const int rc = g_baseVfs->xCurrentTimeInt64(g_baseVfs, now);
    *now += kShiftMs;
    return rc;
}

// The same shift for the older interface, which counts days as a double: 259,200,000 / 86,400,000
// = 3.0 days. Both callbacks are replaced because SQLite chooses between them by VFS version, and
// one left alone could show the unshifted time.
int shiftedJulianTime(sqlite3_vfs *, double *now)
{
    const int rc = g_baseVfs->xCurrentTime(g_baseVfs, now);
    *now += double(kShiftMs) / 86400000.0;
    return rc;
}

// Scope guard for the shifted clock. It changes the process-wide default VFS and works through the
// two globals, so two guards must not overlap. A connection keeps the VFS it was opened with, so
// one that was already open has to be reopened to see the shift.
struct ShiftedSqliteClock {
    ShiftedSqliteClock()
    {
        g_baseVfs = sqlite3_vfs_find(nullptr);
        // The whole structure is copied first and then altered, so file access, locking and the
        // rest stay those of the default VFS. Copying after the assignments below would wipe them
        // out.
        g_shiftedVfs = *g_baseVfs;
        g_shiftedVfs.zName = "imaestros_shifted_clock";
        g_shiftedVfs.xCurrentTimeInt64 = shiftedTime;
        g_shiftedVfs.xCurrentTime = shiftedJulianTime;
        // The second argument makes this the default VFS, which is what lets code that opens a
        // connection without naming a VFS pick up the shifted clock.
        sqlite3_vfs_register(&g_shiftedVfs, 1);
    }
    ~ShiftedSqliteClock()
    {
        sqlite3_vfs_unregister(&g_shiftedVfs);
        // Registering a VFS that is already known, with the default flag set, only makes it the
        // default again. Connections opened after the guard ends therefore get the ordinary clock.
        sqlite3_vfs_register(g_baseVfs, 1);
    }
};

// Reads the first field of the first row, so the statement must return at least one row. A value
// that cannot be converted comes back as an invalid QDateTime, which the caller has to check.
QDateTime firstDate(ado::Connection &cnn, const QString &sql)
{
    return cnn.Execute(sql)->field(0).Value().toDateTime();
}

using lookup::Lib_FrmCons3Logic;

// The codes are stored padded on the left to four characters, so ordering them as text gives 1, 2,
// 5, 12, 15, 20. The tests below rely on the resulting row numbers: 0 Arandelas, 1 Tuercas, 2
// Bulones, 3 Tornillos, 4 O'Brien, 5 the row with a Null description.
const QString kRubros = QStringLiteral("SELECT IdRubro, Descripcion FROM V_TA_RUBROS ORDER BY IdRubro");

// Fixture shared by the database tests. Its helpers build a loaded form, read back what the list
// holds, and add article rows.
class ListForm : public LookupDatabaseTest {
protected:
    // The setup callback runs after the statement is set and before Form_Load, because the options
    // it sets take effect during loading. A failed load is recorded but the form is still
    // returned. With firstScreenRows set, the form may still be loading at that point, since
    // nothing here waits for the remaining rows.
    std::unique_ptr<Lib_FrmCons3Logic> load(const QString &sql,
                                            const std::function<void(Lib_FrmCons3Logic &)> &setup = {})
    {
        auto form = std::make_unique<Lib_FrmCons3Logic>();
        form->SQL = sql;
        if (setup)
            setup(*form);
        EXPECT_TRUE(form->Form_Load()) << sql.toStdString();
        return form;
    }
    // Takes the rows present at this moment, in list order, without waiting for a load in
    // progress. That is how the tests can see the first screen alone.
    static QStringList column(const Lib_FrmCons3Logic &form, int c)
    {
        QStringList texts;
        for (int i = 0; i < form.ListView1().rows(); ++i)
            texts << form.ListView1().cell(i, c);
        return texts;
    }
    // Returns the first column of the checked rows, so it gives codes only when the statement
    // selects the code first. The order is that of the list, not the order in which rows were
    // checked.
    static QStringList checkedIds(const Lib_FrmCons3Logic &form)
    {
        QStringList ids;
        for (int i = 0; i < form.ListView1().rows(); ++i) {
            if (form.ListView1().isChecked(i))
                ids << form.ListView1().cell(i, 0);
        }
        return ids;
    }
    // The reorder point, stock and quantity are inserted as raw SQL, so "NULL" means a real Null
    // and a text quantity must bring its own quotes, as in "'2,5'". The code is padded on the left
    // to 25 characters: "A1" gets 23 blanks in front.
    void article(const char *id, const char *description, const char *reorder, const char *stock,
                 const char *quantity = "NULL", int suspended = 0)
    {
        // The four-argument arg() fills %1 to %4 in a single pass, and the two calls after it fill
        // %5 and %6. Quotes in the description are doubled so that a text such as O'Brien stays
        // inside its literal.
        exec(QStringLiteral("INSERT INTO VT_MA_ARTICULOS (IDARTICULO, DESCRIPCION, PRECIO1, PUNTOPEDIDO, Stock, "
                            "SUSPENDIDO, Cantidad) VALUES ('%1', '%2', 10, %3, %4, %5, %6)")
                 .arg(QString::fromUtf8(id).rightJustified(25),
                      QString::fromUtf8(description).replace(QLatin1Char('\''), QStringLiteral("''")),
                      QString::fromUtf8(reorder), QString::fromUtf8(stock))
                 .arg(suspended)
                 .arg(QString::fromUtf8(quantity)));
    }
};

TEST_P(ListForm, LoadsColumnsRowsAndWidths)
{
    auto form = load(kRubros);
    ASSERT_EQ(form->ListView1().columns(), 2);
    // PostgreSQL gives unquoted names in lower case: names compare without regard to case
    EXPECT_EQ(form->ListView1().column(0).caption.toUpper(), QStringLiteral("IDRUBRO"));
    EXPECT_EQ(form->ListView1().column(1).caption.toUpper(), QStringLiteral("DESCRIPCION"));
    // Widths are counted at 120 units a character: 4 characters give 480 here and 60 give 7200 for
    // the description.
    EXPECT_EQ(form->ListView1().column(0).width, 4 * 120);
    EXPECT_EQ(form->ListView1().column(1).width, 60 * 120);
    // the first column is trimmed, the others are shown as they come; Null reads as ""
    EXPECT_EQ(column(*form, 0), (QStringList{"1", "2", "5", "12", "15", "20"}));
    EXPECT_EQ(column(*form, 1), (QStringList{"Arandelas", "Tuercas", "Bulones", "Tornillos", "O'Brien", ""}));
    EXPECT_EQ(form->tableName(), QStringLiteral("V_TA_RUBROS"));
    EXPECT_EQ(form->boxField(1).toUpper(), QStringLiteral("DESCRIPCION"));
    EXPECT_FALSE(form->articleFlag());
    // Loading leaves one blank at the end of the statement, so comparisons with SQL after a load
    // have to allow for it.
    EXPECT_EQ(form->SQL, kRubros + QLatin1Char(' '));

    // An empty statement counts as a successful load: no columns and no rows, but still one search
    // box.
    auto empty = load(QString());
    EXPECT_EQ(empty->ListView1().columns(), 0);
    EXPECT_EQ(empty->ListView1().rows(), 0);
    EXPECT_EQ(empty->boxCount(), 1);
    auto single = load(QStringLiteral("select Descripcion from V_TA_RUBROS where Activo = 0"));
    EXPECT_EQ(single->ListView1().columns(), 1);
    EXPECT_EQ(column(*single, 0), QStringList{"Bulones"});
}

TEST_P(ListForm, ArticleCaptionsAndWidening)
{
    // The varchar(200) description is there to show that a long column gets 60 characters of
    // width, not its full declared length.
    recreateTable(QStringLiteral("STK_MA_ARTICULOS"),
                  QStringLiteral("IDARTICULO varchar(25), DESCRIPCION varchar(200), PRECIO3 numeric(18,4), "
                                 "PRECIO9 numeric(18,4)"));
    // The configured name replaces the caption of PRECIO3. PRECIO9 has no name configured here and
    // keeps its field name.
    config(QStringLiteral("NOM_PCLASE3"), QStringLiteral("Mayorista"));
    // The same "@10" that widens the columns of the article view further down is given here, so
    // the unchanged widths come from the table and not from a missing option.
    auto stock = load(QStringLiteral("SELECT IDARTICULO, DESCRIPCION, PRECIO3, PRECIO9 FROM STK_MA_ARTICULOS"),
                      [](Lib_FrmCons3Logic &f) { f.ValoresDefault = QStringLiteral("@10"); });
    const QStringList captions = {stock->ListView1().column(0).caption, stock->ListView1().column(1).caption,
                                  stock->ListView1().column(2).caption, stock->ListView1().column(3).caption};
    EXPECT_EQ(captions.join(QLatin1Char('|')).toUpper(), QStringLiteral("IDARTICULO|DESCRIPCION|MAYORISTA|PRECIO9"));
    // Checked without folding the case: the caption comes from the configuration text, which the
    // database does not change as it may change a field name.
    EXPECT_EQ(captions.at(2), QStringLiteral("Mayorista"));
    EXPECT_EQ(stock->ListView1().column(1).width, 60 * 120); // no widening under these captions
    EXPECT_EQ(stock->ListView1().column(2).width, 12 * 120);
    // With the setting gone, a new load captions PRECIO3 with one blank instead of falling back to
    // the field name.
    exec(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'NOM_PCLASE3'"));
    auto missing = load(QStringLiteral("SELECT PRECIO3 FROM STK_MA_ARTICULOS"));
    EXPECT_EQ(missing->ListView1().column(0).caption, QStringLiteral(" "));

    auto wide = load(QStringLiteral("SELECT IDARTICULO, DESCRIPCION, PRECIO1 FROM VT_MA_ARTICULOS"),
                     [](Lib_FrmCons3Logic &f) { f.ValoresDefault = QStringLiteral("@10"); });
    // Each width is ten characters above the plain one: 25 + 10 = 35 for the code, 60 + 10 = 70
    // for the description and 12 + 10 = 22 for the price.
    EXPECT_EQ(wide->ListView1().column(0).width, 35 * 120);
    EXPECT_EQ(wide->ListView1().column(1).width, 70 * 120);
    EXPECT_EQ(wide->ListView1().column(2).width, 22 * 120);
    EXPECT_EQ(wide->ListView1().column(2).caption.toUpper(), QStringLiteral("PRECIO1"));
}

TEST_P(ListForm, StockColoursAndNullValues)
{
    // One article for each case. Without a reorder point, stock gives level 1 (0 and 5); above the
    // point gives level 2 (12 over 10); below it gives level 3 (3 under 10); equality gives level
    // 4, even at 0 and 0. A Null counts as zero, so A6 behaves like A1 and A7 is 0 under 5, level
    // 3.
    article("A1", "cero y cinco", "0", "5");
    article("A2", "doce sobre diez", "10", "12");
    article("A3", "tres bajo diez", "10", "3");
    article("A4", "igual", "10", "10");
    article("A5", "nada", "0", "0");
    article("A6", "sin punto", "NULL", "5");
    article("A7", "sin stock", "5", "NULL");
    const QString sql =
        QStringLiteral("SELECT IDARTICULO, DESCRIPCION, PUNTOPEDIDO, Stock FROM VT_MA_ARTICULOS ORDER BY IDARTICULO");
    // Four different colour values, so that each expected number below identifies one level. The
    // lower-case "si" is enough to turn the colours on.
    auto setup = [](Lib_FrmCons3Logic &f) {
        f.MuestraStock = QStringLiteral("si");
        f.StkNivel1 = QStringLiteral("255");
        f.StkNivel2 = QStringLiteral("65280");
        f.StkNivel3 = QStringLiteral("16711680");
        f.StkNivel4 = QStringLiteral("12632256");
    };
    auto form = load(sql, setup);
    ASSERT_EQ(form->ListView1().rows(), 7); // no row is left out because of its values
    const int expected[] = {255, 65280, 16711680, 12632256, 12632256, 255, 16711680};
    for (int i = 0; i < 7; ++i) {
        const QVariant colour =
            form->ListView1().data(form->ListView1().index(i, 1), lookup::LookupListModel::ColourRole);
        EXPECT_EQ(colour.toInt(), expected[i]) << i;
    }
    // The shared setup runs first and then a single option is overridden; in the other order the
    // setup would turn the colours on again.
    auto plain = load(sql, [&](Lib_FrmCons3Logic &f) {
        setup(f);
        f.MuestraStock = QStringLiteral("NO");
    });
    EXPECT_FALSE(
        plain->ListView1().data(plain->ListView1().index(0, 0), lookup::LookupListModel::ColourRole).isValid());
    // With the colours on but no reorder point or stock in the statement there is nothing to
    // compare, so the row carries no colour at all.
    auto oneColumn = load(QStringLiteral("SELECT IDARTICULO FROM VT_MA_ARTICULOS"), setup);
    EXPECT_FALSE(
        oneColumn->ListView1().data(oneColumn->ListView1().index(0, 0), lookup::LookupListModel::ColourRole).isValid());
}

TEST_P(ListForm, DefaultValuesCheckRowsByOccurrence)
{
    exec(QStringLiteral("INSERT INTO V_TA_RUBROS VALUES ('  30', '', 1)")); // a blank description
    struct Case {
        const char *campo, *defaults;
        bool checks;
        QStringList checked;
    };
    // A row is checked when its value occurs anywhere inside the defaults text, not when it equals
    // one entry. "12,15" contains 1, 2, 5, 12 and 15 but not 20. In the third case row 30 is
    // checked for its blank description, while row 20, whose description is Null, is not.
    const Case cases[] = {
        {"idrubro", "12,15", true, {"1", "2", "5", "12", "15"}},
        {"idrubro", "12,15", false, {}},
        {"descripcion", "Tuercas", true, {"2", "30"}}, // a blank occurs in every text
        {"descripcion", "", true, {}},                 // an empty list checks nothing
        {"descripcion", "   ", true, {}},
    };
    for (const Case &c : cases) {
        auto form = load(kRubros, [&](Lib_FrmCons3Logic &f) {
            f.CheckBoxes = c.checks;
            f.CampoDevuelto = QString::fromUtf8(c.campo);
            f.ValoresDefault = QString::fromUtf8(c.defaults);
        });
        EXPECT_EQ(checkedIds(*form), c.checked) << c.campo << " [" << c.defaults << "]";
    }
}

TEST_P(ListForm, FirstScreenAtOnceAndEveryRowFromItsOwnConnection)
{
    // Two of the six rows make the first screen. The default "20" belongs to a row that arrives
    // later, so its check can only be set when the rest is added.
    auto setup = [](Lib_FrmCons3Logic &f) {
        f.firstScreenRows = 2;
        f.CheckBoxes = true;
        f.CampoDevuelto = QStringLiteral("IdRubro");
        f.ValoresDefault = QStringLiteral("20");
    };
    auto form = load(kRubros, setup);
    EXPECT_EQ(column(*form, 0), (QStringList{"1", "2"})); // the first screen alone
    ASSERT_TRUE(form->loading());
    EXPECT_EQ(form->SQL, kRubros + QLatin1Char(' ')); // the statement is the whole one
    form->selectRow(1);
    form->ListView1().setChecked(0, true); // the operator works on it meanwhile
    form->ListView1().setCell(1, 1, QStringLiteral("cambiada"));
    // The rest must be added around what is already there: the selection, the new check and the
    // edited cell have to survive, and the two rows already shown must not come twice.
    form->waitForRows();
    EXPECT_FALSE(form->loading());
    EXPECT_EQ(column(*form, 0), (QStringList{"1", "2", "5", "12", "15", "20"}));
    EXPECT_EQ(form->selectedRow(), 1);
    EXPECT_EQ(form->ListView1().cell(1, 1), QStringLiteral("cambiada"));
    EXPECT_EQ(checkedIds(*form), (QStringList{"1", "2", "20"})); // the operator's and the defaults' ("2" in "20")

    // the search, the sorting, "&Marcar" and accepting checks see every row
    const std::function<void(Lib_FrmCons3Logic &)> waits[] = {
        [](Lib_FrmCons3Logic &f) {
            // O'Brien is row 4, outside the two-row first screen, so it can be found only if the
            // search completes the load before looking.
            f.CmbSearch_Change(1, QStringLiteral("o'b"));
            EXPECT_EQ(f.selectedRow(), 4);
        },
        [](Lib_FrmCons3Logic &f) {
            // The first click sorts downwards as text, which puts "5" on top. Sorting the first
            // screen alone would have put "2" there.
            f.ListView1_ColumnClick(0);
            EXPECT_EQ(f.ListView1().cell(0, 0), QStringLiteral("5"));
        },
        [](Lib_FrmCons3Logic &f) {
            // The defaults check 2 and 20, so inverting all six rows leaves 1, 5, 12 and 15.
            // Inverting before the rest arrived would leave 20 checked.
            f.CmdTodos_Click();
            EXPECT_EQ(checkedIds(f), (QStringList{"1", "5", "12", "15"}));
        },
        [](Lib_FrmCons3Logic &f) {
            // The row with code 20 is checked only once it has arrived, so accepting too early
            // would hand back "2" alone.
            f.CmdAceptar_Click();
            EXPECT_EQ(f.Valores, (QStringList{"2", "20"}));
        },
    };
    for (const auto &operation : waits) {
        auto other = load(kRubros, setup);
        ASSERT_TRUE(other->loading());
        operation(*other);
        EXPECT_FALSE(other->loading());
        EXPECT_EQ(other->ListView1().rows(), 6);
    }

    // a list sorted here, whose statement and storage give another order: its first screen
    // is the top of the whole list, which stays where it is, as does the row chosen, when the
    // rest comes
    auto sorted = load(QStringLiteral("SELECT Descripcion, IdRubro FROM V_TA_RUBROS WHERE Descripcion IS NOT NULL "
                                      "ORDER BY Descripcion DESC"),
                       [](Lib_FrmCons3Logic &f) {
                           f.firstScreenRows = 2;
                           f.OrdenarPorLwv = true;
                       });
    // The statement's own first two rows would be Tuercas and Tornillos. The first screen has to
    // hold the two smallest values of the whole list.
    EXPECT_EQ(column(*sorted, 0), (QStringList{"Arandelas", "Bulones"}));
    EXPECT_EQ(sorted->selectedRow(), 0);
    sorted->selectRow(1);
    sorted->waitForRows();
    EXPECT_EQ(column(*sorted, 0), (QStringList{"Arandelas", "Bulones", "O'Brien", "Tornillos", "Tuercas"}));
    EXPECT_EQ(sorted->selectedRow(), 1);
    // ties on the first column are broken by the others, alike in both reads
    auto ties = load(QStringLiteral("SELECT Activo, IdRubro FROM V_TA_RUBROS"), [](Lib_FrmCons3Logic &f) {
        f.firstScreenRows = 2;
        f.OrdenarPorLwv = true;
    });
    // Bulones, code 5, is the one row with Activo 0 and comes first; the others tie at 1 and
    // follow by code. The codes keep their blanks here because only the first column is trimmed,
    // and as padded text "   2" comes before "  12".
    EXPECT_EQ(column(*ties, 1), (QStringList{"   5", "   1"}));
    ties->waitForRows();
    EXPECT_EQ(column(*ties, 1), (QStringList{"   5", "   1", "   2", "  12", "  15", "  20"}));

    // rows the lookup object unchecks before showing the list stay unchecked when they come
    auto unchecked = load(kRubros, setup);
    // Called while rows are still on their way. The default "20" must not check its row when that
    // row is added later.
    unchecked->uncheckAll();
    unchecked->waitForRows();
    EXPECT_TRUE(checkedIds(*unchecked).isEmpty());
    // a screen that holds every row needs nothing more
    auto small = load(kRubros, [&](Lib_FrmCons3Logic &f) {
        // The shared setup asks for two rows, so the larger figure has to be set after it. Ten
        // exceeds the six rows of the table, and the load is complete at once.
        setup(f);
        f.firstScreenRows = 10;
    });
    EXPECT_FALSE(small->loading());
    EXPECT_EQ(small->ListView1().rows(), 6);
}

TEST_P(ListForm, RowsOnlyTheWindowsConnectionSeesAreReadThere)
{
    // a table of the window's session: the second connection cannot read it
    gDB().gCnn.Execute(QStringLiteral("CREATE TEMP TABLE TMP_RUBROS (IdRubro varchar(4), Descripcion varchar(60))"));
    for (const char *row : {"'1', 'uno'", "'2', 'dos'", "'3', 'tres'"})
        gDB().gCnn.Execute(QStringLiteral("INSERT INTO TMP_RUBROS VALUES (%1)").arg(QString::fromLatin1(row)));
    auto temporary = load(QStringLiteral("SELECT IdRubro, Descripcion FROM TMP_RUBROS ORDER BY IdRubro"),
                          [](Lib_FrmCons3Logic &f) { f.firstScreenRows = 2; });
    // The rest cannot come from a second connection here, so the full list after the wait shows
    // that the form read it through the window's own.
    temporary->waitForRows();
    EXPECT_EQ(column(*temporary, 1), (QStringList{"uno", "dos", "tres"}));

    // rows written in a transaction of the window's connection, not yet committed
    gDB().gCnn.BeginTrans();
    gDB().gCnn.Execute(QStringLiteral("INSERT INTO V_TA_RUBROS VALUES ('  40', 'Pendiente', 1)"));
    auto pending = load(kRubros, [](Lib_FrmCons3Logic &f) { f.firstScreenRows = 2; });
    // With a transaction open on the window's connection the form reads everything at once instead
    // of leaving rows for later: the six stored rows and the pending one make seven.
    EXPECT_FALSE(pending->loading());
    EXPECT_EQ(pending->ListView1().rows(), 7);
    // Takes the pending row back, so nothing of it stays in the table.
    gDB().gCnn.RollbackTrans();
}

TEST_P(ListForm, KeysInTheListReachTheSearchBox)
{
    auto form = load(kRubros);
    int focusMoves = 0;
    // Counts the requests to move the focus to a search box. The form is also the context object,
    // so the connection ends with it.
    QObject::connect(form.get(), &Lib_FrmCons3Logic::focusToBox, form.get(), [&](int) { ++focusMoves; });
    // The box that last had the focus is the one that receives keys typed in the list. From here
    // on that is the description box.
    form->CmbSearch_GotFocus(1);
    struct Step {
        int key;
        const char *typed;
        const char *box;
        int selected;
    };
    // The steps build on one another: each expected text is the previous one with this key
    // applied, so they cannot be reordered or run singly.
    const Step steps[] = {
        {84, "t", "t", 1},   // Tuercas
        {79, "o", "to", 3},  // Tornillos
        {8, "", "t", 1},     // Backspace deletes
        {32, " ", "t ", 1},  // Space types a blank when rows carry no checks
        {117, "", "t ", 1},  // F6 types nothing
        {97, "1", "t 1", 1}, // keypad 1: no row matches, the selection stays
        {8, "", "t ", 1},
    };
    int moves = 0;
    for (const Step &step : steps) {
        form->ListView1_KeyDown(step.key, 0, QString::fromUtf8(step.typed));
        EXPECT_EQ(form->boxText(1).toStdString(), step.box) << step.key;
        EXPECT_EQ(form->selectedRow(), step.selected) << step.key;
        // One request per key, no more and no fewer, including Backspace and F6, which add no
        // character.
        EXPECT_EQ(focusMoves, ++moves) << step.key;
    }
    form->CmbSearch_Change(1, QStringLiteral("   "));
    EXPECT_EQ(form->selectedRow(), 0); // only blanks: the first row
    // Moves the typing to the code box. The two keys build "15" there, which selects O'Brien at
    // row 4.
    form->CmbSearch_GotFocus(0);
    form->ListView1_KeyDown(49, 0, QStringLiteral("1"));
    form->ListView1_KeyDown(53, 0, QStringLiteral("5"));
    EXPECT_EQ(form->boxText(0), QStringLiteral("15"));
    EXPECT_EQ(form->selectedRow(), 4);
    form->ListView1_KeyDown(36, 0, QString()); // Home: the list's own
    EXPECT_EQ(form->boxText(0), QStringLiteral("15"));

    // With check boxes shown, Space toggles the selected row, here row 2 with code 5, instead of
    // going to the search text.
    auto checks = load(kRubros, [](Lib_FrmCons3Logic &f) { f.CheckBoxes = true; });
    checks->selectRow(2);
    checks->ListView1_KeyDown(32, 0, QStringLiteral(" "));
    EXPECT_EQ(checkedIds(*checks), QStringList{"5"});
    EXPECT_EQ(checks->boxText(0), QString()); // Space types nothing there
    checks->ListView1_KeyDown(32, 0, QStringLiteral(" "));
    EXPECT_TRUE(checkedIds(*checks).isEmpty());
}

TEST_P(ListForm, EnterInASearchBoxAcceptsTheSelectedRow)
{
    auto form = load(kRubros, [](Lib_FrmCons3Logic &f) { f.CampoDevuelto = QStringLiteral("IdRubro"); });
    // The search selects Tuercas, and Enter in the same box then accepts that row, so its code "2"
    // comes back without the padding.
    form->CmbSearch_Change(1, QStringLiteral("tue"));
    form->CmbSearch_KeyDown(1, 13, 0);
    EXPECT_TRUE(form->hidden());
    EXPECT_FALSE(form->cancelled());
    EXPECT_EQ(form->ValorDevuelto, QStringLiteral("2"));
}

TEST_P(ListForm, SortingByHeaderFlipsTheOrderEveryClick)
{
    auto form = load(kRubros);
    form->selectRow(3); // Tornillos
    // The first click sorts downwards and the second upwards. Codes compare as trimmed text, which
    // is why "5" stands above "20" and "12" before "2".
    form->ListView1_ColumnClick(0);
    EXPECT_EQ(column(*form, 0), (QStringList{"5", "20", "2", "15", "12", "1"}));
    // The selection belongs to the row and not to its position, so Tornillos stays selected
    // wherever the sort puts it.
    EXPECT_EQ(form->ListView1().cell(form->selectedRow(), 1), QStringLiteral("Tornillos"));
    form->ListView1_ColumnClick(0);
    EXPECT_EQ(column(*form, 0), (QStringList{"1", "12", "15", "2", "20", "5"}));
    form->ListView1_ColumnClick(1);
    EXPECT_EQ(column(*form, 1), (QStringList{"Tuercas", "Tornillos", "O'Brien", "Bulones", "Arandelas", ""}));
    form->CmbSearch_Change(1, QStringLiteral("t"));
    EXPECT_EQ(form->selectedRow(), 0); // the first match in the sorted order

    // The statement has no ORDER BY. With this option the list sorts itself upwards on its first
    // column while loading, without a click.
    auto sorted = load(QStringLiteral("SELECT Descripcion, IdRubro FROM V_TA_RUBROS WHERE Descripcion IS NOT NULL"),
                       [](Lib_FrmCons3Logic &f) { f.OrdenarPorLwv = true; });
    EXPECT_EQ(column(*sorted, 0), (QStringList{"Arandelas", "Bulones", "O'Brien", "Tornillos", "Tuercas"}));
}

TEST_P(ListForm, QuantitiesInOneNumberFormat)
{
    // Quantities are stored as text with a decimal comma. The three rows cover a fraction, a whole
    // number and a Null.
    article("A1", "uno", "0", "0", "'2,5'");
    article("A2", "dos", "0", "0", "'1'");
    article("A3", "tres", "0", "0", "NULL");
    auto form =
        load(QStringLiteral("SELECT IDARTICULO, DESCRIPCION, Cantidad FROM VT_MA_ARTICULOS ORDER BY IDARTICULO"),
             [](Lib_FrmCons3Logic &f) {
                 f.CheckBoxes = true;
                 f.UsaCantidades = true;
             });
    struct Step {
        int row, key, shift;
        const char *answer; // for Shift+Insert
        const char *quantity;
        bool checked;
    };
    // Insert adds one and checks the row: 2,5 becomes 3,5. Delete takes one off, and at zero the
    // row is unchecked: 1 becomes 0,00, and a second Delete goes no lower. Shift+Insert asks for
    // the figure, where an empty answer leaves 3,5 as it was and "abc" leaves 0,00.
    const Step steps[] = {
        {0, 45, 0, nullptr, "3,5", true},   {1, 46, 0, nullptr, "0,00", false}, {1, 46, 0, nullptr, "0,00", false},
        {2, 45, 1, "4,25", "4,25", true},   {0, 45, 1, "", "3,5", true},        {1, 45, 1, "abc", "0,00", false},
        {1, 45, 2, nullptr, "0,00", false}, // Ctrl+Insert: not a quantity key
    };
    for (const Step &step : steps) {
        // A null answer means that no question is expected, while an empty string is a real answer
        // left blank. The reply must be queued before the key, because the question is asked
        // inside the key handler.
        if (step.answer)
            operatorScript().expect(QStringLiteral("Ingrese la Cantidad"), platform::vbOK,
                                    QString::fromUtf8(step.answer));
        form->selectRow(step.row);
        form->ListView1_KeyDown(step.key, step.shift, QString());
        EXPECT_EQ(form->ListView1().cell(step.row, 2).toStdString(), step.quantity) << step.row << "/" << step.key;
        EXPECT_EQ(form->ListView1().isChecked(step.row), step.checked) << step.row << "/" << step.key;
    }
    // Index 1 is the second question, the one for row 0, whose quantity had already been raised
    // from 2,5 to 3,5.
    EXPECT_EQ(operatorScript().asked().at(1).defaultText, QStringLiteral("3,5")); // the current quantity is offered

    // With quantities turned off, Insert no longer changes the figure even though the column is in
    // the list.
    form->UsaCantidades = false;
    form->selectRow(0);
    form->ListView1_KeyDown(45, 0, QString());
    EXPECT_EQ(form->ListView1().cell(0, 2), QStringLiteral("3,5"));

    // Quantities are on but the statement has no Cantidad column, so the key ends in a message
    // rather than a change.
    auto noColumn = load(kRubros, [](Lib_FrmCons3Logic &f) { f.UsaCantidades = true; });
    noColumn->selectRow(0);
    operatorScript().expect(QStringLiteral("No existe la columna Cantidad"), platform::vbAbort);
    noColumn->ListView1_KeyDown(45, 0, QString());
}

TEST_P(ListForm, AcceptanceHandsBackTheChosenValues)
{
    // One way of accepting the list. A selected row of -1 means no selection; value is the
    // expected ValorDevuelto and valores the expected Valores.
    struct Case {
        const char *name;
        bool checks;
        const char *campo;
        QStringList returned;
        int selected;
        QList<int> checked;
        const char *value;
        QStringList valores;
        bool cancelled;
    };
    // Names match whatever their case and outer blanks, and an unknown returned column repeats the
    // value before it, hence Tornillos twice. Checked rows come back in list order: 4 and 1 give
    // Tuercas, then O'Brien. Accepting without a selection counts as cancelling, but accepting
    // with check boxes and none checked does not.
    const Case cases[] = {
        {"one row", false, "IdRubro", {}, 3, {}, "12", {}, false},
        {"returned columns",
         false,
         "",
         {"descripcion", "NO_EXISTE", " IDRUBRO "},
         3,
         {},
         "12",
         {"Tornillos", "Tornillos", "12"},
         false},
        {"unknown column", false, "NO_EXISTE", {}, 3, {}, "", {}, false},
        {"no selection", false, "IdRubro", {}, -1, {}, "", {}, true},
        {"checked rows", true, "Descripcion", {}, -1, {4, 1}, "", {"Tuercas", "O'Brien"}, false},
        {"checks, first column", true, "", {}, -1, {0}, "", {"1"}, false},
        {"checks, none", true, "Descripcion", {}, -1, {}, "", {}, false},
    };
    for (const Case &c : cases) {
        auto form = load(kRubros, [&](Lib_FrmCons3Logic &f) {
            f.CheckBoxes = c.checks;
            f.CampoDevuelto = QString::fromUtf8(c.campo);
            // Left unset when the case names no columns, since an optional holding an empty list
            // is not the same as one without a value.
            if (!c.returned.isEmpty())
                f.CmpsDevueltos = c.returned;
        });
        form->selectRow(c.selected);
        for (const int row : c.checked)
            form->ListView1().setChecked(row, true);
        form->ListView1_KeyDown(13, 0, QString());
        EXPECT_TRUE(form->hidden()) << c.name;
        EXPECT_EQ(form->ValorDevuelto.toStdString(), c.value) << c.name;
        EXPECT_EQ(form->Valores, c.valores) << c.name;
        EXPECT_EQ(form->cancelled(), c.cancelled) << c.name;
        // When check boxes are used without a return field, the form takes the first column and
        // writes its name back for the caller to read.
        if (c.checks && !*c.campo) {
            EXPECT_EQ(form->CampoDevuelto.toUpper(), QStringLiteral("IDRUBRO")) << c.name;
        }
    }
    auto cancelled = load(kRubros, [](Lib_FrmCons3Logic &f) { f.CmpsDevueltos = QStringList{"IdRubro"}; });
    cancelled->selectRow(1);
    // Cancelling also drops the list of returned columns, so the caller finds no value there even
    // though one row was selected.
    cancelled->CmdCancelar_Click();
    EXPECT_TRUE(cancelled->hidden());
    EXPECT_TRUE(cancelled->cancelled());
    EXPECT_TRUE(cancelled->ValorDevuelto.isEmpty());
    EXPECT_FALSE(cancelled->CmpsDevueltos.has_value());
}

TEST_P(ListForm, ServerSearchAddsEscapedConditionsThatAccumulate)
{
    auto form = load(kRubros);
    // The asterisk becomes a percent sign and the search adds another at the end, so "tor*" is
    // sent as 'tor%%'. The condition goes in front of the ORDER BY, and the box is emptied
    // afterwards.
    form->CmbSearch_Change(1, QStringLiteral("tor*"));
    form->CmbSearch_KeyDown(1, 116, 0);
    EXPECT_EQ(form->SQL.toUpper(),
              QStringLiteral("SELECT IDRUBRO, DESCRIPCION FROM V_TA_RUBROS  WHERE DESCRIPCION LIKE "
                             "'TOR%%' ORDER BY IDRUBRO "));
    EXPECT_EQ(column(*form, 1), QStringList{"Tornillos"});
    EXPECT_EQ(form->boxText(1), QString());
    form->CmdNueva_Click();
    EXPECT_EQ(form->ListView1().rows(), 6);

    auto like = load(kRubros, [](Lib_FrmCons3Logic &f) { f.CfgUsaConsultaLIKE = true; });
    // With this option the text may stand anywhere in the field. Its quote has to be doubled, or
    // it would end the literal early.
    like->CmbSearch_Change(1, QStringLiteral("o'b"));
    like->CmbSearch_KeyDown(1, 116, 0);
    EXPECT_EQ(column(*like, 1), QStringList{"O'Brien"});
    like->CmdNueva_Click();
    // The blank turns into a wildcard, giving '%r%s%': an r with an s somewhere after it. Bulones
    // has no r and O'Brien no s.
    like->CmbSearch_Change(1, QStringLiteral("r s"));
    like->CmbSearch_KeyDown(1, 116, 0);
    EXPECT_EQ(column(*like, 1), (QStringList{"Arandelas", "Tuercas", "Tornillos"}));
    like->CmbSearch_Change(0, QStringLiteral("1"));
    // The earlier condition is put in parentheses and joined with AND. Code 15 contains a 1 but
    // stays out, because O'Brien already failed the first search.
    like->CmbSearch_KeyDown(0, 116, 0); // a second search narrows the first
    EXPECT_EQ(column(*like, 0), (QStringList{"1", "12"}));
    EXPECT_EQ(like->SQL.toUpper(),
              QStringLiteral("SELECT IDRUBRO, DESCRIPCION FROM V_TA_RUBROS  WHERE (DESCRIPCION "
                             "LIKE '%R%S%') AND IDRUBRO LIKE '%1%' ORDER BY IDRUBRO "));
    like->CmdNueva_Click();
    // LIKE never matches a Null, so even an empty pattern drops the row without a description:
    // five of six remain.
    like->CmbSearch_KeyDown(1, 116, 0); // an empty box keeps every row with a value
    EXPECT_EQ(like->ListView1().rows(), 5);

    // The condition must go before GROUP BY, and the existing OR must be put in parentheses. Since
    // AND binds tighter, "Activo = 0" alone would otherwise still let Bulones through.
    auto grouped = load(QStringLiteral("SELECT Descripcion, COUNT(*) AS N FROM V_TA_RUBROS WHERE Activo = 0 OR "
                                       "Activo = 1 GROUP BY Descripcion ORDER BY Descripcion"),
                        [](Lib_FrmCons3Logic &f) { f.CfgUsaConsultaLIKE = true; });
    grouped->CmbSearch_Change(0, QStringLiteral("tor"));
    grouped->CmbSearch_KeyDown(0, 116, 0);
    EXPECT_EQ(column(*grouped, 0), QStringList{"Tornillos"});
    EXPECT_EQ(column(*grouped, 1), QStringList{"1"});
}

TEST_P(ListForm, ArticleSearchAsTheLookupObjectBuildsIt)
{
    // A2 lacks the 8, and A3 matches the text but is suspended. Only A1 passes both the search and
    // the condition already in the statement.
    article("A1", "tornillo de 8", "0", "0");
    article("A2", "tornillo de 10", "0", "0");
    article("A3", "tornillo 8 suspendido", "0", "0", "NULL", 1);
    auto form = load(QStringLiteral("SELECT TOP 1000 DESCRIPCION,IDARTICULO FROM VT_MA_ARTICULOS  with(nolock)  WHERE "
                                    "SUSPENDIDO = 0 ORDER BY DESCRIPCION"),
                     [](Lib_FrmCons3Logic &f) { f.CfgUsaConsultaLIKE = true; });
    form->CmbSearch_Change(0, QStringLiteral("tornillo 8"));
    form->CmbSearch_KeyDown(0, 116, 0);
    // The field name is taken from the form because its case depends on the database. arg()
    // replaces only the lowest-numbered marker, so %1 is filled and the %8 inside the search
    // pattern stays as it is.
    EXPECT_EQ(form->SQL,
              QStringLiteral("SELECT TOP 1000 DESCRIPCION,IDARTICULO FROM VT_MA_ARTICULOS  with(nolock)  "
                             "WHERE (SUSPENDIDO = 0) and %1 like '%tornillo%8%' ORDER BY DESCRIPCION ")
                  .arg(form->boxField(0)));
    EXPECT_EQ(form->boxField(0).toUpper(), QStringLiteral("DESCRIPCION"));
    EXPECT_EQ(column(*form, 0), QStringList{"tornillo de 8"});
}

TEST_P(ListForm, RefusedSearchKeepsTheList)
{
    // The alias contains a blank, and a condition built on that caption is refused by the server.
    // The form must then show the error and keep both its earlier statement and its rows.
    auto form = load(QStringLiteral("SELECT IdRubro AS [Codigo Rubro], Descripcion FROM V_TA_RUBROS"));
    const QString before = form->SQL;
    form->CmbSearch_Change(0, QStringLiteral("1"));
    operatorScript().expect(QStringLiteral("Ha ocurrido el Siguiente Error"), platform::vbAbort);
    form->CmbSearch_KeyDown(0, 116, 0);
    EXPECT_EQ(form->SQL, before);
    EXPECT_EQ(form->ListView1().rows(), 6);
}

TEST_P(ListForm, ShortageReportTakesTheServerTimeAndEscapesTheText)
{
    // the table as the embedded database's script makes it
    exec(QStringLiteral("DROP TABLE V_MV_FALTANTES"));
    QFile script(QStringLiteral(IMAESTROS_SCHEMA "/sqlserver/lookup.sql"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const platform::Status created = schema::runScript(cnn(), QString::fromUtf8(script.readAll()));
    ASSERT_TRUE(created.ok()) << created.message().toStdString();
    // The apostrophe has to pass through the question, the insert and the stored text unchanged.
    article("A1", "Tornillo O'Brien", "0", "0");
    // The server's clock stands apart from the program's: the report must take the server's.
    std::optional<ShiftedSqliteClock> shifted;
    if (isSqlite()) {
        shifted.emplace();
        // The shift reaches only connections opened after the guard exists, so the program's
        // connection is opened again here.
        ASSERT_NO_FATAL_FAILURE(reconnectGDB());
    } else {
        // Picks a zone eight whole hours away, towards the side that stays within the range of
        // real zones. At UTC+1 the result is -7, written "Etc/GMT+7"; at UTC-3 it is 5, written
        // "Etc/GMT-5". The setting lasts only for this session.
        const int here = QDateTime::currentDateTime().offsetFromUtc() / 3600;
        const int there = here >= 0 ? here - 8 : here + 8; // "Etc/GMT+5" is five hours behind UTC
        gDB().gCnn.Execute(QStringLiteral("SET TIME ZONE 'Etc/GMT%1%2'")
                               .arg(there > 0 ? QStringLiteral("-") : QStringLiteral("+"))
                               .arg(std::abs(there)));
    }
    const QString sql = QStringLiteral("SELECT DESCRIPCION, IDARTICULO FROM VT_MA_ARTICULOS ORDER BY IDARTICULO");
    auto form = load(sql);
    ASSERT_TRUE(form->articleFlag());
    form->selectRow(-1);
    // The handler takes the key by reference and sets it to zero once it has dealt with it, so the
    // variable is loaded again before each call.
    int key = 123;
    form->Form_KeyDown(key, 0); // nothing selected: nothing to report
    EXPECT_EQ(key, 0);
    form->selectRow(0);
    // The question shows the code without its padding. Answering No must leave the table empty,
    // which the count below confirms.
    operatorScript().expect(
        QStringLiteral("Desea informar el articulo A1 Tornillo O'Brien\r\ncomo un faltante de stock?"), platform::vbNo);
    key = 123;
    form->Form_KeyDown(key, 0);
    EXPECT_EQ(count(QStringLiteral("V_MV_FALTANTES")), 0);
    operatorScript().expect(QStringLiteral("Desea informar el articulo A1"), platform::vbYes);
    key = 123;
    form->Form_KeyDown(key, 0);
    // The code is stored in its padded form, 25 characters wide, although the question showed it
    // trimmed.
    EXPECT_EQ(scalar(QStringLiteral("SELECT IdArticulo FROM V_MV_FALTANTES")), QStringLiteral("A1").rightJustified(25));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Descripcion FROM V_MV_FALTANTES")), QStringLiteral("Tornillo O'Brien"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Usuario FROM V_MV_FALTANTES")), QStringLiteral("ana"));
    const QDateTime reported = firstDate(cnn(), QStringLiteral("SELECT FechaHora FROM V_MV_FALTANTES"));
    // Read through the same connection whose clock was moved, so it is the time the report should
    // carry.
    const QDateTime server = firstDate(gDB().gCnn, QStringLiteral("SELECT getDate()"));
    ASSERT_TRUE(reported.isValid() && server.isValid());
    // Ten minutes allow for the time between the two reads. The next check needs over four hours
    // to the program's clock, which a report stamped with local time would fail, as the clocks
    // stand three days or about eight hours apart.
    EXPECT_LT(std::abs(reported.secsTo(server)), 600) << reported.toString(Qt::ISODate).toStdString();
    EXPECT_GT(std::abs(reported.secsTo(QDateTime::currentDateTime())), 4 * 3600);

    auto noCode = load(QStringLiteral("SELECT DESCRIPCION FROM VT_MA_ARTICULOS"));
    noCode->selectRow(0);
    key = 123;
    noCode->Form_KeyDown(key, 0); // no code column: nothing asked, no blank code stored
    EXPECT_EQ(count(QStringLiteral("V_MV_FALTANTES")), 1);
    auto other = load(kRubros);
    other->selectRow(0);
    key = 123;
    other->Form_KeyDown(key, 0);
    EXPECT_EQ(key, 123); // not an article lookup: the key goes on
}

TEST_P(ListForm, MarcarInvertsEveryCheck)
{
    auto form = load(kRubros, [](Lib_FrmCons3Logic &f) { f.CheckBoxes = true; });
    // Rows 0 and 3 are codes 1 and 12, so the inversion must leave exactly the other four checked.
    form->ListView1().setChecked(0, true);
    form->ListView1().setChecked(3, true);
    form->CmdTodos_Click();
    EXPECT_EQ(checkedIds(*form), (QStringList{"2", "5", "15", "20"}));
}

TEST_P(ListForm, SavedWidthsAreReadAtLoadAndWrittenWhenAsked)
{
    const QString file = platform::joinPath(home(), QStringLiteral("CONSULTASLEN.VKR"));
    auto unsaved = load(kRubros);
    unsaved->Form_Unload();
    EXPECT_FALSE(QFile::exists(file)); // GrabarCfg is off: the file is never written

    {
        // The inner scope closes the file, so its contents are written out before the form below
        // reads them.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Each line holds a quoted table name and its quoted widths, each ending in a bar. The
        // lower-case name must still match V_TA_RUBROS, and its single width covers only the first
        // of two columns.
        f.write("\"v_ta_rubros\",\"999|\"\r\n\"VT_MA_ARTICULOS\",\"111|222|\"\r\n");
    }
    auto form = load(kRubros, [](Lib_FrmCons3Logic &f) { f.GrabarCfg = true; });
    EXPECT_EQ(form->ListView1().column(0).width, 999);
    EXPECT_EQ(form->ListView1().column(1).width, 60 * 120); // short line: the rest keep theirs
    form->ListView1().setColumnWidth(1, 1234);
    form->Form_Unload();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The other table's line is kept as it was. The old line for this table is replaced by one at
    // the end, with both widths and the name as the form writes it.
    EXPECT_EQ(f.readAll(), QByteArray("\"VT_MA_ARTICULOS\",\"111|222|\"\r\n\"V_TA_RUBROS\",\"999|1234|\"\r\n"));

    recreateTable(QStringLiteral("STK_MA_ARTICULOS"),
                  QStringLiteral("IDARTICULO varchar(25), DESCRIPCION varchar(200)"));
    // GrabarCfg is left off here, and the saved widths are still applied: the option governs
    // writing, not reading. The second width, 222, comes from the VT_MA_ARTICULOS line.
    auto stock = load(QStringLiteral("SELECT IDARTICULO, DESCRIPCION FROM Stk_ma_articulos"));
    EXPECT_EQ(stock->tableName(), QStringLiteral("VT_MA_ARTICULOS")); // shares the article view's widths
    EXPECT_EQ(stock->ListView1().column(1).width, 222);
}

// A plain test without the fixture, since the function is static and works on the table name
// alone.
TEST(ListFormCommands, RegistrationProgramByTable)
{
    // Names match without regard to case, but a name passed on as parameter keeps the case it came
    // in. Customers and suppliers share one program and differ by "1" and "0". A table with no
    // program of its own, such as MA_CUENTAS, goes to the general one together with its name.
    const std::tuple<const char *, const char *, const char *> cases[] = {
        {"V_TA_RUBROS", "tablas", "V_TA_RUBROS"}, {"v_ta_unidad", "tablas", "v_ta_unidad"},
        {"VT_CLIENTES", "clientes", "1"},         {"vt_proveedores", "clientes", "0"},
        {"V_TA_Tecnicos", "tecnicos", ""},        {"V_TA_VENDEDORES", "vendedores", ""},
        {"V_MA_ARTICULOS", "articulos", ""},      {"VT_MA_ARTICULOS", "articulos", ""},
        {"MA_CUENTAS", "tablas", "MA_CUENTAS"},
    };
    for (const auto &[table, program, parameter] : cases) {
        const auto [p, q] = Lib_FrmCons3Logic::registrationProgram(QString::fromUtf8(table));
        EXPECT_EQ(p.toStdString(), program) << table;
        EXPECT_EQ(q.toStdString(), parameter) << table;
    }
}

// Parameterised tests do not run until they are instantiated, so the cases written with TEST_P
// above depend on this line.
IMAESTROS_DATABASE_TESTS(ListForm);

} // namespace
