// Extraction of packages: Info-ZIP's zip program as the peer that writes them.
#include "ZipTestSupport.h"

#include "zip/LibzipText.h"
#include "zip/ModZIP.h"
#include "zip/Unzip32.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using namespace ModZIP;
using ziptest::readFile;
using ziptest::snapshot;
using ziptest::writeFile;

namespace {

// The macro must expand to a string literal, since it is joined to the next one at compile time.
const QString Fixtures = QStringLiteral(IMAESTROS_FIXTURES "/zip/");

// Gives each test a temporary folder that holds the source, the archive and the target side by
// side, so one snapshot of it can reveal writes outside the target. The operator script lives as
// long as the test and answers its password and overwrite questions.
class ZipExtraction : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_base.isValid());
        // The flag belongs to the module and outlives a test. Left set, it would suppress the
        // password questions that later tests expect.
        state().passwordRefused = 0;
    }
    void TearDown() override { state().passwordRefused = 0; }

    QString path(const QString &relative) const { return m_base.filePath(relative); }

    // A package made by Info-ZIP's zip from the sample table files (plus a subfolder).
    QString peerPackage(const QStringList &extraArguments = {})
    {
        const QString source = path(QStringLiteral("origen"));
        for (auto [name, bytes] : ziptest::sampleTableFiles().asKeyValueRange())
            writeFile(source + QLatin1Char('/') + name, bytes);
        // The subfolder makes the package hold a nested file, and the tests that plant a link or a
        // file in place of a folder rely on its name.
        writeFile(source + QStringLiteral("/SUB/INNER.DAT"), "interior\r\n");
        const QString archive = path(QStringLiteral("Archivos.zip"));
        QString output;
        // zip runs inside the source folder and packs '.', so the stored names are relative to it.
        // Extra options such as a password go before the archive name.
        const int code = ziptest::run(ziptest::program(QStringLiteral("zip")),
                                      QStringList{QStringLiteral("-9"), QStringLiteral("-r"), QStringLiteral("-q")}
                                          + extraArguments + QStringList{archive, QStringLiteral(".")},
                                      source, &output);
        // A function that returns a value cannot use ASSERT_EQ, so the archive path is returned
        // even after a failure.
        EXPECT_EQ(code, 0) << output.toStdString();
        return archive;
    }

    QTemporaryDir m_base;
    ziptest::ScriptedScope m_operator; // any question not scripted fails the test
};

TEST_F(ZipExtraction, PeerPackageArrivesByteForByteReplacingFilesInAnyCase)
{
    ZIPTEST_REQUIRE("zip");
    const QString archive = peerPackage();
    const QString target = path(QStringLiteral("RECIBIR"));
    // The existing name differs from the packed one in case alone. The file must get the new bytes
    // and no second file may appear beside it.
    writeFile(target + QStringLiteral("/controlma.dat"), "viejo\r\n");
    writeFile(target + QStringLiteral("/V_TA_UNIDAD.dat"), "viejo\r\n");
    // A file the package does not contain has to survive the extraction.
    writeFile(target + QStringLiteral("/OTRO.TXT"), "no se toca\r\n");

    const platform::Status done = Descomprimir(archive, target);

    ASSERT_TRUE(done.ok()) << done.message().toStdString();
    QMap<QString, QByteArray> expected = ziptest::sampleTableFiles();
    // The new content is expected under the spelling that was already on disk, so the entry is
    // moved from the packed name to the lower-case one.
    expected.insert(QStringLiteral("controlma.dat"), expected.take(QStringLiteral("ControlMA.dat")));
    expected.insert(QStringLiteral("SUB/"), QByteArray());
    expected.insert(QStringLiteral("SUB/INNER.DAT"), "interior\r\n");
    expected.insert(QStringLiteral("OTRO.TXT"), "no se toca\r\n");
    EXPECT_EQ(snapshot(target), expected);
}

