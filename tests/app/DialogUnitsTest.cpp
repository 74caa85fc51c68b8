// Layout arithmetic, fonts, artwork and the command line: everything of the
// desktop program that needs no window.

#include "app/Artwork.h"
#include "app/DialogUnits.h"
#include "app/SliderCtrl.h"
#include "tests/app/AppTestSupport.h"

#include <QDir>
#include <QFontInfo>
#include <QTemporaryDir>

using namespace kilnmoor::apptest;

// QTest runs each private slot as a test and calls the slot of the same name ending in _data
// first, to fill the rows that QFETCH reads.
class DialogUnitsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void MulDivRoundsHalfAwayFromZero_data()
    {
        QTest::addColumn<int>("nNumber");
        QTest::addColumn<int>("nNumerator");
        QTest::addColumn<int>("nDenominator");
        QTest::addColumn<int>("nExpected");
        QTest::newRow("9 pt at 96 dpi") << 9 << 96 << 72 << 12;
        // 14 * 96 / 72 is 18.67, so plain integer division would give 18.
        QTest::newRow("14 pt at 96 dpi") << 14 << 96 << 72 << 19;
        // 230 * 7 / 4 is 402.5, exactly a half, and goes up; the next row's 297.375 goes down.
        QTest::newRow("half rounds up") << 230 << 7 << 4 << 403;
        QTest::newRow("below half rounds down") << 183 << 13 << 8 << 297;
        // -1.5 becomes -2, away from zero. Adding a half and rounding down would give -1.
        QTest::newRow("negative half rounds down") << -3 << 1 << 2 << -2;
        QTest::newRow("negative denominator") << 3 << 1 << -2 << -2;
        // The product, 6000000000, does not fit in 32 bits although the result does, so the
        // multiplication needs a wider type.
        QTest::newRow("no overflow in the product") << 2000000000 << 3 << 4 << 1500000000;
        // -1 marks the error, and a caller cannot tell it from a true result of -1.
        QTest::newRow("zero denominator") << 5 << 1 << 0 << -1;
    }

    void MulDivRoundsHalfAwayFromZero()
    {
        QFETCH(int, nNumber);
        QFETCH(int, nNumerator);
        QFETCH(int, nDenominator);
        QFETCH(int, nExpected);
        QCOMPARE(MulDiv(nNumber, nNumerator, nDenominator), nExpected);
    }

    // Positions and sizes are converted separately, each rounded.
    void DialogUnitsBecomePixels()
    {
        const CDialogUnits units(7, 13);
        QCOMPARE(units.Size(230, 183), QSize(403, 297));
        // The width is 50 * 7 / 4 = 87.5, so 88, and the left edge 302.75, so 303, which puts the
        // right edge at 391. Converting the right edge itself, 223 * 7 / 4 = 390.25, would give
        // 390.
        QCOMPARE(units.Rect(173, 135, 50, 18), QRect(303, 219, 88, 29));
        QCOMPARE(units.Rect(7, 163, 51, 13), QRect(12, 265, 89, 21));
        const CDialogUnits small(6, 12);
        // The height is 183 * 12 / 8 = 274.5, which rounds up to 275; the width comes out even.
        QCOMPARE(small.Size(230, 183), QSize(345, 275));
    }

    // The template's Windows font is drawn by IPAPGothic whatever the
    // machine's font configuration says about it, at 12 pixels on a 96-dpi
    // screen; its letters average 7 pixels and its lines are 13 high.
    void TheDialogFontIsIPAPGothic()
    {
        const QFont font = DialogFont(96);
        // QFontInfo tells which font was really matched, while QFont would only repeat the name
        // asked for. Without the font installed this fails.
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("IPAPGothic"));
        QCOMPARE(font.pixelSize(), 12);
        const CDialogUnits units = CDialogUnits::FromFont(font);
        // Four horizontal units are the average letter, eight vertical ones
        // the line.
        QCOMPARE(units.X(4), 7);
        QCOMPARE(units.Y(8), 13);
        // The size follows the resolution: 12 pixels at 96 dpi and 15 at 120 are both 9 points.
        QCOMPARE(DialogFont(120).pixelSize(), 15);
        QCOMPARE(QApplication::font().family(), font.family());
    }

    // Positions count from the top and levels from the bottom; the keys move
    // the thumb the way they point.
    void SliderPositionsCountFromTheTop()
    {
        CSliderCtrl slider;
        slider.SetRange(0, 100);
        slider.SetPos(0);
        QCOMPARE(slider.value(), slider.maximum()); // a vertical slider's maximum is at its top
        // Level and position add up to the range's maximum here: position 0 is level 100, and
        // level 30 further down is position 70.
        QCOMPARE(slider.GetLevel(), 100);
        slider.SetPos(100);
        QCOMPARE(slider.GetPos(), 100);
        QCOMPARE(slider.GetLevel(), 0);
        // Up lowers the position by one, from 100 to 99, though it raises the value Qt keeps.
        QTest::keyClick(&slider, Qt::Key_Up);
        QCOMPARE(slider.GetPos(), 99);
        QTest::keyClick(&slider, Qt::Key_PageUp);
        // A page is 20 positions: 99 becomes 79.
        QCOMPARE(slider.GetPos(), 79);
        slider.SetLevel(30);
        QCOMPARE(slider.GetPos(), 70);
    }

    void ArtworkIsDrawn()
    {
        for (const QIcon& icon : {ApplicationIcon(), PlayIcon(), StopIcon()}) {
            QVERIFY(!icon.isNull());
            const QImage image = icon.pixmap(32, 32).toImage();
            // An icon may hand out a smaller pixmap than asked for. Checking the size first also
            // keeps the two pixels read below inside the image.
            QCOMPARE(image.size(), QSize(32, 32));
            // Something opaque in the middle, nothing in the corner.
            QCOMPARE(qAlpha(image.pixel(16, 18)), 255);
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        }
    }

    // What kilnmoor makes of its arguments: files as absolute paths, help
    // and version before anything else, "--" to end the options.
    void CommandLine_data()
    {
        using EAction = CCommandLine::EAction;
        QTest::addColumn<QStringList>("astrArguments");
        // Passed as an int, a type that QTest can store and print without knowing the enumeration.
        QTest::addColumn<int>("nAction");
        // HERE stands for the current directory, which is known only when the test runs; the test
        // replaces it before comparing.
        QTest::addColumn<QStringList>("astrFiles");
        QTest::newRow("nothing") << QStringList() << int(EAction::Run) << QStringList();
        QTest::newRow("relative") << QStringList{QStringLiteral("歌.wav")} << int(EAction::Run)
                                  << QStringList{QStringLiteral("HERE/歌.wav")};
        QTest::newRow("absolute") << QStringList{QStringLiteral("/tmp/a.wav")} << int(EAction::Run)
                                  << QStringList{QStringLiteral("/tmp/a.wav")};
        QTest::newRow("two files") << QStringList{QStringLiteral("a.wav"), QStringLiteral("b.wav")} << int(EAction::Run)
                                   << QStringList{QStringLiteral("HERE/a.wav"), QStringLiteral("HERE/b.wav")};
        // An empty argument is dropped. Made absolute, it would name the current directory.
        QTest::newRow("empty word") << QStringList{QString()} << int(EAction::Run) << QStringList();
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << int(EAction::Help) << QStringList();
        // Parsing does not stop at the help option's action: the file given before it is still in
        // the list.
        QTest::newRow("-h after a file") << QStringList{QStringLiteral("a.wav"), QStringLiteral("-h")}
                                         << int(EAction::Help) << QStringList{QStringLiteral("HERE/a.wav")};
        QTest::newRow("version") << QStringList{QStringLiteral("--version")} << int(EAction::Version) << QStringList();
        // The action does not depend on the order: the unknown option comes first and help still
        // wins.
        QTest::newRow("help wins over a mistake")
            << QStringList{QStringLiteral("--nonsense"), QStringLiteral("--help")} << int(EAction::Help)
            << QStringList();
        // The mistake does not end the parsing either, so the file after it is collected.
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--nonsense"), QStringLiteral("a.wav")}
                                        << int(EAction::Usage) << QStringList{QStringLiteral("HERE/a.wav")};
        // The "--" itself is not a file, and after it even --help is taken as a name.
        QTest::newRow("after --") << QStringList{QStringLiteral("--"), QStringLiteral("--help"), QStringLiteral("-x")}
                                  << int(EAction::Run)
                                  << QStringList{QStringLiteral("HERE/--help"), QStringLiteral("HERE/-x")};
        QTest::newRow("a lone dash is a name") << QStringList{QStringLiteral("-")} << int(EAction::Run)
                                               << QStringList{QStringLiteral("HERE/-")};
    }

    void CommandLine()
    {
        QFETCH(QStringList, astrArguments);
        QFETCH(int, nAction);
        QFETCH(QStringList, astrFiles);
        QTemporaryDir dir;
        const QString strOld = QDir::currentPath();
        // Relative names are resolved against the current directory, so the test moves to a
        // temporary one of its own.
        QVERIFY(QDir::setCurrent(dir.path()));
        const CCommandLine commandLine = ParseCommandLine(astrArguments);
        // Read back instead of using dir.path(), since the system may report the same directory by
        // another path, for example when a link leads to it.
        const QString strHere = QDir::currentPath();
        // Restored before the comparisons: one that fails returns at once, and the process would
        // be left in a directory that dir removes.
        QVERIFY(QDir::setCurrent(strOld));
        QCOMPARE(int(commandLine.action), nAction);
        QCOMPARE(commandLine.astrFiles, astrFiles.replaceInStrings(QStringLiteral("HERE"), strHere));
        // The message has to name the option that was not understood. For help and version,
        // strError is not checked at all.
        if (nAction == int(CCommandLine::EAction::Usage))
            QVERIFY(commandLine.strError.contains(QStringLiteral("--nonsense")));
        if (nAction == int(CCommandLine::EAction::Run))
            QVERIFY(commandLine.strError.isEmpty());
    }
};

// Supplies main with a QApplication, which the font and slider tests need even though no window is
// shown. The moc output is included after the class because it needs the full definition.
KILNMOOR_APP_TEST_MAIN(DialogUnitsTest)
#include "DialogUnitsTest.moc"
