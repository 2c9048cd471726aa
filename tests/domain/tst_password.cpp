/*
 * Tests PasswordCodec, the clsUsuario wrappers around it and clsUsuario's password rules. The
 * codec rows trace a shift over Windows-1252 bytes: by position the bytes gain 9, 8 and 10,
 * repeating, wrapping modulo 256, and decode undoes it. Round trips are checked in memory and
 * through the fixture's usuarios table. The rule tests write a policy row and, for rotation, hpwd
 * rows, then ask a clsUsuario built by userOn over the published data source.
 */
#include "core/Cp1252.h"
#include "core/PasswordCodec.h"
#include "domain/clsUsuario.h"
#include "support/SuiteFixture.h"

#include <QTest>

// The password encoding every module of the suite shares, its protected wrappers, and the password rules
// judged against the policy row.
class TestPassword : public QObject
{
    Q_OBJECT

    static QString bytes(std::initializer_list<int> values)
    {
        // Builds text from raw byte values through Cp1252::decode, so rows can name bytes with no
        // handy literal, such as 250 or 0.
        QByteArray b;
        for (int v : values)
            b.append(char(v));
        return Cp1252::decode(b);
    }

    // Used to check that encoding keeps one Windows-1252 byte per character.
    static QByteArray cp1252(const QString& text) { return Cp1252::encode(text); }

    // The user "ANA" with password `pwd`, asked over the fixture's database.
    static clsUsuario userOn(SuiteFixture& s, const QString& pwd, const QString& user = QStringLiteral("ANA"))
    {
        // Each call publishes again and gives the new clsUsuario a lambda returning that pointer;
        // the user and password are only set here.
        DataSource* ds = s.publish();
        clsUsuario u([ds] { return ds; });
        u.SetUsuario(user);
        u.SetPwd(pwd);
        return u;
    }

    // The provider errors the data layer shows, as a window would show them.
    ErrorCapture shown;

private slots:
    void init() { shown.errors.clear(); }

    void encoding_data()
    {
        QTest::addColumn<QString>("clear");
        QTest::addColumn<QString>("encoded");
        // 'a' 0x61 + 9 and 'b' 0x62 + 8 both give 'j' 0x6A; 'c' 0x63 + 10 gives 'm' 0x6D.
        QTest::newRow("abc") << "abc"
                             << "jjm";
        QTest::newRow("empty") << ""
                               << "";
        // Six a's give j (+9), i (+8), k (+10) twice, so the shifts repeat every three positions.
        QTest::newRow("+9 +8 +10 repeats") << "aaaaaa"
                                           << "jikjik";
        // 250 + 10 wraps to 4.
        QTest::newRow("byte 250 at position 3") << bytes({'a', 'a', 250}) << bytes({'j', 'i', 4});
        // ñ 0xF1 + 9 is 0xFA, ú; é 0xE9 + 8 is 0xF1, ñ.
        QTest::newRow("accented letters") << QStringLiteral("ñé") << QStringLiteral("úñ");
        // 'x' + 9 is 0x81, a byte Windows-1252 leaves undefined: it still has its character.
        QTest::newRow("to an undefined byte") << "x" << QStringLiteral("\u0081");
        // € is byte 0x80 in Windows-1252; 0x80 + 9 is 0x89, ‰.
        QTest::newRow("euro sign") << QStringLiteral("€") << QStringLiteral("‰");
        // 0xF6 + 10 wraps to 0: the encoded form holds a NUL.
        QTest::newRow("to byte 0") << QStringLiteral("abö") << bytes({'j', 'j', 0});
    }
    void encoding()
    {
        QFETCH(QString, clear);
        QFETCH(QString, encoded);
        QCOMPARE(PasswordCodec::encode(clear), encoded);
        QCOMPARE(PasswordCodec::decode(encoded), clear);
        // The encoded text must have as many Windows-1252 bytes as the clear one.
        QCOMPARE(cp1252(PasswordCodec::encode(clear)).size(), cp1252(clear).size());
    }