TEST_F(ZipExtraction, FailuresNameTheArchiveAndLeaveTheFolderAsItWas)
{
    ZIPTEST_REQUIRE("zip");
    const QByteArray good = readFile(peerPackage());
    // The damaged variants are cut from this package, so it has to be large enough for half of it
    // and a 16-byte stretch in the middle to exist.
    ASSERT_GT(good.size(), 1000);
    QByteArray flipped = good;
    // Inverting the bits changes each of the 16 bytes whatever its value, while the length of the
    // archive stays the same.
    for (qsizetype i = good.size() / 2; i < good.size() / 2 + 16; ++i)
        flipped[i] = char(~flipped[i]);
    // A null array and an empty one are different cases: QByteArray() writes no file,
    // QByteArray("") writes one of zero bytes. Cutting 10 bytes from the end damages the ZIP end
    // record, which takes at least 22.
    const struct {
        const char *name;
        QByteArray bytes; // null: no file at all
    } cases[] = {
        {"missing", QByteArray()},
        {"empty file", QByteArray("")},
        {"not a zip", QByteArray("Trasmision\r\n17\r\n")},
        {"truncated to half", good.left(good.size() / 2)},
        {"end record cut", good.left(good.size() - 10)},
        {"damaged data", flipped},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own archive and target, so nothing from one failure can influence the
        // next.
        const QString archive = path(QStringLiteral("caso%1.zip").arg(++n));
        if (!c.bytes.isNull())
            writeFile(archive, c.bytes);
        const QString target = path(QStringLiteral("RECIBIR%1").arg(n));
        writeFile(target + QStringLiteral("/CONTROLMA.DAT"), "anterior\r\n");
        const auto before = snapshot(target);

        const platform::Status done = Descomprimir(archive, target);

        EXPECT_FALSE(done.ok());
        EXPECT_NE(done.code(), 0);
        EXPECT_TRUE(done.message().contains(archive)) << done.message().toStdString();
        // These are pieces of the libraries' own English messages. Finding one would mean that an
        // error reached the operator without translation.
        for (const char *english : {"Not a zip", "No such file", "Premature", "Inconsistent", "CRC error", "Zlib"})
            EXPECT_FALSE(done.message().contains(QLatin1String(english), Qt::CaseInsensitive))
                << done.message().toStdString();
        // The old file must keep its bytes, and nothing half-extracted may remain beside it.
        EXPECT_EQ(snapshot(target), before);
    }
}

// libzip's errors reach the operator in Spanish, with the system's or zlib's detail.
TEST(ZipErrorTexts, LibzipCodesAreSaidInSpanish)
{
    // What the detail means depends on the code: an errno for open, read and write errors, a zlib
    // code for the zlib error. For an unknown code the number itself has to appear in the text.
    const struct {
        int code;
        int detail;
        const char *says;
    } cases[] = {
        {19, 0, "no es un archivo ZIP"},                                        // ZIP_ER_NOZIP
        {11, ENOENT, "no se puede abrir el archivo: no existe el archivo"},     // ZIP_ER_OPEN
        {5, EACCES, "no se pudo leer el archivo: permiso denegado"},            // ZIP_ER_READ
        {6, ENOSPC, "no se pudo escribir el archivo: no queda espacio"},        // ZIP_ER_WRITE
        {13, -3, "error al descomprimir: los datos comprimidos están dañados"}, // ZIP_ER_ZLIB, Z_DATA_ERROR
        {7, 0, "CRC"},                                                          // ZIP_ER_CRC
        {21, 5, "inconsistente"},                                               // ZIP_ER_INCONS: no errno
        {999, 0, "error 999 de la biblioteca ZIP"},
    };
    for (const auto &c : cases) {
        const QString text = ziplayer::libzipText(c.code, c.detail);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << c.code << ": " << text.toStdString();
        // The detail 5 is also the errno of an input/output error on Linux. Treating it as an
        // errno here would add a false cause to the message.
        if (c.code == 21) {
            EXPECT_FALSE(text.contains(QStringLiteral("entrada/salida"))) << text.toStdString();
        }
    }
    // An errno without a text of its own falls back to its number.
    EXPECT_EQ(ziplayer::systemErrorText(123456), QStringLiteral("error del sistema 123456"));
}

// The parameter comes from WithParamInterface because ZipExtraction already derives from
// testing::Test; TestWithParam would bring in that base a second time.
class ZipUnsafeEntry : public ZipExtraction, public testing::WithParamInterface<const char *> {};

