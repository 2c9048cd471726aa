/*
 * Qt Test suite that builds the application's own widgets in a live application and checks what
 * they draw and how they react to input. One group renders each listed picture name and the layout
 * font and checks that real pixels and an installed sans family come out. Other cases drive edit
 * fields, the date picker, image buttons, Enter handling, window backgrounds, group boxes and
 * labels through clicks, keys and screen grabs. Widgets sit on a local parent or Form, so each
 * case tears its widgets down when it returns. The image plug-in case runs this same executable
 * again in a child process, steered by an environment variable.
 */
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/Icons.h"
#include "ui/UiFont.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

class TestControls : public QObject
{
    Q_OBJECT

private slots:
    // Every picture the windows name is one of ours, and draws.
    void everyResourceNameHasADrawing_data()
    {
        // The row name doubles as the data value, so a failure report names the picture at once.
        QTest::addColumn<QString>("name");
        for (const char* name : {"favicon",
                                 "angulo",
                                 "angulo2",
                                 "cerrar",
                                 "configurarbd",
                                 "zeviroveraze",
                                 "fondousuarios",
                                 "manual2",
                                 "guardaruser",
                                 "perfiles2",
                                 "config",
                                 "bitacora",
                                 "bitacorausuario",
                                 "impresora",
                                 "refresh",
                                 "perfilmas",
                                 "modificar",
                                 "perfilmenos",
                                 "perfilguarda",
                                 "buscar2",
                                 "users",
                                 "disco",
                                 "tacha3",
                                 "tacha33",
                                 "reportefunciones",
                                 "reportecontrasena",
                                 "reporteexpiracion",
                                 "reporteequipos"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void everyResourceNameHasADrawing()
    {
        QFETCH(QString, name);
        // The name is checked first, so a picture missing from the set fails here rather than in
        // the pixel count below.
        QVERIFY(Icons::exists(name));
        QVERIFY(!Icons::icon(name).isNull());
        // The size is asked for in logical pixels; on a high-DPI screen the image holds the ratio
        // times as many device pixels, e.g. 64x64 at ratio 2, which the comparison allows for.
        const QImage image = Icons::pixmap(name, QSize(32, 32)).toImage();
        QCOMPARE(image.size(), QSize(32, 32) * image.devicePixelRatio());
        // A pixel counts as painted if its alpha is above zero.
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                painted += qAlpha(image.pixel(x, y)) > 0;
        // More than a twentieth of the area must be painted: at ratio 1 that is 1024 / 20 = 51 in
        // integer division, so at least 52 of the 1024 pixels.
        QVERIFY2(painted > image.width() * image.height() / 20, "the drawing is (nearly) empty");
    }

    void unknownPictureIsEmpty()
    {
        // The failed lookup is expected to log a warning matching this pattern; declaring it keeps
        // that output from being reported as unexpected.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no icon named"));
        QVERIFY(Icons::icon(QStringLiteral("nonexistent")).isNull());
        QVERIFY(Icons::pixmap(QStringLiteral("nonexistent"), QSize(16, 16)).isNull());
    }

    void layoutFaceIsDrawnWithAnInstalledSans()
    {
        // QFontInfo reports the family the font actually resolved to after fallback, not the one
        // requested, so these checks see the face the widgets really draw with.
        const QFont font = UiFont::msSans(8);
        const QFontInfo info(font);
        // The resolved family is printed as the failure message.
        QVERIFY2(QFontDatabase::families().contains(info.family()), qPrintable(info.family()));
        QVERIFY(info.family().startsWith(QStringLiteral("DejaVu Sans")) ||
                info.family().startsWith(QStringLiteral("Liberation Sans")) || info.family() == "Arial");
        // The 8 point request must come back as 8 points, and the 10 point request with the flag
        // set must come back bold.
        QCOMPARE(info.pointSize(), 8);
        QVERIFY(QFontInfo(UiFont::msSans(10, true)).bold());
    }

    void editFieldSelectsAllOnFocus()
    {
        Form form;
        auto* field =
            new EditField(&form, QStringLiteral("txtServidor"), {10, 10, 200, 20}, QStringLiteral("(local)"));
        auto* other = new EditField(&form, QStringLiteral("txtOtro"), {10, 40, 200, 20}, QStringLiteral("x"));
        field->setSelectAllOnFocus(true);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Focus starts on the other field, so the click below is a real change of focus into this
        // one.
        other->setFocus();
        // The cursor is left in the middle of the text, so a selection of the whole text can only
        // come from select-all-on-focus.
        field->setCursorPosition(2);
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, 10)); // the press places the cursor first
        // QTRY polls until the selection appears, so a select-all applied after the press still
        // passes.
        QTRY_COMPARE(field->selectedText(), QStringLiteral("(local)"));
        // Typing over the full selection replaces it, so "(local)" becomes "srv".
        QTest::keyClicks(field, "srv");
        QCOMPARE(field->text(), QStringLiteral("srv"));
    }

    void numericFieldTakesDigitsUpToItsWidth()
    {
        QWidget parent;
        EditField field(&parent, QStringLiteral("txtIntentos"), {0, 0, 30, 20});
        // Of the keys 4, a, -, 7, space and 9, only digits are taken and only two of them, so the
        // 9 is dropped and the text is "47".
        field.setNumeric(2);
        QTest::keyClicks(&field, "4a-7 9");
        QCOMPARE(field.text(), QStringLiteral("47"));
    }

    // The picker's change comes from the user only.
    void datePickerAnnouncesUsersChanges()
    {
        QWidget parent;
        DatePicker picker(&parent, QStringLiteral("txtExpiracion"), {0, 0, 90, 20});
        // A new picker starts at today's date and shows it as day/month/year.
        QCOMPARE(picker.date(), QDate::currentDate());
        QCOMPARE(picker.displayFormat(), QStringLiteral("dd/MM/yyyy"));
        QSignalSpy changed(&picker, &DatePicker::userChanged);
        // A date set from code must not emit userChanged; the spy stays at zero.
        picker.setDate(QDate(2025, 1, 31));
        QCOMPARE(changed.size(), 0);
        picker.setFocus();
        // With the day section current, Key_Down steps the day, so 31 January becomes 30 January
        // and exactly one signal carries the new date.
        picker.setCurrentSection(QDateTimeEdit::DaySection);
        QTest::keyClick(&picker, Qt::Key_Down);
        QCOMPARE(picker.date(), QDate(2025, 1, 30));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toDate(), QDate(2025, 1, 30));
    }