    // Every byte value at every position class comes back, through a QString and through the database.
    void allByteValuesRoundTrip()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        // Rotating the block by 0, 1 and 2 puts every byte value at each of the three shift
        // positions.
        for (int shift = 0; shift < 3; ++shift) {
            const QString clear = Cp1252::decode(all.mid(shift) + all.left(shift));
            const QString encoded = PasswordCodec::encode(clear);
            // The encoded text is what gets stored, so it must be encodable itself.
            QVERIFY(PasswordCodec::canEncode(encoded));
            QCOMPARE(cp1252(encoded).size(), 256);
            QCOMPARE(PasswordCodec::decode(encoded), clear);

            // Stored in pieces the size of a real password, read back and decoded.
            for (int piece = 0; piece < 256; piece += 32) {
                // A distinct user per rotation and piece keeps the inserted rows apart: 8 pieces
                // of 32 characters each.
                const QString user = QStringLiteral("U%1_%2").arg(shift).arg(piece);
                clsUsuario u = userOn(s, clear.mid(piece, 32), user);
                QVERIFY(u.Insertar());
                const QVariant stored =
                    s.scalar(QStringLiteral("select password from usuarios where usuario = '%1'").arg(user));
                QCOMPARE(u.DesencriptaPWD(stored.toString()), clear.mid(piece, 32));
                // Errors shown during a piece are cleared and never counted in this test.
                shown.errors.clear();
            }
        }
    }

    void protectedEncodingStopsAtACharacterItCannotEncode_data()
    {
        QTest::addColumn<bool>("encoding");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("title");
        // Encoding stops at the bad character: "abĀd" gives "jj", the encoded "ab", and the notice
        // names position 3.
        QTest::newRow("encode") << true << QStringLiteral("abĀd") << "jj"
                                << "ERROR EN ENCRIPTACION";
        // "jjm" decodes to "abc" before the CJK character, which sits at position 4.
        QTest::newRow("decode") << false << QStringLiteral("jjm\u4E00x") << "abc"
                                << "ERROR EN DESENCRIPTAR";
        QTest::newRow("first character") << true << QStringLiteral("😀abc") << ""
                                         << "ERROR EN ENCRIPTACION";
    }
    void protectedEncodingStopsAtACharacterItCannotEncode()
    {
        QFETCH(bool, encoding);
        QFETCH(QString, text);
        QFETCH(QString, result);
        QFETCH(QString, title);
        // A lambda returning null: the wrappers are expected to work with no database.
        clsUsuario u([] { return nullptr; });
        QCOMPARE(encoding ? u.EncriptaPWD(text) : u.DesencriptaPWD(text), result);
        const Notice failure = u.takeFailure();
        QCOMPARE(failure.kind, Notice::Stop);
        QCOMPARE(failure.title, title);
        // The failure is handed over once; a second take finds nothing set.
        QVERIFY(!u.takeFailure().isSet());
        const QStringList lines = failure.text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], encoding ? QStringLiteral("EncriptaPWD") : QStringLiteral("DesencriptaPWD"));
        // One past the characters produced, the bad character counted from 1: 2 + 1 = 3 for "jj".
        QVERIFY(lines[1].contains(QStringLiteral("posición %1").arg(result.size() + 1)));
    }

    void refusalNamesTheCharacter_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("named");
        // Each character here has a Windows-1252 byte, 0x81 included, so no refusal.
        QTest::newRow("Windows-1252 only") << QStringLiteral("Año€‰ƒ\u0081") << "";
        QTest::newRow("Latin Extended") << QStringLiteral("Año2025ā") << QStringLiteral("ā");
        // A character outside the BMP is named whole between « and », not as half of a surrogate
        // pair.
        QTest::newRow("outside the BMP") << QStringLiteral("clave😀") << QStringLiteral("😀");
    }
    void refusalNamesTheCharacter()
    {
        QFETCH(QString, password);
        QFETCH(QString, named);
        const QString refusal = clsUsuario::unencodableRefusal(password);
        QCOMPARE(refusal.isEmpty(), named.isEmpty());
        if (!named.isEmpty())
            QVERIFY2(refusal.contains(QStringLiteral("«") + named + QStringLiteral("»")),
                     qPrintable(refusal));
    }

    void lengthAndDigits_data()
    {
        QTest::addColumn<bool>("policyRow");
        QTest::addColumn<int>("longitud");
        QTest::addColumn<int>("numeros");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("longEnough");
        QTest::addColumn<bool>("digitsEnough");
        // Minimums are inclusive: 7 characters of 8 fail and 8 pass; 1 digit of 2 fails and 2
        // pass.
        QTest::newRow("one short") << true << 8 << 0 << "abcdefg" << false << true;
        QTest::newRow("exactly long enough") << true << 8 << 0 << "abcdefgh" << true << true;
        QTest::newRow("one digit less") << true << 0 << 2 << "abc1" << true << false;
        QTest::newRow("exactly the digits") << true << 0 << 2 << "a1b2" << true << true;
        // Counts compared as pictures order like numbers: 9 < 10, although "9" > "10" as plain texts.
        QTest::newRow("nine of ten digits") << true << 0 << 10 << "123456789" << true << false;
        QTest::newRow("ten of ten digits") << true << 0 << 10 << "1234567890" << true << true;
        // Superscripts two and three do not count as digits.
        QTest::newRow("superscripts are no digits")
            << true << 0 << 1 << QStringLiteral("a²³") << true << false;
        // With no policy row both checks pass, even for an empty password.
        QTest::newRow("no policy row passes both") << false << 0 << 0 << "" << true << true;
    }
    void lengthAndDigits()
    {
        QFETCH(bool, policyRow);
        QFETCH(int, longitud);
        QFETCH(int, numeros);
        QFETCH(QString, password);
        SuiteFixture s;
        QVERIFY(s.ready);
        // With policyRow false no policy is set at all.
        if (policyRow) {
            SuiteFixture::Policy p;
            p.longitud = longitud;
            p.numeros = numeros;
            QVERIFY(s.setPolicy(p));
        }
        clsUsuario u = userOn(s, password);
        QTEST(u.ValidaLongPWD(), "longEnough");
        QTEST(u.ValidaNumPWD(), "digitsEnough");
    }

    void esNumero_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("digit");
        // True only for a text of exactly one character from 0 to 9; two digits, empty text and an
        // Arabic-Indic digit are all false.
        QTest::newRow("0") << "0" << true;
        QTest::newRow("9") << "9" << true;
        QTest::newRow("letter") << "a" << false;
        QTest::newRow("two digits") << "12" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("Arabic-Indic digit") << QStringLiteral("\u0663") << false;
    }
    void esNumero()
    {
        QFETCH(QString, text);
        QTEST(clsUsuario::esNumero(text), "digit");
    }

    // Depth 3 over five passwords: the two oldest may come back, the three newest may not.
    void rotation_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("historyRows");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("recentlyUsed");
        // Trace: clave1 to clave5 changed in months 1 to 5; depth 3 covers months 5, 4 and 3, so
        // clave3 and clave5 are recent and clave1 and clave2 are not.
        QTest::newRow("oldest of five") << 3 << 5 << "clave1" << false;
        QTest::newRow("second oldest") << 3 << 5 << "clave2" << false;
        QTest::newRow("third newest") << 3 << 5 << "clave3" << true;
        QTest::newRow("newest") << 3 << 5 << "clave5" << true;
        QTest::newRow("never used") << 3 << 5 << "nueva" << false;
        // With only 2 rows under depth 3, both rows count as recent.
        QTest::newRow("fewer rows than the depth") << 3 << 2 << "clave1" << true;
        // Depth 0 makes no password recent.
        QTest::newRow("depth 0") << 0 << 5 << "clave5" << false;
        QTest::newRow("no history") << 3 << 0 << "clave1" << false;
        // The comparison keeps letter case: CLAVE5 does not match clave5.
        QTest::newRow("letter case counts") << 3 << 5 << "CLAVE5" << false;
    }
    void rotation()
    {
        QFETCH(int, depth);
        QFETCH(int, historyRows);
        QFETCH(QString, password);
        SuiteFixture s;
        QVERIFY(s.ready);
        SuiteFixture::Policy p;
        p.rotacion = depth;
        QVERIFY(s.setPolicy(p));
        // Inserted newest first: only the change date orders them.
        for (int i = historyRows; i >= 1; --i)
            QVERIFY(s.exec(QStringLiteral("insert into hpwd values ('ANA', '2024-0%1-01 10:00:00', %2)")
                               .arg(i)
                               .arg(Sql::quote(PasswordCodec::encode(QStringLiteral("clave%1").arg(i))))));
        // Another user's history is not this one's.
        QVERIFY(s.exec(QStringLiteral("insert into hpwd values ('LUIS', '2024-12-01 10:00:00', %1)")
                           .arg(Sql::quote(PasswordCodec::encode(QStringLiteral("nueva"))))));
        clsUsuario u = userOn(s, password);
        // True means the password is among the recent ones, as the column recentlyUsed reads.
        QTEST(u.ValidaRotacionPWD(), "recentlyUsed");
    }

    void rulesWithAQuoteInTheUserName()
    {
        SuiteFixture s;
        QVERIFY(s.ready);
        SuiteFixture::Policy p;
        p.rotacion = 2;
        QVERIFY(s.setPolicy(p));
        // O'HARA is written with its quote doubled in this insert; the check must find the row
        // under the name with one quote.
        QVERIFY(s.exec(QStringLiteral("insert into hpwd values ('O''HARA', getdate(), %1)")
                           .arg(Sql::quote(PasswordCodec::encode(QStringLiteral("vieja1"))))));
        clsUsuario u = userOn(s, QStringLiteral("vieja1"), QStringLiteral("O'HARA"));
        // With rotation 2 and this single history row, vieja1 counts as recently used, and no
        // error may be shown.
        QVERIFY(u.ValidaRotacionPWD());
        QCOMPARE(shown.errors.size(), 0);
    }
};

// The moc include that follows is needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestPassword)
#include "tst_password.moc"