TEST_P(ZipUnsafeEntry, IsRefusedAndNothingIsWritten)
{
    // The target lies several levels deep, so a name that climbs one or two folders still lands
    // below the base, where the snapshot would show it.
    const QString target = path(QStringLiteral("a/b/RECIBIR"));
    QDir().mkpath(target);
    // A file left by an earlier run would make the last check fail although this extraction wrote
    // nothing there.
    QFile::remove(QStringLiteral("/tmp/imaestros-zip-evil.txt"));
    // Covers the whole base and not just the target, because the point is that nothing appears
    // beside it either.
    const auto before = snapshot(m_base.path());

    const platform::Status done = Descomprimir(Fixtures + QString::fromLatin1(GetParam()), target);

    EXPECT_FALSE(done.ok());
    EXPECT_TRUE(done.message().contains(QStringLiteral("evil.txt"))) << done.message().toStdString();
    EXPECT_EQ(snapshot(m_base.path()), before);
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/imaestros-zip-evil.txt")));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ZipUnsafeEntry,
                         testing::Values("unsafe_dotdot.zip", "unsafe_dotdot_backslash.zip", "unsafe_nested.zip",
                                         "unsafe_absolute.zip", "unsafe_drive.zip"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             // GoogleTest allows letters, digits and underscores in these names,
                             // so the part from the dot on is removed: unsafe_drive.zip becomes
                             // unsafe_drive.
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

TEST_F(ZipExtraction, LinkInTheTargetCannotLeadOutside)
{
    ZIPTEST_REQUIRE("zip");
    const QString archive = peerPackage();
    const QString outside = path(QStringLiteral("fuera"));
    const QString target = path(QStringLiteral("RECIBIR"));
    QDir().mkpath(outside);
    QDir().mkpath(target);
    // The link's name matches the archive's SUB folder without regard to case. Following it would
    // put INNER.DAT in the outside folder.
    ASSERT_TRUE(QFile::link(outside, target + QStringLiteral("/sub")));
    const auto before = snapshot(target);

    const platform::Status done = Descomprimir(archive, target);

    EXPECT_FALSE(done.ok());
    EXPECT_TRUE(snapshot(outside).isEmpty());
    // The refusal must come before the other entries are placed, so the target still holds the
    // link alone.
    EXPECT_EQ(snapshot(target), before);
}

TEST_F(ZipExtraction, TwoEntriesForOneFileAreRefusedNamingBoth)
{
    // The same name, names that differ only in case, "/" against "\\": each would let the
    // later copy silently replace the earlier one.
    const struct {
        const char *fixture;
        const char *first;
        const char *second;
    } cases[] = {
        {"dup_exact.zip", "V_MA_ARTICULOS.DAT", "V_MA_ARTICULOS.DAT"},
        {"dup_case.zip", "V_MA_ARTICULOS.DAT", "v_ma_articulos.dat"},
        {"dup_separator.zip", "DATOS/PRECIOS.DAT", "datos\\Precios.dat"},
    };
    for (const auto &c : cases) {
        const QString target = path(QStringLiteral("RECIBIR-") + QString::fromLatin1(c.fixture));
        // The old file has the name that two of the packages carry twice, so an extraction that
        // placed either copy would change its bytes.
        writeFile(target + QStringLiteral("/V_MA_ARTICULOS.DAT"), "anterior\r\n");
        const auto before = snapshot(target);

        const platform::Status done = Descomprimir(Fixtures + QString::fromLatin1(c.fixture), target);

        EXPECT_FALSE(done.ok()) << c.fixture;
        EXPECT_EQ(done.code(), ziplayer::PK_BADERR) << c.fixture;
        // The message must quote both names as the archive stores them, with their own case and
        // separator, so that the operator can find the two entries.
        const QString quoted =
            QStringLiteral("\"%1\" y \"%2\"").arg(QString::fromLatin1(c.first), QString::fromLatin1(c.second));
        EXPECT_TRUE(done.message().contains(quoted)) << done.message().toStdString();
        EXPECT_EQ(snapshot(target), before) << c.fixture;
    }
}

TEST_F(ZipExtraction, EntriesMeetingWithoutTheirFoldersAreRefused)
{
    // "A/PRECIOS.DAT" and "B/precios.dat" are two files, unless the folder names are dropped.
    const QString target = path(QStringLiteral("RECIBIR"));
    // These tests call the layer directly because Descomprimir takes no options, and here the
    // folder setting is what changes.
    ziplayer::UnzipOptions options;
    options.overwriteAll = 1;
    options.recreateFolders = 1;
    options.archivePath = Fixtures + QStringLiteral("dup_folders.zip");
    options.extractFolder = target + QStringLiteral("/con");
    ziplayer::UnzipCallbacks callbacks;
    // With folders kept the two paths differ and both files are placed, which shows that the
    // archive itself is sound.
    EXPECT_EQ(ziplayer::Unzip32::windll_unzip({}, {}, options, callbacks), ziplayer::PK_OK);

    // Without folders the names become PRECIOS.DAT and precios.dat, which count as one file
    // because case is ignored. A new target keeps the first run's files out of the picture.
    options.recreateFolders = 0;
    options.extractFolder = target + QStringLiteral("/sin");
    EXPECT_EQ(ziplayer::Unzip32::windll_unzip({}, {}, options, callbacks), ziplayer::PK_BADERR);
    // The clash is found before the target folder itself is created.
    EXPECT_FALSE(QFileInfo::exists(options.extractFolder));
}

TEST_F(ZipExtraction, PlantedLinksAreReplacedNeverWrittenThrough)
{
    ZIPTEST_REQUIRE("zip");
    const QString archive = peerPackage();
    const QString outside = path(QStringLiteral("fuera"));
    const QString target = path(QStringLiteral("RECIBIR"));
    writeFile(outside + QStringLiteral("/victima.txt"), "no se toca\r\n");
    QDir().mkpath(target);
    // One link to an existing file, one to a file that does not exist yet.
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/victima.txt"), target + QStringLiteral("/ControlMA.dat")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/nuevo.txt"), target + QStringLiteral("/v_ta_unidad.DAT")));

    const platform::Status done = Descomprimir(archive, target);

    ASSERT_TRUE(done.ok()) << done.message().toStdString();
    // Comparing the whole outside folder covers both links at once: the existing file keeps its
    // bytes and nuevo.txt has not been created.
    EXPECT_EQ(snapshot(outside), (QMap<QString, QByteArray>{{QStringLiteral("victima.txt"), "no se toca\r\n"}}));
    const auto tables = ziptest::sampleTableFiles();
    for (const QString &name : {QStringLiteral("ControlMA.dat"), QStringLiteral("v_ta_unidad.DAT")}) {
        const QFileInfo placed(target + QLatin1Char('/') + name);
        // isFile follows links, so it would also accept a link to a file. Ruling out the link
        // first proves that a real file took its place.
        EXPECT_FALSE(placed.isSymLink()) << name.toStdString();
        EXPECT_TRUE(placed.isFile()) << name.toStdString();
    }
    EXPECT_EQ(readFile(target + QStringLiteral("/ControlMA.dat")), tables.value(QStringLiteral("ControlMA.dat")));
    // The planted spelling of the name stays, while the bytes are those of V_TA_UNIDAD.dat from
    // the package.
    EXPECT_EQ(readFile(target + QStringLiteral("/v_ta_unidad.DAT")), tables.value(QStringLiteral("V_TA_UNIDAD.dat")));
}