    void imageButtonCaptionAndPicture()
    {
        QWidget parent;
        ImageButton two(&parent, QStringLiteral("btnConfigurarBD"),
                        QStringLiteral("Configurar \r\nBase de Datos"), QStringLiteral("configurarbd"),
                        {0, 0, 150, 58});
        // The caption's "\r\n" is reduced to a plain line break.
        QCOMPARE(two.text(), QStringLiteral("Configurar \nBase de Datos"));
        QVERIFY(!two.icon().isNull());
        // With a caption the picture is 32x32.
        QCOMPARE(two.iconSize(), QSize(32, 32));
        // The button is not auto-default, so it takes no part in QDialog's default-button
        // handling.
        QVERIFY(!two.autoDefault());
        ImageButton alone(&parent, QStringLiteral("oBtnBmp1"), QString(), QStringLiteral("manual2"),
                          {0, 0, 66, 46});
        alone.setFlat(true);
        alone.setCursorName(QStringLiteral("larrow"));
        // On a 66x46 button with no caption the picture grows to 36x36.
        QCOMPARE(alone.iconSize(), QSize(36, 36)); // no caption: the picture fills the button
        // The cursor name "larrow" is mapped to the pointing-hand shape.
        QCOMPARE(alone.cursor().shape(), Qt::PointingHandCursor);
    }

    // Enter (either key) on a focused button presses that button and no other; Enter in a field presses
    // no button (windows give it their own meaning).
    void enterPressesTheFocusedButtonOnly_data()
    {
        // The key is stored as an int and cast back to Qt::Key when sent.
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter (keypad)") << int(Qt::Key_Enter);
    }
    void enterPressesTheFocusedButtonOnly()
    {
        QFETCH(int, key);
        Form form;
        ImageButton aceptar(&form, QStringLiteral("btnAceptar"), QStringLiteral("Aceptar"),
                            QStringLiteral("angulo"), {0, 0, 100, 30});
        Button salir(&form, QStringLiteral("btnSalir"), QStringLiteral("Salir"), {110, 0, 100, 30});
        EditField field(&form, QStringLiteral("txtCampo"), {0, 40, 100, 20});
        QSignalSpy aceptado(&aceptar, &QPushButton::clicked);
        QSignalSpy salido(&salir, &QPushButton::clicked);
        form.show();
        // After each press both spies are checked, so a button that also fired the other one would
        // show up in the counts.
        QTest::keyClick(&salir, Qt::Key(key));
        QCOMPARE(salido.count(), 1);
        QCOMPARE(aceptado.count(), 0);
        QTest::keyClick(&aceptar, Qt::Key(key));
        QCOMPARE(aceptado.count(), 1);
        // Enter in the field must leave the total at 2, the one press of each button made above.
        QTest::keyClick(&field, Qt::Key(key));
        QCOMPARE(aceptado.count() + salido.count(), 2);
        // The form must also stay open after all three presses.
        QVERIFY(!form.isClosed());
    }