TEST_F(ZipExtraction, FileWhereTheArchiveHasAFolderStopsBeforeAnyWrite)
{
    ZIPTEST_REQUIRE("zip");
    const QString archive = peerPackage();
    const QString target = path(QStringLiteral("RECIBIR"));
    // The file Sub occupies the name that the archive needs for its folder SUB. Comparing names
    // with regard to case would miss the conflict on a file system that keeps both.
    writeFile(target + QStringLiteral("/Sub"), "un archivo, no una carpeta\r\n");
    const auto before = snapshot(target);

    const platform::Status done = Descomprimir(archive, target);

    EXPECT_FALSE(done.ok());
    EXPECT_TRUE(done.message().contains(QStringLiteral("Sub"))) << done.message().toStdString();
    // The package also holds files that could have been placed without trouble. An equal snapshot
    // shows that the conflict was found before any of them was written.
    EXPECT_EQ(snapshot(target), before);
}

TEST_F(ZipExtraction, NameThatIsBothFileAndFolderLeavesTheTargetAsItWas)
{
    // AAA.DAT would arrive first and replace the old one; ZZZ and ZZZ/x cannot both be placed.
    const QString target = path(QStringLiteral("RECIBIR"));
    // The old content makes a partial extraction visible: had AAA.DAT been placed before the
    // conflict was noticed, these bytes would be gone.
    writeFile(target + QStringLiteral("/AAA.DAT"), "anterior\r\n");
    const auto before = snapshot(target);

    const platform::Status done = Descomprimir(Fixtures + QStringLiteral("file_and_folder.zip"), target);

    EXPECT_FALSE(done.ok());
    // The message has to name the entry in conflict, not just report a failure.
    EXPECT_TRUE(done.message().contains(QStringLiteral("ZZZ"))) << done.message().toStdString();
    EXPECT_EQ(snapshot(target), before);
}

TEST_F(ZipExtraction, ArchiveTooBigForTheLimitOrTheDiskIsRefusedBeforeAnyWrite)
{
    ZIPTEST_REQUIRE("zip");
    const QString archive = peerPackage(); // a few kilobytes expanded
    const QString target = path(QStringLiteral("RECIBIR"));
    writeFile(target + QStringLiteral("/CONTROLMA.DAT"), "anterior\r\n");
    const auto before = snapshot(target);
    ziplayer::UnzipOptions options;
    options.recreateFolders = 1;
    options.overwriteAll = 1;
    options.archivePath = archive;
    options.extractFolder = target;
    // One sample table alone expands to 70000 bytes, so a limit of 100 is far exceeded.
    options.maxExpandedSize = 100;
    ziplayer::UnzipCallbacks callbacks;

    EXPECT_EQ(ziplayer::Unzip32::windll_unzip({}, {}, options, callbacks), ziplayer::PK_DISK);
    EXPECT_EQ(snapshot(target), before);
    // The search covers the whole base, since a working folder could also have been made beside
    // the target.
    EXPECT_EQ(snapshot(m_base.path()).keys().filter(QStringLiteral(".imaestros-unzip")), QStringList())
        << "no staging folder is left behind";

    // The same archive and target now succeed, so the refusal above was due to the limit and
    // nothing else.
    options.maxExpandedSize = ziplayer::kMaxExpandedSize;
    EXPECT_EQ(ziplayer::Unzip32::windll_unzip({}, {}, options, callbacks), ziplayer::PK_OK);
}

TEST(ZipExpansion, LimitAndFreeSpaceAreCheckedFromTheDeclaredSizes)
{
    const QString archive = QStringLiteral("/r/Archivos.zip");
    // Each failing case breaks one rule alone: 2001 against a limit of 2000 with ample space, then
    // 3000 bytes against 2999 free with a high limit. A total equal to the limit passes, and -1
    // means that the free space is not known and does not block the extraction.
    const struct {
        const char *name;
        uint64_t total;
        uint64_t limit;
        qint64 available;
        bool ok;
        const char *says;
    } cases[] = {
        {"fits", 1000, 2000, 5000, true, ""},
        {"exactly the limit", 2000, 2000, 5000, true, ""},
        {"over the limit", 2001, 2000, 1 << 30, false, "límite"},
        {"over the free space", 3000, 1 << 20, 2999, false, "libres"},
        {"free space unknown", 3000, 1 << 20, -1, true, ""},
    };
    for (const auto &c : cases) {
        // The sizes and the free space are passed in as numbers, so the test needs neither a real
        // archive nor a full disk.
        const platform::Status status =
            ziplayer::Unzip32::checkExpansion(c.total, c.limit, c.available, archive, QStringLiteral("/r"));
        EXPECT_EQ(status.ok(), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(status.code(), ziplayer::PK_DISK) << c.name;
            EXPECT_TRUE(status.message().contains(archive)) << c.name;
            EXPECT_TRUE(status.message().contains(QString::fromUtf8(c.says))) << status.message().toStdString();
        }
    }
}

TEST_F(ZipExtraction, EntryThatInflatesBeyondItsDeclaredSizeIsRefused)
{
    const QString target = path(QStringLiteral("RECIBIR"));
    QDir().mkpath(target);

    // The check of declared sizes cannot catch this entry, because its declared size is the false
    // one. It has to be stopped while its data is being expanded.
    const platform::Status done = Descomprimir(Fixtures + QStringLiteral("size_lie.zip"), target);

    EXPECT_FALSE(done.ok());
    EXPECT_TRUE(done.message().contains(QStringLiteral("GRANDE.DAT"))) << done.message().toStdString();
    // Not even the part that fits the declared size may be left in the target.
    EXPECT_TRUE(snapshot(target).isEmpty());
}