    // A window's background picture is stretched over its whole client area.
    void formPaintsItsBackgroundImage()
    {
        // A local subclass sets its size, pane colour and background in its constructor, as an
        // application window would.
        class TFondo : public Form
        {
        public:
            TFondo()
            {
                // The client area is 999x702; every point sampled below lies inside it.
                setClientSize(999, 702);
                setPaneColor(Qt::white);
                setBackgroundImage(QStringLiteral("fondousuarios"));
            }
        } form;
        form.show();
        const QImage image = form.grab().toImage();
        // grab returns device pixels, so logical points are scaled by the ratio: at ratio 2, (500,
        // 200) reads pixel (1000, 400).
        const qreal r = image.devicePixelRatio();
        const auto gray = [&](int x, int y) { return qGray(image.pixel(int(x * r), int(y * r))); };
        QVERIFY(gray(60, 300) < 100);  // the dark column behind the button panel
        QVERIFY(gray(500, 200) > 200); // the light body
        QVERIFY(gray(500, 660) < 100); // the dark footer
    }

    // A group box is drawn pixel for pixel as the application's style draws one, with a title, without
    // one, and with a check box.
    void groupBoxLooksAsTheStyleDrawsIt_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("checkable");
        QTest::newRow("untitled") << QString() << false;
        QTest::newRow("titled") << QStringLiteral("Perfiles Asignados al Usuario") << false;
        QTest::newRow("checkable, untitled") << QString() << true;
    }
    void groupBoxLooksAsTheStyleDrawsIt()
    {
        QFETCH(QString, title);
        QFETCH(bool, checkable);
        // Each box gets its own parent, so the two grabs do not draw over each other.
        QWidget plainParent, ourParent;
        QGroupBox plain(title, &plainParent);
        plain.setGeometry(0, 0, 466, 194);
        GroupBox ours(&ourParent, QStringLiteral("oGroupBox1"), title, {0, 0, 466, 194});
        // Both boxes are made checkable only after construction, so they go through the same
        // change.
        plain.setCheckable(checkable);
        ours.setCheckable(checkable);
        // QImage equality compares size, format and every pixel, so any difference in frame, title
        // or check box fails.
        QCOMPARE(ours.grab().toImage(), plain.grab().toImage());
    }

    // Drawing one does not load Qt's image plug-ins: the log-in window's start does without them. Run in a
    // process of its own (this test run again, on this case alone), where nothing else has loaded them.
    void groupBoxLoadsNoImagePlugin()
    {
        // In the child process the variable is set, so only this branch runs and returns; in the
        // parent it is unset and the child is launched below.
        if (qEnvironmentVariableIsSet("ZV_GROUPBOX_ALONE")) {
            GroupBox box(nullptr, QStringLiteral("oGroupBox1"), QStringLiteral("Usuario"), {0, 0, 200, 100});
            QVERIFY(!box.grab().isNull());
            // /proc/self/maps lists every file mapped into the process; a path containing
            // "/imageformats/" means an image plug-in was loaded, and the whole map is printed on
            // failure.
            QFile maps(QStringLiteral("/proc/self/maps"));
            QVERIFY(maps.open(QIODevice::ReadOnly));
            const QByteArray mapped = maps.readAll();
            QVERIFY2(!mapped.contains("/imageformats/"), mapped.constData());
            return;
        }
        // Without /proc the loaded libraries cannot be seen, so the case is skipped.
        if (!QFile::exists(QStringLiteral("/proc/self/maps")))
            QSKIP("no /proc here to see the loaded libraries");
        QProcess alone;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZV_GROUPBOX_ALONE"), QStringLiteral("1"));
        alone.setProcessEnvironment(env);
        // Passing the function name makes the child run only this case.
        alone.start(QCoreApplication::applicationFilePath(), {QStringLiteral("groupBoxLoadsNoImagePlugin")});
        // The parent waits up to 60 seconds; the child's exit code is 0 only if its case passed,
        // and its output is printed otherwise.
        QVERIFY(alone.waitForFinished(60000));
        QVERIFY2(alone.exitCode() == 0, alone.readAllStandardOutput().constData());
    }

    // A label keeps its bounds (its texts fit them in our face); a name set at run time widens it to show
    // the name whole, never narrower than the bounds.
    void labelKeepsItsBoundsUnlessFitted()
    {
        Form form;
        // The bounds are 20 pixels wide, much narrower than the text, and must still be kept as
        // given.
        auto* label = new Label(&form, QStringLiteral("oLabel1"), QStringLiteral("Nombre del Servidor"),
                                {10, 12, 20, 14});
        QCOMPARE(label->geometry(), QRect(10, 12, 20, 14));
        // fitWidth keeps x and widens the label to at least the text's advance.
        label->fitWidth();
        QCOMPARE(label->x(), 10);
        QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->text()));
        auto* wide = new Label(&form, QStringLiteral("oLabel2"), QStringLiteral("Usuario"), {10, 40, 60, 14});
        wide->fitWidth();
        // A label already wider than its text keeps its 60 pixels, so fitting never narrows it.
        QCOMPARE(wide->width(), 60);
    }
};

// QTEST_MAIN supplies main and creates a QApplication, because these tests use widgets.
QTEST_MAIN(TestControls)
#include "tst_controls.moc"