TEST_F(ZipExtraction, ReadsWindowsNamesAndBackslashSeparators)
{
    const QString target = path(QStringLiteral("RECIBIR"));
    const platform::Status done = Descomprimir(Fixtures + QStringLiteral("windows_names.zip"), target);
    ASSERT_TRUE(done.ok()) << done.message().toStdString();
    // The entry's name is converted to Unicode and its backslash becomes a folder, but the content
    // keeps its Windows-1252 bytes: 0xF1 and 0xF3 come through unchanged.
    EXPECT_EQ(readFile(target + QStringLiteral("/DATOS/A\u00d1O.DAT")), QByteArray("A\xf1o\tDescripci\xf3n\t\r\n"));
}

TEST_F(ZipExtraction, TakesWindowsPathsBelowTheRoot)
{
    // With the variable set, drive paths are looked up below this folder: C:\RECIBIR\Archivos.zip
    // is RECIBIR/Archivos.zip under the temporary base.
    qputenv("IMAESTROS_ROOT", m_base.path().toLocal8Bit());
    QDir().mkpath(path(QStringLiteral("RECIBIR")));
    QFile::copy(Fixtures + QStringLiteral("windows_names.zip"), path(QStringLiteral("RECIBIR/Archivos.zip")));
    const platform::Status done =
        Descomprimir(QStringLiteral("C:\\RECIBIR\\Archivos.zip"), QStringLiteral("C:\\RECIBIR\\"));
    // Cleared before the assertion, because a failed ASSERT_TRUE leaves the test at once and the
    // variable would then affect the tests that follow.
    qunsetenv("IMAESTROS_ROOT");
    ASSERT_TRUE(done.ok()) << done.message().toStdString();
    EXPECT_EQ(readFile(path(QStringLiteral("RECIBIR/CONTROLMA.DAT"))), QByteArray("Trasmision\r\n"));
}

TEST_F(ZipExtraction, MessageTextHoldsOnlyTheLastExtraction)
{
    // The failed run leaves the archive's name in the message text. The second run has to start
    // from an empty text, or that name would still be found.
    EXPECT_FALSE(Descomprimir(path(QStringLiteral("no-existe.zip")), path(QStringLiteral("R"))).ok());
    EXPECT_TRUE(state().messageText.contains(QStringLiteral("no-existe.zip")));
    EXPECT_TRUE(Descomprimir(Fixtures + QStringLiteral("windows_names.zip"), path(QStringLiteral("R"))).ok());
    EXPECT_FALSE(state().messageText.contains(QStringLiteral("no-existe.zip")));
    EXPECT_TRUE(state().messageText.contains(QStringLiteral("CONTROLMA.DAT")));
}

TEST_F(ZipExtraction, PasswordIsAskedOnceAndAWrongOneWritesNothing)
{
    ZIPTEST_REQUIRE("zip");
    const QString archive = peerPackage({QStringLiteral("-P"), QStringLiteral("secreto")});
    const QString target = path(QStringLiteral("RECIBIR"));
    QDir().mkpath(target);

    // One answer is scripted although the package has several encrypted files. A second question
    // in the same run would fail the test.
    m_operator.script->expect(QStringLiteral("Please Enter The Password!"), platform::vbOK, QStringLiteral("otra"));
    const platform::Status wrong = Descomprimir(archive, target);
    EXPECT_FALSE(wrong.ok());
    // The wrong password is noticed before anything reaches the target, so the retry below starts
    // from an empty folder.
    EXPECT_TRUE(snapshot(target).isEmpty());

    m_operator.script->expect(QStringLiteral("Please Enter The Password!"), platform::vbOK, QStringLiteral("secreto"));
    // The first answer was wrong but not blank, so the prompt stays active and the second run asks
    // again.
    const platform::Status right = Descomprimir(archive, target);
    ASSERT_TRUE(right.ok()) << right.message().toStdString();
    EXPECT_EQ(readFile(target + QStringLiteral("/V_MA_ARTICULOS.dat")),
              ziptest::sampleTableFiles().value(QStringLiteral("V_MA_ARTICULOS.dat")));
    EXPECT_EQ(m_operator.script->asked().size(), 2); // one question per extraction, not per entry
}

TEST_F(ZipExtraction, BlankPasswordStopsEveryLaterPrompt)
{
    ZIPTEST_REQUIRE("zip");
    const QString archive = peerPackage({QStringLiteral("-P"), QStringLiteral("secreto")});
    const QString target = path(QStringLiteral("RECIBIR"));
    // The single scripted answer serves two runs. The blank reply sets a flag that Descomprimir
    // does not clear, so the second run fails with the password code without asking.
    m_operator.script->expect(QStringLiteral("Please Enter The Password!"), platform::vbCancel, QString());
    const platform::Status first = Descomprimir(archive, target);
    const platform::Status second = Descomprimir(archive, target);
    EXPECT_FALSE(first.ok());
    EXPECT_FALSE(second.ok());
    EXPECT_EQ(second.code(), ziplayer::IZ_BADPWD);
    EXPECT_EQ(m_operator.script->asked().size(), 1);
}

TEST_F(ZipExtraction, LayerPromptsBeforeOverwritingWhenAskedTo)
{
    const QString target = path(QStringLiteral("RECIBIR"));
    writeFile(target + QStringLiteral("/CONTROLMA.DAT"), "anterior\r\n");
    ziplayer::UnzipOptions options;
    options.promptToOverwrite = 1;
    options.recreateFolders = 1;
    options.archivePath = Fixtures + QStringLiteral("windows_names.zip");
    options.extractFolder = target;
    ziplayer::UnzipCallbacks callbacks;
    // The layer asks through this callback, which puts the question to the scripted operator and
    // turns the answer into the layer's own code.
    callbacks.replace = ConfirmaReemplazo;

    m_operator.script->expect(QStringLiteral("Overwrite CONTROLMA.DAT?"), platform::vbNo);
    // Declining one file is not an error: the run ends with PK_OK, the old file stays and the
    // other entry is still placed. That entry did not exist yet, so it raises no question.
    EXPECT_EQ(ziplayer::Unzip32::windll_unzip({}, {}, options, callbacks), ziplayer::PK_OK);
    EXPECT_EQ(readFile(target + QStringLiteral("/CONTROLMA.DAT")), QByteArray("anterior\r\n"));
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/DATOS/A\u00d1O.DAT")));

    m_operator.script->expect(QStringLiteral("Overwrite CONTROLMA.DAT?"), platform::vbYes);
    // The first run placed this file, so now both entries ask, each with its own answer. The
    // question shows a slash although the archive stores a backslash.
    m_operator.script->expect(QStringLiteral("Overwrite DATOS/A\u00d1O.DAT?"), platform::vbNo);
    EXPECT_EQ(ziplayer::Unzip32::windll_unzip({}, {}, options, callbacks), ziplayer::PK_OK);
    EXPECT_EQ(readFile(target + QStringLiteral("/CONTROLMA.DAT")), QByteArray("Trasmision\r\n"));
}

TEST_F(ZipExtraction, LayerListsEntriesThroughTheListingCallback)
{
    state().listingText.clear();
    // Zero makes the callback write the header before the first entry, which accounts for the
    // third line expected below.
    state().listingCounter = 0;
    ziplayer::UnzipOptions options;
    // Listing extracts nothing, so no target folder is set.
    options.listOnly = 1;
    options.archivePath = Fixtures + QStringLiteral("windows_names.zip");
    ziplayer::UnzipCallbacks callbacks;
    callbacks.message = RecibeListadoUnzip;

    EXPECT_EQ(ziplayer::Unzip32::windll_unzip({}, {}, options, callbacks), ziplayer::PK_OK);

    const QStringList lines = state().listingText.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("CONTROLMA.DAT ")));
    // The size is that of the expanded content: 'Trasmision' has 10 characters and CR LF adds 2.
    EXPECT_EQ(lines[1].mid(50, 7), QStringLiteral("     12"));
    EXPECT_EQ(lines[1].mid(59, 8), QStringLiteral("03/05/24"));
    EXPECT_EQ(lines[1].mid(69, 5), QStringLiteral(" 9:07"));
    // The listing shows the name with its stored backslash, unlike the overwrite question, which
    // uses the cleaned path.
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("DATOS\\A\u00d1O.DAT")));
    // The layer reports the number of entries through the callbacks structure; the header line
    // does not count.
    EXPECT_EQ(callbacks.numMembers, 2u);
}

} // namespace
